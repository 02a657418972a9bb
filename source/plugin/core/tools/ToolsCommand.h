// vlm2Tools: the scripting entry point of the weight tools. Its single argument is a JSON object that
// names the tool ("tool") and carries the tool's parameters:
//
//   "transfer"           "source", "target": node names (or "-reference-mesh-" for the imported file's
//                        stack), "influencesMapping": unsigned logical indices, source, destination, ...
//                        (a trailing odd element is ignored; no pair at all is refused). Recreates the
//                        source's layer tree after the target's layers, matching vertices by closest
//                        point. Undoable.
//   "exportJsonFile"     "target", "file": writes the target's layers and mesh to the file.
//   "importJsonFile"     "file": reads the file into the reference mesh; the result is the file's
//                        influences as compact JSON text.
//   "suggestMirrorPairs" "target"; optional "axis" ("x", "y", "z"; default: the stack's mirror axis) and
//                        "apply" (bool). Returns {"pairs": [...], "unpaired": [...], "tolerance": t}; with
//                        "apply": true the pairs also become the stack's mirror influence mapping
//                        (undoable).
//   "closestJoint"       "target", "layer" (layer id), "influences" (non-empty list of logical indices of
//                        the skin cluster's influences): each selected vertex of the layer is bound with
//                        weight 1 (scaled by its selection weight) to the listed influence whose bone is
//                        nearest in the bind pose (assignToClosestJoint.h). Undoable.
//   "unifyWeights"       "target", "layer"; optional "overallEffect" (number in [0, 1], default 1) and
//                        "singleClusterMode" (bool, default false): each connected patch of selected
//                        vertices (or, in single cluster mode, all of them) moves toward its normalised
//                        average weights (unifyWeights.h). Undoable.
//   "floodWeights"       "target", "layer", "mode" (1..5), "intensity", "iterations", "influencesLimit",
//                        "mirror", "distributeRemovedWeight", "fixedInfluencesPerVertex", "influence" (null,
//                        "mask", "dq" or an influence index), all required: one paint stamp over the whole
//                        selection, each vertex at its selection weight (floodWeightsTool.h). Undoable.
//
// The layer tools read the host's selection on the target's mesh (nothing selected: every vertex).
//
// Bad JSON, an unknown tool, a required key that is missing or of the wrong JSON type, or a stack that
// does not exist (the reference mesh before any import) give an error status naming the problem and
// change nothing. Every failure is caught in doIt/undoIt/redoIt: no argument can abort the host.
#pragma once

#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include <memory>

class MArgList;

class ToolsCommand : public MPxCommand {
public:
    static const char* const COMMAND_NAME; // "vlm2Tools"

    // What an undoable tool keeps for the host's undo queue.
    class UndoableTool {
    public:
        virtual ~UndoableTool() = default;
        virtual void undo() = 0;
        virtual void redo() = 0;
    };

    ToolsCommand();
    ~ToolsCommand() override;

    static void* creator();
    // No syntax: the host hands the JSON argument over unparsed.
    static constexpr MCreateSyntaxFunction syntaxCreator = nullptr;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    // True when the tool that ran left something to undo.
    bool isUndoable() const override;

    // Set by the tool that ran; empty for the tools that cannot be undone.
    std::unique_ptr<UndoableTool> tool;
};
