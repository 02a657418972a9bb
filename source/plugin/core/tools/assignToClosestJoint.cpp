/*
 * Gives each selected vertex to the influence whose bone lies nearest, blended by selection
 * weight. assignToClosestJoint first settles every reason to refuse, then records undo data, adds
 * missing columns, builds the bone segments and runs assignVertices over vertex slices in
 * parallel. The order matters: the undo snapshot must precede the new columns, and the columns
 * must exist before the workers read the influence mapping and row pointers. The workers share one
 * ClosestJointTask, reading the points, segments and selection and writing only weight rows.
 */
#include "core/tools/assignToClosestJoint.h"

#include "core/SelectionWeight.h"
#include "core/SkinClusterInfo.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/flattener.h"
#include "core/threading2.h"
#include "core/vertexrange.h"

#include <maya/MFnMesh.h>
#include <maya/MString.h>

#include <string>
#include <unordered_set>

namespace {

// Maya's vectors hold doubles; the distance work is done in floats, so the narrowing is spelled
// out.
VectorMath::vector toVector(const MVector& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

MStatus refused(const std::string& message) {
    return MStatus(MStatus::kInvalidParameter, message.c_str());
}

// Every listed index must be an influence of the cluster: a weight column for anything else would be
// written to a skin cluster slot that nothing deforms with.
MStatus checkInfluences(SkinClusterInfo& skinCluster, const std::vector<unsigned int>& influences) {
    // An empty list would leave no segment to choose from, and the winner in assignVertices would
    // stay at its initial 0.
    if (influences.empty()) {
        return refused("\"influences\" must name at least one influence");
    }
    skinCluster.ensureInfluencesCached();
    for (unsigned int influence : influences) {
        if (skinCluster.getInfluenceByLogicalId(influence) == nullptr) {
            return refused("\"influences\": the skin cluster has no influence " + std::to_string(influence));
        }
    }
    return MStatus::kSuccess;
}

// Gives every listed influence a column, in list order, growing the row stride once for all of them.
// A layer that never held weights gets its rows here (all zeros).
void addColumns(InfluenceWeightsMap& map, const std::vector<unsigned int>& influences) {
    // A set, so an influence listed twice counts as one new column.
    std::unordered_set<unsigned int> missing;
    for (unsigned int influence : influences) {
        if (!map.hasLogicalInfluence(influence)) {
            missing.insert(influence);
        }
    }
    // With 2 columns mapped and a list of 5, 7, 5 that are all new, missing holds 2 entries and
    // needed is 4.
    const auto needed = static_cast<unsigned int>(map.getNumMappedInfluences() + missing.size());
    map.reserveInfluenceMappingMemory(needed, true);
    for (unsigned int influence : influences) {
        map.addInfluenceMapping(influence);
    }
}

// Borrowed pointers only: the segments and the task are locals of assignToClosestJoint, so no
// worker may use them after the parallel run returns.
struct ClosestJointTask {
    const float* points; // x, y, z per vertex
    const std::vector<InfluenceSegment>* segments;
    const SelectionWeight* selection;
    InfluenceWeightsMap* map;
};

// Writes only the rows of its own vertices; allocates nothing.
void assignVertices(const VertexSubrange& slice, ClosestJointTask& task) {
    const std::vector<InfluenceSegment>& segments = *task.segments;
    // Maps a column's position in the row to its logical influence index, which is what the
    // segments carry.
    const std::vector<unsigned int>& logical = task.map->getPhysicalToLogicalMapping();
    const size_t columns = logical.size();
    slice.forEach([&](unsigned int v) {
        const float* p = task.points + static_cast<size_t>(v) * 3;
        const VectorMath::vector position{p[0], p[1], p[2]};
        float best = -1.0f;
        uint32_t winner = 0;
        // The starting best of -1 is below every distance, so without this flag no segment could
        // ever win.
        bool first = true;
        for (const InfluenceSegment& segment : segments) {
            const float distance = distanceToSegment(segment, position, nullptr);
            // Strictly nearer only: a tie keeps the earlier segment.
            if (first || distance < best) {
                best = distance;
                winner = segment.influence;
                first = false;
            }
        }
        const float s = task.selection->vertWeight(v);
        float* row = task.map->getVertWeights(v);
        // Covers all columns, so unlisted influences fade as the winner gains. With s = 0.25, a
        // row of 0.8 and 0.2 and the second column winning, the row becomes 0.6 and 0.4; a sum of
        // 1 is kept. With s = 0 the row stays as it was.
        for (size_t c = 0; c < columns; c++) {
            const float target = logical[c] == winner ? 1.0f : 0.0f;
            row[c] = target * s + (1.0f - s) * row[c];
        }
    });
}

} // namespace

void precalcInfluenceShapes(SkinClusterInfo& skinCluster, const std::vector<unsigned int>& influences,
                            std::vector<InfluenceSegment>& segments) {
    std::vector<unsigned int> children;
    for (unsigned int influence : influences) {
        skinCluster.enumerateInfluenceChildren(influence, children);
        // Standing in as its own child gives a childless influence a segment of zero length, so it
        // can still win vertices.
        if (children.empty()) {
            children.push_back(influence);
        }
        const VectorMath::vector start = toVector(skinCluster.getInfluencePreBindPivot(influence));
        for (unsigned int child : children) {
            InfluenceSegment segment;
            segment.influence = influence;
            segment.start = start;
            segment.end = toVector(skinCluster.getInfluencePreBindPivot(child));
            // Needs both ends set; doing it here once per segment spares the per-vertex loop from
            // repeating it.
            segment.cachePrecalculatedInfo();
            segments.push_back(segment);
        }
    }
}

MStatus assignToClosestJoint(SkinLayer& layer, LayerWeightsChange& change,
                             const std::vector<unsigned int>& influences, const SelectionWeight& selection) {
    SkinLayerManager& manager = layer.getManager();
    if (!manager.hasSkinCluster()) {
        return refused("the layer stack has no skin cluster to take influences from");
    }
    SkinClusterInfo skinCluster(manager.getSkinCluster());
    MStatus status = checkInfluences(skinCluster, influences);
    if (!status) {
        return status;
    }

    MFnMesh mesh(manager.getInputMesh(), &status);
    if (!status) {
        return status;
    }
    // Points into the mesh's own data, three floats per vertex, with no copy made; the workers
    // index it directly by vertex.
    const float* points = mesh.getRawPoints(&status);
    if (!status) {
        return status;
    }
    InfluenceWeightsMap& map = layer.influenceWeightList;
    const int vertexCount = mesh.numVertices();
    // Tests for a positive count before the casts to unsigned. The same vertex number indexes
    // points, rows and selection weights, so all the lengths have to agree.
    if (vertexCount <= 0 || static_cast<unsigned int>(vertexCount) != manager.getMeshVertCount() ||
        static_cast<unsigned int>(vertexCount) != map.getNumVerts() ||
        (!selection.allVerts() && selection.weights.size != static_cast<size_t>(vertexCount))) {
        return MStatus(MStatus::kFailure, ("the input mesh has " + std::to_string(vertexCount) +
                                           " vertices, the layer " + std::to_string(map.getNumVerts()))
                                              .c_str());
    }
    // A map without rows gets them when its first column is added; one that claims columns but holds
    // no rows cannot be given rows without losing what it claims.
    if (!map.isInitialized() && (map.getNumMappedInfluences() > 0 || map.getNumInfluences() > 0)) {
        return MStatus(MStatus::kFailure, "the layer's weights are damaged");
    }

    FlushUpdates flush(manager);
    VertexRange range;
    range.setToAllVerts(static_cast<unsigned int>(vertexCount));
    range.changeType = VertexRange::CHANGE_TYPE_WEIGHTS;
    // Taken while the rows still hold their old values and columns.
    change.influenceWeightsChange.saveUndoInfo(range);
    addColumns(map, influences);

    std::vector<InfluenceSegment> segments;
    precalcInfluenceShapes(skinCluster, influences, segments);
    // Built after addColumns, since growing the stride can move the weight array.
    ClosestJointTask task{points, &segments, &selection, &map};
    ParallelVertexRange2::run(&assignVertices, range, task);
    layer.vertexRangeChanged(range);
    return MStatus::kSuccess;
}
