#include "core/flattener.h"

#include "core/SkinClusterInfo.h"
#include "core/SkinLayerManager.h"
#include "core/normalization.h"
#include "core/skinClusterWriters.h"
#include "core/threading2.h"
#include "core/weightsLimit.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <exception>
#include <vector>

EffectsUpdater effectsUpdater = nullptr;

namespace {

constexpr unsigned int CHANGE_TYPE_INFLUENCES =
    VertexRange::CHANGE_TYPE_WEIGHTS | VertexRange::CHANGE_TYPE_MASK;

// Below this many changed vertices (a brush stamp on a small area) the pass stays on the calling thread:
// handing work to the pool would cost more than it saves.
constexpr unsigned int MIN_VERTICES_FOR_PARALLEL_PASS = 16;

// Vertices mixed together by one task before it moves on (see applyChangesInRange_parallel).
constexpr unsigned int VERTICES_PER_BLOCK = 256;

// Drops vertices that lie beyond the mesh, so that no task indexes past a layer's rows.
void clipToVertexCount(VertexRange& range, unsigned int vertexCount) {
    if (!range.isIndexed()) {
        if (range.changedTo > vertexCount) {
            range.changedTo = vertexCount;
            if (range.changedFrom >= range.changedTo) {
                const unsigned int changeType = range.changeType;
                range.reset();
                range.changeType = changeType;
            }
        }
        return;
    }
    if (range.sortedValues.empty() || range.sortedValues.back() < vertexCount) {
        return;
    }
    range.vertices.removeIf([vertexCount](unsigned int v) { return v >= vertexCount; });
    range.sortedValuesCacheValid = false;
    range.rebuildSortedCache();
}

// Multiplies count weights by factor. Written in blocks of eight so that the compiler can use vector
// registers for them (it does not for a loop of unknown length at the optimisation level we build with).
void scaleRow(Weight* row, unsigned int count, float factor) {
    const unsigned int wholeBlocks = count & ~7u;
    for (unsigned int i = 0; i < wholeBlocks; i += 8) {
        for (unsigned int l = 0; l < 8; l++) {
            row[i + l] *= factor;
        }
    }
    for (unsigned int i = wholeBlocks; i < count; i++) {
        row[i] *= factor;
    }
}

// Scales a row whose sum exceeds 1 down to 1 (capWeightsToMaxValue with a maximum of 1), summing in lanes
// as the mixing does: the cap visits every mixed row once per group.
void capRowAtOne(InfluenceWeightsMap& map, unsigned int v) {
    Weight* row = map.getVertWeights(v);
    const unsigned int count = map.getNumInfluences();
    const float sum = calcWeightSumInLanes(row, count);
    if (sum > 1.0f) { // a sum of exactly 1 would be scaled by 1
        scaleRow(row, count, 1.0f / sum);
    }
}

} // namespace

// ---- change reporting ----

void Flattener::wholeLayerChanged(SkinLayer& layer, unsigned int changeType) {
    changedRange.setToAllVerts(manager.getMeshVertCount());
    changedRange.changeType |= changeType;
    setLayerDirty(layer);
}

void Flattener::vertexRangeChanged(SkinLayer& layer, const VertexRange& range) {
    changedRange.extendWith(range);
    setLayerDirty(layer);
}

// ---- one pass ----

