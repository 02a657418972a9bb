// MFnSkinCluster over the host's skinCluster node (SkinClusterNodeType.cpp): influences, weights and
// blend weights, recorded so that they undo.
#include <host/graph/Component.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <host/skinning/SkinClusterNode.h>
#include <maya/MFnSkinCluster.h>

#include "graph/StatusReport.h"
#include "skinning/ClusterConnections.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace {

using host::report;
using host::sourcesInto;

// The rows of some vertices of a weight table, to put back when a change is undone or reverted.
struct RowsSnapshot {
    std::vector<unsigned int> vertices;
    // Row k lies at starts[k] .. starts[k + 1] in both arrays below. The leading 0 means that take
    // only has to append the end of each row: sizes 2, 0 and 3 give 0, 2, 2, 5.
    std::vector<std::size_t> starts{0};
    std::vector<unsigned int> influences;
    std::vector<double> weights;

    // Copies the rows out, since a SkinWeightRow carries just pointers and a size, and the table
    // is about to change. A vertex listed twice is stored twice with the same row, so the order of
    // restoring does not matter.
    static std::shared_ptr<RowsSnapshot> take(const host::SkinWeightTable& table,
                                              const std::vector<unsigned int>& vertices) {
        auto snapshot = std::make_shared<RowsSnapshot>();
        snapshot->vertices = vertices;
        snapshot->starts.reserve(vertices.size() + 1);
        for (const unsigned int vertex : vertices) {
            // The table may have fewer rows than the mesh has vertices, so a vertex past its end
            // is saved as a default row instead of being looked up.
            const host::SkinWeightRow row =
                vertex < table.numVertices() ? table.row(vertex) : host::SkinWeightRow();
            snapshot->influences.insert(snapshot->influences.end(), row.influences,
                                        row.influences + row.size);
            snapshot->weights.insert(snapshot->weights.end(), row.weights, row.weights + row.size);
            snapshot->starts.push_back(snapshot->influences.size());
        }
        return snapshot;
    }

    // Writes back whole rows, including those influences the edit did not name, because
    // normalizing can change them too. The table is not shrunk if the edit had made it longer.
    void restore(host::SkinWeightTable& table) const {
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            const std::size_t begin = starts[k];
            table.setRow(vertices[k], influences.data() + begin, weights.data() + begin,
                         static_cast<unsigned int>(starts[k + 1] - begin));
        }
    }
};

// Records a weight edit of `vertices` whose previous rows are `before`, so that the undo queue and a
// failing statement can take it back. The rows after the edit are taken when it is first undone.
void recordWeightEdit(const std::shared_ptr<host::Node>& node, std::shared_ptr<RowsSnapshot> before) {
    // A slot shared by both lambdas: undo fills it and redo reads it. If the inner pointer were
    // captured directly, each lambda would hold its own empty copy and redo would not see the
    // snapshot.
    auto after = std::make_shared<std::shared_ptr<RowsSnapshot>>();
    host::recordChange(
        nullptr,
        [node, before, after] {
            host::SkinWeightTable& table = *host::skinWeightsOf(*node);
            // Has to happen before the restore, which overwrites the rows copied here. Later undos
            // keep the first snapshot, and an edit that is never undone does not pay for a second
            // copy.
            if (*after == nullptr) {
                *after = RowsSnapshot::take(table, before->vertices);
            }
            before->restore(table);
            host::skinWeightsChanged(*node);
        },
        [node, after] {
            // The slot is still empty if no undo has run, and then there is nothing to put back.
            if (*after != nullptr) {
                (*after)->restore(*host::skinWeightsOf(*node));
                host::skinWeightsChanged(*node);
            }
        });
}

// The same for blend weights: the whole list before and after.
void recordBlendEdit(const std::shared_ptr<host::Node>& node, std::vector<double> before) {
    // The list after the edit is copied at once, not at the first undo, so this function must be
    // called when the new values are already in place.
    auto after = std::make_shared<std::vector<double>>(*host::blendWeightsOf(*node));
    auto previous = std::make_shared<std::vector<double>>(std::move(before));
    host::recordChange(
        nullptr,
        [node, previous] {
            *host::blendWeightsOf(*node) = *previous;
            host::skinWeightsChanged(*node);
        },
        [node, after] {
            *host::blendWeightsOf(*node) = *after;
            host::skinWeightsChanged(*node);
        });
}

