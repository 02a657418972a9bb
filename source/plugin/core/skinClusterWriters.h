// The skin cluster writers on plain host objects: the flattener's writers (flattener.h) take the
// cluster and the output mesh from the manager and call these.
#pragma once

#include "core/vertexrange.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MObject.h>

#include <unordered_set>

class InfluenceWeightsMap;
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
