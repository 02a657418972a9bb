#include "core/skinClusterWriters.h"

#include "core/SkinClusterInfo.h"
#include "core/SkinLayerManager.h"
#include "core/SkinLayerWeightList.h"

#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <vector>

namespace {

// The root weights of one influence: a column of the map (stride: the map's row length), or none when
// the map does not hold the influence (it is written as 0).
struct InfluenceColumn {
    const Weight* column = nullptr;
    size_t stride = 0;

    double at(unsigned int vertex) const {
        return column == nullptr ? 0.0 : static_cast<double>(column[static_cast<size_t>(vertex) * stride]);
    }
};

InfluenceColumn columnOf(const InfluenceWeightsMap& weights, unsigned int logicalInfluence) {
    return InfluenceColumn{weights.getLogicalInfluence(logicalInfluence), weights.getNumInfluences()};
}

// Vertices whose rows the function-set writer asks for before gathering them.
constexpr unsigned int PREFETCH_BLOCK = 256;

void prefetchRow(const InfluenceWeightsMap& weights, unsigned int vertex) {
    if (!weights.isInitialized()) {
        return;
    }
    const Weight* row = weights.getVertWeights(vertex);
    for (unsigned int i = 0; i < weights.getNumInfluences(); i += 64 / sizeof(Weight)) {
        __builtin_prefetch(row + i);
    }
}

} // namespace

void writeWeightsViaSkinFn(const std::unordered_set<unsigned int>& influences, MDoubleArray& buffer,
                           const MObject& skinCluster, const MDagPath& mesh, const VertexRange& range,
                           const InfluenceWeightsMap& weights, unsigned int chunkSize) {
    MIntArray clusterIndices;
    std::unordered_map<unsigned int, unsigned int> logicalToPhysical;
    getClusterPhysicalIndicesForInfluences(skinCluster, clusterIndices, logicalToPhysical);

    // An influence the cluster has no "matrix" element for has no position to write to; sending any
    // other position would overwrite that influence's weights.
    // In ascending cluster order, the order the cluster keeps each vertex's weights in.
    std::vector<std::pair<unsigned int, unsigned int>> physicalAndLogical;
    for (unsigned int logical : influences) {
        const auto physical = logicalToPhysical.find(logical);
        if (physical != logicalToPhysical.end()) {
            physicalAndLogical.emplace_back(physical->second, logical);
        }
    }
    std::sort(physicalAndLogical.begin(), physicalAndLogical.end());
    MIntArray influenceIndices;
    std::vector<InfluenceColumn> columns;
    for (const auto& [physical, logical] : physicalAndLogical) {
        influenceIndices.append(static_cast<int>(physical));
        columns.push_back(columnOf(weights, logical));
    }
    const unsigned int influenceCount = influenceIndices.length();
    const unsigned int vertexCount = range.size();
    if (influenceCount == 0 || vertexCount == 0 || chunkSize == 0) {
        return;
    }

    MFnSkinCluster skinFn(skinCluster);
    const unsigned int chunk = std::min(chunkSize, vertexCount);
    expandLength(buffer, influenceCount * chunk);
    for (unsigned int offset = 0; offset < vertexCount; offset += chunk) {
        const unsigned int chunkVertices = std::min(chunk, vertexCount - offset);
        MFnSingleIndexedComponent componentFn;
        const MObject component = componentFn.create(MFn::kMeshVertComponent);
        // Subranges visit vertices in ascending order, the order the component keeps its elements in,
        // so row j of the buffer belongs to the component's j-th vertex.
        double* row = buffer.data();
        for (unsigned int block = 0; block < chunkVertices; block += PREFETCH_BLOCK) {
            // Scattered vertices' rows are not in this thread's cache (the mixing tasks wrote them):
            // asking for a block of them first fetches them side by side instead of one after another.
            if (range.isIndexed()) {
                range.forEachSubrange(offset + block, PREFETCH_BLOCK,
                                      [&](unsigned int vertex) { prefetchRow(weights, vertex); });
            }
            range.forEachSubrange(offset + block, std::min(PREFETCH_BLOCK, chunkVertices - block),
                                  [&](unsigned int vertex) {
                                      componentFn.addElement(static_cast<int>(vertex));
                                      for (unsigned int i = 0; i < influenceCount; i++) {
                                          row[i] = columns[i].at(vertex);
                                      }
                                      row += influenceCount;
                                  });
        }
        // The host takes exactly one value per vertex and influence: a shorter last chunk trims the
        // buffer (which keeps its storage).
        if (buffer.length() != influenceCount * chunkVertices) {
            buffer.setLength(influenceCount * chunkVertices);
        }
        skinFn.setWeights(mesh, component, influenceIndices, buffer, false);
    }
}

