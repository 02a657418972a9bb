/*
 * Carries an ApplyPaintValuesTask from the start of a stroke to its kernels. prepareStroke picks
 * the kernel and tells whether there is something to paint, the cachePrevWeights functions copy
 * the weights that serve as old values, and prepare saves undo data before apply writes to a
 * subrange. The task holds the state these steps share; a non-null weightList makes the caching
 * work on that list and not on the influence weights.
 */
#include "core/paintcontext/strokePreparation.h"

#include "core/SkinLayerManager.h"
#include "core/threading2.h"
#include "core/weightSanitizing.h"

#include <algorithm>

namespace Influences {

bool prepareStroke(ApplyPaintValuesTask& task) {
    // Comes first so that an invalid mode throws before the layer's influence mapping is touched.
    task.influencesKernel = kernelFor(task.settings.mode);
    if (task.paintTarget < 0 || task.layer == nullptr) {
        // Smoothing and sharpening rewrite whole rows; the other modes have no column to paint.
        return task.settings.mode == PaintMode::smooth || task.settings.mode == PaintMode::sharpen;
    }
    // This can append a column, so the target may end up wider than the copy of the old weights;
    // apply accepts that.
    task.paintedInfluence =
        task.layer->influenceWeightList.addInfluenceMapping(static_cast<unsigned int>(task.paintTarget));
    return true;
}

void prepare(const VertexRange& range, ApplyPaintValuesTask& task) {
    // Has to run before apply touches the range, or undo would record weights that are already
    // painted.
    task.change->influenceWeightsChange.saveUndoInfo(range);
}

void apply(const VertexSubrange& subrange, ApplyPaintValuesTask& task) {
    VLM_ASSERT(task.influencesKernel != nullptr);
    InfluenceWeightsMap& target = task.layer->influenceWeightList;
    const InfluenceWeightsMap& prev = task.prevInfluenceWeights;
    // The kernels index both maps with the same vertex number and write to the painted column
    // unchecked, so a mismatch would reach outside the data. Fewer columns in prev are fine, as
    // missing ones read as 0.
    if (!target.isInitialized() || !prev.isInitialized() || prev.getNumVerts() != target.getNumVerts() ||
        prev.getNumInfluences() > target.getNumInfluences() ||
        task.paintedInfluence >= target.getNumInfluences()) {
        return;
    }
    KernelInput input;
    input.prev = &prev;
    input.cache = &task.cache;
    input.graph = task.neighbours;
    input.paintedInfluence = task.paintedInfluence;
    input.redistribute = task.redistributeRemovedWeight;
    input.fixedInfluencesPerVertex = task.settings.fixedInfluencesPerVertex;
    task.influencesKernel(input, target, subrange);
    // Must follow the kernel, because smoothing can bring in influences from neighbours and push a
    // row over the limit.
    applyLimits(target, subrange, task.influencesLimit);
}

} // namespace Influences

namespace WeightList {

bool prepareStroke(ApplyPaintValuesTask& task) {
    task.weightListKernel = kernelFor(task.settings.mode);
    return task.weightList != nullptr && canPaint(*task.weightList, task.settings.mode);
}

void prepare(
    SkinLayer& layer, SkinLayerWeightList& list, const VertexRange& range,
    SkinLayerUndoRedo::WeightsChange<SkinLayerUndoRedo::VertexWeightData, SkinLayerWeightList>& undoRecord) {
    // Saved before the resize below, while the list still has no values, so the record is taken
    // from the state before the stroke.
    undoRecord.saveUndoInfo(range);
    if (!list.isInitialized()) {
        // apply skips a list without values, so it is created here with 0 for every mesh vertex.
        // That affects more than the painted range, hence the notice for the whole layer.
        list.resize(layer.getManager().getMeshVertCount(), 0.0f);
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
    }
}

void apply(const VertexSubrange& subrange, ApplyPaintValuesTask& task) {
    VLM_ASSERT(task.weightListKernel != nullptr);
    SkinLayerWeightList& target = *task.weightList;
    const SkinLayerWeightList& prev = task.prevWeightList;
    // The sizes are compared only when prev has values; an empty prev is valid and means old
    // values of 0.
    if (!target.isInitialized() || (prev.isInitialized() && prev.getSize() != target.getSize())) {
        return;
    }
    task.weightListKernel(prev, target, task.neighbours, subrange, task.cache);
}

} // namespace WeightList

