// vlm2PaintSettingsCmd: reads and writes PaintSettings::global for the script user interface.
//
// Not undoable. A flag with its argument sets a value; with -query the same flag (one per call) reads
// it as the result: an integer for enumerations, the influence limit and the iterations, a boolean for
// switches, a double for the radius and the intensity. The per-mode flags address the record of
// -paintMode, or of the current paint mode without it.
//
// A call first checks every enumeration it was given against its range (-paintMode and
// -currentPaintMode 1..5, -brushShape 0..2, -brushProjectionMode 0..1, -tabletMode 0..3,
// -weightsDisplayMode 0..2) and the influence limit (0 or more); one value out of range refuses the
// whole call and changes nothing. Then -currentPaintMode is applied, then the other settings in a
// fixed order (-brushProjectionMode before -brushRadius, which sets the screen radius when the brush
// is projected on the screen, else the surface radius). settingsChanged fires once when anything
// changed; setting -brushIterations (stored as at least 1) fires it at once, changed or not.
// -displayNodeVisible comes last and needs an active paint context (displayNodeVisibility).
#pragma once

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

namespace PaintSettingsCommand {

// How the command reaches the display node of the active paint context. The paint context installs
// both functions when it starts and resets them when it stops; while they are unset there is no
// display node, and -displayNodeVisible fails with an error.
struct DisplayNodeVisibility {
    bool (*isVisible)() = nullptr;
    void (*setVisible)(bool visible) = nullptr;

    bool installed() const { return isVisible != nullptr && setVisible != nullptr; }
};
extern DisplayNodeVisibility displayNodeVisibility;

class Cmd : public MPxCommand {
public:
    static const char* const COMMAND_NAME;

    static void* creator();
    static MSyntax syntaxCreator();

    MStatus doIt(const MArgList& args) override;
    bool isUndoable() const override { return false; }
};

} // namespace PaintSettingsCommand
