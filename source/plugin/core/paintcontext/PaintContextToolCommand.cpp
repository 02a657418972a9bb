/*
 * Undo and redo pass straight to the stroke's recorded `change`, inside runEntryPoint with a label
 * naming the action; doIt reports success without touching anything, and finalize hands doFinalize
 * a one-argument command.
 */
#include "core/paintcontext/PaintContextToolCommand.h"

#include "core/entryPoint.h"

const char* const PaintContextToolCommand::NAME = "vlm2PaintContextToolCommand";

void* PaintContextToolCommand::creator() {
    return new PaintContextToolCommand();
}

MStatus PaintContextToolCommand::doIt(const MArgList&) {
    return MStatus::kSuccess;
}

MStatus PaintContextToolCommand::undoIt() {
    return runEntryPoint("undoing a paint stroke", [&] { change.undo(); });
}

MStatus PaintContextToolCommand::redoIt() {
    return runEntryPoint("redoing a paint stroke", [&] { change.redo(); });
}

MStatus PaintContextToolCommand::finalize() {
    MArgList command;
    command.addArg(MString("Velmora paint"));
    return doFinalize(command);
}