void cachePrevWeights(ApplyPaintValuesTask& task) {
    if (!task.validStroke) {
        return;
    }
    if (task.weightList != nullptr) {
        const SkinLayerWeightList& list = *task.weightList;
        if (!list.isInitialized()) {
            // Drops any copy left from before, which the kernels would otherwise take for the old
            // values of this list.
            task.prevWeightList.release();
            return;
        }
        task.prevWeightList.copyFromRange(list, 0, list.getSize() - 1);
        WeightSanitizing::sanitizeWeights(task.prevWeightList);
        return;
    }
    const InfluenceWeightsMap& weights = task.layer->influenceWeightList;
    // With no vertices, the last index computed below as the count minus 1 would wrap around to a
    // huge unsigned number.
    if (!weights.isInitialized() || weights.getNumVerts() == 0) {
        return;
    }
    task.prevInfluenceWeights.copyFromRange(weights, 0, weights.getNumVerts() - 1);
    // Rows are repaired independently: on the thread pool, writing only the rows that need it.
    VertexRange all;
    all.setToAllVerts(weights.getNumVerts());
    ParallelVertexRange2::run(
        [](const VertexSubrange& subrange, InfluenceWeightsMap& map) {
            const unsigned int stride = map.getNumInfluences();
            subrange.forEach([&](unsigned int v) {
                Weight* row = map.getVertWeights(v);
                if (!WeightSanitizing::isSaneRow(row, stride)) {
                    WeightSanitizing::sanitizeRow(row, stride);
                }
            });
        },
        all, task.prevInfluenceWeights);
}

namespace {

// Calls visit(u) for every vertex of the range and every neighbour of one (some more than once).
template <typename Visit> void forEachReadable(const NeighbourGraph& graph, const VertexRange& range, Visit visit) {
    // Covers what smoothing reads for this range: the vertices and their neighbours. Repeated
    // visits do no harm, as both callers just copy the same source value again.
    range.forEach([&](unsigned int v) {
        visit(v);
        if (v < graph.vertexCount) {
            for (size_t i = graph.offsets[v]; i < graph.offsets[static_cast<size_t>(v) + 1]; i++) {
                visit(graph.neighbours[i]);
            }
        }
    });
}

} // namespace

// Refreshes part of the copy in place of a full one. Entries that are neither in the range nor
// next to it keep their older values, so the range must cover the vertices the next kernel run
// will work on.
void cachePrevWeightsAround(ApplyPaintValuesTask& task, const VertexRange& range) {
    if (!task.validStroke) {
        return;
    }
    if (task.weightList != nullptr) {
        const SkinLayerWeightList& list = *task.weightList;
        SkinLayerWeightList& prev = task.prevWeightList;
        // The partial update needs a copy of matching size to write into; otherwise a full copy is
        // made.
        if (!list.isInitialized() || !prev.isInitialized() || prev.getSize() != list.getSize()) {
            cachePrevWeights(task);
            return;
        }
        const unsigned int size = list.getSize();
        forEachReadable(task.neighbours, range, [&](unsigned int v) {
            if (v < size) {
                prev.setWeight(v, WeightSanitizing::clampToUnit(list.getWeight(v)));
            }
        });
        return;
    }
    const InfluenceWeightsMap& weights = task.layer->influenceWeightList;
    InfluenceWeightsMap& prev = task.prevInfluenceWeights;
    // Stricter than the check in apply: the column counts must be equal, since whole rows are
    // copied and a narrower prev row would be overrun.
    if (!weights.isInitialized() || !prev.isInitialized() || prev.getNumVerts() != weights.getNumVerts() ||
        prev.getNumInfluences() != weights.getNumInfluences()) {
        cachePrevWeights(task);
        return;
    }
    const unsigned int vertexCount = weights.getNumVerts();
    const unsigned int columns = weights.getNumInfluences();
    forEachReadable(task.neighbours, range, [&](unsigned int v) {
        if (v < vertexCount) {
            Weight* row = prev.getVertWeights(v);
            std::copy(weights.getVertWeights(v), weights.getVertWeights(v) + columns, row);
            // Repairs the copy alone; the layer's own row stays as stored.
            WeightSanitizing::sanitizeRow(row, columns);
        }
    });
}
