#include <maya/MGlobal.h>

#include <host/script/ScriptBridge.h>

#include <string>

// The host has no script interpreter: the script bridge stands in for it. Echo and undo have no
// meaning for it, so those flags are accepted and ignored.
MStatus MGlobal::executePythonCommand(const MString& command, bool /*displayEnabled*/, bool /*undoEnabled*/) {
    return host::ScriptBridge::instance().runScript(command.str());
}

MString MGlobal::executePythonCommandStringResult(const MString& command, bool /*displayEnabled*/,
                                                  bool /*undoEnabled*/, MStatus* status) {
    std::string result;
    const MStatus outcome = host::ScriptBridge::instance().runScript(command.str(), &result);
    if (status != nullptr) {
        *status = outcome;
    }
    return MString(result);
}
