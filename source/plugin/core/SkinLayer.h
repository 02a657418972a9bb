// One layer of a skin cluster's layer stack: its own influence weights, mask and dual-quaternion blend
// weights, an opacity, an enabled flag, a paint target and its effects, placed in a tree of layers
// that the manager owns.
#pragma once

#include "core/SkinLayerWeightList.h"
#include "core/transfer/MirrorOptions.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

class SkinLayerManager;
class VertexRange;

// What painting edits on a layer: a logical influence index (>= 0) or one of these.
constexpr int PAINT_TARGET_UNDEFINED = -1;
constexpr int PAINT_TARGET_MASK = -2; // "mask"
constexpr int PAINT_TARGET_DQ = -3;   // "dq"

// "mask" -> PAINT_TARGET_MASK, "dq" -> PAINT_TARGET_DQ, a decimal integer -> its value, anything else ->
// PAINT_TARGET_UNDEFINED.
int strToPaintTarget(const std::string& text);

// Layer positions among a parent's children.
constexpr int LAYER_POSITION_LAST = -1;      // append on top
constexpr int LAYER_POSITION_UNDEFINED = -2; // no position / not a child

// The three per-vertex containers of a layer; default-constructed empty.
struct LayerWeightData {
    InfluenceWeightsMap influenceWeightList;
    SkinLayerWeightList maskWeights;
    SkinLayerWeightList dqWeights;
};

// A layer's effects (for now mirroring): which of its containers it shows mirrored, and the mirrored
// result. The mirror computation itself lives with the mirror tools and fills `mirroredData`.
class LayerEffects {
public:
    explicit LayerEffects(LayerWeightData& source) : source(&source) {}
    LayerEffects(const LayerEffects&) = delete;
    LayerEffects& operator=(const LayerEffects&) = delete;

    Transfer::MirrorOptions mirrorOptions{Transfer::MirrorOptions::positiveToNegative, false, false, false};
    LayerWeightData mirroredData;
    LayerWeightData* source;
    // Called whenever the effect's inputs change; the owning layer sets it.
    std::function<void()> onChange;

    // Copies direction and the three flags, then calls onChange.
    void setMirrorOptions(const Transfer::MirrorOptions& options);
    // Calls onChange only when at least one mirror flag is set.
    void otherInputsToMirrorChanged();
    bool isMirroring() const {
        return mirrorOptions.mirrorWeights || mirrorOptions.mirrorMask || mirrorOptions.mirrorDq;
    }

    const InfluenceWeightsMap& getEffectiveInfluenceWeights() const;
    InfluenceWeightsMap& getEffectiveInfluenceWeights();
    const SkinLayerWeightList& getEffectiveMask() const;
    const SkinLayerWeightList& getEffectiveDq() const;
};

class SkinLayer : public LayerWeightData {
public:
    static constexpr int UNDEFINED_LAYER_ID = -1;

    SkinLayer(int id, SkinLayerManager& manager);
    ~SkinLayer();
    SkinLayer(const SkinLayer&) = delete;
    SkinLayer& operator=(const SkinLayer&) = delete;

    std::string name = "<untitled>";

    int getId() const { return id; }
    SkinLayerManager& getManager() const { return manager; }
    LayerEffects& getEffects() { return effects; }
    const LayerEffects& getEffects() const { return effects; }

    // Tree.
    SkinLayer* getParent() const { return parent; }
    const std::vector<SkinLayer*>& getChildren() const { return children; }
    // True when `layer` is this layer's parent or an ancestor further up.
    bool hasParent(const SkinLayer* layer) const;
    int getChildIndex(const SkinLayer* child) const; // or LAYER_POSITION_UNDEFINED
    int getIndex() const;                            // position under the parent, or LAYER_POSITION_UNDEFINED
    // Throws StatusException "Can't create circular dependency" (kInvalidParameter) when newParent is this
    // layer or one of its descendants; the tree is then unchanged.
    void setParent(SkinLayer* newParent, int position);

    // Attributes; each setter opens a FlushUpdates scope and reports the whole layer changed (type 7).
    float getOpacity() const { return opacity; }
    void setOpacity(float value);
    bool isEnabled() const { return enabled; }
    void setEnabled(bool flag);
    // opacity x the effective mask at v when the effective mask is initialised, else the opacity.
    float getVertexOpacity(unsigned int v) const;

    // Paint target.
    static bool isValidTarget(int target) { return target != PAINT_TARGET_UNDEFINED; }
    int getCurrPaintTarget() const { return currPaintTarget; }
    void setCurrPaintTarget(int target);
    bool currTargetIsDefined() const { return isValidTarget(currPaintTarget); }
    bool currTargetIsInfluence() const { return currPaintTarget >= 0; }

    // Grows the mask and dq lists (when initialised; new entries 0) and sets the map's vertex count.
    void setMeshVertCount(unsigned int count);

    // Change reporting: forwarded to the manager's flattener.
    void wholeLayerChanged(unsigned int changeTypeBits);
    void vertexRangeChanged(const VertexRange& range);

    // The flattener's view of a layer: its own map (holding its children's mix when it has children)
    // and its effective (possibly mirrored) influence weights.
    InfluenceWeightsMap& getOutputMap() { return influenceWeightList; }
    const InfluenceWeightsMap& getOutputMap() const { return influenceWeightList; }
    const InfluenceWeightsMap& getSourceWeights() const { return effects.getEffectiveInfluenceWeights(); }
    InfluenceWeightsMap& getSourceWeights() { return effects.getEffectiveInfluenceWeights(); }

    // Whole-layer edits with undo snapshots over all vertices (a null change means no snapshot).
    void mergeDown(WeightsChange& change);
    void transparencyToMask(WeightsChange* maskChange);
    void floodToTransparency(WeightsChange* weightsChange);
    void maskToTransparency(WeightsChange* weightsChange, WeightsChange* maskChange);
    void initializeWeightsChanges(WeightsChange* weightsChange, WeightsChange* maskChange);
    void restoreWeights(WeightsChange& change, WeightsChange* secondChange);
    void initializeFromSkinCluster();

    // Set and cleared by the flattener; every ancestor of a dirty layer is dirty.
    bool dirty = false;

private:
    SkinLayer* parent = nullptr;
    int currPaintTarget = PAINT_TARGET_UNDEFINED;
    float opacity = 1.0f;
    bool enabled = true;
    int id;
    SkinLayerManager& manager;
    LayerEffects effects;
    std::vector<SkinLayer*> children;
};

// "{Layer#<id> '<name>'}", or "{layer: NULL}" for a null pointer.
std::ostream& operator<<(std::ostream& out, const SkinLayer* layer);
