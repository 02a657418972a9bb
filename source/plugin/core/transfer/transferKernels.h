// The per-vertex kernels of weight transfer and mirroring: every destination vertex receives the
// association-weighted sum of its source vertices' weights, each source influence renamed through an
// influence mapping, blended with the weights the vertex keeps by a per-vertex blend weight.
//
//   transferInfluenceWeights(source, destination, initial, associations, mapping, blend, range, undo)
//   transferWeightList(source, initial, destination, associations, blend, range, undo)
//     source:       read at the association sources; may be the destination itself (then every source
//                   vertex that the transfer also writes is read as it was before the transfer, whatever
//                   order the tasks run in).
//     initial:      what a destination vertex keeps where the blend weight is below 1; may be the
//                   destination.
//     mapping:      logical influence pairs (from, to); a source influence without a pair is dropped, two
//                   pairs with the same target add up. The destination gains a column for every influence
//                   of initial and every target whose source influence exists (they stay after the call).
//     blend:        callable float(const VertexTransferInfo&): 1 replaces (above 0.999 counts as 1), below
//                   0.0001 keeps initial untouched (influence weights; a list always blends).
//     range:        destination vertices to write; an indexed range needs its sorted cache built.
//     undo:         the matching part of a LayerWeightsChange, or null; it records the range first.
//   A destination row never sums to more than 1 afterwards. Source rows that break the rules weights
//   keep (a value outside [0, 1] or NaN, a row above 1: a hand-edited file can hold them) are sanitised
//   into a scratch row before they enter a sum; association sources beyond the source's vertex count
//   are skipped. Throws StatusException, changing nothing, when the associations, initial or the
//   destination do not cover the range.
//   Threads: the per-vertex work runs as tasks on the host's thread pool (scratch rows per task, nothing
//   allocated per vertex); call from the main thread.
#pragma once

#include "core/SkinLayerUndoRedo.h"
#include "core/SkinLayerWeightList.h"
#include "core/normalization.h"
#include "core/threading2.h"
#include "core/transfer/InfluencesMapping.h"
#include "core/transfer/WeightTransferAssociation.h"
#include "core/weightSanitizing.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Transfer {

using InfluenceUndoPart =
    SkinLayerUndoRedo::WeightsChange<SkinLayerUndoRedo::VertexInfluenceData, InfluenceWeightsMap>;
using ListUndoPart = SkinLayerUndoRedo::WeightsChange<SkinLayerUndoRedo::VertexWeightData, SkinLayerWeightList>;

// Blend weights above this replace the destination outright; below SKIP_BLEND it keeps its weights.
constexpr float FULL_BLEND = 0.999f;
constexpr float SKIP_BLEND = 0.0001f;

// ---- sources of a transfer: the live weights, with copies of the vertices the transfer overwrites ----

class BufferedWeightsMap {
public:
    void setSource(const InfluenceWeightsMap& map) { source = &map; }
    // Marks a vertex to be copied when the cache is finished (duplicates are fine).
    void cacheVert(unsigned int vertex) { pendingVertices.push_back(vertex); }
    // Copies the marked vertices' current rows. The source must keep its shape while the cache is read.
    void finishBuildingCache();
    // The cached row of a marked vertex, the live row otherwise.
    const Weight* getVertWeights(unsigned int vertex) const;
    Weight vertexWeightSum(unsigned int vertex) const;

    const InfluenceWeightsMap* source = nullptr;
    // The source's row stride when the cache was finished.
    unsigned int numInfluences = 0;
    // Cached vertices in ascending order; the row of cachedVertices[k] starts at k * numInfluences.
    std::vector<unsigned int> cachedVertices;
    SimpleBuffer<Weight> buffer;

private:
    std::vector<unsigned int> pendingVertices;
};

class BufferedWeightsList {
public:
    void setSource(const SkinLayerWeightList& list) { source = &list; }
    void cacheVert(unsigned int vertex) { pendingVertices.push_back(vertex); }
    void finishBuildingCache();
    Weight getVertWeight(unsigned int vertex) const;

    const SkinLayerWeightList* source = nullptr;
    // Cached vertices in ascending order and their values.
    std::vector<unsigned int> cachedVertices;
    std::vector<Weight> cachedValues;

private:
    std::vector<unsigned int> pendingVertices;
};