void Flattener::applyChanges() {
    if (changedRange.empty()) {
        return;
    }
    SkinLayer& root = *manager.getRootLayer();

    updateEffects_recursive(root, changedRange);
    changedRange.rebuildSortedCache();
    clipToVertexCount(changedRange, manager.getMeshVertCount());
    if (changedRange.empty()) {
        cleanDirtyFlag(manager, root);
        changedRange.reset();
        return;
    }

    const bool influencesChanged = changedRange.isChangeType(CHANGE_TYPE_INFLUENCES);
    const bool dqChanged = changedRange.isChangeType(VertexRange::CHANGE_TYPE_DQ);
    InfluenceWeightsMap& rootWeights = root.getOutputMap();
    const bool rootWasEmpty = !rootWeights.isInitialized();

    if (rootWasEmpty) {
        getAllSkinClusterInfluences(influencesToWrite, manager.getSkinCluster());
    } else if (influencesChanged) {
        // Influences non-zero before mixing are written too, so that weights dropping to zero reach the
        // skin cluster.
        influencesToWrite.clear();
        collectNonZeroInfluences(influencesToWrite, changedRange, rootWeights);
    }

    if (dqChanged) {
        root.dqWeights.resize(manager.getMeshVertCount(), 0);
        Weight* dq = root.dqWeights.getWeights();
        changedRange.forEach([dq](unsigned int v) { dq[v] = 0; });
    }

    initializeMemoryBeforeDirtyHierarchyMixing(manager, root);

    ApplyChangesTask task{&manager};
    if (changedRange.size() >= MIN_VERTICES_FOR_PARALLEL_PASS) {
        ParallelVertexRange2::run(applyChangesInRange_parallel, changedRange, task);
    } else {
        ParallelVertexRange2::run_sync(applyChangesInRange_parallel, changedRange, task);
    }

    cleanDirtyFlag(manager, root);

    if (manager.hasSkinCluster()) {
        if (influencesChanged) {
            if (!rootWasEmpty) {
                collectNonZeroInfluences(influencesToWrite, changedRange, rootWeights);
            }
            writeWeightsToSkinCluster(writeViaPlugs, influencesToWrite, weightsBuffer, manager, changedRange,
                                      rootWeights);
        }
        if (dqChanged) {
            writeDqWeightsToSkinCluster(manager, changedRange, root.dqWeights);
        }
    }

    manager.getDisplay().markRange(changedRange);
    changedRange.reset();
}

void Flattener::detectWriteMode() {
    SkinClusterInfo info(manager.getSkinCluster());
    std::vector<SkinClusterInfo::Influence> influences;
    info.listInfluences(influences);
    // The function-set writer addresses influences by DAG path; without one only plugs can reach it.
    writeViaPlugs =
        std::any_of(influences.begin(), influences.end(),
                    [](const SkinClusterInfo::Influence& influence) { return !influence.path.isValid(); });
}

// ---- change scopes ----

void FlattenerSuspendState::addRef() {
    refCount++;
}

bool FlattenerSuspendState::removeRef() {
    // Scripts may resume updates they never suspended; the count must stay at 0 and nothing flattens.
    if (refCount == 0) {
        return false;
    }
    refCount--;
    if (refCount == 0) {
        manager.getFlattener().applyChanges();
        manager.getDisplay().refreshScreen();
    }
    return true;
}

FlushUpdates::FlushUpdates(SkinLayerManager& manager) : manager(manager) {
    manager.getSuspendState().addRef();
}

FlushUpdates::~FlushUpdates() {
    // A destructor must not throw; a failed pass keeps its changed range and is retried by the next one.
    try {
        manager.getSuspendState().removeRef();
    } catch (const std::exception& error) {
        MGlobal::displayError(MString("Velmora: could not update the skin cluster: ") + error.what());
    }
}

// ---- dirty flags and effects ----

void setLayerDirty(SkinLayer& layer) {
    for (SkinLayer* current = &layer; current != nullptr && !current->dirty; current = current->getParent()) {
        current->dirty = true;
    }
}

void cleanDirtyFlag(SkinLayerManager& manager, SkinLayer& layer) {
    if (!layer.dirty) {
        return;
    }
    layer.dirty = false;
    for (SkinLayer* child : layer.getChildren()) {
        cleanDirtyFlag(manager, *child);
    }
}

void updateEffects_recursive(SkinLayer& layer, VertexRange& range) {
    for (SkinLayer* child : layer.getChildren()) {
        updateEffects_recursive(*child, range);
    }
    if (layer.dirty && effectsUpdater != nullptr) {
        effectsUpdater(layer, range);
    }
}

