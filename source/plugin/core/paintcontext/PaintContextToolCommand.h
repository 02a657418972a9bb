// vlm2PaintContextToolCommand: the undo step of one interactive paint stroke. The paint context makes
// one at the press, begins the stroke with its `change`, stamps while the mouse drags (the work happens
// then, not in doIt) and finalizes it at the release; the host then puts it on the undo queue as
// "Velmora paint" when the stroke began on a layer. Undo restores every vertex the stroke touched,
// mirrored ones included; redo reapplies them.
#pragma once

#include "core/SkinLayerUndoRedo.h"

#include <maya/MArgList.h>
#include <maya/MPxToolCommand.h>
#include <maya/MStatus.h>

class PaintContextToolCommand : public MPxToolCommand {
public:
    static const char* const NAME; // "vlm2PaintContextToolCommand"

    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return change.isUndoable(); }
    MStatus finalize() override;

    LayerWeightsChange change;
};
