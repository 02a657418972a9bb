/*
 * Connects a layer stack's mirror settings to the code that does the work: influence pairs are
 * requested through a script callback, and vertex pairs are computed by using the input mesh as
 * both source and destination.
 */
#include "core/transfer/LocalMirrorConfiguration.h"

#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/callbacks.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>

namespace Transfer {

void LocalMirrorConfiguration::requestInfluencesMapping() {
    // Pairs that already exist are kept, so the callback cannot replace them from here.
    if (influencesMapping.isInitialized() || !manager.hasSkinCluster()) {
        return;
    }
    Callbacks::initializeInfluencesMirrorMapping(MFnDependencyNode(manager.getSkinCluster()).absoluteName());
}

void LocalMirrorConfiguration::configureVertexMirror() {
    const MObject& mesh = manager.getInputMesh();
    if (mesh.isNull()) {
        throwStatusException("Velmora: the layer stack has no input mesh to find mirrored vertices on",
                             MStatus::kFailure);
    }
    // Positions are taken in the object space of the undeformed input mesh.
    vertexMapping.initVertexTransferFrom(mesh, mesh, true, MMatrix::identity, MMatrix::identity, mirrorAxis,
                                         vertexTransferMode);
}

void LocalMirrorConfiguration::ensureVertexMirrorCache() {
    if (!vertexMapping.isInitialized()) {
        configureVertexMirror();
    }
    // A mesh without vertices builds an empty table without throwing, so the cache is tested
    // again.
    if (!vertexMapping.isInitialized()) {
        throwStatusException("Velmora: the mesh has no vertices to mirror", MStatus::kFailure);
    }
}

} // namespace Transfer
