// Base class of context commands: the command that makes a tool context (MPxContext) for the
// viewport. It is registered through MFnPlugin::registerContextCommand together with the tool command
// that the context issues.
//
// In this host a context command is run like any other command, so it derives from MPxCommand: each run
// calls makeObj, hands the context to the host (host::ToolContexts) and returns its name ("myContext1"),
// which `setToolTo` takes. A makeObj that returns null fails the command.
#pragma once

#include <maya/MPxCommand.h>

class MPxContext;

class HOSTAPI_EXPORT MPxContextCommand : public MPxCommand {
public:
    MPxContextCommand();
    ~MPxContextCommand() override;

    // Makes the tool context; the host takes ownership. Null by default (the command then fails).
    virtual MPxContext* makeObj();

    MStatus doIt(const MArgList& args) override;
};
