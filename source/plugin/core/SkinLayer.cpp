/*
 * Edits one layer's weights, mask, attributes and place in the layer tree, and tells the manager's
 * flattener which results are stale. Blending reads go through the layer's effects, where a flag
 * per container picks either the layer's own data or the mirrored copy, while the whole-layer
 * edits write to the layer's own containers. Those edits snapshot into the WeightsChange they are
 * given before they write, so restoreWeights can put the old values back. setParent keeps the raw
 * parent and child pointers in step and links each influence map to the new parent's map.
 */
#include "core/SkinLayer.h"

#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/callbacks.h"
#include "core/normalization.h"
#include "core/skinClusterReaders.h"
#include "core/vertexrange.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

int strToPaintTarget(const std::string& text) {
    if (text == "mask") {
        return PAINT_TARGET_MASK;
    }
    if (text == "dq") {
        return PAINT_TARGET_DQ;
    }
    // Without this test an empty text would pass the checks below: strtol would convert nothing,
    // leave end at both the start and the end of the text, and return 0, which is a valid
    // influence index.
    if (text.empty()) {
        return PAINT_TARGET_UNDEFINED;
    }
    // The whole text must be the number: "12abc" is not a paint target.
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The INT_MIN and INT_MAX tests matter where long is wider than int: 3000000000 then parses
    // without an error but would not survive the cast. Negative numbers are accepted, so "-2"
    // gives the same target as "mask".
    if (errno != 0 || end != text.c_str() + text.size() || value < INT_MIN || value > INT_MAX) {
        return PAINT_TARGET_UNDEFINED;
    }
    return static_cast<int>(value);
}

// ---- LayerEffects ----

void LayerEffects::setMirrorOptions(const Transfer::MirrorOptions& options) {
    mirrorOptions.direction = options.direction;
    mirrorOptions.mirrorWeights = options.mirrorWeights;
    mirrorOptions.mirrorMask = options.mirrorMask;
    mirrorOptions.mirrorDq = options.mirrorDq;
    // Runs after all four fields are stored, because the handler leads to code that reads them. It
    // runs even when the new options equal the old ones.
    if (onChange) {
        onChange();
    }
}

void LayerEffects::otherInputsToMirrorChanged() {
    if (isMirroring() && onChange) {
        onChange();
    }
}

const InfluenceWeightsMap& LayerEffects::getEffectiveInfluenceWeights() const {
    return mirrorOptions.mirrorWeights ? mirroredData.influenceWeightList : source->influenceWeightList;
}

// The reference follows the flag at the time of the call: with mirrorWeights set, writes through
// it land in the mirrored copy and leave the source weights untouched. Fetch it again after the
// options change.
InfluenceWeightsMap& LayerEffects::getEffectiveInfluenceWeights() {
    return mirrorOptions.mirrorWeights ? mirroredData.influenceWeightList : source->influenceWeightList;
}

const SkinLayerWeightList& LayerEffects::getEffectiveMask() const {
    return mirrorOptions.mirrorMask ? mirroredData.maskWeights : source->maskWeights;
}

const SkinLayerWeightList& LayerEffects::getEffectiveDq() const {
    return mirrorOptions.mirrorDq ? mirroredData.dqWeights : source->dqWeights;
}

// ---- SkinLayer: construction and tree ----

SkinLayer::SkinLayer(int id, SkinLayerManager& manager) : id(id), manager(manager), effects(*this) {
    // The handler captures this layer's address, which stays valid because a layer can't be copied
    // and owns the effects object that holds the handler.
    effects.onChange = [this]() {
        FlushUpdates flush(this->manager);
        wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
    };
}

SkinLayer::~SkinLayer() = default;

bool SkinLayer::hasParent(const SkinLayer* layer) const {
    // The walk starts at the parent, so a layer is not its own ancestor; setParent therefore tests
    // for the layer itself separately.
    for (const SkinLayer* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent) {
        if (ancestor == layer) {
            return true;
        }
    }
    return false;
}

int SkinLayer::getChildIndex(const SkinLayer* child) const {
    const auto pos = std::find(children.begin(), children.end(), child);
    return pos == children.end() ? LAYER_POSITION_UNDEFINED : static_cast<int>(pos - children.begin());
}

int SkinLayer::getIndex() const {
    return parent == nullptr ? LAYER_POSITION_UNDEFINED : parent->getChildIndex(this);
}

