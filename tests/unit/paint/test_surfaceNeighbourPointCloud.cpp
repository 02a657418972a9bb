// The neighbour graph of a host mesh (order, inverse-distance weights) and surface walks over it,
// including one over a million connected vertices, which must not grow the call stack.
#include "core/paintcontext/SurfaceNeighbourPointCloud.h"

#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MIntArray.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

// Wraps a generated plane as mesh data, the form init takes. sx and sy count faces, so the plane
// has (sx + 1) * (sy + 1) vertices: 2 by 1 faces give 6.
MObject planeData(double width, double height, int sx, int sy) {
    return MObject(std::make_shared<host::MeshDataObject>(host::makePlane(width, height, sx, sy)));
}

// getVertexNeighbours returns a half-open pair of indexes into the flat neighbours array, not the
// vertices themselves. Copying that slice keeps its order, which the edge-order check depends on.
std::vector<uint32_t> neighboursOf(const SurfaceNeighbourPointCloud& cloud, unsigned int v) {
    const auto range = cloud.getVertexNeighbours(v);
    return std::vector<uint32_t>(cloud.neighbours.begin() + static_cast<std::ptrdiff_t>(range.first),
                                 cloud.neighbours.begin() + static_cast<std::ptrdiff_t>(range.second));
}

// neighbourWeights runs parallel to neighbours, so the index that finds the neighbour also finds
// its weight.
float weightOf(const SurfaceNeighbourPointCloud& cloud, unsigned int v, uint32_t neighbour) {
    const auto range = cloud.getVertexNeighbours(v);
    for (size_t i = range.first; i < range.second; i++) {
        if (cloud.neighbours[i] == neighbour) {
            return cloud.neighbourWeights[i];
        }
    }
    // The failure recorded here does not stop the test. The NAN returned after it also fails
    // whatever comparison the caller makes, so a missing neighbour can't pass as a weight.
    ADD_FAILURE() << neighbour << " is not a neighbour of " << v;
    return NAN;
}

} // namespace

TEST(SurfaceNeighbourPointCloud, NeighboursFollowTheEdgeOrderAndWeighByInverseDistance) {
    // Two faces of 3 x 1 side by side: vertex 0 has vertex 1 at distance 3 and vertex 3 at distance 1.
    SurfaceNeighbourPointCloud cloud;
    cloud.init(planeData(6.0, 1.0, 2, 1));
    ASSERT_EQ(cloud.vertexCount, 6u);
    ASSERT_EQ(cloud.edges.size, 7u);
    // One offset per vertex plus a closing one, 6 + 1; that it equals the edge count here is a
    // coincidence. The closing offset ends the last vertex's range.
    ASSERT_EQ(cloud.offsets.size(), 7u);
    EXPECT_EQ(cloud.offsets.back(), cloud.neighbours.size());
    // Every edge is stored once from each end: 7 edges give 14 entries.
    EXPECT_EQ(cloud.neighbours.size(), 2 * cloud.edges.size);

    // Each vertex lists the other end of every edge it is on, in edge order.
    for (unsigned int v = 0; v < cloud.vertexCount; v++) {
        std::vector<uint32_t> expected;
        for (size_t e = 0; e < cloud.edges.size; e++) {
            const unsigned int* ends = *cloud.edges.get(e);
            if (ends[0] == v || ends[1] == v) {
                expected.push_back(ends[0] == v ? ends[1] : ends[0]);
            }
        }
        // Comparing vectors rather than sets checks the order along with the members.
        EXPECT_EQ(neighboursOf(cloud, v), expected) << "vertex " << v;

        const auto range = cloud.getVertexNeighbours(v);
        float sum = 0.0f;
        for (size_t i = range.first; i < range.second; i++) {
            sum += cloud.neighbourWeights[i];
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f) << "vertex " << v;
    }

    // The inverse distances 1/3 and 1 add up to 4/3; dividing by that sum gives 0.25 and 0.75.
    EXPECT_NEAR(weightOf(cloud, 0, 1), 0.25f, 1e-5f);
    EXPECT_NEAR(weightOf(cloud, 0, 3), 0.75f, 1e-5f);
    // The middle vertex of the near row: two neighbours at 3, one at 1.
    EXPECT_NEAR(weightOf(cloud, 1, 0), 0.2f, 1e-5f);
    // Here the sum is 1/3 + 1/3 + 1 = 5/3, so a neighbour at 3 gets 0.2 and the one at 1 gets 0.6.
    EXPECT_NEAR(weightOf(cloud, 1, 2), 0.2f, 1e-5f);
    EXPECT_NEAR(weightOf(cloud, 1, 4), 0.6f, 1e-5f);

    // init again rebuilds everything for the new mesh.
    cloud.init(planeData(1.0, 1.0, 1, 1));
    EXPECT_EQ(cloud.vertexCount, 4u);
    // One square face has 4 edges, hence 8 entries; entries kept from the first mesh would make it
    // 22.
    EXPECT_EQ(cloud.neighbours.size(), 8u);
    EXPECT_NEAR(weightOf(cloud, 0, 1), 0.5f, 1e-5f);
}

