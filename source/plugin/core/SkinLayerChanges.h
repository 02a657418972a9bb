// The undoable edits of a layer stack. The layers command builds exactly one change per edit, sets its
// manager (and command), executes it once, and keeps it for the host's undo queue, which then calls
// undo and redo alternately, starting with undo. A change keeps just what it needs to reverse itself:
// old and new values, tree positions, or weight snapshots.
//
// Errors are thrown as StatusException (message and host status); the command returns the status. A
// failure inside execute leaves what the change already did in place.
#pragma once

#include "core/SkinLayer.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/SkinLayerWeightList.h"
#include "core/tools/copypaste.h"
#include "core/transfer/InfluencesMapping.h"
#include "core/transfer/MirrorOptions.h"
#include "core/transfer/VertexMappingMode.h"

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MObject.h>

#include <memory>
#include <string>
#include <vector>

class MPxCommand;
class SkinLayerManager;

namespace SkinLayerChanges {

class SkinLayerChange {
public:
    virtual ~SkinLayerChange() = default;
    virtual void execute() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;

    // Set by the command after construction, before execute.
    SkinLayerManager* manager = nullptr;
    MPxCommand* command = nullptr;
    // From the command's "-undoEnabled"; a change may clear it in execute (a copy is never undoable).
    bool undoable = true;
};

// Sets the command result to the layer's JSON description.
void setResultToLayerJson(SkinLayerChange& change, const SkinLayer& layer);

// Whether the skin cluster's "matrix" array has an element at logicalIndex.
bool skinClusterHasLogicalInfluence(const MObject& skinCluster, int logicalIndex);

// A full copy of one layer's weights, mask and dual-quaternion weights, taken at most once.
class LayerWeightsSnapshot {
public:
    void populateFrom(SkinLayer& layer);
    void restore(SkinLayer& layer);
    bool isPopulated() const { return populated; }

private:
    WeightsChange weights;
    WeightsChange mask;
    WeightsChange dq;
    bool dqSaved = false;
    bool populated = false;
};

class AddLayer : public SkinLayerChange {
public:
    AddLayer(std::string name, SkinLayer* parent, bool forceEmpty);
    void execute() override;
    void undo() override;
    void redo() override;

    SkinLayer* layer = nullptr;
    bool forceEmpty;
    SkinLayer* parent;
    std::string name;
    // The skin cluster's own weights and blend weights before the first layer of the stack took them
    // over: the stack writes single precision, so undoing that layer puts these back exactly. Empty
    // when the layer did not start from the skin cluster.
    MDoubleArray clusterWeightsBefore;
    MDoubleArray blendWeightsBefore;
    // The parent's own influence weights when the new layer makes it a group: a group's map holds its
    // children's mix, so undo gives the weights back.
    WeightsChange parentWeights;
};

// Takes a layer (with its subtree) out of the stack; the change owns it while it is removed, and
// discarding the change then releases the layer and its descendants from the manager.
class RemoveLayer : public SkinLayerChange {
public:
    RemoveLayer(SkinLayerManager& manager, int layerId);
    ~RemoveLayer() override;
    void execute() override;
    void undo() override;
    void redo() override;

    int layerId;
    SkinLayerManager& owner;
    SkinLayer* oldParent = nullptr;
    int oldIndex = 0;
    std::unique_ptr<SkinLayer> removed;
    // The removed layer's descendants, taken out of the manager with it while it is removed.
    std::vector<std::unique_ptr<SkinLayer>> removedDescendants;
};

class ChangeLayerName : public SkinLayerChange {
public:
    ChangeLayerName(SkinLayer& layer, std::string name);
    void execute() override;
    void undo() override;
    void redo() override;

    std::string oldName;
    SkinLayer& layer;
    std::string newName;
};

class ChangeOpacity : public SkinLayerChange {
public:
    ChangeOpacity(SkinLayer& layer, float opacity);
    void execute() override;
    void undo() override;
    void redo() override;

    float oldOpacity = 1.0f;
    SkinLayer& layer;
    float newOpacity;
};

class ChangeEnabled : public SkinLayerChange {
public:
    ChangeEnabled(SkinLayer& layer, bool enabled);
    void execute() override;
    void undo() override;
    void redo() override;

