// The compound attribute function set: an attribute made of child attributes.
#include <maya/MFnCompoundAttribute.h>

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

MFnCompoundAttribute::MFnCompoundAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MObject MFnCompoundAttribute::create(const MString& fullName, const MString& briefName, MStatus* status) {
    // Names are checked before anything is built, so a refusal leaves the set bound to whatever it
    // held before.
    if (!validNames(fullName, briefName)) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return adopt(std::make_shared<Attribute>(AttributeKind::Compound, fullName.str(), briefName.str()),
                 status);
}

MStatus MFnCompoundAttribute::addChild(const MObject& child) {
    Attribute* a = hostAttribute();
    auto childAttribute = host::attributeOf(child);
    // The compound must not belong to a node type yet, and the child must be free: no parent, no
    // owning type, and not the compound itself, which would make the tree loop.
    if (a == nullptr || childAttribute == nullptr || a->belongsToType() ||
        childAttribute->parent != nullptr || childAttribute->belongsToType() || childAttribute.get() == a) {
        return MStatus::kInvalidParameter;
    }
    // Both names of the new child are looked up, so a clash on either the long or the short one
    // refuses it.
    if (a->findChild(childAttribute->longName) != nullptr ||
        a->findChild(childAttribute->shortName) != nullptr) {
        return MStatus::kInvalidParameter;
    }
    // Ownership runs downwards only: the compound shares ownership of its children, while the
    // child points back with a raw pointer, which avoids a reference cycle.
    childAttribute->parent = a;
    a->children.push_back(childAttribute);
    return MStatus::kSuccess;
}

unsigned int MFnCompoundAttribute::numChildren(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr ? static_cast<unsigned int>(a->children.size()) : 0u;
}

MObject MFnCompoundAttribute::child(unsigned int index, MStatus* status) const {
    const Attribute* a = hostAttribute();
    // Valid indices run from 0 to numChildren() - 1; with three children, index 3 gives a null
    // object and kInvalidParameter.
    if (a == nullptr || index >= a->children.size()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    report(status, MStatus::kSuccess);
    return MObject(a->children[index]);
}