TEST(SurfaceNeighbourPointCloud, CoincidentAndIsolatedVertices) {
    // A triangle whose vertices 0 and 1 coincide, and vertex 3 on no face.
    MFloatPointArray points;
    points.append(MFloatPoint(0, 0, 0));
    points.append(MFloatPoint(0, 0, 0));
    points.append(MFloatPoint(1, 0, 0));
    points.append(MFloatPoint(5, 5, 5));
    MIntArray counts;
    counts.append(3);
    MIntArray connects;
    for (int v : {0, 1, 2}) {
        connects.append(v);
    }
    MFnMeshData data;
    const MObject mesh = data.create();
    MStatus status;
    // Four points but a single polygon of three corners: vertex 3 exists in the mesh without any
    // edge.
    MFnMesh().create(4, 1, points, counts, connects, mesh, &status);
    ASSERT_TRUE(status);

    SurfaceNeighbourPointCloud cloud;
    cloud.init(mesh);
    ASSERT_EQ(cloud.vertexCount, 4u);
    const float coincident = weightOf(cloud, 0, 1);
    // A plain 1 / 0 would be infinite, and dividing it by an infinite sum gives NaN. The weight
    // has to stay finite while taking nearly the whole share, leaving the rest to vertex 2.
    EXPECT_TRUE(std::isfinite(coincident));
    EXPECT_GT(coincident, 0.999f);
    EXPECT_NEAR(coincident + weightOf(cloud, 0, 2), 1.0f, 1e-6f);

    const auto isolated = cloud.getVertexNeighbours(3);
    EXPECT_EQ(isolated.first, isolated.second);
}

TEST(SurfaceNeighbourPointCloud, AMeshThatCannotBeReadLeavesNoVertices) {
    SurfaceNeighbourPointCloud cloud;
    cloud.init(MObject());
    EXPECT_EQ(cloud.vertexCount, 0u);
    cloud.resetIterator();
    int visits = 0;
    // The callback returns true on every call, so an empty result can't come from a refusal:
    // vertex 0 itself must be rejected when there are no vertices.
    cloud.iterate(0, [&](unsigned int) { return ++visits > 0; });
    EXPECT_EQ(visits, 0);
}

TEST(SurfaceNeighbourPointCloud, Walks) {
    // A 4 x 4 grid of faces: vertex (column c, row r) is 5 r + c.
    SurfaceNeighbourPointCloud cloud;
    cloud.init(planeData(4.0, 4.0, 4, 4));
    ASSERT_EQ(cloud.vertexCount, 25u);
    const auto column = [](unsigned int v) { return v % 5; };

    struct Case {
        const char* name;
        std::vector<unsigned int> starts;
        std::function<bool(unsigned int)> accepts;
        std::set<unsigned int> expected;
    };
    // Columns 0 and 1 are accepted. Column 2 is visited and refused, so the walk does not go on
    // from it to column 3.
    std::set<unsigned int> leftTwoColumnsAndRing;
    for (unsigned int v = 0; v < 25; v++) {
        if (column(v) <= 2) {
            leftTwoColumnsAndRing.insert(v);
        }
    }
    std::set<unsigned int> everything;
    for (unsigned int v = 0; v < 25; v++) {
        everything.insert(v);
    }
    const Case cases[] = {
        {"a refusing start vertex is the only one visited", {12}, [](unsigned int) { return false; }, {12}},
        {"a walk through accepted vertices reaches the first ring beyond them",
         {0},
         [&](unsigned int v) { return column(v) <= 1; },
         leftTwoColumnsAndRing},
        {"three corners of one face share one walk", {0, 1, 6}, [](unsigned int) { return true; }, everything},
        {"a start beyond the mesh visits nothing", {25, 1000}, [](unsigned int) { return true; }, {}},
    };
    for (const Case& c : cases) {
        // Reset once per case, not per start: visited marks carry over between starts, so in the
        // shared walk vertices 1 and 6 add nothing after the walk from 0.
        cloud.resetIterator();
        std::vector<unsigned int> visits;
        for (unsigned int start : c.starts) {
            cloud.iterate(start, [&](unsigned int v) {
                // Recorded before the answer is given, so refused vertices count as visits too.
                visits.push_back(v);
                return c.accepts(v);
            });
        }
        const std::set<unsigned int> visited(visits.begin(), visits.end());
        EXPECT_EQ(visits.size(), visited.size()) << c.name << ": a vertex was visited twice";
        EXPECT_EQ(visited, c.expected) << c.name;
        for (unsigned int v = 0; v < 25; v++) {
            // Checks the marks in both directions: set for each expected vertex, refused ones
            // included, and clear for the others.
            EXPECT_EQ(cloud.isVisited(v), c.expected.count(v) == 1) << c.name << ", vertex " << v;
        }
    }

    // visitNeighbours continues from the neighbours of a vertex without visiting it.
    cloud.resetIterator();
    std::set<unsigned int> ring;
    cloud.visitNeighbours(12, [&](unsigned int v) {
        ring.insert(v);
        // Refusing everything keeps the walk to the direct neighbours. Vertex 12 is column 2, row
        // 2, so these are 12 - 5, 12 - 1, 12 + 1 and 12 + 5; diagonals share no edge.
        return false;
    });
    EXPECT_EQ(ring, (std::set<unsigned int>{7, 11, 13, 17}));
    EXPECT_FALSE(cloud.isVisited(12));
}

TEST(SurfaceNeighbourPointCloud, WalksAMillionConnectedVerticesWithoutDeepCalls) {
    // A walk that nested one call per vertex would run far past the stack (ASan's margin is small).
    SurfaceNeighbourPointCloud cloud;
    cloud.init(planeData(10.0, 10.0, 1000, 1000));
    ASSERT_EQ(cloud.vertexCount, 1001u * 1001u);

    // The second walk shows that resetIterator clears the marks of a full walk; with marks left
    // over it would visit fewer vertices.
    for (int walk = 0; walk < 2; walk++) {
        cloud.resetIterator();
        size_t visits = 0;
        cloud.iterate(0, [&](unsigned int) {
            visits++;
            return true;
        });
        EXPECT_EQ(visits, cloud.vertexCount) << "walk " << walk;
    }
}
