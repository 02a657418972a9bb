// The mirror configuration of one layer stack: axis, seam width, how mirrored vertices are found and
// which influences swap sides. The first four fields are saved with the layer data; the manager
// owns the configuration for its whole life.
#pragma once

#include "../VelmoraGlobal.h"
#include "InfluencesMapping.h"
#include "VertexMappingMode.h"
#include "WeightTransferAssociation.h"

class SkinLayerManager;

namespace Transfer {

class LocalMirrorConfiguration {
public:
    explicit LocalMirrorConfiguration(SkinLayerManager& manager) : manager(manager) {}

    LocalMirrorConfiguration(const LocalMirrorConfiguration&) = delete;
    LocalMirrorConfiguration& operator=(const LocalMirrorConfiguration&) = delete;

    // Width of the blend seam across the mirror plane, in object-space units of the mesh.
    double mirrorWidth = 0.1;
    VelmoraGlobal::Axis mirrorAxis = VelmoraGlobal::X;
    VertexMappingMode vertexTransferMode = CLOSEST_POINT;
    // Pairs (influence on the source side, influence it becomes on the destination side).
    InfluencesMapping influencesMapping;
    // Cache: every vertex's mirror sources, axis coordinate and reverse list; built on first use, emptied
    // when the axis or the vertex transfer mode changes. Never stored.
    VertexTransferAssociations vertexMapping;

    SkinLayerManager& manager;

    // Asks the user interface for influence pairs (through its script callback) when there are none and
    // the stack has a skin cluster; it answers through the layers command.
    void requestInfluencesMapping();
    // Builds vertexMapping on the undeformed input mesh, in its object space.
    void configureVertexMirror();
    // configureVertexMirror when the cache is empty.
    void ensureVertexMirrorCache();
};

} // namespace Transfer