// Everything the weight functions need of the cluster, the shape and the component, checked.
struct WeightTarget {
    // The three pointers are borrowed from the cluster node and do not keep it alive, so a target
    // is meant for use within one call.
    host::Node* node = nullptr;
    host::SkinWeightTable* table = nullptr;
    std::vector<double>* blendWeights = nullptr;
    // Keeps the order of the component, which is also the order of the values passed in and out.
    std::vector<unsigned int> vertices;
    std::vector<unsigned int> influences; // logical indices, in physical order
};

// Runs the checks that the weight and blend functions share. Each step needs the one before: the
// table, the shape's output index, the input mesh at that index, and the vertices checked against
// that mesh. The influences come last. After a failure the target is partly filled and must not be
// used.
MStatus resolveTarget(const MFnSkinCluster& fn, const MObject& clusterObject, const MDagPath& shape,
                      const MObject& components, WeightTarget& target) {
    target.node = host::nodeOf(clusterObject).get();
    // The table is assigned inside the condition, so it is fetched only once the node is known to
    // exist. A null table means that the node is not a skin cluster.
    if (target.node == nullptr || (target.table = host::skinWeightsOf(*target.node)) == nullptr) {
        return host::Scene::fail("MFnSkinCluster: the function set is not attached to a skin cluster",
                                 MStatus::kInvalidParameter);
    }
    target.blendWeights = host::blendWeightsOf(*target.node);
    MStatus status;
    const unsigned int index = fn.indexForOutputShape(shape.node(), &status);
    if (!status) {
        return host::Scene::fail("MFnSkinCluster: '" + std::string(shape.partialPathName().asChar()) +
                                     "' is not deformed by '" + target.node->name() + "'",
                                 MStatus::kInvalidParameter);
    }
    // Input and output elements belong together by logical index, so the index found for the
    // deformed shape also selects the mesh that goes in.
    const host::Value input =
        target.node->readValue(host::PlugPath(host::skinClusterAttributes().inputGeometry, {index}));
    const MObject* data = std::get_if<MObject>(&input);
    // A value of another kind, a null object and an object without mesh geometry all end in a null
    // pointer here and share the error below.
    const auto geometry = data != nullptr && !data->isNull() ? data->object()->meshGeometry() : nullptr;
    if (geometry == nullptr) {
        return host::Scene::fail("MFnSkinCluster: '" + target.node->name() + "' has no input mesh");
    }
    // The vertex count comes from the input mesh and not from the weight table or the blend list,
    // which can be shorter until a setter makes them grow.
    const auto numVertices = static_cast<unsigned int>(geometry->vertexCount());
    // A null component stands for the whole mesh, so every vertex is listed in order.
    if (components.isNull()) {
        target.vertices.resize(numVertices);
        for (unsigned int v = 0; v < numVertices; ++v) {
            target.vertices[v] = v;
        }
    } else {
        const auto component = std::dynamic_pointer_cast<host::ComponentObject>(components.object());
        if (component == nullptr || component->type != MFn::kMeshVertComponent) {
            return host::Scene::fail("MFnSkinCluster: the component is not a mesh vertex component",
                                     MStatus::kInvalidParameter);
        }
        for (const int element : component->elements) {
            // The sign is tested before the cast, so a negative element is caught as such and the
            // message shows its original number.
            if (element < 0 || static_cast<unsigned int>(element) >= numVertices) {
                return host::Scene::fail("MFnSkinCluster: vertex " + std::to_string(element) +
                                             " is out of range (the mesh has " + std::to_string(numVertices) +
                                             " vertices)",
                                         MStatus::kInvalidParameter);
            }
            target.vertices.push_back(static_cast<unsigned int>(element));
        }
    }
    // The connections into the matrix array define the influences. Their position in this sorted
    // list is the physical index, so it shifts when an influence with a lower logical index is
    // added or removed, whereas the table stores logical indices.
    for (const auto& source : sourcesInto(*target.node, host::skinClusterAttributes().matrix)) {
        target.influences.push_back(source.first);
    }
    return MStatus::kSuccess;
}

