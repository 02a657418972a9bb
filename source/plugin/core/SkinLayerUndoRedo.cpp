/*
 * Copies the weights of chosen vertices out of a layer's map or lists and writes them back later,
 * so that an edit can be undone and redone. Each stored snapshot keeps its own sorted range beside
 * the values, and restoring walks that same range, so a saved row finds its vertex by position
 * alone. Undo snapshots have to be taken before the edit, while redo snapshots come from the live
 * weights at the first undo. LayerWeightsChange runs three such records together and then tells
 * the flattener about the layer.
 */
#include "core/SkinLayerUndoRedo.h"

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/flattener.h"

#include <algorithm>
#include <cstring>

namespace SkinLayerUndoRedo {

namespace {

// Snapshots and restores walk the range in ascending order, which an indexed range only offers
// through its sorted cache.
[[maybe_unused]] bool canWalkSorted(const VertexRange& range) {
    return !range.isIndexed() || range.sortedValuesCacheValid;
}

// The column of every saved logical influence in the map as it is now. A logical influence the map no
// longer maps gets its column back (zeros at every other vertex) instead of being written through an
// invalid column; this may reallocate the map's array, so row pointers are taken only afterwards.
std::vector<unsigned int> restoreColumns(const std::vector<unsigned int>& logicalInfluences,
                                         InfluenceWeightsMap& map) {
    std::vector<unsigned int> columns;
    columns.reserve(logicalInfluences.size());
    for (unsigned int logical : logicalInfluences) {
        columns.push_back(map.addInfluenceMapping(logical));
    }
    return columns;
}

} // namespace

void threadedSnapshotWeights(unsigned int firstRowIndex, const VertexRange& range,
                             ThreadedSnapshotWeightsData& data) {
    const InfluenceWeightsMap& map = *data.map;
    VertexInfluenceData& target = *data.data;
    const unsigned int rowLength = target.rowLength;
    VLM_ASSERT(rowLength == map.getNumInfluences());
    VLM_ASSERT(canWalkSorted(range));
    VLM_ASSERT((static_cast<size_t>(firstRowIndex) + range.size()) * rowLength <= target.values.size);

    // The offset lets separate calls fill separate rows of one buffer: with a row length of 4, row
    // 3 starts at float 12.
    float* destination = target.values.get() + static_cast<size_t>(firstRowIndex) * rowLength;
    range.forEachSorted([&](unsigned int vertex) {
        std::memcpy(destination, map.getVertWeights(vertex), rowLength * sizeof(float));
        destination += rowLength;
    });
}

void snapshot(const InfluenceWeightsMap& map, VertexInfluenceData& data, const VertexRange& range) {
    // Emptied first, so that a map without an array leaves no values behind; restore takes that as
    // "these vertices had no weights" and zeroes their rows.
    data.values.release();
    data.logicalInfluences.clear();
    data.rowLength = 0;
    if (!map.isInitialized()) {
        return;
    }

    data.rowLength = map.getNumInfluences();
    data.values.resize(static_cast<size_t>(range.size()) * data.rowLength);
    ThreadedSnapshotWeightsData task{&map, &data};
    threadedSnapshotWeights(0, range, task);
    data.logicalInfluences = map.getPhysicalToLogicalMapping();
}

void restore(const VertexInfluenceData& data, InfluenceWeightsMap& map, const VertexRange& range) {
    VLM_ASSERT(canWalkSorted(range));
    const bool hasSavedRows = !data.values.empty();
    VLM_ASSERT(!hasSavedRows || data.values.size == static_cast<size_t>(range.size()) * data.rowLength);
    if (hasSavedRows && !map.isInitialized()) {
        // A map that lost its array can only get it back through its vertex count.
        VLM_ASSERT(map.getNumVerts() > 0);
        if (map.getNumVerts() == 0) {
            return;
        }
    }
    const std::vector<unsigned int> columns =
        hasSavedRows ? restoreColumns(data.logicalInfluences, map) : std::vector<unsigned int>();
    if (!map.isInitialized()) {
        return; // nothing saved and nothing to zero
    }

    // Read only after restoreColumns, which can widen the rows.
    const unsigned int rowLength = map.getNumInfluences();
    const float* saved = data.values.get();
    range.forEachSorted([&](unsigned int vertex) {
        float* row = map.getVertWeights(vertex);
        // The whole row is cleared, so an influence added after the snapshot ends at zero. With 5
        // and 2 saved and 5, 2 and 9 mapped now, 9 gets 0.
        std::fill(row, row + rowLength, 0.0f);
        if (!hasSavedRows) {
            return;
        }
        for (size_t k = 0; k < columns.size(); k++) {
            row[columns[k]] = saved[k];
        }
        // Steps by the saved row length and not by the number of columns written, because a saved
        // row may end in unmapped columns: with 3 mapped of 4, three floats are used and four are
        // skipped.
        saved += data.rowLength;
    });
}

void snapshot(const SkinLayerWeightList& list, VertexWeightData& data, const VertexRange& range) {
    VLM_ASSERT(canWalkSorted(range));
    data.listSize = list.getSize();
    data.values.release();
    if (!list.isInitialized()) {
        return;
    }

    data.values.resize(range.size());
    float* destination = data.values.get();
    range.forEachSorted([&](unsigned int vertex) { *destination++ = list.getWeight(vertex); });
}

void restore(const VertexWeightData& data, SkinLayerWeightList& list, const VertexRange& range) {
    VLM_ASSERT(canWalkSorted(range));
    if (data.listSize == 0) {
        list.release();
        return;
    }

    // Gives a list that was dropped since the snapshot its buffer back, filled with zeros. A list
    // that is already long enough is left as it is, because resize only grows.
    list.resize(data.listSize, 0.0f);
    if (data.values.empty()) {
        return;
    }
    const float* saved = data.values.get();
    range.forEachSorted([&](unsigned int vertex) { list.setWeight(vertex, *saved++); });
}

template <typename STORAGE, typename OBSERVED>
void WeightsChange<STORAGE, OBSERVED>::saveUndoInfo(const VertexRange& range) {
    VLM_ASSERT(observedWeights != nullptr);
    storeSnapshot(*observedWeights, undoSnapshots, range);
}

template <typename STORAGE, typename OBSERVED>
void WeightsChange<STORAGE, OBSERVED>::storeSnapshot(const OBSERVED& weights,
                                                     std::vector<std::unique_ptr<STORAGE>>& list,
                                                     const VertexRange& range) {
    auto storage = std::make_unique<STORAGE>();
    storage->range = range;
    // The stored copy needs its own sorted cache, because both the snapshot below and every later
    // restore walk it in ascending order.
    storage->range.rebuildSortedCache();
    snapshot(weights, *storage, storage->range);
    list.push_back(std::move(storage));
}

template <typename STORAGE, typename OBSERVED>
void WeightsChange<STORAGE, OBSERVED>::applyValues(const std::vector<std::unique_ptr<STORAGE>>& list,
                                                   OBSERVED& weights) {
    // Last taken first: where vertex sets overlap, the earliest snapshot is written last and wins.
    for (auto snapshot = list.rbegin(); snapshot != list.rend(); ++snapshot) {
        restore(**snapshot, weights, (*snapshot)->range);
    }
}

template <typename STORAGE, typename OBSERVED> void WeightsChange<STORAGE, OBSERVED>::undo() {
    if (observedWeights == nullptr) {
        return;
    }
    // What the operation left behind is captured once, at the first undo, over the announced vertices.
    if (!redoCaptured) {
        // One redo snapshot is taken for each undo snapshot, before anything is written back. All
        // of them see the same final state, so overlapping ranges hold equal values and their
        // order does not matter.
        for (const auto& undoSnapshot : undoSnapshots) {
            storeSnapshot(*observedWeights, redoSnapshots, undoSnapshot->range);
        }
        redoCaptured = true;
    }
    applyValues(undoSnapshots, *observedWeights);
}

template <typename STORAGE, typename OBSERVED> void WeightsChange<STORAGE, OBSERVED>::redo() {
    if (observedWeights == nullptr) {
        return;
    }
    applyValues(redoSnapshots, *observedWeights);
}

// The template bodies are visible only in this source file, and the header declares these two
// instantiations extern, so another storage type needs its own line here and there.
template class WeightsChange<VertexInfluenceData, InfluenceWeightsMap>;
template class WeightsChange<VertexWeightData, SkinLayerWeightList>;

} // namespace SkinLayerUndoRedo

void LayerWeightsChange::setLayer(SkinLayer& layer) {
    this->layer = &layer;
    // The records keep pointers to the layer's own members, so the layer has to outlive them.
    influenceWeightsChange.observed(layer.influenceWeightList);
    maskChange.observed(layer.maskWeights);
    dqWeightsChange.observed(layer.dqWeights);
}

void LayerWeightsChange::undo() {
    if (layer == nullptr) {
        return;
    }
    SkinLayerManager& manager = layer->getManager();
    // Lives until the method returns, and so spans all three restores and the notice to the
    // flattener.
    FlushUpdates flush(manager);
    influenceWeightsChange.undo();
    maskChange.undo();
    dqWeightsChange.undo();
    manager.getFlattener().wholeLayerChanged(*layer, VertexRange::CHANGE_TYPE_ALL);
}

void LayerWeightsChange::redo() {
    if (layer == nullptr) {
        return;
    }
    SkinLayerManager& manager = layer->getManager();
    FlushUpdates flush(manager);
    influenceWeightsChange.redo();
    maskChange.redo();
    dqWeightsChange.redo();
    manager.getFlattener().wholeLayerChanged(*layer, VertexRange::CHANGE_TYPE_ALL);
}
