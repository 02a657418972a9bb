// vlm2BrushHandlerCmd: paints without the mouse. A script begins a stroke on the current layer and paint
// target of a layer stack, stamps it at given vertices any number of times, and ends it:
//
//   vlm2BrushHandlerCmd -beginStroke skinnedMesh;
//   vlm2BrushHandlerCmd -stamp -verts "120,121" skinnedMesh;
//   vlm2BrushHandlerCmd -endStroke;
//
// The stroke takes the current mode's paint settings at -beginStroke (PaintSettings::global, stylus
// pressure applied as set); each stamp is a surface brush centred on the first listed vertex, walking the
// surface from all listed vertices over the target mesh's current positions. A mirrored stroke mirrors
// in the direction its first stamp decides. The -beginStroke call is the undo step of the whole stroke;
// -stamp and -endStroke are not undoable. Undoing the stroke while it is in progress ends it.
//
// Refused with an error, changing nothing: no action flag (kInvalidParameter); objects without a layer
// stack; -beginStroke on a stack without a current layer; -stamp with no stroke in progress, on another
// stack than the stroke's, or after the stroke's layer left the stack; -verts parts that are not decimal
// integers or name vertices outside the mesh. An empty -verts stamps nothing, with a warning.
#pragma once

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include <memory>
#include <string>
#include <vector>

class BrushHandler;
class MSelectionList;
class MString;
class LayerWeightsChange;
class SurfaceNeighbourPointCloud;

class BrushHandlerCmd : public MPxCommand {
public:
    static const char* const COMMAND_NAME; // "vlm2BrushHandlerCmd"

    static void* creator();
    static MSyntax syntaxCreator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return change != nullptr; }

    // The handler all invocations share, and the stroke in progress.
    static BrushHandler& handler();
    // Forgets the stroke in progress (the stacks it points into are going away: unloading).
    static void resetSharedStroke();

    // Reads -verts: decimal integers separated by commas (blanks around them allowed), each below
    // vertexCount. Throws StatusException (kInvalidParameter) naming the first bad part.
    static std::vector<int32_t> parseVertexList(const std::string& text, unsigned int vertexCount);

private:
    // Shared with the stroke in progress, which records into it until the next -beginStroke.
    std::shared_ptr<LayerWeightsChange> change;
    std::shared_ptr<SurfaceNeighbourPointCloud> cloud;

    void beginStroke(const MSelectionList& objects);
    void stamp(const MSelectionList& objects, const MString* verts);
};