void writeWeightsViaPlugs(const std::unordered_set<unsigned int>& influences, const MObject& skinCluster,
                          const VertexRange& range, const InfluenceWeightsMap& weights) {
    if (influences.empty()) {
        return;
    }
    const SkinClusterInfo info(skinCluster);
    // A node without the weight attributes (not a skin cluster) has nowhere to take the weights.
    if (info.weightsPlug.isNull()) {
        return;
    }
    const MObject weightListAttribute = info.weightListPlug.attribute();
    std::vector<unsigned int> logicalIndices(influences.begin(), influences.end());
    std::vector<InfluenceColumn> columns;
    columns.reserve(logicalIndices.size());
    for (unsigned int logical : logicalIndices) {
        columns.push_back(columnOf(weights, logical));
    }

    MPlug vertexWeights(skinCluster, info.weightsPlug.attribute());
    range.forEachSorted([&](unsigned int vertex) {
        if (!vertexWeights.selectAncestorLogicalIndex(vertex, weightListAttribute)) {
            return;
        }
        MPlug weight = vertexWeights.elementByLogicalIndex(logicalIndices[0]);
        for (size_t i = 0; i < logicalIndices.size(); i++) {
            if (i > 0 && !weight.selectAncestorLogicalIndex(logicalIndices[i])) {
                return;
            }
            if (!weight.setFloat(static_cast<float>(columns[i].at(vertex)))) {
                return;
            }
        }
    });
}

void writeDqWeightsToSkinCluster(const MObject& skinCluster, const MDagPath& mesh, const VertexRange& range,
                                 const SkinLayerWeightList& dqWeights) {
    if (!dqWeights.isInitialized()) {
        return;
    }
    if (range.size() < 2) {
        MPlug blendWeights(skinCluster, MFnDependencyNode(skinCluster).attribute("blendWeights"));
        range.forEach([&](unsigned int vertex) {
            blendWeights.elementByLogicalIndex(vertex).setDouble(dqWeights.getWeight(vertex));
        });
        return;
    }
    MDoubleArray values;
    MFnSingleIndexedComponent componentFn;
    const MObject component = componentFn.create(MFn::kMeshVertComponent);
    // Ascending order, so that values line up with the component's (sorted) elements.
    range.forEachSorted([&](unsigned int vertex) {
        values.append(std::clamp(static_cast<double>(dqWeights.getWeight(vertex)), 0.0, 1.0));
        componentFn.addElement(static_cast<int>(vertex));
    });
    MFnSkinCluster(skinCluster).setBlendWeights(mesh, component, values);
}

void writeWeightsToSkinCluster(bool viaPlugs, const std::unordered_set<unsigned int>& influences,
                               MDoubleArray& buffer, SkinLayerManager& manager, const VertexRange& range,
                               const InfluenceWeightsMap& weights) {
    if (!manager.hasSkinCluster()) {
        return;
    }
    if (viaPlugs) {
        writeWeightsViaPlugs(influences, manager, range, weights);
    } else {
        writeWeightsViaSkinFn(influences, buffer, manager, range, weights);
    }
}

void writeWeightsViaPlugs(const std::unordered_set<unsigned int>& influences, SkinLayerManager& manager,
                          const VertexRange& range, const InfluenceWeightsMap& weights) {
    writeWeightsViaPlugs(influences, manager.getSkinCluster(), range, weights);
}

void writeWeightsViaSkinFn(const std::unordered_set<unsigned int>& influences, MDoubleArray& buffer,
                           SkinLayerManager& manager, const VertexRange& range,
                           const InfluenceWeightsMap& weights) {
    MDagPath mesh;
    manager.getOutputMeshPath(mesh);
    writeWeightsViaSkinFn(influences, buffer, manager.getSkinCluster(), mesh, range, weights);
}

void writeDqWeightsToSkinCluster(SkinLayerManager& manager, const VertexRange& range,
                                 const SkinLayerWeightList& dqWeights) {
    if (!manager.hasSkinCluster() || !dqWeights.isInitialized()) {
        return;
    }
    MDagPath mesh;
    manager.getOutputMeshPath(mesh);
    writeDqWeightsToSkinCluster(manager.getSkinCluster(), mesh, range, dqWeights);
}

void getClusterPhysicalIndicesForInfluences(
    const MObject& skinCluster, MIntArray& logicalIndices,
    std::unordered_map<unsigned int, unsigned int>& logicalToPhysical) {
    const MPlug matrix = MFnDependencyNode(skinCluster).findPlug("matrix", false);
    matrix.getExistingArrayAttributeIndices(logicalIndices);
    logicalToPhysical.clear();
    for (unsigned int position = 0; position < logicalIndices.length(); position++) {
        logicalToPhysical[static_cast<unsigned int>(logicalIndices[position])] = position;
    }
}

void expandLength(MDoubleArray& array, unsigned int n) {
    if (array.length() < n || array.length() > 2 * static_cast<unsigned long long>(n)) {
        array.setLength(n);
    }
}
