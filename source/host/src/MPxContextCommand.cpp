/*
 * Supplies the base behaviour of tool-context commands: running one makes no context and never
 * calls makeObj, but logs an error naming the command and returns that same text.
 */
#include <maya/MPxContextCommand.h>

#include <host/Application.h>

MPxContextCommand::MPxContextCommand() = default;

MPxContextCommand::~MPxContextCommand() = default;

MPxContext* MPxContextCommand::makeObj() {
    return nullptr;
}

MStatus MPxContextCommand::doIt(const MArgList& /*args*/) {
    const std::string text = "Cannot make a tool context with '" + commandString().str() +
                             "': this host has no viewport tools yet";
    host::Application::instance().addMessage(host::MessageKind::Error, text);
    return MStatus(MStatus::kNotImplemented, MString(text));
}
