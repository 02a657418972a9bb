// Registration with the host that can be undone: every element registered through these helpers
// leaves an entry on a stack saying how to deregister it, so that unloading takes away exactly what
// loading registered, last first, even after a load that stopped halfway.
#pragma once

#include "core/StatusException.h"

#include <maya/MFnPlugin.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <functional>
#include <vector>

namespace PluginApi {

struct UnregisterFunc {
    // The registered element's static name; only used in the failure message.
    const char* name;
    std::function<MStatus(MFnPlugin&)> func;

    // Throws StatusException "failed to unregister NAME" when the deregistration fails.
    void unregister(MFnPlugin& plugin) const;
};

// The deregistrations of everything registered so far, the most recent last. Lives as long as the
// module, so that a failed unload can be retried.
extern std::vector<UnregisterFunc> registeredElements;

void addUnregisterFunc(MFnPlugin& plugin, const char* name, std::function<MStatus(MFnPlugin&)> func);

// Runs the deregistrations last first, popping each one that succeeded. A failing one throws, and it
// and everything registered before it stay on the stack.
void unregisterAll(MFnPlugin& plugin);

// Empties the stack without deregistering anything: after a failed load, which the host undoes itself.
void forgetAll();

// Registered names are static: a C string or a static MString.
inline const char* staticName(const char* name) {
    return name;
}
inline const char* staticName(const MString& name) {
    return name.asChar();
}

// T has COMMAND_NAME, creator() and syntaxCreator (a function or a function pointer).
template <typename T> void registerCommand(MFnPlugin& plugin) {
    const MStatus status = plugin.registerCommand(T::COMMAND_NAME, T::creator, T::syntaxCreator);
    CHECK_STATUS(MString("failed to register ") + T::COMMAND_NAME, status);
    addUnregisterFunc(plugin, staticName(T::COMMAND_NAME),
                      [](MFnPlugin& each) { return each.deregisterCommand(T::COMMAND_NAME); });
}

template <typename T> void addDeregisterNode(MFnPlugin& plugin) {
    addUnregisterFunc(plugin, staticName(T::NODENAME),
                      [](MFnPlugin& each) { return each.deregisterNode(T::NODEID); });
}

} // namespace PluginApi
