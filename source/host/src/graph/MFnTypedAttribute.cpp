// The typed attribute function set: attributes that hold a data object (string, matrix, mesh, plug-in data).
#include <maya/MFnTypedAttribute.h>

#include <host/graph/Attribute.h>
#include <host/graph/DataObjects.h>

#include "graph/AttributeNames.h"
#include "graph/StatusReport.h"

#include <memory>

namespace {

using host::Attribute;
using host::AttributeKind;
using host::report;
using host::validNames;

} // namespace

MFnTypedAttribute::MFnTypedAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

// Names and type are checked before anything is built, so a refusal at this point leaves object_
// unchanged.
MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, MFnData::Type dataType,
                                  const MObject& defaultData, MStatus* status) {
    if (!validNames(fullName, briefName) || dataType == MFnData::kInvalid || dataType == MFnData::kLast) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    auto attribute = std::make_shared<Attribute>(AttributeKind::Typed, fullName.str(), briefName.str());
    attribute->dataType = dataType;
    // String and matrix attributes get a typed default straight away, so getDefault() can return a
    // data object even if the caller gave no default.
    if (dataType == MFnData::kString) {
        attribute->defaultValue = MString();
    } else if (dataType == MFnData::kMatrix) {
        attribute->defaultValue = MMatrix();
    }
    // The attribute must be adopted before setDefault() runs, because setDefault() finds its
    // target through hostAttribute().
    adopt(attribute, status);
    // A default that cannot be converted undoes the creation: the object is dropped and the status
    // from adopt() is replaced with kInvalidParameter.
    if (!defaultData.isNull() && !setDefault(defaultData)) {
        object_ = MObject();
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return object_;
}

// Builds a kPlugin attribute through the other overload and then records the id on it. The null
// check on the result keeps the id from being written after a failed creation.
MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, const MTypeId& id,
                                  const MObject& defaultData, MStatus* status) {
    const MObject result = create(fullName, briefName, MFnData::kPlugin, defaultData, status);
    if (Attribute* a = hostAttribute(); a != nullptr && !result.isNull()) {
        a->pluginDataId = id;
    }
    return result;
}

MFnData::Type MFnTypedAttribute::attrType(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr ? a->dataType : MFnData::kInvalid;
}

// Conversion goes into a local value first, so a refused default leaves the previous one in place.
MStatus MFnTypedAttribute::setDefault(const MObject& data) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    host::Value converted;
    std::string reason;
    if (!host::convertForAttribute(*a, data, converted, reason)) {
        return MStatus::kInvalidParameter;
    }
    a->defaultValue = converted;
    return MStatus::kSuccess;
}

// Strings and matrices are stored as plain values and are wrapped in a new data object here, while
// a stored MObject is returned directly. A default of another kind gives a null object with
// kSuccess, so callers must test the object as well as the status.
MStatus MFnTypedAttribute::getDefault(MObject& data) const {
    const Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    if (const MString* text = std::get_if<MString>(&a->defaultValue)) {
        data = MObject(std::make_shared<host::StringDataObject>(*text));
    } else if (const MMatrix* matrix = std::get_if<MMatrix>(&a->defaultValue)) {
        data = MObject(std::make_shared<host::MatrixDataObject>(*matrix));
    } else if (const MObject* object = std::get_if<MObject>(&a->defaultValue)) {
        data = *object;
    } else {
        data = MObject();
    }
    return MStatus::kSuccess;
}