// ---- preparation (main thread) ----

namespace {

// Widens a group's map once for every influence its children use and it lacks: each widening copies the
// whole map, so a group of children with different influences (a freshly loaded stack) would otherwise be
// copied once per child.
void reserveColumnsForChildren(SkinLayer& layer) {
    InfluenceWeightsMap& weights = layer.getOutputMap();
    std::vector<unsigned int> missing;
    for (const SkinLayer* child : layer.getChildren()) {
        for (unsigned int logical : child->getSourceWeights().getPhysicalToLogicalMapping()) {
            if (!weights.hasLogicalInfluence(logical)) {
                missing.push_back(logical);
            }
        }
    }
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    const unsigned int needed = weights.getNumMappedInfluences() + static_cast<unsigned int>(missing.size());
    if (!missing.empty() && weights.getNumInfluences() < needed) {
        weights.reserveInfluenceMappingMemory(needed, true);
    }
}

} // namespace

void initializeMemoryBeforeDirtyHierarchyMixing(SkinLayerManager& manager, SkinLayer& layer) {
    if (layer.getChildren().empty()) {
        return;
    }
    VLM_ASSERT(layer.influenceWeightList.getNumVerts() == manager.getMeshVertCount());
    for (SkinLayer* child : layer.getChildren()) {
        initializeMemoryBeforeDirtyHierarchyMixing(manager, *child);
    }
    reserveColumnsForChildren(layer);
    for (SkinLayer* child : layer.getChildren()) {
        ensureParentHasAllInfluences(child->getSourceWeights());
    }
    for (SkinLayer* child : layer.getChildren()) {
        InfluenceWeightsMap& childWeights = child->getSourceWeights();
        if (child->isEnabled() && childWeights.getNumVerts() != 0) {
            childWeights.initializeParentMapping();
            VLM_ASSERT(childWeights.isParentMapValid());
        }
    }
}

void ensureParentHasAllInfluences(InfluenceWeightsMap& map) {
    VLM_ASSERT(map.getParentMap() != nullptr);
    InfluenceWeightsMap& parent = *map.getParentMap();
    const unsigned int childInfluences = map.getNumMappedInfluences();
    if (childInfluences == 0) {
        return;
    }
    // One reallocation for all the columns instead of one per added influence.
    if (parent.getNumInfluences() < childInfluences) {
        parent.reserveInfluenceMappingMemory(childInfluences, true);
    }
    for (unsigned int logical : map.getPhysicalToLogicalMapping()) {
        parent.addInfluenceMapping(logical);
    }
}

// ---- mixing (worker threads, one slice each) ----

void resetWeights(InfluenceWeightsMap& map, const VertexSubrange& subrange) {
    if (!map.isInitialized()) {
        return;
    }
    const unsigned int stride = map.getNumInfluences();
    subrange.forEach([&map, stride](unsigned int v) {
        Weight* row = map.getVertWeights(v);
        std::fill(row, row + stride, 0.0f);
    });
}

void resetWeights(SkinLayerWeightList& list, const VertexSubrange& subrange) {
    if (!list.isInitialized()) {
        return;
    }
    Weight* weights = list.getWeights();
    subrange.forEach([weights](unsigned int v) { weights[v] = 0; });
}

