// The working data of one brush stroke and the steps that make it ready for the paint kernels: choosing
// the kernel for the stroke's mode, making room for the painted influence, recording undo information
// before vertices change, and the copy of the previous weights that the kernels read.
//
// Calling order (main thread): prepareStroke once when the stroke begins (false: the stroke cannot paint
// and its stamps must do nothing); cachePrevWeights at the stroke's start (replace, add, scale) or before
// every iteration (smooth, sharpen); for every stamp prepare over its vertices, then apply on worker
// tasks, one subrange each (they write only their own vertices).
#pragma once

#include "core/SkinLayer.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/paintcontext/paintKernels.h"

#include <cstdint>

struct ApplyPaintValuesTask {
    SkinLayer* layer = nullptr;
    StrokeCache cache;
    // A copy of the settings the stroke began with; later changes do not reach it.
    PaintModeSettings settings;
    // Undo record of the stroke; bound to `layer`.
    LayerWeightsChange* change = nullptr;
    // The mesh's neighbours, for smoothing.
    NeighbourGraph neighbours;
    InfluenceWeightsMap prevInfluenceWeights;
    // The painted mask or dual-quaternion list, or null when influence weights are painted.
    SkinLayerWeightList* weightList = nullptr;
    SkinLayerWeightList prevWeightList;
    bool redistributeRemovedWeight = false;
    bool recacheEachIteration = false;
    uint32_t influencesLimit = 0;
    // Column of the painted influence in the layer's influence weights.
    uint32_t paintedInfluence = 0;
    bool validStroke = false;
    int32_t paintTarget = PAINT_TARGET_UNDEFINED;
    // Chosen by prepareStroke from the settings' mode; the workers call it without looking at the mode.
    Influences::Kernel influencesKernel = nullptr;
    WeightList::Kernel weightListKernel = nullptr;
};

namespace Influences {

// Chooses the kernel of the stroke's mode (throws StatusException for a number that is no paint mode,
// before anything changes). With a paint target, gives the layer's weights a column for that influence
// and remembers it. Returns whether the stroke can paint: smoothing and sharpening need no target, the
// other modes do.
bool prepareStroke(ApplyPaintValuesTask& task);

// Records the stamp's vertices in the stroke's undo record before they change.
void prepare(const VertexRange& range, ApplyPaintValuesTask& task);

// The stroke's kernel over one subrange, then the influence limit. Does nothing when the layer has no
// weights or the previous-weights copy does not match them.
void apply(const VertexSubrange& subrange, ApplyPaintValuesTask& task);

} // namespace Influences

namespace WeightList {

// Chooses the kernel of the stroke's mode (throws StatusException for a number that is no paint mode) and
// returns whether the stroke can paint its list (canPaint).
bool prepareStroke(ApplyPaintValuesTask& task);

// Records the stamp's vertices in the list's undo record before they change; a list without values then
// gets one 0 per mesh vertex, and the whole layer is reported changed.
void prepare(
    SkinLayer& layer, SkinLayerWeightList& list, const VertexRange& range,
    SkinLayerUndoRedo::WeightsChange<SkinLayerUndoRedo::VertexWeightData, SkinLayerWeightList>& undoRecord);

// The stroke's kernel over one subrange of the painted list. Does nothing when the list has no values.
void apply(const VertexSubrange& subrange, ApplyPaintValuesTask& task);

} // namespace WeightList

// Copies what the kernels read as the previous weights: the layer's influence weights, or the painted
// list (emptied when the list has no values, so the kernels read 0). The copy is repaired as stored
// weights are (values in [0, 1], rows within 1), so weights from outside never reach a kernel unchecked.
// Does nothing for an invalid stroke.
void cachePrevWeights(ApplyPaintValuesTask& task);

// The same, but only where the kernels can read during one iteration over `range`: its vertices and
// their neighbours (smooth reads them; sharpen only the vertices). Copies everything when the copy does
// not match the weights' shape (the first iteration of a stroke, a column added since).
void cachePrevWeightsAround(ApplyPaintValuesTask& task, const VertexRange& range);