    bool oldEnabled = true;
    SkinLayer& layer;
    bool newEnabled;
};

class ChangeCurrentInfluence : public SkinLayerChange {
public:
    ChangeCurrentInfluence(SkinLayer& layer, int paintTarget);
    void execute() override;
    void undo() override;
    void redo() override;

    int oldTarget = PAINT_TARGET_UNDEFINED;
    SkinLayer& layer;
    int newTarget;
};

class ChangeCurrentLayer : public SkinLayerChange {
public:
    explicit ChangeCurrentLayer(SkinLayer* layer);
    void execute() override;
    void undo() override;
    void redo() override;

    SkinLayer* oldLayer = nullptr;
    SkinLayer* newLayer;
};

// Moves a layer under a new parent (last child); the parent's paint target becomes its mask, since a
// layer with children is painted through its mask.
class ChangeLayerParent : public SkinLayerChange {
public:
    ChangeLayerParent(SkinLayer& layer, SkinLayer& newParent);
    void execute() override;
    void undo() override;
    void redo() override;

    SkinLayer& newParent;
    SkinLayer& layer;
    SkinLayer* oldParent = nullptr;
    int oldIndex = LAYER_POSITION_UNDEFINED;
    ChangeCurrentInfluence parentTarget;
    // The new parent's own influence weights when the move makes it a group (see AddLayer).
    WeightsChange parentWeights;
};

class ChangeLayerIndex : public SkinLayerChange {
public:
    ChangeLayerIndex(SkinLayer& layer, int index);
    void execute() override;
    void undo() override;
    void redo() override;

    int oldIndex = LAYER_POSITION_UNDEFINED;
    SkinLayer& layer;
    int newIndex;
};

// Creates a data node for the skin cluster ("VelmoraData_" + its name), connects it, and turns the
// skin cluster's own normalisation off.
class AttachData : public SkinLayerChange {
public:
    explicit AttachData(const MObject& skinCluster);
    void execute() override;
    void undo() override;
    void redo() override;

    MDGModifier modifier;
    MObject skinCluster;
};

class MirrorLayer : public SkinLayerChange {
public:
    MirrorLayer(SkinLayer& layer, const Transfer::MirrorOptions& options);
    void execute() override;
    void undo() override;
    void redo() override;

    SkinLayer& layer;
    Transfer::MirrorOptions options;
    LayerWeightsChange weightsChange;
};

class LayerMirrorEffectsChange : public SkinLayerChange {
public:
    LayerMirrorEffectsChange(SkinLayer& layer, const Transfer::MirrorOptions& options);
    void execute() override;
    void undo() override;
    void redo() override;

    SkinLayer& layer;
    Transfer::MirrorOptions newOptions;
    Transfer::MirrorOptions oldOptions;
};

class SetLayerWeights : public SkinLayerChange {
public:
    SetLayerWeights(SkinLayer& layer, const MDoubleArray& weights, int paintTarget);
    void execute() override;
    void undo() override;
    void redo() override;

    WeightsChange snapshot;
    SkinLayer& layer;
    MDoubleArray weights;
    int paintTarget;
};

class CutCopyLayerWeights : public SkinLayerChange {
public:
    CutCopyLayerWeights(SkinLayer& layer, std::vector<int> targets, bool cut);
    void execute() override;
    void undo() override;
    void redo() override;

    SkinLayer& layer;
    std::vector<int> targets;
    bool cut;
    LayerWeightsChange weightsChange;
};

class PasteLayerWeights : public SkinLayerChange {
public:
    PasteLayerWeights(SkinLayer& layer, VelmoraClipboard::PasteOperation operation);
    void execute() override;
    void undo() override;
    void redo() override;

    SkinLayer& layer;
    LayerWeightsChange weightsChange;
    VelmoraClipboard::PasteOperation operation;
};

class CreateLayerWeightsSnapshot : public SkinLayerChange {
public:
    explicit CreateLayerWeightsSnapshot(SkinLayer& layer);
    void execute() override;
    void undo() override;
    void redo() override;

    LayerWeightsSnapshot before;
    LayerWeightsSnapshot after;
    SkinLayer& layer;
};

class TransparencyToMask : public SkinLayerChange {
public:
    explicit TransparencyToMask(SkinLayer& layer);
    void execute() override;
    void undo() override;
    void redo() override;

