// Watches an object without keeping it: tells whether it still exists (alive, for instance a deleted
// node kept for undo) and whether it is still valid (alive and, for a node, in the scene).
#pragma once

#include <maya/MObject.h>
#include <maya/MTypes.h>

#include <memory>

class HOSTAPI_EXPORT MObjectHandle {
public:
    MObjectHandle() = default;
    MObjectHandle(const MObject& object) : object_(object.object()) {}

    MObject object() const { return MObject(object_.lock()); }
    bool isAlive() const { return !object_.expired(); }
    bool isValid() const;
    unsigned int hashCode() const;

    bool operator==(const MObjectHandle& other) const {
        return !object_.owner_before(other.object_) && !other.object_.owner_before(object_);
    }
    bool operator!=(const MObjectHandle& other) const { return !(*this == other); }

private:
    std::weak_ptr<host::Object> object_;
};