// Marks every source of the range's vertices that the range also contains (read and written).
template <typename Cache>
void cacheOverlappingWeights(const VertexRange& range, const VertexTransferAssociations& associations,
                             Cache& cache) {
    range.forEach([&](unsigned int v) {
        for (const VertexWeight& entry : associations.vertices[v].sources) {
            if (range.contains(entry.vertexId)) {
                cache.cacheVert(entry.vertexId);
            }
        }
    });
}

// ---- derived column mappings ----

// Gives the destination a column for every influence of initial, then lists for every destination
// column in column order (initial's column of the same logical influence, or UNDEFINED_PHYSICAL_INFLUENCE;
// the destination column).
void calcPhysicalInfluencesMappings_byLogicalIndex(const InfluenceWeightsMap& initial,
                                                   InfluenceWeightsMap& destination, InfluencesMapping& out);
// (source column of from, destination column of to) for every logical pair whose source influence
// exists, in pair order; the destination gains the target columns.
void calcPhysicalInfluencesMappings_byTransferInfo(const InfluenceWeightsMap& source,
                                                   InfluenceWeightsMap& destination,
                                                   const InfluencesMapping& logicalMapping,
                                                   InfluencesMapping& out);

// row = row * (1 - w) + values * w over count weights.
inline void blendAdd(Weight* row, const Weight* values, unsigned int count, float w) {
    const float keep = 1.0f - w;
    for (unsigned int i = 0; i < count; i++) {
        row[i] = row[i] * keep + values[i] * w;
    }
}

// Throws StatusException unless every vertex of the range is below `count`; `what` names the container.
void requireCovers(const VertexRange& range, unsigned int count, const char* what);

// ---- influence weights ----

template <typename Blend> struct WeightsTransferData {
    explicit WeightsTransferData(Blend blend) : blendWeight(std::move(blend)) {}

    InfluencesMapping physicalMapping;
    InfluencesMapping initialMapping;
    const VertexTransferAssociations* associations = nullptr;
    BufferedWeightsMap sourceWeights;
    const InfluenceWeightsMap* initialWeights = nullptr;
    InfluenceWeightsMap* destination = nullptr;
    Blend blendWeight;
};

template <typename Blend>
void transferInfluenceWeights_parallel(const VertexSubrange& subrange, WeightsTransferData<Blend>& data) {
    InfluenceWeightsMap& destination = *data.destination;
    const BufferedWeightsMap& source = data.sourceWeights;
    const unsigned int mappedColumns = destination.getNumMappedInfluences();
    const unsigned int sourceVertexCount = source.source->getNumVerts();
    const bool keepsOwnRows = data.initialWeights == data.destination;
    std::vector<Weight> scratch(destination.getNumInfluences());
    std::vector<Weight> repairedSource(source.numInfluences);

    subrange.forEach([&](unsigned int v) {
        Weight* row = destination.getVertWeights(v);
        if (keepsOwnRows && !WeightSanitizing::isSaneRow(row, destination.getNumInfluences())) {
            WeightSanitizing::sanitizeRow(row, destination.getNumInfluences());
        }
        const VertexTransferInfo& record = data.associations->vertices[v];
        const float w = WeightSanitizing::clampToUnit(data.blendWeight(record));
        const bool full = w > FULL_BLEND;
        if (!full && !keepsOwnRows) {
            const Weight* initialRow = data.initialWeights->getVertWeights(v);
            for (const InfluencesMapping::Pair& pair : data.initialMapping.pairs) {
                row[pair.to] = pair.from == InfluenceWeightsMap::UNDEFINED_PHYSICAL_INFLUENCE
                                   ? 0.0f
                                   : WeightSanitizing::clampToUnit(initialRow[pair.from]);
            }
        }
        if (w < SKIP_BLEND) {
            return;
        }
        Weight* target = full ? row : scratch.data();
        std::fill(target, target + mappedColumns, 0.0f);
        for (const VertexWeight& entry : record.sources) {
            if (entry.vertexId >= sourceVertexCount) {
                continue;
            }
            const float share = WeightSanitizing::clampToUnit(entry.weight);
            const Weight* sourceRow = source.getVertWeights(entry.vertexId);
            if (!WeightSanitizing::isSaneRow(sourceRow, source.numInfluences)) {
                std::copy(sourceRow, sourceRow + source.numInfluences, repairedSource.begin());
                WeightSanitizing::sanitizeRow(repairedSource.data(), source.numInfluences);
                sourceRow = repairedSource.data();
            }
            for (const InfluencesMapping::Pair& pair : data.physicalMapping.pairs) {
                target[pair.to] += share * sourceRow[pair.from];
            }
        }
        if (!full) {
            blendAdd(row, scratch.data(), mappedColumns, w);
        }
        Normalization::capWeightsToMaxValue(destination, v, 1.0f);
    });
}