    WeightsChange maskChange;
    WeightsChange weightsChange;
    SkinLayer& layer;
};

class MaskToTransparency : public SkinLayerChange {
public:
    explicit MaskToTransparency(SkinLayer& layer);
    void execute() override;
    void undo() override;
    void redo() override;

    WeightsChange weightsChange;
    WeightsChange maskChange;
    SkinLayer& layer;
};

class SetMaxInfluencesPerVert : public SkinLayerChange {
public:
    explicit SetMaxInfluencesPerVert(unsigned int limit);
    void execute() override;
    void undo() override;
    void redo() override;

    unsigned int oldLimit = 0;
    unsigned int newLimit;
};

class SetPruneFilterValue : public SkinLayerChange {
public:
    explicit SetPruneFilterValue(float threshold);
    void execute() override;
    void undo() override;
    void redo() override;

    float oldThreshold = 0.0f;
    float newThreshold;
};

class PruneWeightsChange : public SkinLayerChange {
public:
    explicit PruneWeightsChange(SkinLayer& layer);
    void execute() override;
    void undo() override;
    void redo() override;

    SkinLayer& layer;
    WeightsChange weightsChange;
    WeightsChange maskChange;
    float threshold = 0.0f;
    bool pruneWeights = true;
    bool pruneMask = true;
};

class MergeLayerChange : public SkinLayerChange {
public:
    explicit MergeLayerChange(SkinLayer& layer);
    void execute() override;
    void undo() override;
    void redo() override;

    SkinLayer& layer;
    WeightsChange snapshot;
};

// Transfers the command's stack (manager) onto a second stack: the source's layer tree is recreated
// after the target's own layers, with weights, masks and dual-quaternion weights carried over by the
// vertex transfer mode and influence mapping. Undo detaches the created layers, redo attaches them
// again.
class TransferWeightsChange : public SkinLayerChange {
public:
    TransferWeightsChange() = default;
    void execute() override;
    void undo() override;
    void redo() override;

    SkinLayerManager* targetManager = nullptr;
    Transfer::InfluencesMapping influencesMapping;
    // The created layers, parents before children.
    std::vector<SkinLayer*> layers;
    Transfer::VertexMappingMode vertexTransferMode = Transfer::CLOSEST_POINT;
};

// Factory functions: each returns a new change that the caller owns.
std::unique_ptr<SkinLayerChange> addLayer(std::string name, SkinLayer* parent, bool forceEmpty);
std::unique_ptr<SkinLayerChange> removeLayer(SkinLayer* layer);
std::unique_ptr<SkinLayerChange> changeLayerName(SkinLayer& layer, std::string name);
std::unique_ptr<SkinLayerChange> changeLayerOpacity(SkinLayer& layer, float opacity);
std::unique_ptr<SkinLayerChange> changeLayerEnabled(SkinLayer& layer, bool enabled);
std::unique_ptr<SkinLayerChange> attachData(const MObject& skinCluster);
std::unique_ptr<SkinLayerChange> mirrorLayer(SkinLayer& layer, const Transfer::MirrorOptions& options);
std::unique_ptr<SkinLayerChange> setLayerMirrorEffectOptions(SkinLayer& layer,
                                                             const Transfer::MirrorOptions& options);
std::unique_ptr<SkinLayerChange> setLayerWeights(SkinLayer& layer, const MDoubleArray& weights, int paintTarget);
std::unique_ptr<SkinLayerChange> cutCopyLayerWeights(SkinLayer& layer, const std::vector<int>& targets, bool cut);
std::unique_ptr<SkinLayerChange> pasteLayerWeights(SkinLayer& layer, VelmoraClipboard::PasteOperation operation);
std::unique_ptr<SkinLayerChange> createLayerWeightsSnapshot(SkinLayer& layer);
std::unique_ptr<SkinLayerChange> changeLayerParent(SkinLayer& layer, SkinLayer& newParent);
std::unique_ptr<SkinLayerChange> changeLayerIndex(SkinLayer& layer, int index);
std::unique_ptr<SkinLayerChange> changeCurrentLayer(SkinLayer* layer);

} // namespace SkinLayerChanges
