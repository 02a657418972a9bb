// Mixing a layer tree into the final weights of its skin cluster, incrementally: layers report the
// vertices and kind of data they changed; when the outermost FlushUpdates scope closes, only the dirty
// part of the tree is re-mixed over the changed vertices (in parallel), filtered, and written.
#pragma once

#include "core/vertexrange.h"

#include <maya/MDoubleArray.h>
#include <maya/MObject.h>

#include <unordered_set>

class InfluenceWeightsMap;
class SkinLayer;
class SkinLayerManager;
class SkinLayerWeightList;

class Flattener {
public:
    explicit Flattener(SkinLayerManager& manager) : manager(manager) {}
    Flattener(const Flattener&) = delete;
    Flattener& operator=(const Flattener&) = delete;

    // The changed range becomes every vertex; the bits join its change type; the layer becomes dirty.
    void wholeLayerChanged(SkinLayer& layer, unsigned int changeType);
    // The changed range is extended with `range` (and its change type); the layer becomes dirty.
    void vertexRangeChanged(SkinLayer& layer, const VertexRange& range);
    // One flattening pass; nothing happens when no change was reported.
    void applyChanges();
    // Plugs when some influence has no valid DAG path, the skin cluster function set otherwise.
    void detectWriteMode();

    bool writesViaPlugs() const { return writeViaPlugs; }
    const VertexRange& getChangedRange() const { return changedRange; }
    const std::unordered_set<unsigned int>& getInfluencesToWrite() const { return influencesToWrite; }

private:
    SkinLayerManager& manager;
    MDoubleArray weightsBuffer;
    VertexRange changedRange;
    std::unordered_set<unsigned int> influencesToWrite;
    bool writeViaPlugs = true;
};

// Counts open change scopes; closing the last one flattens once and refreshes the display.
class FlattenerSuspendState {
public:
    explicit FlattenerSuspendState(SkinLayerManager& manager) : manager(manager) {}
    FlattenerSuspendState(const FlattenerSuspendState&) = delete;
    FlattenerSuspendState& operator=(const FlattenerSuspendState&) = delete;

    void addRef();
    // An unmatched removeRef (count already 0) is ignored and returns false: nothing is flattened.
    bool removeRef();
    unsigned int getRefCount() const { return refCount; }

private:
    SkinLayerManager& manager;
    unsigned int refCount = 0;
};

// Scope object: changes made while one is open on a manager accumulate and are flattened when the
// outermost one closes.
class FlushUpdates {
public:
    explicit FlushUpdates(SkinLayerManager& manager);
    ~FlushUpdates();
    FlushUpdates(const FlushUpdates&) = delete;
    FlushUpdates& operator=(const FlushUpdates&) = delete;

private:
    SkinLayerManager& manager;
};

// Task data of the parallel mixing pass.
struct ApplyChangesTask {
    SkinLayerManager* manager;
};

// The steps of a pass, exposed for tests and for the tools that reuse them.
void setLayerDirty(SkinLayer& layer);
void cleanDirtyFlag(SkinLayerManager& manager, SkinLayer& layer);
void updateEffects_recursive(SkinLayer& layer, VertexRange& range);
void initializeMemoryBeforeDirtyHierarchyMixing(SkinLayerManager& manager, SkinLayer& layer);
void ensureParentHasAllInfluences(InfluenceWeightsMap& map);
void mixDirtyHierarchy(SkinLayerManager& manager, SkinLayer& layer, const VertexSubrange& subrange);
void addLayerWeightsToParent(float opacity, const InfluenceWeightsMap& childWeights,
                             InfluenceWeightsMap& parentWeights, unsigned int vertex);
void resetWeights(InfluenceWeightsMap& map, const VertexSubrange& subrange);
void resetWeights(SkinLayerWeightList& list, const VertexSubrange& subrange);
void applyPreSkinClusterFilters(SkinLayerManager& manager, SkinLayer& layer, const VertexSubrange& subrange);
void applyChangesInRange_parallel(const VertexSubrange& subrange, ApplyChangesTask& task);
void collectNonZeroInfluences(std::unordered_set<unsigned int>& set, const VertexRange& range,
                              const InfluenceWeightsMap& map);
void getAllSkinClusterInfluences(std::unordered_set<unsigned int>& set, const MObject& skinCluster);

// Mirror effects are computed by the mirror tools, whose updater PluginHooks::install sets (the layer stack
// does not depend on the tools); without one, layers that show mirrored data keep what their mirrored
// containers hold. It recomputes a dirty layer's
// mirrored data over `range` and extends `range` with the mirrored destination vertices.
using EffectsUpdater = void (*)(SkinLayer& layer, VertexRange& range);
extern EffectsUpdater effectsUpdater;