namespace {

// The mixing formula at one vertex. With parentRowIsZero the caller knows that the parent's row holds only
// zeros (it was reset by this pass and nothing was added to it yet), so its sum is 0 without reading it.
template <bool parentRowIsZero>
void mixRowIntoParent(float opacity, const InfluenceWeightsMap& selfWeights,
                      InfluenceWeightsMap& parentWeights, unsigned int verticeID) {
    VLM_ASSERT(selfWeights.getPhysicalToLogicalMapping().size() > 0);
    VLM_ASSERT(selfWeights.isParentMapValid());

    const Weight* row = selfWeights.getVertWeights(verticeID);
    const float weightSum = calcWeightSumInLanes(row, selfWeights.getNumInfluences());
    VLM_ASSERT(isNormalized(weightSum));
    Weight* parentRow = parentWeights.getVertWeights(verticeID);
    const unsigned int parentStride = parentWeights.getNumInfluences();
    const float parentWeightSum = parentRowIsZero ? 0.0f : calcWeightSumInLanes(parentRow, parentStride);
    VLM_ASSERT(isNormalized(parentWeightSum));
    VLM_ASSERT(!parentRowIsZero || calcWeightSumInLanes(parentRow, parentStride) == 0.0f);

    const unsigned int columns = selfWeights.getNumMappedInfluences();
    auto forEachParentInfluence = [&](auto visit) {
        for (unsigned int physical = 0; physical < columns; physical++) {
            Weight* parentInfluence = selfWeights.getParentInfluence(physical, verticeID);
            VLM_ASSERT(parentInfluence >= parentWeights.getVertWeights(verticeID));
            VLM_ASSERT(parentInfluence <
                       parentWeights.getVertWeightsEnd(parentWeights.getVertWeights(verticeID)));
            visit(*parentInfluence, row[physical]);
        }
    };

    if (!(parentWeightSum > SMALL_NUMBER_LAMBDA)) {
        forEachParentInfluence([opacity](Weight& parent, Weight child) { parent = child * opacity; });
        return;
    }
    // Rounding can put weightSum x opacity a hair above 1; the layers below are then fully covered, and
    // never turned negative.
    const float scale = std::max(0.0f, (1.0f - weightSum * opacity) / parentWeightSum);
    if (scale < 1.0f) {
        scaleRow(parentRow, parentStride, scale);
    }
    forEachParentInfluence([opacity](Weight& parent, Weight child) { parent += child * opacity; });
}

// Mixes one enabled child into its parent's output map at every vertex of the subrange.
void mixChildIntoParent(const SkinLayer& child, InfluenceWeightsMap& parentWeights,
                        const VertexSubrange& subrange, bool parentRowsAreZero) {
    const InfluenceWeightsMap& childWeights = child.getSourceWeights();
    VLM_ASSERT(childWeights.isParentMapValid());
    // The layer's opacity times its effective mask (SkinLayer::getVertexOpacity), with the mask looked up
    // once.
    const float layerOpacity = child.getOpacity();
    const SkinLayerWeightList& mask = child.getEffects().getEffectiveMask();
    const Weight* maskValues = mask.isInitialized() ? mask.getWeights() : nullptr;
    VLM_ASSERT(maskValues == nullptr || mask.getSize() >= childWeights.getNumVerts());
    auto mixVertex = [&](auto mixRow, unsigned int v) {
        const float vertexOpacity = maskValues != nullptr ? layerOpacity * maskValues[v] : layerOpacity;
        // Opacity is not range-checked where it is set: an opacity above 1 (or a mask entry above 1) would
        // push the row sum past 1 and break every later mix of this row.
        mixRow(std::min(1.0f, std::max(0.0f, vertexOpacity)), childWeights, parentWeights, v);
    };
    auto mixAll = [&](auto mixRow) { subrange.forEach([&](unsigned int v) { mixVertex(mixRow, v); }); };
    if (parentRowsAreZero) {
        mixAll(mixRowIntoParent<true>);
    } else {
        mixAll(mixRowIntoParent<false>);
    }
}

} // namespace

void addLayerWeightsToParent(float opacity, const InfluenceWeightsMap& selfWeights,
                             InfluenceWeightsMap& parentWeights, unsigned int verticeID) {
    mixRowIntoParent<false>(opacity, selfWeights, parentWeights, verticeID);
}

