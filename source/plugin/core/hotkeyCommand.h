// vlm2Hotkey: what the paint tool's hotkeys run. Each flag calls the matching Input action of the current
// paint context, in this order: -paintContextBrushSize (-pbs) BOOL holds or releases the brush-size
// mode, -paintContextToggleHelp (-pth) shows or hides the on-screen help, -paintContextSampleInfluence
// (-psi) BOOL holds or releases influence sampling, -paintContextViewFit (-pvf) BOOL (the value is not
// read) moves the camera to face the paint target. Without a current paint context the command does
// nothing and succeeds: the hotkeys stay bound after the tool is left.
//
// Not undoable: it changes tool state and the view, not the scene's weights.
#pragma once

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

namespace HotkeyCommand {

class Cmd : public MPxCommand {
public:
    static const char* const COMMAND_NAME; // "vlm2Hotkey"

    static void* creator();
    static MSyntax syntaxCreator();

    MStatus doIt(const MArgList& args) override;
    bool isUndoable() const override { return false; }
};

} // namespace HotkeyCommand