template <typename Blend>
void transferInfluenceWeights(const InfluenceWeightsMap& source, InfluenceWeightsMap& destination,
                              const InfluenceWeightsMap& initial, const VertexTransferAssociations& associations,
                              const InfluencesMapping& logicalMapping, Blend blend, const VertexRange& range,
                              InfluenceUndoPart* undo) {
    if (range.empty() || !source.isInitialized()) {
        return;
    }
    requireCovers(range, associations.size(), "the vertex associations");
    requireCovers(range, destination.getNumVerts(), "the destination weights");
    if (&initial != &destination) {
        requireCovers(range, initial.getNumVerts(), "the initial weights");
    }

    WeightsTransferData<Blend> data(std::move(blend));
    data.associations = &associations;
    data.destination = &destination;
    data.initialWeights = &initial;
    data.sourceWeights.setSource(source);
    calcPhysicalInfluencesMappings_byLogicalIndex(initial, destination, data.initialMapping);
    calcPhysicalInfluencesMappings_byTransferInfo(source, destination, logicalMapping, data.physicalMapping);
    if (!destination.isInitialized()) {
        return; // no column to write: neither initial nor the mapping names an influence
    }
    if (undo != nullptr) {
        undo->saveUndoInfo(range);
    }
    if (&source == &destination) {
        cacheOverlappingWeights(range, associations, data.sourceWeights);
    }
    data.sourceWeights.finishBuildingCache();
    ParallelVertexRange2::run(transferInfluenceWeights_parallel<Blend>, range, data);
}

// ---- single-value lists (mask, dual-quaternion weights) ----

template <typename Blend> struct ListTransferData {
    explicit ListTransferData(Blend blend) : blendWeight(std::move(blend)) {}

    BufferedWeightsList sourceWeights;
    const SkinLayerWeightList* initialWeights = nullptr;
    SkinLayerWeightList* destination = nullptr;
    const VertexTransferAssociations* associations = nullptr;
    Blend blendWeight;
};

template <typename Blend>
void transferWeightList_parallel(const VertexSubrange& subrange, ListTransferData<Blend>& data) {
    const BufferedWeightsList& source = data.sourceWeights;
    const unsigned int sourceSize = source.source->getSize();
    Weight* destination = data.destination->getWeights();
    const Weight* initial = data.initialWeights->getWeights();

    subrange.forEach([&](unsigned int v) {
        const VertexTransferInfo& record = data.associations->vertices[v];
        float sum = 0.0f;
        for (const VertexWeight& entry : record.sources) {
            if (entry.vertexId < sourceSize) {
                sum += WeightSanitizing::clampToUnit(entry.weight) *
                       WeightSanitizing::clampToUnit(source.getVertWeight(entry.vertexId));
            }
        }
        const float w = WeightSanitizing::clampToUnit(data.blendWeight(record));
        Weight value = WeightSanitizing::clampToUnit(initial[v]);
        blendAdd(&value, &sum, 1, w);
        destination[v] = value;
    });
}

template <typename Blend>
void transferWeightList(const SkinLayerWeightList& source, const SkinLayerWeightList& initial,
                        SkinLayerWeightList& destination, const VertexTransferAssociations& associations,
                        Blend blend, const VertexRange& range, ListUndoPart* undo) {
    if (range.empty() || !source.isInitialized()) {
        return;
    }
    requireCovers(range, associations.size(), "the vertex associations");
    requireCovers(range, destination.getSize(), "the destination list");
    requireCovers(range, initial.getSize(), "the initial list");
    if (undo != nullptr) {
        undo->saveUndoInfo(range);
    }
    ListTransferData<Blend> data(std::move(blend));
    data.associations = &associations;
    data.destination = &destination;
    data.initialWeights = &initial;
    data.sourceWeights.setSource(source);
    if (&source == &destination) {
        cacheOverlappingWeights(range, associations, data.sourceWeights);
    }
    data.sourceWeights.finishBuildingCache();
    ParallelVertexRange2::run(transferWeightList_parallel<Blend>, range, data);
}

} // namespace Transfer
