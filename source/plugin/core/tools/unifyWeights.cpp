/*
 * Evens out weights in two passes over the vertices. The first walks the mesh surface from each
 * vertex in turn, labels the selected vertices it reaches with a patch index and adds their rows
 * to that patch's sum. The second blends each labelled row toward its patch's normalised sum. The
 * passes stay apart because the sums must come from rows that are not yet changed. Between them
 * the touched vertices are saved for undo, and the layer is notified last.
 */
#include "core/tools/unifyWeights.h"

#include "core/SelectionWeight.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/flattener.h"
#include "core/paintcontext/SurfaceNeighbourPointCloud.h"
#include "core/simpleBuffer.h"
#include "core/vertexrange.h"

#include <maya/MString.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Below this selection weight a vertex is not part of any patch.
constexpr float SELECTED_THRESHOLD = 0.001f;
constexpr uint32_t NO_CLUSTER = UINT32_MAX;

using Cluster = std::vector<float>;

// Scales the weights to total 1, so sums 1 and 3 become 0.25 and 0.75. Dividing by the vertex
// count first would change nothing, as it cancels out.
void normalize(Cluster& cluster) {
    double sum = 0.0;
    for (float weight : cluster) {
        sum += weight;
    }
    if (sum <= 0.0) {
        return; // all zeros stay zeros
    }
    const double factor = 1.0 / sum;
    for (float& weight : cluster) {
        weight = static_cast<float>(weight * factor);
    }
}

} // namespace

MStatus unifyWeights(SkinLayer& layer, LayerWeightsChange& change, const SelectionWeight& selection,
                     const UnifyWeightsOptions& options) {
    InfluenceWeightsMap& map = layer.influenceWeightList;
    const unsigned int columns = map.getNumMappedInfluences();
    if (!map.isInitialized() || columns == 0) {
        return MStatus::kSuccess;
    }
    SkinLayerManager& manager = layer.getManager();
    SurfaceNeighbourPointCloud cloud;
    cloud.init(manager.getInputMesh());
    const unsigned int vertexCount = cloud.vertexCount;
    // Both passes index the layer's rows and the selection by mesh vertex, so the counts must
    // agree before anything is read.
    if (vertexCount != map.getNumVerts() ||
        (!selection.allVerts() && selection.weights.size != static_cast<size_t>(vertexCount))) {
        return MStatus(MStatus::kFailure, ("the input mesh has " + std::to_string(vertexCount) +
                                           " vertices, the layer " + std::to_string(map.getNumVerts()))
                                              .c_str());
    }

    FlushUpdates flush(manager);
    SimpleBuffer<uint32_t> clusterOf(vertexCount);
    clusterOf.setValues(NO_CLUSTER);
    std::vector<Cluster> clusters;
    VertexRange touched;
    touched.changeType = VertexRange::CHANGE_TYPE_WEIGHTS;
    uint32_t current = NO_CLUSTER;

    // One walk per start vertex, sharing the visited marks: every vertex is reached at most once, by
    // the walk of the first patch it belongs to.
    cloud.resetIterator();
    for (unsigned int start = 0; start < vertexCount; start++) {
        // In single cluster mode the index survives from one start to the next, so separate
        // patches all add to cluster 0.
        if (!options.singleClusterMode) {
            current = NO_CLUSTER;
        }
        cloud.iterate(start, [&](unsigned int v) {
            if (selection.vertWeight(v) < SELECTED_THRESHOLD) {
                return false;
            }
            touched.addVertex(v);
            if (current == NO_CLUSTER) {
                current = static_cast<uint32_t>(clusters.size());
                clusters.emplace_back(columns, 0.0f);
            }
            *clusterOf.get(v) = current;
            // Taken only after the emplace_back above, which may move the clusters in memory; this
            // is also why vertices store an index.
            Cluster& cluster = clusters[current];
            const float* row = map.getVertWeights(v);
            for (unsigned int k = 0; k < columns; k++) {
                cluster[k] += row[k];
            }
            return true;
        });
    }
    if (touched.empty()) {
        return MStatus::kSuccess;
    }
    for (Cluster& cluster : clusters) {
        normalize(cluster);
    }

    touched.rebuildSortedCache();
    // Must come before the loop below, which overwrites the rows in place.
    change.influenceWeightsChange.saveUndoInfo(touched);
    for (unsigned int v = 0; v < vertexCount; v++) {
        const uint32_t index = *clusterOf.get(v);
        if (index == NO_CLUSTER) {
            continue;
        }
        const Cluster& cluster = clusters[index];
        // With selection 0.5 and effect 0.5, t is 0.25: a weight of 0.4 whose patch average is 0.8
        // becomes 0.2 + 0.3 = 0.5.
        const float t = selection.vertWeight(v) * options.overallEffect;
        float* row = map.getVertWeights(v);
        for (unsigned int k = 0; k < columns; k++) {
            row[k] = cluster[k] * t + (1.0f - t) * row[k];
        }
    }
    layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
    return MStatus::kSuccess;
}
