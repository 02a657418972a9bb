/*
 * Runs paint-tool hotkey actions on the paint context that is active when the command executes.
 * Maya parses the flags against the syntax built here, doIt looks up the context, and applyFlags
 * forwards each flag that is set to that context's Input object. The command keeps no state of its
 * own between calls.
 */
#include "core/hotkeyCommand.h"

#include "core/StatusException.h"
#include "core/entryPoint.h"
#include "core/paintcontext/PaintContext.h"

#include <maya/MArgDatabase.h>
#include <maya/MString.h>

namespace HotkeyCommand {

const char* const Cmd::COMMAND_NAME = "vlm2Hotkey";

namespace {

const char* const BRUSH_SIZE = "-pbs";
const char* const TOGGLE_HELP = "-pth";
const char* const SAMPLE_INFLUENCE = "-psi";
const char* const VIEW_FIT = "-pvf";

// Reads the flag's first argument (index 0). CHECK_STATUS handles a failed read with the flag's
// name in the message.
bool readBool(const MArgDatabase& args, const char* flag) {
    bool value = false;
    CHECK_STATUS(MString("could not read the argument of ") + flag, args.getFlagArgument(flag, 0, value));
    return value;
}

void applyFlags(const MArgDatabase& args, Input& input) {
    if (args.isFlagSet(BRUSH_SIZE)) {
        input.setBrushSizeActive(readBool(args, BRUSH_SIZE));
    }
    if (args.isFlagSet(TOGGLE_HELP)) {
        input.toggleHelpContext();
    }
    if (args.isFlagSet(SAMPLE_INFLUENCE)) {
        input.setInfluenceSamplingActive(readBool(args, SAMPLE_INFLUENCE));
    }
    // Only the presence of the flag counts, so "-pvf false" moves the camera just as "-pvf true"
    // does.
    if (args.isFlagSet(VIEW_FIT)) {
        input.viewFit();
    }
}

} // namespace

void* Cmd::creator() {
    return new Cmd();
}

MSyntax Cmd::syntaxCreator() {
    MSyntax syntax;
    syntax.addFlag(BRUSH_SIZE, "-paintContextBrushSize", MSyntax::kBoolean);
    syntax.addFlag(TOGGLE_HELP, "-paintContextToggleHelp");
    syntax.addFlag(SAMPLE_INFLUENCE, "-paintContextSampleInfluence", MSyntax::kBoolean);
    syntax.addFlag(VIEW_FIT, "-paintContextViewFit", MSyntax::kBoolean);
    return syntax;
}

MStatus Cmd::doIt(const MArgList& argList) {
    return runEntryPoint(COMMAND_NAME, [&] {
        MStatus status;
        const MArgDatabase args(syntax(), argList, &status);
        CHECK_STATUS("could not read the flags (-pbs, -psi and -pvf take true or false; -pth takes nothing)",
                     status);
        // The flags are parsed before this test, so malformed ones are reported even when no
        // context exists.
        if (PaintContext::currentInstance != nullptr) {
            applyFlags(args, PaintContext::currentInstance->input);
        }
    });
}

} // namespace HotkeyCommand
