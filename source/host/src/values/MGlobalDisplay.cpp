#include <maya/MGlobal.h>

#include <host/values/MessageLog.h>

// Through the message log's display hook: while a statement runs, warnings and errors name its line.
void MGlobal::displayInfo(const MString& message) {
    host::displayMessage(host::MessageKind::Info, message.str());
}

void MGlobal::displayWarning(const MString& message) {
    host::displayMessage(host::MessageKind::Warning, message.str());
}

void MGlobal::displayError(const MString& message) {
    host::displayMessage(host::MessageKind::Error, message.str());
}
