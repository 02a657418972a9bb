// Sparse undo records of a layer's weights: before an operation changes a set of vertices it hands the
// set to the record, which copies exactly those vertices; undo first captures what the operation left
// (for redo), then writes the saved values back.
#pragma once

#include "core/SkinLayerWeightList.h"
#include "core/simpleBuffer.h"
#include "core/vertexrange.h"

#include <memory>
#include <vector>

class SkinLayer;

namespace SkinLayerUndoRedo {

// Saved influence weights of a set of vertices: one row of all physical columns per vertex, in
// ascending vertex order, and the physical-to-logical list of the map at snapshot time.
struct VertexInfluenceData {
    VertexRange range;
    SimpleBuffer<float> values;
    std::vector<unsigned int> logicalInfluences;
    // Floats per saved row: the map's row stride at snapshot time (it may exceed the mapped columns).
    unsigned int rowLength = 0;
};

// Saved values of a mask or dq list; listSize 0 means the list held no buffer.
struct VertexWeightData {
    VertexRange range;
    unsigned int listSize = 0;
    SimpleBuffer<float> values;
};

struct ThreadedSnapshotWeightsData {
    const InfluenceWeightsMap* map;
    VertexInfluenceData* data;
};

void snapshot(const InfluenceWeightsMap& map, VertexInfluenceData& data, const VertexRange& range);
void restore(const VertexInfluenceData& data, InfluenceWeightsMap& map, const VertexRange& range);
void snapshot(const SkinLayerWeightList& list, VertexWeightData& data, const VertexRange& range);
void restore(const VertexWeightData& data, SkinLayerWeightList& list, const VertexRange& range);
// Copies the rows of the range's vertices (ascending) into data's buffer, starting at row firstRowIndex.
void threadedSnapshotWeights(unsigned int firstRowIndex, const VertexRange& range,
                             ThreadedSnapshotWeightsData& data);

template <typename STORAGE, typename OBSERVED> class WeightsChange {
public:
    std::vector<std::unique_ptr<STORAGE>> undoSnapshots;
    std::vector<std::unique_ptr<STORAGE>> redoSnapshots;
    bool redoCaptured = false;
    OBSERVED* observedWeights = nullptr;

    void observed(OBSERVED& weights) { observedWeights = &weights; }
    // Call before changing the given vertices.
    void saveUndoInfo(const VertexRange& range);
    void undo();
    void redo();
    unsigned int numChanges() const { return static_cast<unsigned int>(undoSnapshots.size()); }

    void storeSnapshot(const OBSERVED& weights, std::vector<std::unique_ptr<STORAGE>>& list,
                       const VertexRange& range);
    void applyValues(const std::vector<std::unique_ptr<STORAGE>>& list, OBSERVED& weights);
};

extern template class WeightsChange<VertexInfluenceData, InfluenceWeightsMap>;
extern template class WeightsChange<VertexWeightData, SkinLayerWeightList>;

} // namespace SkinLayerUndoRedo

// The undo record of one layer's influence weights, mask and dq weights.
class LayerWeightsChange {
public:
    SkinLayer* layer = nullptr;
    SkinLayerUndoRedo::WeightsChange<SkinLayerUndoRedo::VertexInfluenceData, InfluenceWeightsMap>
        influenceWeightsChange;
    SkinLayerUndoRedo::WeightsChange<SkinLayerUndoRedo::VertexWeightData, SkinLayerWeightList> maskChange;
    SkinLayerUndoRedo::WeightsChange<SkinLayerUndoRedo::VertexWeightData, SkinLayerWeightList>
        dqWeightsChange;

    void setLayer(SkinLayer& layer);
    void undo();
    void redo();
    bool isUndoable() const { return layer != nullptr; }
};
