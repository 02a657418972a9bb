// The host's "skinCluster" deformer node. Its weights (weightList[v].weights[i]) and blend weights
// (blendWeights[v]) are not kept as plug values but in compact per-node storage (a SkinWeightTable
// and one double per vertex): the plugs read and write that storage, and the existing indices of
// weightList and weightList[v].weights are the vertices with weights and the influences of a row.
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Attribute.h>
#include <host/skinning/SkinWeightTable.h>

#include <vector>

namespace host {

class Node;

struct SkinClusterAttributes {
    const Attribute* matrix = nullptr;
    const Attribute* bindPreMatrix = nullptr;
    const Attribute* weightList = nullptr;
    const Attribute* weights = nullptr;
    const Attribute* blendWeights = nullptr;
    const Attribute* skinningMethod = nullptr;
    const Attribute* normalizeWeights = nullptr;
    const Attribute* input = nullptr;
    const Attribute* inputGeometry = nullptr;
    const Attribute* outputGeometry = nullptr;
    const Attribute* envelope = nullptr;
    const Attribute* geomMatrix = nullptr;
};

HOST_EXPORT const SkinClusterAttributes& skinClusterAttributes();

// The weight storage of a skin cluster node; null for any other node.
HOST_EXPORT SkinWeightTable* skinWeightsOf(Node& node);
// Blend weights by vertex (vertices past the end have 0); null for any other node.
HOST_EXPORT std::vector<double>* blendWeightsOf(Node& node);
// Marks the deformed output out of date after the storage was changed directly (not through plugs).
HOST_EXPORT void skinWeightsChanged(Node& node);

} // namespace host
