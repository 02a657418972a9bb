// The structural and attribute changes of a layer stack: adding, removing, renaming and moving layers,
// their attributes, the current layer and paint target, the stack's filters, and attaching a data node.
//
// Every step that reports layer changes runs inside a FlushUpdates scope of the stack it edits, so the
// skin cluster holds the mixed result when the step returns (unless the caller keeps a scope open, or
// updates are suspended, in which case the changes are flattened when that ends).
#include "core/SkinLayerChanges.h"

#include "core/JsonSerialization.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/assertions.h"
#include "core/flattener.h"
#include "core/vmSkinLayerDataNode.h"

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>

#include <string>
#include <utility>

namespace SkinLayerChanges {

namespace {

// The layer and every layer below it, parents before children.
void collectSubtree(SkinLayer& layer, std::vector<SkinLayer*>& subtree) {
    subtree.push_back(&layer);
    for (SkinLayer* child : layer.getChildren()) {
        collectSubtree(*child, subtree);
    }
}

// Clears the current layer when it lies in the subtree of `top`: detaching `top` clears it only when
// `top` itself is current, and a current layer must always hang from the root.
void releaseCurrentLayerIn(SkinLayerManager& manager, const SkinLayer& top) {
    const SkinLayer* current = manager.getCurrentLayer();
    if (current != nullptr && (current == &top || current->hasParent(&top))) {
        manager.setCurrentLayer(nullptr);
    }
}

// A layer that receives its first child becomes a group, and the mixing then overwrites its own
// influence weights with its children's mix: they are saved first, so that an undo can give them back.
void saveWeightsOfFutureGroup(SkinLayer& parent, WeightsChange& saved) {
    if (parent.getChildren().empty() && &parent != parent.getManager().getRootLayer()) {
        parent.initializeWeightsChanges(&saved, nullptr);
    }
}

// After an undo took the child away again: a parent that is a plain layer again gets its weights back.
void restoreWeightsOfFormerGroup(SkinLayer& parent, WeightsChange& saved) {
    if (parent.getChildren().empty() && &parent != parent.getManager().getRootLayer()) {
        parent.restoreWeights(saved, nullptr);
    }
}

} // namespace

void setResultToLayerJson(SkinLayerChange&, const SkinLayer& layer) {
    MPxCommand::setResult(JsonSerialization::serialize(layer, 0));
}

bool skinClusterHasLogicalInfluence(const MObject& skinCluster, int logicalIndex) {
    MStatus status;
    MFnSkinCluster skinClusterFn(skinCluster, &status);
    CHECK_STATUS("Failed to initialize skincluster data while checking logical influence index", status);
    const MPlug matrixPlug = skinClusterFn.findPlug("matrix", true, &status);
    CHECK_STATUS("gettting cluster input matrix", status);
    if (logicalIndex < 0) {
        return false;
    }
    MIntArray indices;
    matrixPlug.getExistingArrayAttributeIndices(indices);
    for (unsigned int i = 0; i < indices.length(); i++) {
        if (indices[i] == logicalIndex) {
            return true;
        }
    }
    return false;
}

// ---- AddLayer ----

namespace {

// Every weight and blend weight of the skin cluster of the stack's output mesh; arrays left empty when
// they cannot be read.
void saveClusterWeights(SkinLayerManager& stack, MDoubleArray& weights, MDoubleArray& blendWeights) {
    MDagPath shape;
    MStatus status;
    const MFnSkinCluster cluster(stack.getSkinCluster(), &status);
    if (!status || !stack.getOutputMeshPath(shape)) {
        return;
    }
    unsigned int influenceCount = 0;
    if (!cluster.getWeights(shape, MObject(), weights, influenceCount)) {
        weights.clear();
    }
    if (!cluster.getBlendWeights(shape, MObject(), blendWeights)) {
        blendWeights.clear();
    }
}

void restoreClusterWeights(SkinLayerManager& stack, const MDoubleArray& weights, const MDoubleArray& blendWeights) {
    MDagPath shape;
    MStatus status;
    MFnSkinCluster cluster(stack.getSkinCluster(), &status);
    if (!status || !stack.getOutputMeshPath(shape)) {
        return;
    }
    if (weights.length() > 0) {
        MDagPathArray influences;
        const unsigned int influenceCount = cluster.influenceObjects(influences);
        MIntArray all(influenceCount, 0);
        for (unsigned int i = 0; i < influenceCount; i++) {
            all[i] = static_cast<int>(i);
        }
        if (!cluster.setWeights(shape, MObject(), all, weights, false)) {
            MGlobal::displayWarning("Velmora: could not give the skin cluster its weights from before the first layer back");
        }
    }
    if (blendWeights.length() > 0) {
        cluster.setBlendWeights(shape, MObject(), blendWeights);
    }
}

} // namespace

AddLayer::AddLayer(std::string name, SkinLayer* parent, bool forceEmpty)
    : forceEmpty(forceEmpty), parent(parent), name(std::move(name)) {}

void AddLayer::execute() {
    VLM_ASSERT(manager != nullptr);
    FlushUpdates flush(*manager);
    if (parent == nullptr) {
        parent = manager->getRootLayer();
    }
    const bool firstLayerOfStack = manager->getRootLayer()->getChildren().empty();
    layer = manager->createLayer(SkinLayer::UNDEFINED_LAYER_ID);
    if (!forceEmpty && firstLayerOfStack && manager->hasSkinCluster()) {
        saveClusterWeights(*manager, clusterWeightsBefore, blendWeightsBefore);
        layer->initializeFromSkinCluster();
    }
    layer->name = name;
    saveWeightsOfFutureGroup(*parent, parentWeights);
    redo();
    MPxCommand::setResult(layer->getId());
}

void AddLayer::undo() {
    {
        FlushUpdates flush(layer->getManager());
        layer->setParent(nullptr, LAYER_POSITION_UNDEFINED);
        restoreWeightsOfFormerGroup(*parent, parentWeights);
    }
    // After the pass above: nothing may write the skin cluster over the weights put back.
    restoreClusterWeights(layer->getManager(), clusterWeightsBefore, blendWeightsBefore);
}

void AddLayer::redo() {
    SkinLayerManager& stack = layer->getManager();
    FlushUpdates flush(stack);
    layer->setParent(parent, LAYER_POSITION_LAST);
    // The first layer of a stack filled from the skin cluster becomes the one painted and shown. This
    // runs once the layer hangs from the root: before that there is nothing to pick.
    const std::vector<SkinLayer*>& topLayers = stack.getRootLayer()->getChildren();
    if (!forceEmpty && topLayers.size() == 1 && topLayers.front() == layer) {
        stack.findDefaultCurrentLayer();
    }
}

// ---- RemoveLayer ----

RemoveLayer::RemoveLayer(SkinLayerManager& manager, int layerId) : layerId(layerId), owner(manager) {
    this->manager = &manager;
}

// Destroys what the change still holds: the removed layer and its descendants. They were taken out of
// the manager's map and the tree together, and nothing outside the subtree points into it, so the
// stack keeps no reference to them. Children go before their parents.
RemoveLayer::~RemoveLayer() {
    while (!removedDescendants.empty()) {
        removedDescendants.pop_back();
    }
    removed.reset();
}

void RemoveLayer::execute() {
    redo();
}

void RemoveLayer::undo() {
    if (removed == nullptr) {
        return;
    }
    FlushUpdates flush(owner);
    SkinLayer* layer = removed.get();
    owner.addLayer(std::move(removed));
    for (std::unique_ptr<SkinLayer>& descendant : removedDescendants) {
        owner.addLayer(std::move(descendant));
    }
    removedDescendants.clear();
    layer->setParent(oldParent, oldIndex);
    owner.findDefaultCurrentLayer();
}

void RemoveLayer::redo() {
    FlushUpdates flush(owner);
    SkinLayer* layer = owner.getLayerByID(layerId);
    if (layer == nullptr) {
        return;
    }
    if (layer == owner.getRootLayer()) {
        throwStatusException("the root layer cannot be removed", MStatus::kInvalidParameter);
    }
    oldParent = layer->getParent();
    if (oldParent != nullptr) {
        oldIndex = layer->getIndex();
    }
    releaseCurrentLayerIn(owner, *layer);
    layer->setParent(nullptr, oldIndex);

    std::vector<SkinLayer*> subtree;
    collectSubtree(*layer, subtree);
    // Top first: each layer leaves the map after its parent did.
    removed = owner.removeLayer(layerId);
    removedDescendants.clear();
    for (size_t i = 1; i < subtree.size(); i++) {
        removedDescendants.push_back(owner.removeLayer(subtree[i]->getId()));
    }
    owner.findDefaultCurrentLayer();
}

// ---- simple attributes ----

ChangeLayerName::ChangeLayerName(SkinLayer& layer, std::string name)
    : layer(layer), newName(std::move(name)) {}

void ChangeLayerName::execute() {
    oldName = layer.name;
    redo();
    setResultToLayerJson(*this, layer);
}

void ChangeLayerName::undo() {
    layer.name = oldName;
}

void ChangeLayerName::redo() {
    layer.name = newName;
}

ChangeOpacity::ChangeOpacity(SkinLayer& layer, float opacity) : layer(layer), newOpacity(opacity) {}

void ChangeOpacity::execute() {
    oldOpacity = layer.getOpacity();
    redo();
    setResultToLayerJson(*this, layer);
}

void ChangeOpacity::undo() {
    layer.setOpacity(oldOpacity);
}

void ChangeOpacity::redo() {
    layer.setOpacity(newOpacity);
}

ChangeEnabled::ChangeEnabled(SkinLayer& layer, bool enabled) : layer(layer), newEnabled(enabled) {}

void ChangeEnabled::execute() {
    oldEnabled = layer.isEnabled();
    redo();
    setResultToLayerJson(*this, layer);
}

void ChangeEnabled::undo() {
    FlushUpdates flush(layer.getManager());
    layer.setEnabled(oldEnabled);
}

void ChangeEnabled::redo() {
    FlushUpdates flush(layer.getManager());
    layer.setEnabled(newEnabled);
}

ChangeCurrentInfluence::ChangeCurrentInfluence(SkinLayer& layer, int paintTarget)
    : layer(layer), newTarget(paintTarget) {}

void ChangeCurrentInfluence::execute() {
    oldTarget = layer.getCurrPaintTarget();
    redo();
    setResultToLayerJson(*this, layer);
}

void ChangeCurrentInfluence::undo() {
    layer.setCurrPaintTarget(oldTarget);
}

void ChangeCurrentInfluence::redo() {
    layer.setCurrPaintTarget(newTarget);
}

// ---- current layer ----

ChangeCurrentLayer::ChangeCurrentLayer(SkinLayer* layer) : newLayer(layer) {}

void ChangeCurrentLayer::execute() {
    VLM_ASSERT(manager != nullptr);
    // The current layer is painted and shown: it must hang from the root. A detached layer (an undone
    // add) or the root itself is refused before anything changes.
    if (newLayer != nullptr && !newLayer->hasParent(manager->getRootLayer())) {
        throwStatusException("layer " + std::to_string(newLayer->getId()) +
                                 " is not in the layer tree and cannot be the current layer",
                             MStatus::kInvalidParameter);
    }
    oldLayer = manager->getCurrentLayer();
    redo();
}

void ChangeCurrentLayer::undo() {
    manager->setCurrentLayer(oldLayer);
}

void ChangeCurrentLayer::redo() {
    manager->setCurrentLayer(newLayer);
}

// ---- tree position ----

ChangeLayerParent::ChangeLayerParent(SkinLayer& layer, SkinLayer& newParent)
    : newParent(newParent), layer(layer), parentTarget(newParent, PAINT_TARGET_MASK) {}

void ChangeLayerParent::execute() {
    // Refused before the parent's paint target changes: a failed move must leave everything as it was.
    if (&newParent == &layer || newParent.hasParent(&layer)) {
        throwStatusException("Can't create circular dependency", MStatus::kInvalidParameter);
    }
    FlushUpdates flush(layer.getManager());
    oldParent = layer.getParent();
    oldIndex = layer.getIndex();
    parentTarget.manager = manager;
    parentTarget.command = command;
    parentTarget.undoable = undoable;
    parentTarget.execute();
    saveWeightsOfFutureGroup(newParent, parentWeights);
    redo();
    setResultToLayerJson(*this, layer);
}

void ChangeLayerParent::undo() {
    FlushUpdates flush(layer.getManager());
    parentTarget.undo();
    layer.setParent(oldParent, oldIndex);
    restoreWeightsOfFormerGroup(newParent, parentWeights);
}

void ChangeLayerParent::redo() {
    FlushUpdates flush(layer.getManager());
    layer.setParent(&newParent, LAYER_POSITION_LAST);
    parentTarget.redo();
}

ChangeLayerIndex::ChangeLayerIndex(SkinLayer& layer, int index) : layer(layer), newIndex(index) {}

void ChangeLayerIndex::execute() {
    if (const SkinLayer* parent = layer.getParent()) {
        oldIndex = layer.getIndex();
        // Compared as unsigned, so a negative index lands on the last position too.
        const unsigned int last = static_cast<unsigned int>(parent->getChildren().size()) - 1;
        if (static_cast<unsigned int>(newIndex) > last) {
            newIndex = static_cast<int>(last);
        }
    }
    redo();
    setResultToLayerJson(*this, layer);
}

void ChangeLayerIndex::undo() {
    FlushUpdates flush(layer.getManager());
    layer.setParent(layer.getParent(), oldIndex);
}

void ChangeLayerIndex::redo() {
    FlushUpdates flush(layer.getManager());
    layer.setParent(layer.getParent(), newIndex);
}

// ---- data node ----

AttachData::AttachData(const MObject& skinCluster) : skinCluster(skinCluster) {}

// The node and its wiring are recorded once; undo and redo replay the same record, so a redo brings
// back the same node instead of adding another one.
void AttachData::execute() {
    MStatus status;
    MFnDependencyNode skinClusterFn(skinCluster, &status);
    CHECK_STATUS("Velmora: cannot attach layer data: the object given is not a skin cluster", status);
    const MString skinClusterName = skinClusterFn.name();
    const MString what = MString(" for skin cluster ") + skinClusterName;

    const MObject node = modifier.createNode(vmSkinLayerDataNode::NODENAME, &status);
    CHECK_STATUS(MString("Velmora: could not create a layer data node (") + vmSkinLayerDataNode::NODENAME +
                     ")" + what + "; is the plug-in's node type registered?",
                 status);
    CHECK_STATUS(MString("Velmora: could not name the layer data node") + what,
                 modifier.renameNode(node, MString("VelmoraData_") + skinClusterName));

    const MPlug message = skinClusterFn.findPlug("message", true, &status);
    CHECK_STATUS(MString("Velmora: could not find the \"message\" attribute of skin cluster ") +
                     skinClusterName,
                 status);
    const MPlug nodeSkinCluster = MFnDependencyNode(node).findPlug("skinCluster", true, &status);
    CHECK_STATUS("Velmora: the layer data node has no \"skinCluster\" attribute", status);
    CHECK_STATUS(MString("Velmora: could not connect the layer data node") + what,
                 modifier.connect(message, nodeSkinCluster));

    const MPlug normalizeWeights = skinClusterFn.findPlug("normalizeWeights", true, &status);
    CHECK_STATUS(MString("Velmora: could not find the \"normalizeWeights\" attribute of skin cluster ") +
                     skinClusterName,
                 status);
    CHECK_STATUS(MString("Velmora: could not turn off the weight normalization") + what,
                 modifier.newPlugValueInt(normalizeWeights, 0));
    redo();
}

void AttachData::undo() {
    modifier.undoIt();
}

void AttachData::redo() {
    CHECK_STATUS(MString("Velmora: could not create and connect the layer data node for skin cluster ") +
                     MFnDependencyNode(skinCluster).name(),
                 modifier.doIt());
}

// ---- stack filters ----

SetMaxInfluencesPerVert::SetMaxInfluencesPerVert(unsigned int limit) : newLimit(limit) {}

void SetMaxInfluencesPerVert::execute() {
    VLM_ASSERT(manager != nullptr);
    oldLimit = manager->getInfluenceLimitPerVert();
    redo();
}

void SetMaxInfluencesPerVert::undo() {
    FlushUpdates flush(*manager);
    manager->setInfluenceLimitPerVert(oldLimit);
}

void SetMaxInfluencesPerVert::redo() {
    FlushUpdates flush(*manager);
    manager->setInfluenceLimitPerVert(newLimit);
}

SetPruneFilterValue::SetPruneFilterValue(float threshold) : newThreshold(threshold) {}

void SetPruneFilterValue::execute() {
    VLM_ASSERT(manager != nullptr);
    oldThreshold = manager->getPruneWeightsFilterThreshold();
    redo();
}

void SetPruneFilterValue::undo() {
    FlushUpdates flush(*manager);
    manager->setPruneWeightsFilterThreshold(oldThreshold);
}

void SetPruneFilterValue::redo() {
    FlushUpdates flush(*manager);
    manager->setPruneWeightsFilterThreshold(newThreshold);
}

// ---- factories ----

std::unique_ptr<SkinLayerChange> addLayer(std::string name, SkinLayer* parent, bool forceEmpty) {
    return std::make_unique<AddLayer>(std::move(name), parent, forceEmpty);
}

std::unique_ptr<SkinLayerChange> removeLayer(SkinLayer* layer) {
    VLM_ASSERT(layer != nullptr);
    return std::make_unique<RemoveLayer>(layer->getManager(), layer->getId());
}

std::unique_ptr<SkinLayerChange> changeLayerName(SkinLayer& layer, std::string name) {
    return std::make_unique<ChangeLayerName>(layer, std::move(name));
}

std::unique_ptr<SkinLayerChange> changeLayerOpacity(SkinLayer& layer, float opacity) {
    return std::make_unique<ChangeOpacity>(layer, opacity);
}

std::unique_ptr<SkinLayerChange> changeLayerEnabled(SkinLayer& layer, bool enabled) {
    return std::make_unique<ChangeEnabled>(layer, enabled);
}

std::unique_ptr<SkinLayerChange> attachData(const MObject& skinCluster) {
    return std::make_unique<AttachData>(skinCluster);
}

std::unique_ptr<SkinLayerChange> changeLayerParent(SkinLayer& layer, SkinLayer& newParent) {
    return std::make_unique<ChangeLayerParent>(layer, newParent);
}

std::unique_ptr<SkinLayerChange> changeLayerIndex(SkinLayer& layer, int index) {
    return std::make_unique<ChangeLayerIndex>(layer, index);
}

std::unique_ptr<SkinLayerChange> changeCurrentLayer(SkinLayer* layer) {
    return std::make_unique<ChangeCurrentLayer>(layer);
}

} // namespace SkinLayerChanges
