/*
 * Holds one module-wide stack of undo callbacks, pushed on registration and drained from the back.
 */
#include "core/PluginApi.h"

#include <utility>

namespace PluginApi {

std::vector<UnregisterFunc> registeredElements;

void UnregisterFunc::unregister(MFnPlugin& plugin) const {
    CHECK_STATUS(MString("failed to unregister ") + name, func(plugin));
}

void addUnregisterFunc(MFnPlugin&, const char* name, std::function<MStatus(MFnPlugin&)> func) {
    registeredElements.push_back(UnregisterFunc{name, std::move(func)});
}

void unregisterAll(MFnPlugin& plugin) {
    while (!registeredElements.empty()) {
        // Runs before the pop: a throw here skips pop_back, so a retry starts at this same entry.
        registeredElements.back().unregister(plugin);
        registeredElements.pop_back();
    }
}

void forgetAll() {
    registeredElements.clear();
}

} // namespace PluginApi
