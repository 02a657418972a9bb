// Placeholder definitions; replaced by the lookups.
#include "core/utils.h"

#include <stdexcept>

namespace Utils {
namespace {
[[noreturn]] void notBuilt() {
    throw std::logic_error("not built yet");
}
} // namespace

MObject findSkinCluster(const MObject&) {
    notBuilt();
}
bool saferExtendToShape(MDagPath&) {
    notBuilt();
}
bool findChildAttr(const MObject&, const MString&, MObject&) {
    notBuilt();
}

} // namespace Utils
