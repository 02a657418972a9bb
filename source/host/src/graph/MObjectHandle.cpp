/*
 * Tells whether an object still exists and, for a node, is in the scene, without keeping it alive.
 */
#include <maya/MObjectHandle.h>

#include <host/graph/Node.h>

#include <functional>

bool MObjectHandle::isValid() const {
    const auto object = object_.lock();
    if (object == nullptr) {
        return false;
    }
    const auto node = std::dynamic_pointer_cast<host::Node>(object);
    // Objects that are not nodes need only exist.
    return node == nullptr || node->inScene() || node->type().name == "world";
}

unsigned int MObjectHandle::hashCode() const {
    return static_cast<unsigned int>(std::hash<const void*>()(object_.lock().get()));
}
