/*
 * Runs a command that creates a tool context: doIt calls makeObj, hands the new context to
 * ToolContexts under the command's name and returns the resulting name as the command result.
 */
#include <maya/MPxContextCommand.h>

#include <host/commands/ToolContexts.h>
#include <host/values/MessageLog.h>

#include <maya/MPxContext.h>

#include <memory>

MPxContextCommand::MPxContextCommand() = default;

MPxContextCommand::~MPxContextCommand() = default;

MPxContext* MPxContextCommand::makeObj() {
    return nullptr;
}

MStatus MPxContextCommand::doIt(const MArgList& /*args*/) {
    // The command's own name is the first word of the statement that ran it.
    std::string command = commandString().str();
    // With no separator find_first_of returns npos and the whole text is kept; "myCtx -x;" gives
    // "myCtx".
    command = command.substr(0, command.find_first_of(" \t;"));
    std::unique_ptr<MPxContext> context(makeObj());
    if (context == nullptr) {
        const std::string text = "'" + command + "' made no tool context";
        host::MessageLog::instance().add(host::MessageKind::Error, text);
        return MStatus(MStatus::kFailure, MString(text.c_str()));
    }
    setResult(MString(host::ToolContexts::instance().add(command, std::move(context)).c_str()));
    return MStatus::kSuccess;
}
