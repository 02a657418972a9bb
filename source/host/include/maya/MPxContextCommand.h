// Base class of context commands: the command that makes a tool context (MPxContext) for the
// viewport. It is registered through MFnPlugin::registerContextCommand together with the tool command
// that the context issues.
//
// In this host a context command is run like any other command, so it derives from MPxCommand. Tool
// contexts themselves arrive with the viewport; until then running one fails with a clear message.
#pragma once

#include <maya/MPxCommand.h>

class MPxContext;

class HOSTAPI_EXPORT MPxContextCommand : public MPxCommand {
public:
    MPxContextCommand();
    ~MPxContextCommand() override;

    // Makes the tool context; the host takes ownership. Null by default.
    virtual MPxContext* makeObj();

    MStatus doIt(const MArgList& args) override;
};
