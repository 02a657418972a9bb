// Writing flattened weights to a skin cluster (main thread only). The writers on plain host objects do
// the work; the flattener calls the ones that take the cluster and the output mesh from a manager.
#pragma once

#include "core/vertexrange.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>

#include <unordered_map>
#include <unordered_set>

class InfluenceWeightsMap;
class SkinLayerManager;
class SkinLayerWeightList;

// Vertices sent to MFnSkinCluster::setWeights in one call: bounds the size of the value buffer.
constexpr unsigned int SKIN_FN_WRITE_CHUNK_SIZE = 524288;

// Every influence of `influences` (logical indices) is written for every vertex of `range`, zeros
// included; influences without a "matrix" element on the cluster are left out. An indexed range must
// have its sorted cache built. Host failures are not reported.
void writeWeightsViaSkinFn(const std::unordered_set<unsigned int>& influences, MDoubleArray& buffer,
                           const MObject& skinCluster, const MDagPath& mesh, const VertexRange& range,
                           const InfluenceWeightsMap& weights,
                           unsigned int chunkSize = SKIN_FN_WRITE_CHUNK_SIZE);
void writeWeightsViaPlugs(const std::unordered_set<unsigned int>& influences, const MObject& skinCluster,
                          const VertexRange& range, const InfluenceWeightsMap& weights);

// A single vertex is set through its plug, unclamped; more go through MFnSkinCluster::setBlendWeights,
// clamped to [0, 1]. Nothing happens for an uninitialised list.
void writeDqWeightsToSkinCluster(const MObject& skinCluster, const MDagPath& mesh, const VertexRange& range,
                                 const SkinLayerWeightList& dqWeights);

// The same on the manager's skin cluster and output mesh; nothing happens when the manager has no skin
// cluster. writeWeightsToSkinCluster picks the plug or the function-set writer.
void writeWeightsToSkinCluster(bool viaPlugs, const std::unordered_set<unsigned int>& influences,
                               MDoubleArray& buffer, SkinLayerManager& manager, const VertexRange& range,
                               const InfluenceWeightsMap& weights);
void writeWeightsViaPlugs(const std::unordered_set<unsigned int>& influences, SkinLayerManager& manager,
                          const VertexRange& range, const InfluenceWeightsMap& weights);
void writeWeightsViaSkinFn(const std::unordered_set<unsigned int>& influences, MDoubleArray& buffer,
                           SkinLayerManager& manager, const VertexRange& range,
                           const InfluenceWeightsMap& weights);
void writeDqWeightsToSkinCluster(SkinLayerManager& manager, const VertexRange& range,
                                 const SkinLayerWeightList& dqWeights);

// logicalIndices: the existing indices of "matrix" in element order; logicalToPhysical: each one's
// position in that order.
void getClusterPhysicalIndicesForInfluences(
    const MObject& skinCluster, MIntArray& logicalIndices,
    std::unordered_map<unsigned int, unsigned int>& logicalToPhysical);
// Sets the array's length to n when it is shorter than n or longer than 2n.
void expandLength(MDoubleArray& array, unsigned int n);