namespace {

void prefetchRow(const Weight* row, unsigned int count, bool forWriting) {
    for (unsigned int i = 0; i < count; i += 64 / sizeof(Weight)) {
        if (forWriting) {
            __builtin_prefetch(row + i, 1);
        } else {
            __builtin_prefetch(row + i);
        }
    }
}

// Scattered vertices (a brush stroke) find none of their rows in the cache, and mixing would wait for
// each miss in turn. Asking first for every row the mix of a group touches in the slice (its own rows,
// its enabled children's rows and masks) lets the memory system fetch them side by side.
void prefetchRowsOfGroup(const SkinLayer& layer, InfluenceWeightsMap& selfWeights,
                         const VertexSubrange& subrange) {
    if (!subrange.range->isIndexed() || !selfWeights.isInitialized()) {
        return;
    }
    subrange.forEach([&](unsigned int v) {
        prefetchRow(selfWeights.getVertWeights(v), selfWeights.getNumInfluences(), true);
        for (const SkinLayer* child : layer.getChildren()) {
            const InfluenceWeightsMap& childWeights = child->getSourceWeights();
            if (!child->isEnabled() || !childWeights.isInitialized()) {
                continue;
            }
            prefetchRow(childWeights.getVertWeights(v), childWeights.getNumInfluences(), false);
            const SkinLayerWeightList& mask = child->getEffects().getEffectiveMask();
            if (mask.isInitialized()) {
                __builtin_prefetch(mask.getWeights() + v);
            }
        }
    });
}

} // namespace

void mixDirtyHierarchy(SkinLayerManager& manager, SkinLayer& layer, const VertexSubrange& subrange) {
    if (!layer.dirty || layer.getChildren().empty()) {
        return;
    }
    InfluenceWeightsMap& selfWeights = layer.getOutputMap();
    VLM_ASSERT(selfWeights.getNumVerts() != 0);

    const bool influencesChanged = subrange.isChangeType(CHANGE_TYPE_INFLUENCES);
    if (influencesChanged) {
        prefetchRowsOfGroup(layer, selfWeights, subrange);
        resetWeights(selfWeights, subrange);
    }

    // The rows just reset hold zeros until the first child is mixed into them.
    bool rowsAreZero = influencesChanged && selfWeights.isInitialized();
    for (SkinLayer* child : layer.getChildren()) {
        if (!child->isEnabled()) {
            continue;
        }
        mixDirtyHierarchy(manager, *child, subrange);

        const InfluenceWeightsMap& childWeights = child->getSourceWeights();
        if (influencesChanged && childWeights.getNumMappedInfluences() > 0 &&
            childWeights.getNumVerts() != 0) {
            mixChildIntoParent(*child, selfWeights, subrange, rowsAreZero);
            rowsAreZero = false;
        }
    }

    if (selfWeights.isInitialized()) {
        subrange.forEach([&selfWeights](unsigned int v) { capRowAtOne(selfWeights, v); });
    }
}

namespace {

// Dual-quaternion weights go straight from the leaves to the root, weighted by each leaf's opacity and
// effective mask, without over-blending. Every enabled leaf is visited, clean groups included: the pass
// cleared the root's entries of the changed vertices, so a leaf skipped here would lose its share.
void addLeafDqWeightsToRoot(SkinLayer& root, const SkinLayer& layer, const VertexSubrange& subrange) {
    Weight* rootDq = root.dqWeights.getWeights();
    for (const SkinLayer* child : layer.getChildren()) {
        if (!child->isEnabled()) {
            continue;
        }
        if (!child->getChildren().empty()) {
            addLeafDqWeightsToRoot(root, *child, subrange);
            continue;
        }
        if (child->dqWeights.isInitialized()) {
            const Weight* childDq = child->dqWeights.getWeights();
            subrange.forEach([&](unsigned int v) { rootDq[v] += child->getVertexOpacity(v) * childDq[v]; });
        }
    }
}

} // namespace

