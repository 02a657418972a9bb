// The matrix attribute function set.
#include <maya/MFnMatrixAttribute.h>

#include <host/graph/Attribute.h>

#include "graph/AttributeNames.h"
#include "graph/StatusReport.h"

#include <memory>

namespace {

using host::Attribute;
using host::AttributeKind;
using host::report;
using host::validNames;

} // namespace

MFnMatrixAttribute::MFnMatrixAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

// The unnamed Type argument has no effect: the default is held as an MMatrix whichever type is
// asked for.
MObject MFnMatrixAttribute::create(const MString& fullName, const MString& briefName, Type, MStatus* status) {
    if (!validNames(fullName, briefName)) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    auto attribute = std::make_shared<Attribute>(AttributeKind::Matrix, fullName.str(), briefName.str());
    // Puts the variant into its matrix alternative, so getDefault works even if setDefault is
    // never called.
    attribute->defaultValue = MMatrix();
    return adopt(attribute, status);
}

MStatus MFnMatrixAttribute::setDefault(const MMatrix& matrix) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    a->defaultValue = matrix;
    return MStatus::kSuccess;
}

MStatus MFnMatrixAttribute::getDefault(MMatrix& matrix) const {
    const Attribute* a = hostAttribute();
    // get_if gives null when the default holds another kind of value, so an unbound set and a
    // default that is not a matrix end in the same error. In both cases the caller's matrix stays
    // unchanged.
    const MMatrix* stored = a != nullptr ? std::get_if<MMatrix>(&a->defaultValue) : nullptr;
    if (stored == nullptr) {
        return MStatus::kInvalidParameter;
    }
    matrix = *stored;
    return MStatus::kSuccess;
}
