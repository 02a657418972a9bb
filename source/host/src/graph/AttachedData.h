// What the data function sets share: the data object a function set is attached to, as the host type it
// expects; null when it is attached to none or to another kind of data.
#pragma once

#include <maya/MObject.h>

#include <memory>

namespace host {

template <typename T> std::shared_ptr<T> attached(const MObject& object) {
    return std::dynamic_pointer_cast<T>(object.object());
}

} // namespace host
