#include <maya/MPxContextCommand.h>

#include <host/values/MessageLog.h>

MPxContextCommand::MPxContextCommand() = default;

MPxContextCommand::~MPxContextCommand() = default;

MPxContext* MPxContextCommand::makeObj() {
    return nullptr;
}

MStatus MPxContextCommand::doIt(const MArgList& /*args*/) {
    const std::string text = "Cannot make a tool context with '" + commandString().str() +
                             "': this host has no viewport tools yet";
    host::MessageLog::instance().add(host::MessageKind::Error, text);
    return MStatus(MStatus::kNotImplemented, MString(text));
}
