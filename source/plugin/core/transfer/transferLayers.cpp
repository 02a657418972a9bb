/*
 * Copies the layers below a source layer into a destination stack, creating a new layer for each
 * one and moving its weights over through precomputed vertex associations and an influence
 * mapping. transferLayers is the full run: it checks both meshes, builds the association once and
 * then walks the source tree from its root. recursiveTransferLayer enters the same walk with an
 * association and range that the caller has prepared. In both cases transferLayer does the work
 * for a single layer, and the new layers are reported through createdLayers.
 */
#include "core/transfer/transfer.h"

#include "core/ProgressScope.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/flattener.h"
#include "core/transfer/ReferenceMeshHolder.h"
#include "core/transfer/transferKernels.h"

#include <maya/MMatrix.h>

#include <string>

namespace Transfer {

namespace {

// Handed to the influence transfer and to the plain list transfer alike; it ignores the vertex it
// is asked about, so the factor is 1 for all of them.
float replaceEverywhere(const VertexTransferInfo&) {
    return 1.0f;
}

// Transfers one list; a destination list that holds nothing yet starts as zeros of the destination's
// vertex count (recorded for undo before it is made, so that undo removes it again).
void transferList(const VertexRange& range, const SkinLayerWeightList& source, SkinLayerWeightList& destination,
                  unsigned int vertexCount, const VertexTransferAssociations& associations, ListUndoPart* undo) {
    // A source without this list leaves the destination's list as it was; it is neither cleared
    // nor recorded for undo.
    if (!source.isInitialized()) {
        return;
    }
    if (undo != nullptr) {
        undo->saveUndoInfo(range);
    }
    if (!destination.isInitialized()) {
        destination.resize(vertexCount, 0.0f);
    }
    transferWeightList(source, destination, destination, associations, replaceEverywhere, range, nullptr);
}

} // namespace

// Influence weights go first, then the dual quaternion and mask weights, each only if the source
// has them. With a null undoRecord nothing is recorded; otherwise each list gets its own part of
// the record.
void transferLayer(const VertexRange& range, const LayerWeightData& source, LayerWeightData& destination,
                   const WeightTransferAssociation& association, LayerWeightsChange* undoRecord) {
    // Both halves of the association are needed. If either is missing, the call returns silently
    // with the destination and the undo record untouched.
    if (!association.mapping.isInitialized() || !association.associations.isInitialized()) {
        return;
    }
    if (source.influenceWeightList.isInitialized()) {
        transferInfluenceWeights(source.influenceWeightList, destination.influenceWeightList,
                                 destination.influenceWeightList, association.associations, association.mapping,
                                 replaceEverywhere, range,
                                 undoRecord != nullptr ? &undoRecord->influenceWeightsChange : nullptr);
    }
    // Read after the influence transfer, so it reflects whatever that step did to the
    // destination's list. It matters only for lists that transferList has to create.
    const unsigned int vertexCount = destination.influenceWeightList.getNumVerts();
    transferList(range, source.dqWeights, destination.dqWeights, vertexCount, association.associations,
                 undoRecord != nullptr ? &undoRecord->dqWeightsChange : nullptr);
    transferList(range, source.maskWeights, destination.maskWeights, vertexCount, association.associations,
                 undoRecord != nullptr ? &undoRecord->maskChange : nullptr);
}

namespace {

// The layer itself is not counted. A root with children A and B, where A has one child, gives (1 +
// 1) + (1 + 0) = 3.
int countDescendants(const SkinLayer& layer) {
    int count = 0;
    for (const SkinLayer* child : layer.getChildren()) {
        count += 1 + countDescendants(*child);
    }
    return count;
}

void transferChildren(const VertexRange& range, const SkinLayer& sourceLayer, SkinLayer& destinationParent,
                      std::vector<SkinLayer*>& createdLayers, const WeightTransferAssociation& association,
                      ProgressScope* progress);

} // namespace

// Copies what lies below sourceLayer, not sourceLayer itself: its children become children of
// destinationParent. No progress is reported on this path.
void recursiveTransferLayer(const VertexRange& range, const SkinLayer& sourceLayer, SkinLayer& destinationParent,
                            std::vector<SkinLayer*>& createdLayers, const WeightTransferAssociation& association) {
    transferChildren(range, sourceLayer, destinationParent, createdLayers, association, nullptr);
}

namespace {

// Depth first, parent before children: for A with child B, followed by A's sibling C,
// createdLayers receives the copies in the order A, B, C.
void transferChildren(const VertexRange& range, const SkinLayer& sourceLayer, SkinLayer& destinationParent,
                      std::vector<SkinLayer*>& createdLayers, const WeightTransferAssociation& association,
                      ProgressScope* progress) {
    // A copy: when both trees are the same stack, the children gain new siblings while we walk them.
    const std::vector<SkinLayer*> children = sourceLayer.getChildren();
    for (const SkinLayer* child : children) {
        SkinLayer* layer = destinationParent.getManager().createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        // Recorded right after creation, so the caller's list already holds this layer if a later
        // step throws.
        createdLayers.push_back(layer);
        // Children are visited in source order and each is placed last, which keeps the siblings'
        // order.
        layer->setParent(&destinationParent, LAYER_POSITION_LAST);
        layer->name = child->name;
        layer->setOpacity(child->getOpacity());
        layer->setEnabled(child->isEnabled());
        layer->getEffects().setMirrorOptions(child->getEffects().mirrorOptions);
        // No undo record: the layer was created just above and has no earlier weights to bring
        // back.
        transferLayer(range, *child, *layer, association, nullptr);
        if (progress != nullptr) {
            progress->step();
        }
        transferChildren(range, *child, *layer, createdLayers, association, progress);
        // Announced once the layer has its weights and its whole subtree, so nested layers
        // announce their change before their parent does.
        layer->vertexRangeChanged(range);
    }
}

} // namespace

// The mesh checks come before any layer is created, so a failure there adds nothing to
// createdLayers.
void transferLayers(SkinLayerManager& source, SkinLayerManager& destination, VertexMappingMode mode,
                    const InfluencesMapping& logicalMapping, std::vector<SkinLayer*>& createdLayers) {
    // Declared first and therefore destroyed last, after the progress scope and the association,
    // and also when one of the checks below throws.
    FlushUpdates flush(destination);

    MMatrix destinationMatrix;
    CHECK_STATUS("Velmora: the destination layer stack has no output mesh to transfer onto",
                 destination.getOutputMeshTransform(destinationMatrix));
    if (destination.getInputMesh().isNull()) {
        throwStatusException("Velmora: the destination layer stack has no input mesh", MStatus::kFailure);
    }

    MObject sourceMesh;
    MMatrix sourceMatrix;
    // The reference mesh comes from its holder instead of a layer stack's input. sourceMatrix then
    // keeps its default value, the identity.
    if (&source == ReferenceMeshHolder::instance.getManager()) {
        sourceMesh = ReferenceMeshHolder::instance.mesh;
    } else {
        sourceMesh = source.getInputMesh();
        CHECK_STATUS("Velmora: the source layer stack has no output mesh to transfer from",
                     source.getOutputMeshTransform(sourceMatrix));
    }
    if (sourceMesh.isNull()) {
        throwStatusException("Velmora: the source layer stack has no mesh", MStatus::kFailure);
    }

    // One step to match the vertices, one per layer.
    ProgressScope progress("Velmora: transferring layers", 1 + countDescendants(*source.getRootLayer()));
    WeightTransferAssociation association;
    association.mapping.copyFrom(logicalMapping);
    association.associations.initVertexTransferFrom(sourceMesh, destination.getInputMesh(), false, sourceMatrix,
                                                    destinationMatrix, VelmoraGlobal::X, mode);

    VertexRange range;
    // Covers vertices 0 up to but not including the count: a mesh of 8 vertices gives the bounds 0
    // and 8.
    range.setToAllVerts(destination.getMeshVertCount());
    range.rebuildSortedCache();
    // Set separately because setToAllVerts leaves changeType alone; the new layers receive it
    // through vertexRangeChanged.
    range.changeType = VertexRange::CHANGE_TYPE_ALL;
    // Checked before the first layer is created, since the transfers below use the range together
    // with these associations.
    requireCovers(range, association.associations.size(), "the vertex associations");
    progress.step();
    transferChildren(range, *source.getRootLayer(), *destination.getRootLayer(), createdLayers, association,
                     &progress);
}

} // namespace Transfer
