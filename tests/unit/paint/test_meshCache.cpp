// The painted mesh's cache fed from a mesh data handle, and its selection-filtered topology.
#include "core/SelectionWeight.h"
#include "core/paintcontext/MeshCache.h"
#include "core/paintcontext/MeshSelectionCache.h"

#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Attribute.h>
#include <maya/MDataHandle.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPoint.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using Triangle = std::array<unsigned int, 3>;
using Edge = std::array<unsigned int, 2>;

MObject planeData(double width, double height, int sx, int sy) {
    return MObject(std::make_shared<host::MeshDataObject>(host::makePlane(width, height, sx, sy)));
}

std::vector<Triangle> trianglesOf(const MeshTopology& topology) {
    std::vector<Triangle> result;
    for (size_t t = 0; t < topology.triangles.size; t++) {
        const unsigned int* c = *topology.triangles.get(t);
        result.push_back({c[0], c[1], c[2]});
    }
    return result;
}

std::vector<Edge> edgesOf(const MeshTopology& topology) {
    std::vector<Edge> result;
    for (size_t e = 0; e < topology.edges.size; e++) {
        const unsigned int* ends = *topology.edges.get(e);
        result.push_back({ends[0], ends[1]});
    }
    return result;
}

// The host's own triangles and edges of a mesh.
std::vector<Triangle> hostTriangles(const MObject& mesh) {
    MIntArray counts, vertices;
    EXPECT_TRUE(MFnMesh(mesh).getTriangles(counts, vertices));
    std::vector<Triangle> result;
    for (unsigned int i = 0; i + 2 < vertices.length(); i += 3) {
        result.push_back({static_cast<unsigned int>(vertices[i]), static_cast<unsigned int>(vertices[i + 1]),
                          static_cast<unsigned int>(vertices[i + 2])});
    }
    return result;
}

std::vector<Edge> hostEdges(const MObject& mesh) {
    const MFnMesh fn(mesh);
    std::vector<Edge> result;
    for (int e = 0; e < fn.numEdges(); e++) {
        int2 ends;
        EXPECT_TRUE(fn.getEdgeVertices(e, ends));
        result.push_back({static_cast<unsigned int>(ends[0]), static_cast<unsigned int>(ends[1])});
    }
    return result;
}

// A mesh-typed data handle of its own, as the display node's compute hands out.
class MeshCacheTest : public testing::Test {
protected:
    MObject attribute = MFnTypedAttribute().create("inputMesh", "im", MFnData::kMesh);
    MDataHandle handle = MDataHandle::standalone(host::attributeOf(attribute).get());
    MeshCache cache;

    bool evaluate(const MObject& mesh) {
        EXPECT_TRUE(handle.set(mesh));
        return cache.updatePointsFromInputData(handle);
    }
};

} // namespace

TEST_F(MeshCacheTest, PositionsEveryEvaluationTopologyOnlyAfterTheMeshChanged) {
    const MObject wide = planeData(2.0, 1.0, 2, 1);
    EXPECT_TRUE(evaluate(wide));
    ASSERT_TRUE(cache.topologyValid);
    ASSERT_EQ(cache.points.size, 6u);
    const VectorMath::vector& last = *cache.points.get(5);
    EXPECT_FLOAT_EQ(last.x, 1.0f);
    EXPECT_FLOAT_EQ(last.y, 0.0f);
    EXPECT_FLOAT_EQ(last.z, -0.5f);
    EXPECT_EQ(trianglesOf(cache), hostTriangles(wide));
    EXPECT_EQ(edgesOf(cache), hostEdges(wide));
    EXPECT_TRUE(cache.movedForDisplay.all);

    // The same mesh again moves nothing; one moved vertex of many is listed alone.
    cache.movedForDisplay.clear();
    EXPECT_FALSE(evaluate(wide));
    EXPECT_TRUE(cache.movedForDisplay.empty());
    const MObject fine = planeData(2.0, 1.0, 16, 8);
    MObject nudged = planeData(2.0, 1.0, 16, 8);
    ASSERT_TRUE(MFnMesh(nudged).setPoint(4, MPoint(0.0, 0.25, -0.5)));
    evaluate(fine);
    cache.movedForDisplay.clear();
    EXPECT_TRUE(evaluate(nudged));
    EXPECT_FALSE(cache.movedForDisplay.all);
    EXPECT_EQ(cache.movedForDisplay.vertices, std::vector<unsigned int>{4});
    EXPECT_FLOAT_EQ(cache.points.get(4)->y, 0.25f);
    evaluate(wide);

    // Same vertex count, other faces and positions: the positions follow, the lists stay until the
    // painted mesh is said to have changed.
    const MObject tall = planeData(1.0, 4.0, 1, 2);
    ASSERT_NE(hostTriangles(tall), hostTriangles(wide));
    evaluate(tall);
    EXPECT_FLOAT_EQ(cache.points.get(5)->z, -2.0f);
    EXPECT_EQ(trianglesOf(cache), hostTriangles(wide));

    cache.layerManagerChanged();
    EXPECT_FALSE(cache.topologyValid);
    evaluate(tall);
    EXPECT_TRUE(cache.topologyValid);
    EXPECT_EQ(trianglesOf(cache), hostTriangles(tall));
    EXPECT_EQ(edgesOf(cache), hostEdges(tall));

    // A new vertex count always brings its own lists, so no triangle names a vertex beyond the points.
    const MObject larger = planeData(2.0, 2.0, 3, 3);
    evaluate(larger);
    EXPECT_EQ(cache.points.size, 16u);
    EXPECT_EQ(trianglesOf(cache), hostTriangles(larger));
    EXPECT_TRUE(cache.movedForDisplay.all);

    // A handle without a mesh changes nothing.
    MDataHandle empty = MDataHandle::standalone(host::attributeOf(attribute).get());
    cache.updatePointsFromInputData(empty);
    EXPECT_EQ(cache.points.size, 16u);
}

