/*
 * Holds the object a function set works on; setObject admits only a non-null object that supports
 * the type of the set.
 */
#include <maya/MFnBase.h>

#include <host/graph/Object.h>

MFnBase::~MFnBase() = default;

bool MFnBase::hasObj(MFn::Type objectType) const {
    return host::isTypeOf(objectType, type());
}

bool MFnBase::hasObj(const MObject& object) const {
    return !object.isNull() && object.hasFn(type());
}

MObject MFnBase::object(MStatus* status) const {
    if (status != nullptr) {
        *status = object_.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess;
    }
    return object_;
}

MStatus MFnBase::setObject(const MObject& object) {
    if (!hasObj(object)) {
        // A refused object also clears the earlier one, so later calls cannot act on it by
        // mistake.
        object_ = MObject();
        return MStatus::kInvalidParameter;
    }
    object_ = object;
    return MStatus::kSuccess;
}
