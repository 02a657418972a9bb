// What the attribute function sets share: an attribute is made only with both its long and its short name.
#pragma once

#include <maya/MString.h>

namespace host {

inline bool validNames(const MString& fullName, const MString& briefName) {
    return !fullName.isEmpty() && !briefName.isEmpty();
}

} // namespace host
