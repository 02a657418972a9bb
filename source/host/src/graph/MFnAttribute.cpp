// The base attribute function set: names, flags, array and disconnect behaviour of any attribute.
#include <maya/MFnAttribute.h>

#include <host/graph/Attribute.h>

#include "graph/StatusReport.h"

namespace {

using host::Attribute;
using host::report;

} // namespace

// An object of the wrong type is not kept: setObject leaves the set empty and the status carries
// kInvalidParameter.
MFnAttribute::MFnAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

// The shared pointer from attributeOf ends with this statement, so the raw result is valid only
// while another owner, normally object_, keeps the attribute alive. Use it within one call and do
// not store it. Null means no attribute is bound, and callers test for that before reading or
// writing.
host::Attribute* MFnAttribute::hostAttribute() const {
    return host::attributeOf(object_).get();
}

// Binds this set to a newly built attribute, so that setters called after a create method act on
// it. It skips the type check of setObject and reports success unconditionally, so callers must
// have checked names and types first.
MObject MFnAttribute::adopt(const std::shared_ptr<host::Attribute>& attribute, MStatus* status) {
    object_ = MObject(attribute);
    report(status, MStatus::kSuccess);
    return object_;
}

MString MFnAttribute::name(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr ? MString(a->longName) : MString();
}

MString MFnAttribute::shortName(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr ? MString(a->shortName) : MString();
}

MObject MFnAttribute::parent(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // A top-level attribute gives a null object with kSuccess, while an unbound set gives a null
    // object with kInvalidParameter; only the status tells them apart.
    if (a == nullptr || a->parent == nullptr) {
        return MObject();
    }
    // The parent link is a raw pointer, so shared_from_this is needed to get a handle that shares
    // ownership. It requires the parent to be held by a shared_ptr already.
    return MObject(a->parent->shared_from_this());
}

// Defines a getter and setter pair over one bool field of host::Attribute. The getter returns
// false both for a cleared flag and for an unbound set, so callers who care must look at the
// status. The setter writes into the shared attribute, so other handles to it see the change.
#define VLM_ATTRIBUTE_FLAG(getter, setter, member)                                                           \
    bool MFnAttribute::getter(MStatus* status) const {                                                       \
        const Attribute* a = hostAttribute();                                                                \
        report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);                       \
        return a != nullptr && a->member;                                                                    \
    }                                                                                                        \
    MStatus MFnAttribute::setter(bool flag) {                                                                \
        Attribute* a = hostAttribute();                                                                      \
        if (a == nullptr) {                                                                                  \
            return MStatus::kInvalidParameter;                                                               \
        }                                                                                                    \
        a->member = flag;                                                                                    \
        return MStatus::kSuccess;                                                                            \
    }

// The arguments are getter, setter and field. A new flag needs the field in host::Attribute and
// both methods declared in the class.
VLM_ATTRIBUTE_FLAG(isReadable, setReadable, readable)
VLM_ATTRIBUTE_FLAG(isWritable, setWritable, writable)
VLM_ATTRIBUTE_FLAG(isConnectable, setConnectable, connectable)
VLM_ATTRIBUTE_FLAG(isStorable, setStorable, storable)
VLM_ATTRIBUTE_FLAG(isCached, setCached, cached)
VLM_ATTRIBUTE_FLAG(isKeyable, setKeyable, keyable)
VLM_ATTRIBUTE_FLAG(isHidden, setHidden, hidden)
VLM_ATTRIBUTE_FLAG(isInternal, setInternal, internal)
VLM_ATTRIBUTE_FLAG(indexMatters, setIndexMatters, indexMatters)
VLM_ATTRIBUTE_FLAG(usesArrayDataBuilder, setUsesArrayDataBuilder, usesArrayDataBuilder)

#undef VLM_ATTRIBUTE_FLAG

bool MFnAttribute::isArray(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr && a->array;
}

// Must be called before the attribute is added to a node type; afterwards it is refused with the
// same code as an unbound set.
MStatus MFnAttribute::setArray(bool flag) {
    Attribute* a = hostAttribute();
    // The index slots of plugs are fixed once the attribute belongs to a node type.
    if (a == nullptr || a->belongsToType()) {
        return MStatus::kInvalidParameter;
    }
    a->array = flag;
    return MStatus::kSuccess;
}

MFnAttribute::DisconnectBehavior MFnAttribute::disconnectBehavior(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // The cast goes by number, so this enum and host::DisconnectBehavior must keep equal values
    // for equal meanings. kNothing is also the answer when no attribute is bound.
    return a != nullptr ? static_cast<DisconnectBehavior>(a->disconnectBehavior) : kNothing;
}

MStatus MFnAttribute::setDisconnectBehavior(DisconnectBehavior behavior) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    // Reverse of the cast in disconnectBehavior, resting on the same match of values.
    a->disconnectBehavior = static_cast<host::DisconnectBehavior>(behavior);
    return MStatus::kSuccess;
}
