// Transferring one layer stack onto another skinned mesh's stack as an undoable change.
#include "core/SkinLayerChanges.h"

#include "core/SkinClusterInfo.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/flattener.h"
#include "core/transfer/transfer.h"

#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <utility>
#include <vector>

namespace SkinLayerChanges {

namespace {

// The node feeding each connected element of the skin cluster's "matrix" array, with its logical index.
std::vector<std::pair<MObject, unsigned int>> connectedInfluences(const MObject& skinCluster) {
    std::vector<std::pair<MObject, unsigned int>> influences;
    SkinClusterInfo info(skinCluster);
    // A reference into `info`, so `info` has to stay alive for as long as the plug is read.
    const MPlug& matrix = info.matrixPlug;
    if (matrix.isNull()) {
        return influences;
    }
    MPlugArray sources;
    // The array can be sparse, so the loop walks physical positions and records the logical index
    // of each: elements 0, 2 and 5 sit at positions 0, 1 and 2 but are returned as 0, 2 and 5.
    for (unsigned int i = 0; i < matrix.numElements(); i++) {
        const MPlug element = matrix.elementByPhysicalIndex(i);
        // Asks for incoming connections alone. A plug has at most one source, so the first entry
        // is the influence node; an element with nothing connected is left out.
        if (element.connectedTo(sources, true, false) && sources.length() > 0) {
            influences.emplace_back(sources[0].node(), element.logicalIndex());
        }
    }
    return influences;
}

// Pairs the influences that are the same node in both skin clusters (a joint bound to both meshes), in
// the source's logical order: source logical index -> target logical index.
Transfer::InfluencesMapping matchSharedInfluences(const MObject& sourceCluster,
                                                  const MObject& targetCluster) {
    Transfer::InfluencesMapping mapping;
    const auto targetInfluences = connectedInfluences(targetCluster);
    // The source drives the outer loop, which gives the pairs their order. A node at source index
    // 3 and target index 7 adds 3 -> 7; a source node absent from the target adds nothing.
    for (const auto& [node, sourceIndex] : connectedInfluences(sourceCluster)) {
        for (const auto& [targetNode, targetIndex] : targetInfluences) {
            if (targetNode == node) {
                mapping.add(sourceIndex, targetIndex);
                // The first match wins, so a source element gets at most one target index.
                break;
            }
        }
    }
    return mapping;
}

} // namespace

void TransferWeightsChange::execute() {
    if (manager == nullptr || targetManager == nullptr) {
        throwStatusException("Velmora: a transfer needs a source and a target layer stack",
                             MStatus::kInvalidParameter);
    }
    if (manager->getRootLayer()->getChildren().empty()) {
        throwStatusException("Velmora: the source layer stack has no layers to transfer",
                             MStatus::kInvalidParameter);
    }

    // Works on a copy, so matched pairs never end up in the mapping the caller set.
    Transfer::InfluencesMapping mapping = influencesMapping;
    // Pairs given by the caller take precedence; the skin clusters are needed only when the pairs
    // have to be found here.
    if (!mapping.isInitialized()) {
        if (!manager->hasSkinCluster() || !targetManager->hasSkinCluster()) {
            throwStatusException(
                "Velmora: influences can only be matched between two skin clusters; give the "
                "influence pairs with -influencesMapping",
                MStatus::kInvalidParameter);
        }
        mapping = matchSharedInfluences(manager->getSkinCluster(), targetManager->getSkinCluster());
        if (!mapping.isInitialized()) {
            throwStatusException(
                "Velmora: the two skin clusters share no influence, so none could be matched; give "
                "the influence pairs with -influencesMapping",
                MStatus::kInvalidParameter);
        }
    }

    // Undo and redo work from this list alone, so it must hold just the layers of this transfer.
    layers.clear();
    Transfer::transferLayers(*manager, *targetManager, vertexTransferMode, mapping, layers);
}

void TransferWeightsChange::undo() {
    SkinLayer* root = targetManager->getRootLayer();
    FlushUpdates flush(*targetManager);
    for (SkinLayer* layer : layers) {
        // Only the topmost created layers are detached; the rest stay under their parents. With A
        // under the root and B under A, A is detached and B is skipped, so the subtree survives
        // whole for redo.
        if (layer->getParent() == root) {
            // Detaching a layer clears the current layer only when it is that layer itself.
            const SkinLayer* current = targetManager->getCurrentLayer();
            if (current != nullptr && current->hasParent(layer)) {
                targetManager->setCurrentLayer(nullptr);
            }
            layer->setParent(nullptr, LAYER_POSITION_UNDEFINED);
        }
    }
}

void TransferWeightsChange::redo() {
    SkinLayer* root = targetManager->getRootLayer();
    FlushUpdates flush(*targetManager);
    for (SkinLayer* layer : layers) {
        // Picks out the layers that undo detached: A has no parent now, while B still has A.
        // Appending them in list order keeps their order among themselves.
        if (layer->getParent() == nullptr) {
            layer->setParent(root, LAYER_POSITION_LAST);
        }
    }
}

} // namespace SkinLayerChanges