void applyPreSkinClusterFilters(SkinLayerManager& manager, SkinLayer& layer, const VertexSubrange& subrange) {
    InfluenceWeightsMap& weights = layer.getOutputMap();
    if (!weights.isInitialized()) {
        return;
    }
    const unsigned int limit = manager.getInfluenceLimitPerVert();
    if (limit != 0) {
        WeightsLimit::Limiter limiter;
        limiter.prepare(weights.getNumMappedInfluences());
        subrange.forEach([&](unsigned int v) { limiter.applyLimit(weights.getVertWeights(v), limit); });
    }
    const float threshold = manager.getPruneWeightsFilterThreshold();
    if (threshold > 0) {
        subrange.forEach([&weights, threshold](unsigned int v) { weights.pruneWeights(v, threshold); });
    }
}

void applyChangesInRange_parallel(const VertexSubrange& subrange, ApplyChangesTask& task) {
    SkinLayerManager& manager = *task.manager;
    SkinLayer& root = *manager.getRootLayer();
    InfluenceWeightsMap& rootWeights = root.getOutputMap();
    const bool influencesChanged = subrange.isChangeType(CHANGE_TYPE_INFLUENCES);
    const bool dqChanged = subrange.isChangeType(VertexRange::CHANGE_TYPE_DQ);
    const bool hasFilters =
        manager.getInfluenceLimitPerVert() != 0 || manager.getPruneWeightsFilterThreshold() > 0;
    // Every step revisits the rows of its vertices once per layer; in blocks of a few hundred vertices
    // those rows are still in the cache when the next layer, the filters and the cap come to them.
    const unsigned int end = subrange.offset + subrange.count;
    for (unsigned int offset = subrange.offset; offset < end; offset += VERTICES_PER_BLOCK) {
        const VertexSubrange block{subrange.range, offset, std::min(VERTICES_PER_BLOCK, end - offset)};
        mixDirtyHierarchy(manager, root, block);
        if (dqChanged) {
            addLeafDqWeightsToRoot(root, root, block);
        }
        // Mixing left every root row capped; only a filter can change a row again.
        if (!influencesChanged || !hasFilters) {
            continue;
        }
        applyPreSkinClusterFilters(manager, root, block);
        if (rootWeights.isInitialized()) {
            block.forEach([&rootWeights](unsigned int v) { capRowAtOne(rootWeights, v); });
        }
    }
}

// ---- what to write (main thread) ----

void collectNonZeroInfluences(std::unordered_set<unsigned int>& set, const VertexRange& range,
                              const InfluenceWeightsMap& map) {
    if (!map.isInitialized()) {
        return;
    }
    std::vector<unsigned int> candidates;
    for (unsigned int physical = 0; physical < map.getNumMappedInfluences(); physical++) {
        if (set.count(map.getLogicalIndex(physical)) == 0) {
            candidates.push_back(physical);
        }
    }
    range.forEach(
        [&](unsigned int v) {
            if (candidates.empty()) {
                return;
            }
            const Weight* row = map.getVertWeights(v);
            // Order does not matter: a found candidate is replaced by the last one.
            for (size_t i = 0; i < candidates.size();) {
                if (row[candidates[i]] < SMALL_NUMBER_LAMBDA) {
                    i++;
                    continue;
                }
                set.insert(map.getLogicalIndex(candidates[i]));
                candidates[i] = candidates.back();
                candidates.pop_back();
            }
        },
        range.sortedValuesCacheValid);
}

void getAllSkinClusterInfluences(std::unordered_set<unsigned int>& set, const MObject& skinCluster) {
    if (skinCluster.isNull()) {
        return;
    }
    MStatus status;
    MPlug matrixPlug = MFnDependencyNode(skinCluster).findPlug("matrix", true, &status);
    if (!status) {
        return;
    }
    MIntArray indices;
    matrixPlug.getExistingArrayAttributeIndices(indices);
    for (unsigned int i = 0; i < indices.length(); i++) {
        set.insert(static_cast<unsigned int>(indices[i]));
    }
}