// Maps physical influence indices to logical ones; fails for an index out of range or listed twice.
bool logicalInfluences(const WeightTarget& target, const MIntArray& physical,
                       std::vector<unsigned int>& logical) {
    logical.clear();
    for (unsigned int j = 0; j < physical.length(); ++j) {
        const int index = physical[j];
        if (index < 0 || static_cast<std::size_t>(index) >= target.influences.size()) {
            return false;
        }
        // With influences at logical indices 0, 2 and 5, the physical indices 2 and 0 become 5 and
        // 0.
        logical.push_back(target.influences[static_cast<std::size_t>(index)]);
    }
    // Duplicates are looked for in a sorted copy, because the result must keep the caller's order,
    // to which the values are matched. An empty list passes.
    std::vector<unsigned int> sorted = logical;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// Scales the row's other influences so that it sums to 1 with the written ones kept (the written ones
// are scaled down too when they alone exceed 1). A row without weights stays empty.
void normalizeKeepingWritten(host::SkinWeightTable& table, unsigned int vertex,
                             const std::vector<unsigned int>& written, std::vector<unsigned int>& influences,
                             std::vector<double>& weights) {
    // The row is copied into the caller's buffers and scaled there, so setRow is not handed
    // pointers into its own table. The buffers are reused from vertex to vertex.
    const host::SkinWeightRow row = table.row(vertex);
    influences.assign(row.influences, row.influences + row.size);
    weights.assign(row.weights, row.weights + row.size);
    double writtenSum = 0.0;
    double otherSum = 0.0;
    for (std::size_t k = 0; k < influences.size(); ++k) {
        const bool isWritten = std::find(written.begin(), written.end(), influences[k]) != written.end();
        (isWritten ? writtenSum : otherSum) += weights[k];
    }
    if (writtenSum + otherSum <= 0.0) {
        return;
    }
    // A written 0.5 beside others of 0.3 and 0.3 stays, and the others become 0.25 each. A written
    // 1.5 is scaled to 1 and leaves 0 for the others. A written 0.4 with no other weight is raised
    // to 1, as nothing else can fill the row.
    const double writtenScale = writtenSum > 1.0 || otherSum <= 0.0 ? 1.0 / writtenSum : 1.0;
    // The lower limit of 0 stops rounding from making the remainder slightly negative, and the
    // test of otherSum avoids a division by zero.
    const double otherScale =
        otherSum > 0.0 ? std::max(0.0, 1.0 - writtenSum * writtenScale) / otherSum : 0.0;
    for (std::size_t k = 0; k < influences.size(); ++k) {
        const bool isWritten = std::find(written.begin(), written.end(), influences[k]) != written.end();
        weights[k] *= isWritten ? writtenScale : otherScale;
    }
    table.setRow(vertex, influences.data(), weights.data(), static_cast<unsigned int>(influences.size()));
}

} // namespace

