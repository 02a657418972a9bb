// A command that an interactive tool runs: doIt applies the tool's work as it goes, and the tool calls
// doFinalize when the work is complete. The command goes on the undo queue then, not after doIt, with
// the arguments given to doFinalize as its command string.
#pragma once

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>

class HOSTAPI_EXPORT MPxToolCommand : public MPxCommand {
public:
    MPxToolCommand();
    ~MPxToolCommand() override;

    // The tool was cancelled: by default undoes what doIt applied.
    virtual MStatus cancel();
    // Called when the tool completes; builds the command line and calls doFinalize.
    virtual MStatus finalize();

    // Records the command line and, when the command is undoable and the undo queue is on, hands this
    // object to the undo queue (which then owns it).
    MStatus doFinalize(MArgList& command);

    // ---- host side ----
    // Whether doFinalize handed the object to the undo queue: whoever held it must release it.
    bool ownedByUndoQueue() const { return queued_; }

private:
    bool queued_ = false;
};
