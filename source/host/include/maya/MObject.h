// A handle to anything the host knows: a node, an attribute, a data value or a component. Cheap to
// copy; null by default. Two handles are equal when they refer to the same thing.
#pragma once

#include <maya/MFn.h>
#include <maya/MHostArray.h>
#include <maya/MTypes.h>

#include <memory>

namespace host {
class Object;
}

class HOSTAPI_EXPORT MObject {
public:
    MObject() = default;
    // Host side: wraps one of the host's objects.
    explicit MObject(std::shared_ptr<host::Object> object) : object_(std::move(object)) {}

    bool isNull() const { return object_ == nullptr; }
    MFn::Type apiType() const;
    // True when the object is of the given type or of a type derived from it (a joint has kTransform,
    // kDagNode and kDependencyNode).
    bool hasFn(MFn::Type type) const;
    const char* apiTypeStr() const;

    bool operator==(const MObject& other) const { return object_ == other.object_; }
    bool operator!=(const MObject& other) const { return object_ != other.object_; }

    // Host side: the object behind the handle (null for a null handle).
    const std::shared_ptr<host::Object>& object() const { return object_; }

    static const MObject kNullObj;

private:
    std::shared_ptr<host::Object> object_;
};

class MObjectArray : public MHostArray<MObject> {
public:
    using MHostArray<MObject>::MHostArray;
};