MFnSkinCluster::MFnSkinCluster(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

// Walks the sources in the same order that gives the physical indices in resolveTarget. A source
// without a DAG path is left out, and the returned count covers just the paths appended.
unsigned int MFnSkinCluster::influenceObjects(MDagPathArray& paths, MStatus* status) const {
    paths.clear();
    const auto node = host::nodeOf(object_);
    if (node == nullptr || host::skinWeightsOf(*node) == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return 0;
    }
    for (const auto& source : sourcesInto(*node, host::skinClusterAttributes().matrix)) {
        MDagPath path;
        if (MDagPath::getAPathTo(source.second->object(), path)) {
            paths.append(path);
        }
    }
    report(status, MStatus::kSuccess);
    return paths.length();
}

// Returns the logical index, not the physical one that getWeights and setWeights take. With
// influences at 0, 2 and 5, the third one gives 5 here but is number 2 for those functions. On
// failure the result is 0, which can also be a real index, so the status decides.
unsigned int MFnSkinCluster::indexForInfluenceObject(const MDagPath& influence, MStatus* status) const {
    const auto node = host::nodeOf(object_);
    const auto target = host::nodeOf(influence.node());
    if (node != nullptr && target != nullptr && host::skinWeightsOf(*node) != nullptr) {
        for (const auto& source : sourcesInto(*node, host::skinClusterAttributes().matrix)) {
            if (source.second == target.get()) {
                report(status, MStatus::kSuccess);
                return source.first;
            }
        }
    }
    report(status, MStatus::kInvalidParameter);
    return 0;
}

// Resolves the target to learn how many influences there are, then passes all physical indices to
// the other overload, which resolves it again and reads the weights. The count is the number of
// values per vertex in the result.
MStatus MFnSkinCluster::getWeights(const MDagPath& shape, const MObject& components, MDoubleArray& weights,
                                   unsigned int& influenceCount) const {
    WeightTarget target;
    const MStatus status = resolveTarget(*this, object_, shape, components, target);
    if (!status) {
        return status;
    }
    MIntArray all;
    for (unsigned int j = 0; j < target.influences.size(); ++j) {
        all.append(static_cast<int>(j));
    }
    influenceCount = all.length();
    return getWeights(shape, components, all, weights);
}

MStatus MFnSkinCluster::getWeights(const MDagPath& shape, const MObject& components,
                                   const MIntArray& influenceIndices, MDoubleArray& weights) const {
    WeightTarget target;
    MStatus status = resolveTarget(*this, object_, shape, components, target);
    if (!status) {
        return status;
    }
    std::vector<unsigned int> logical;
    if (!logicalInfluences(target, influenceIndices, logical)) {
        return host::Scene::fail("MFnSkinCluster::getWeights: an influence index is out of range or repeated",
                                 MStatus::kInvalidParameter);
    }
    // The values are grouped by vertex, with the influences in the requested order. With 2
    // influences, the second value of the second vertex is at 1 * 2 + 1 = 3.
    weights.setLength(static_cast<unsigned int>(target.vertices.size() * logical.size()));
    unsigned int k = 0;
    for (const unsigned int vertex : target.vertices) {
        const host::SkinWeightRow row = target.table->row(vertex);
        for (const unsigned int influence : logical) {
            weights[k++] = row.weightOf(influence);
        }
    }
    return MStatus::kSuccess;
}

// The order of the steps matters: the snapshot is taken before the write, and the edit is recorded
// only after the table has accepted the values, so a refused write leaves no undo entry.
MStatus MFnSkinCluster::setWeights(const MDagPath& shape, const MObject& components,
                                   const MIntArray& influenceIndices, const MDoubleArray& values,
                                   bool normalize, MDoubleArray* oldValues) {
    WeightTarget target;
    MStatus status = resolveTarget(*this, object_, shape, components, target);
    if (!status) {
        return status;
    }
    std::vector<unsigned int> logical;
    if (!logicalInfluences(target, influenceIndices, logical) || logical.empty() ||
        values.length() < target.vertices.size() * logical.size()) {
        return host::Scene::fail("MFnSkinCluster::setWeights: give distinct influence indices in range and "
                                 "a value for every vertex and influence",
                                 MStatus::kInvalidParameter);
    }
    // Rows for vertices past the end of the table are empty; growing the table changes no weight.
    if (!target.vertices.empty()) {
        // The highest vertex plus one is the number of rows needed. The maximum can be read only
        // because the list is known not to be empty.
        const unsigned int needed = *std::max_element(target.vertices.begin(), target.vertices.end()) + 1;
        if (needed > target.table->numVertices()) {
            target.table->resize(needed);
        }
    }
    // The rows are copied only when the change is wanted for recording. Otherwise the pointer
    // stays null, which skips the recording further down.
    const std::shared_ptr<RowsSnapshot> before =
        host::changeWanted(nullptr) ? RowsSnapshot::take(*target.table, target.vertices) : nullptr;
    // The old values are gathered here and handed over only after the write has succeeded, so the
    // caller's array is unchanged when it fails.
    std::vector<double> previous;
    status = target.table->setWeights(
        host::ArrayView<unsigned int>(target.vertices.data(), target.vertices.size()),
        host::ArrayView<unsigned int>(logical.data(), logical.size()),
        // As in the host, values past vertices x influences are not used: callers reuse one buffer.
        host::ArrayView<double>(values.data(), target.vertices.size() * logical.size()), false,
        oldValues != nullptr ? &previous : nullptr);
    if (!status) {
        return status;
    }
    // Runs after the whole write, so each row is balanced with its new values in place. The
    // logical indices are passed because the rows are stored under them.
    if (normalize) {
        std::vector<unsigned int> rowInfluences;
        std::vector<double> rowWeights;
        for (const unsigned int vertex : target.vertices) {
            normalizeKeepingWritten(*target.table, vertex, logical, rowInfluences, rowWeights);
        }
    }
    if (oldValues != nullptr) {
        *oldValues = MDoubleArray(previous.data(), static_cast<unsigned int>(previous.size()));
    }
    // The snapshot is older than both the write and the normalization, so one undo takes back the
    // two together.
    if (before != nullptr) {
        recordWeightEdit(host::nodeOf(object_), before);
    }
    host::skinWeightsChanged(*target.node);
    return MStatus::kSuccess;
}

// Gives every listed vertex the same value for one influence. The target is resolved here just for
// the number of vertices, and the array overload checks everything again and does the edit.
MStatus MFnSkinCluster::setWeights(const MDagPath& shape, const MObject& components,
                                   unsigned int influenceIndex, double value, bool normalize,
                                   MDoubleArray* oldValues) {
    WeightTarget target;
    const MStatus status = resolveTarget(*this, object_, shape, components, target);
    if (!status) {
        return status;
    }
    MIntArray influences;
    // The physical index list is signed, so the number is limited to the largest int. Otherwise a
    // large one could turn negative in the cast, where now it meets the range check as a large
    // index.
    influences.append(static_cast<int>(std::min<unsigned int>(influenceIndex, 0x7FFFFFFFu)));
    return setWeights(shape, components, influences,
                      MDoubleArray(static_cast<unsigned int>(target.vertices.size()), value), normalize,
                      oldValues);
}

MStatus MFnSkinCluster::setBlendWeights(const MDagPath& shape, const MObject& components,
                                        const MDoubleArray& values) {
    WeightTarget target;
    const MStatus status = resolveTarget(*this, object_, shape, components, target);
    if (!status) {
        return status;
    }
    // The count must match exactly, unlike in setWeights, which accepts a longer buffer. All
    // values are checked before the first is written, so a refused call leaves the list as it was.
    bool valid = values.length() == target.vertices.size();
    for (unsigned int k = 0; valid && k < values.length(); ++k) {
        valid = std::isfinite(values[k]);
    }
    if (!valid) {
        return host::Scene::fail("MFnSkinCluster::setBlendWeights: give one finite value per vertex",
                                 MStatus::kInvalidParameter);
    }
    std::vector<double>& blend = *target.blendWeights;
    std::vector<double> before;
    // Kept as a flag because an empty earlier list is a valid state to go back to and could not be
    // told from a missing one.
    const bool record = host::changeWanted(nullptr);
    if (record) {
        before = blend;
    }
    for (unsigned int k = 0; k < values.length(); ++k) {
        const unsigned int vertex = target.vertices[k];
        // Entries past the end of the list read as 0 in getBlendWeights, so filling the gap with 0
        // alters no other vertex. Writing vertex 7 to a list of 3 adds entries 3 to 7.
        if (vertex >= blend.size()) {
            blend.resize(vertex + 1, 0.0);
        }
        blend[vertex] = values[k];
    }
    // Must follow the loop, since recordBlendEdit copies the current list as the state for redo.
    // The earlier list is moved because it is not needed here again.
    if (record) {
        recordBlendEdit(host::nodeOf(object_), std::move(before));
    }
    host::skinWeightsChanged(*target.node);
    return MStatus::kSuccess;
}

MStatus MFnSkinCluster::getBlendWeights(const MDagPath& shape, const MObject& components,
                                        MDoubleArray& values) const {
    WeightTarget target;
    const MStatus status = resolveTarget(*this, object_, shape, components, target);
    if (!status) {
        return status;
    }
    // Reading does not make the list longer, so a query leaves the cluster unchanged.
    const std::vector<double>& blend = *target.blendWeights;
    values.setLength(static_cast<unsigned int>(target.vertices.size()));
    for (std::size_t k = 0; k < target.vertices.size(); ++k) {
        const unsigned int vertex = target.vertices[k];
        // A vertex that has not been given a blend weight may lie past the end of the list and
        // then reads as 0, the same value that setBlendWeights fills in.
        values[static_cast<unsigned int>(k)] = vertex < blend.size() ? blend[vertex] : 0.0;
    }
    return MStatus::kSuccess;
}