// The cycle test comes before any pointer is touched, so a refused move leaves the tree as it was.
// The layer then leaves its old parent before it enters the new one, and both parents are reported
// as changed.
void SkinLayer::setParent(SkinLayer* newParent, int position) {
    if (newParent == this || (newParent != nullptr && newParent->hasParent(this))) {
        throwStatusException("Can't create circular dependency", MStatus::kInvalidParameter);
    }

    auto removeFrom = [this](std::vector<SkinLayer*>& children) {
        const auto pos = std::find(children.begin(), children.end(), this);
        VLM_ASSERT(pos != children.end());
        children.erase(pos);
    };
    if (parent != nullptr) {
        removeFrom(parent->children);
        parent->wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
    }

    parent = newParent;
    if (newParent == nullptr) {
        // A detached layer must not keep pointing into a parent that may be destroyed before it.
        influenceWeightList.setParentMap(nullptr);
        effects.mirroredData.influenceWeightList.setParentMap(nullptr);
        // A layer outside the tree can't stay the manager's current layer.
        if (manager.getCurrentLayer() == this) {
            manager.setCurrentLayer(nullptr);
        }
        return;
    }

    std::vector<SkinLayer*>& siblings = newParent->children;
    // The position counts the siblings after this layer was removed. With children A, B, C under
    // one parent, moving A to 1 gives B, A, C, and moving it to 2 reaches the end of the shortened
    // list and appends. Negative positions, LAYER_POSITION_LAST among them, append too.
    if (position < 0 || position >= static_cast<int>(siblings.size())) {
        siblings.push_back(this);
    } else {
        siblings.insert(siblings.begin() + position, this);
    }
    influenceWeightList.setParentMap(&newParent->influenceWeightList);
    effects.mirroredData.influenceWeightList.setParentMap(&newParent->influenceWeightList);
    newParent->wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
}

// ---- SkinLayer: attributes ----

void SkinLayer::setOpacity(float value) {
    FlushUpdates flush(manager);
    opacity = value;
    wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
}

void SkinLayer::setEnabled(bool flag) {
    FlushUpdates flush(manager);
    enabled = flag;
    wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
}

float SkinLayer::getVertexOpacity(unsigned int v) const {
    const SkinLayerWeightList& mask = effects.getEffectiveMask();
    // An uninitialised mask means fully opaque rather than zero. With opacity 0.5 and a mask
    // weight of 0.4 the result is 0.2.
    return mask.isInitialized() ? opacity * mask.getWeight(v) : opacity;
}

void SkinLayer::setCurrPaintTarget(int target) {
    if (target == currPaintTarget) {
        return;
    }
    // Stored before the callback runs, so a listener that asks the layer for its target gets the
    // new one.
    currPaintTarget = target;
    FlushUpdates flush(manager);
    Callbacks::currentPaintTargetChanged();
    manager.getDisplay().markAll();
}

void SkinLayer::setMeshVertCount(unsigned int count) {
    // An uninitialised list is left alone: filling a missing mask with zeros would make the whole
    // layer transparent.
    if (dqWeights.isInitialized()) {
        dqWeights.resize(count, 0);
    }
    if (maskWeights.isInitialized()) {
        maskWeights.resize(count, 0);
    }
    influenceWeightList.setNumVerts(count);
}

void SkinLayer::wholeLayerChanged(unsigned int changeTypeBits) {
    manager.getFlattener().wholeLayerChanged(*this, changeTypeBits);
}

void SkinLayer::vertexRangeChanged(const VertexRange& range) {
    manager.getFlattener().vertexRangeChanged(*this, range);
}

// ---- SkinLayer: whole-layer edits ----

void SkinLayer::mergeDown(WeightsChange& change) {
    // The lowest child has index 0 and a layer without a parent has a negative one, so the test
    // below refuses both: neither has a sibling underneath to merge into.
    const int index = getIndex();
    if (parent == nullptr || index <= 0 || influenceWeightList.getNumVerts() == 0 ||
        !influenceWeightList.isInitialized()) {
        return;
    }
    SkinLayer& target = *parent->children[static_cast<size_t>(index - 1)];
    InfluenceWeightsMap& targetMap = target.influenceWeightList;
    const unsigned int vertexCount = std::min(targetMap.getNumVerts(), influenceWeightList.getNumVerts());
    if (vertexCount == 0) {
        return;
    }
    // Taken before the columns are added, so the snapshot holds the target as it was. It covers
    // every vertex of the target, even those past the shorter map that the loop doesn't reach.
    change.initializeMapRange(0, targetMap.getNumVerts() - 1, targetMap);

    // Columns are added up front so that the per-vertex loop only does arithmetic.
    const unsigned int ownColumns = influenceWeightList.getNumMappedInfluences();
    std::vector<unsigned int> targetColumns(ownColumns);
    for (unsigned int physical = 0; physical < ownColumns; physical++) {
        targetColumns[physical] =
            targetMap.addInfluenceMapping(influenceWeightList.getLogicalIndex(physical));
    }

    // Each target row is shrunk just enough to make room for this layer's share. With an own sum
    // of 0.5, a vertex opacity of 0.5 and a target sum of 0.9, the share is 0.25 and the scale
    // 0.75 / 0.9, so the target drops to 0.75 and the total becomes 1.
    for (unsigned int v = 0; v < vertexCount; v++) {
        const float ownSum = influenceWeightList.forceWeightCap(v);
        const float vertexOpacity = getVertexOpacity(v);
        Weight* targetRow = targetMap.getVertWeights(v);
        const float targetSum = targetMap.vertexWeightSum(v);
        // A row sum a hair above 1 must not turn the target's weights negative.
        const float scale = std::max(0.0f, (1.0f - ownSum * vertexOpacity) / targetSum);
        // A scale above 1 means there is room already, and the target must not be inflated to fill
        // it. An empty target row divides by zero: infinity fails this test, and for 0 / 0
        // std::max returns its first argument, 0, so no NaN reaches the weights.
        if (scale <= 1.0f) {
            for (unsigned int i = 0; i < targetMap.getNumInfluences(); i++) {
                targetRow[i] *= scale;
            }
        }
        const Weight* ownRow = influenceWeightList.getVertWeights(v);
        for (unsigned int physical = 0; physical < ownColumns; physical++) {
            targetRow[targetColumns[physical]] += ownRow[physical] * vertexOpacity;
        }
    }
    target.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
}