TEST_F(MeshCacheTest, SelectionCacheFiltersTheTopologyAndRebuildsOnANewRevisionOnly) {
    // 3 x 3 faces, vertex (column c, row r) is 4 r + c.
    evaluate(planeData(3.0, 3.0, 3, 3));
    const std::vector<Triangle> allTriangles = trianglesOf(cache);
    const std::vector<Edge> allEdges = edgesOf(cache);

    MeshSelectionCache selectionCache;
    SelectionWeight selection;
    selection.revision = 11;
    selectionCache.calculate(cache, selection);
    EXPECT_EQ(trianglesOf(selectionCache), allTriangles);
    EXPECT_EQ(edgesOf(selectionCache), allEdges);

    // Only vertex 5 selected (and vertex 6 below the threshold): the triangles on vertex 5, no edge.
    selection.weights.resize(16);
    selection.weights.setValues(0.0f);
    selection.weights.set(5, 0.5f);
    selection.weights.set(6, 0.0009f);
    selection.revision = 12;
    selectionCache.calculate(cache, selection);
    std::vector<Triangle> onVertex5;
    for (const Triangle& t : allTriangles) {
        if (t[0] == 5 || t[1] == 5 || t[2] == 5) {
            onVertex5.push_back(t);
        }
    }
    EXPECT_EQ(onVertex5.size(), 6u);
    EXPECT_EQ(trianglesOf(selectionCache), onVertex5);
    EXPECT_TRUE(selectionCache.edges.empty());

    // Vertex 6 selected too, under the same revision: nothing is rescanned, even with another mesh.
    selection.weights.set(6, 1.0f);
    evaluate(planeData(1.0, 1.0, 1, 1));
    selectionCache.calculate(cache, selection);
    EXPECT_EQ(trianglesOf(selectionCache), onVertex5);
    EXPECT_TRUE(selectionCache.edges.empty());

    // A new revision: the edge between 5 and 6 joins.
    evaluate(planeData(3.0, 3.0, 3, 3));
    selection.revision = 13;
    selectionCache.calculate(cache, selection);
    std::vector<Edge> between5And6;
    for (const Edge& e : allEdges) {
        if ((e[0] == 5 || e[0] == 6) && (e[1] == 5 || e[1] == 6)) {
            between5And6.push_back(e);
        }
    }
    ASSERT_EQ(between5And6.size(), 1u);
    EXPECT_EQ(edgesOf(selectionCache), between5And6);
    EXPECT_GT(selectionCache.triangles.size, onVertex5.size());
}

TEST_F(MeshCacheTest, SelectionCacheComputedBeforeTheFirstEvaluationIsComputedAgain) {
    MeshSelectionCache selectionCache;
    SelectionWeight selection;
    selectionCache.calculate(cache, selection);
    EXPECT_TRUE(selectionCache.triangles.empty());

    evaluate(planeData(1.0, 1.0, 1, 1));
    selectionCache.calculate(cache, selection);
    EXPECT_EQ(selectionCache.triangles.size, 2u);
    EXPECT_EQ(selectionCache.edges.size, 4u);
}
