#include <maya/MGlobal.h>

#include <host/Application.h>
#include <host/Commands.h>

#include <string>

// Through the command engine: while a statement runs, warnings and errors name its line.
void MGlobal::displayInfo(const MString& message) {
    host::CommandEngine::instance().display(host::MessageKind::Info, message.str());
}

void MGlobal::displayWarning(const MString& message) {
    host::CommandEngine::instance().display(host::MessageKind::Warning, message.str());
}

void MGlobal::displayError(const MString& message) {
    host::CommandEngine::instance().display(host::MessageKind::Error, message.str());
}

// The host has no script interpreter: the script bridge stands in for it. Echo and undo have no
// meaning for it, so those flags are accepted and ignored.
MStatus MGlobal::executePythonCommand(const MString& command, bool /*displayEnabled*/, bool /*undoEnabled*/) {
    return host::Application::instance().runScript(command.str());
}

MString MGlobal::executePythonCommandStringResult(const MString& command, bool /*displayEnabled*/,
                                                  bool /*undoEnabled*/, MStatus* status) {
    std::string result;
    const MStatus outcome = host::Application::instance().runScript(command.str(), &result);
    if (status != nullptr) {
        *status = outcome;
    }
    return MString(result);
}