void SkinLayer::initializeWeightsChanges(WeightsChange* weightsChange, WeightsChange* maskChange) {
    const unsigned int vertexCount = manager.getMeshVertCount();
    // With no vertices, vertexCount - 1 would wrap round to the largest unsigned value.
    if (vertexCount == 0) {
        return;
    }
    if (weightsChange != nullptr) {
        weightsChange->initializeMapRange(0, vertexCount - 1, influenceWeightList);
    }
    if (maskChange != nullptr) {
        maskChange->initializeListRange(0, vertexCount - 1, maskWeights);
    }
}

void SkinLayer::transparencyToMask(WeightsChange* maskChange) {
    const unsigned int vertexCount = manager.getMeshVertCount();
    if (vertexCount == 0) {
        return;
    }
    // Must precede the resize, so that undo can bring back a mask that was not initialised.
    initializeWeightsChanges(nullptr, maskChange);
    maskWeights.resize(vertexCount, 0);
    const bool hasWeights = influenceWeightList.isInitialized();
    for (unsigned int v = 0; v < vertexCount; v++) {
        // A vertex whose weights sum to 0.3 gets a mask of 0.3; a layer without weights gets a
        // mask of 0 everywhere.
        maskWeights.setWeight(v, hasWeights ? influenceWeightList.vertexWeightSum(v) : 0.0f);
    }
}

void SkinLayer::floodToTransparency(WeightsChange* weightsChange) {
    initializeWeightsChanges(weightsChange, nullptr);
    influenceWeightList.floodToTransparency(manager.getNeighbourInfo());
}

void SkinLayer::maskToTransparency(WeightsChange* weightsChange, WeightsChange* maskChange) {
    if (!maskWeights.isInitialized()) {
        return;
    }
    initializeWeightsChanges(weightsChange, maskChange);
    if (influenceWeightList.isInitialized()) {
        const unsigned int vertexCount = std::min(influenceWeightList.getNumVerts(), maskWeights.getSize());
        const unsigned int stride = influenceWeightList.getNumInfluences();
        for (unsigned int v = 0; v < vertexCount; v++) {
            const Weight factor = maskWeights.getWeight(v);
            Weight* row = influenceWeightList.getVertWeights(v);
            for (unsigned int i = 0; i < stride; i++) {
                row[i] *= factor;
            }
        }
    }
    // The mask has to go once it is multiplied in, or getVertexOpacity would apply it a second
    // time. It is dropped even when there were no weights to scale.
    maskWeights.release();
}

void SkinLayer::restoreWeights(WeightsChange& change, WeightsChange* secondChange) {
    const bool maskWasInitialized = maskWeights.isInitialized();
    change.restore();
    if (secondChange != nullptr) {
        secondChange->restore();
    }
    // A mask that appears or vanishes can alter the opacity of every vertex, and a change without
    // a vertex list can't say which ones it touched; both need the whole layer reported.
    if (maskWasInitialized != maskWeights.isInitialized() || change.getRandomAccess() == nullptr) {
        wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
        return;
    }
    // Built from the first change's list alone, so a second change should touch no vertices
    // outside it.
    VertexRange changed;
    const unsigned int vertexCount = manager.getMeshVertCount();
    for (unsigned int i = 0; i < change.getRandomAccessLength(); i++) {
        const unsigned int v = change.getRandomAccess()[i];
        // A snapshot may name vertices beyond the mesh; they were not restored either.
        if (v < vertexCount) {
            changed.addVertex(v);
        }
    }
    changed.changeType = VertexRange::CHANGE_TYPE_ALL;
    vertexRangeChanged(changed);
}

void SkinLayer::initializeFromSkinCluster() {
    // The map must already be sized to the mesh, for example by setMeshVertCount, before the
    // cluster's weights are read into it.
    VLM_ASSERT(influenceWeightList.getNumVerts() == manager.getMeshVertCount());
    readSkinClusterWeights(manager.getSkinCluster(), *this);
    wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
}

std::ostream& operator<<(std::ostream& out, const SkinLayer* layer) {
    if (layer == nullptr) {
        return out << "{layer: NULL}";
    }
    return out << "{Layer#" << layer->getId() << " '" << layer->name << "'}";
}
