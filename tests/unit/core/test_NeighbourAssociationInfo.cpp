/*
 * Checks the neighbour table that gives, for one vertex, its linked vertices and their normalised
 * weights. The table is handed a source, either a callable returning connectivity or a host mesh
 * object, and reads it only when the first vertex is asked for; later lookups reuse what was read
 * until initialize is called again. The first tests feed small hand-made connectivity whose
 * weights can be worked out on paper. The later ones pass host meshes, and a helper rebuilds the
 * expected links from the mesh's edges so that the table is compared with an independent result.
 */
#include "core/NeighbourAssociationInfo.h"

#include "skinnedMeshFixture.h"

#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MItMeshEdge.h>
#include <maya/MObjectArray.h>
#include <maya/MPointArray.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

namespace {

using MeshConnectivity = NeighbourAssociationInfo::MeshConnectivity;

// Vertex 0 at the origin with neighbours 1 (distance 1) and 2 (distance 3); vertex 3 is isolated.
MeshConnectivity fan() {
    MeshConnectivity mesh;
    mesh.points = {MPoint(0, 0, 0), MPoint(1, 0, 0), MPoint(0, 3, 0), MPoint(5, 5, 5)};
    // Runs parallel to points: entry v lists the neighbours of vertex v, so each link is written
    // from both ends.
    mesh.connectedVertices = {{1, 2}, {0}, {0}, {}};
    return mesh;
}

} // namespace

TEST(NeighbourAssociationInfo, NearerNeighboursWeighMoreAndWeightsSumToOne) {
    NeighbourAssociationInfo info;
    info.initialize(fan);

    const auto& neighbours = info.getVertexNeighbours(0);
    ASSERT_EQ(neighbours.size(), 2u);
    // Inverse distances are 1/1 and 1/3, which sum to 4/3; dividing by that sum gives 0.75 and
    // 0.25.
    EXPECT_NEAR(neighbours.at(1), 0.75, 1e-6);
    EXPECT_NEAR(neighbours.at(2), 0.25, 1e-6);

    const auto& single = info.getVertexNeighbours(1);
    ASSERT_EQ(single.size(), 1u);
    // A lone neighbour is divided by itself, so its distance (1 here) drops out and the weight is
    // exactly 1.
    EXPECT_DOUBLE_EQ(single.at(0), 1.0);

    // An isolated vertex is still a valid index: it gives an empty entry, not an exception.
    EXPECT_TRUE(info.getVertexNeighbours(3).empty());
}

TEST(NeighbourAssociationInfo, CoincidentNeighbourDoesNotDivideByZero) {
    MeshConnectivity mesh;
    mesh.points = {MPoint(1, 1, 1), MPoint(1, 1, 1), MPoint(2, 1, 1)};
    mesh.connectedVertices = {{1, 2}, {0}, {0}};
    NeighbourAssociationInfo info;
    info.initialize([mesh] { return mesh; });

    const auto& neighbours = info.getVertexNeighbours(0);
    // With the 1e-6 that expectNeighboursFollowEdges adds to each distance, the raw weights are
    // 1e6 and about 1, so the coincident vertex takes about 0.999999 of the total.
    EXPECT_GT(neighbours.at(1), 0.999);
    EXPECT_NEAR(neighbours.at(1) + neighbours.at(2), 1.0, 1e-12);
}

TEST(NeighbourAssociationInfo, ReadsTheMeshOnceUntilReinitialised) {
    int reads = 0;
    NeighbourAssociationInfo info;
    info.initialize([&] {
        reads++;
        return fan();
    });
    // initialize only keeps the source; nothing is read before the first lookup.
    EXPECT_EQ(reads, 0);

    info.getVertexNeighbours(0);
    info.getVertexNeighbours(1);
    // Equal addresses show that a repeated lookup returns the stored entry and does not build a
    // new one.
    EXPECT_EQ(&info.getVertexNeighbours(0), &info.getVertexNeighbours(0));
    EXPECT_EQ(reads, 1);

    // A new mesh: vertex 0 now has vertex 1 only.
    info.initialize([&] {
        reads++;
        MeshConnectivity mesh = fan();
        mesh.connectedVertices[0] = {1};
        return mesh;
    });
    // A size of 2 here would mean that the entry cached from the first mesh had survived
    // initialize.
    EXPECT_EQ(info.getVertexNeighbours(0).size(), 1u);
    EXPECT_EQ(reads, 2);
}

TEST(NeighbourAssociationInfo, OutOfRangeVertices) {
    NeighbourAssociationInfo info;
    info.initialize(fan);
    EXPECT_THROW(info.getVertexNeighbours(4), std::out_of_range);

    // A neighbour index beyond the mesh is reported and leaves nothing cached.
    MeshConnectivity broken = fan();
    // Vertex 0 is a good neighbour and 12 lies past the four points, so the failure comes with
    // part of the entry already valid.
    broken.connectedVertices[1] = {0, 12};
    info.initialize([broken] { return broken; });
    EXPECT_THROW(info.getVertexNeighbours(1), std::out_of_range);
    // The second call would return a half-built entry if the first had stored one.
    EXPECT_THROW(info.getVertexNeighbours(1), std::out_of_range);

    NeighbourAssociationInfo noMesh;
    EXPECT_THROW(noMesh.getVertexNeighbours(0), std::out_of_range);
}

TEST(NeighbourAssociationInfo, ReadsAHostMesh) {
    // Two faces side by side: 3 x 2 vertices, rows 2 apart, columns 1 apart.
    const MObject plane(std::make_shared<host::MeshDataObject>(host::makePlane(2.0, 2.0, 2, 1)));
    NeighbourAssociationInfo info;
    info.initialize(plane);

    // Rows hold three vertices, so vertex 3 starts the next row: distances 1 and 2 give inverse
    // weights 1 and 1/2, or 2/3 and 1/3 once normalised.
    const auto& corner = info.getVertexNeighbours(0);
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_NEAR(corner.at(1), 2.0 / 3.0, 1e-6); // the nearer neighbour weighs twice as much
    EXPECT_NEAR(corner.at(3), 1.0 / 3.0, 1e-6);
    // The middle of a row is linked to 0, 2 and 4; face diagonals do not count as links.
    EXPECT_EQ(info.getVertexNeighbours(1).size(), 3u);
    EXPECT_THROW(info.getVertexNeighbours(6), std::out_of_range);

    NeighbourAssociationInfo notAMesh;
    // A null object is accepted here and shows up only as an empty table at lookup.
    notAMesh.initialize(MObject());
    EXPECT_THROW(notAMesh.getVertexNeighbours(0), std::out_of_range);
}

namespace {

// Every vertex's neighbours are the other ends of its edges, weighted by inverse distance (normalised to
// sum to 1); the table covers exactly the mesh's vertices.
void expectNeighboursFollowEdges(const MObject& mesh) {
    MPointArray points;
    ASSERT_TRUE(MFnMesh(mesh).getPoints(points, MSpace::kObject));
    std::vector<std::set<unsigned int>> edges(points.length());
    for (MItMeshEdge edge(mesh); !edge.isDone(); edge.next()) {
        const auto a = static_cast<unsigned int>(edge.index(0));
        const auto b = static_cast<unsigned int>(edge.index(1));
        // The iterator visits an edge once, so the link is recorded from both ends.
        edges[a].insert(b);
        edges[b].insert(a);
    }

    NeighbourAssociationInfo info;
    info.initialize(mesh);
    for (unsigned int v = 0; v < points.length(); v++) {
        SCOPED_TRACE(v);
        const auto& neighbours = info.getVertexNeighbours(v);
        std::set<unsigned int> found;
        double inverseSum = 0;
        for (unsigned int n : edges[v]) {
            // The small offset must match the one used by the table: the 1e-9 tolerance below is
            // tight enough to notice a different one.
            inverseSum += 1.0 / (points[v].distanceTo(points[n]) + 1e-6);
        }
        for (const auto& [n, weight] : neighbours) {
            found.insert(n);
            ASSERT_EQ(edges[v].count(n), 1u);
            EXPECT_NEAR(weight, 1.0 / (points[v].distanceTo(points[n]) + 1e-6) / inverseSum, 1e-9);
        }
        // The loop above rejects surplus neighbours; comparing the whole sets also catches missing
        // ones.
        EXPECT_EQ(found, edges[v]);
    }
    EXPECT_THROW(info.getVertexNeighbours(points.length()), std::out_of_range);
}

} // namespace

using NeighbourAssociationInfoOnHostMesh = SkinnedCylinderTest;

TEST_F(NeighbourAssociationInfoOnHostMesh, NeighboursAreEdgeEndsWeightedByDistance) {
    // The skinned shape (a node whose geometry the skin cluster computes) and the cluster's input mesh.
    MObjectArray inputs;
    ASSERT_TRUE(MFnGeometryFilter(cluster).getInputGeometry(inputs));
    ASSERT_EQ(inputs.length(), 1u);
    for (const MObject& mesh : {shape, inputs[0]}) {
        ASSERT_EQ(static_cast<unsigned int>(MFnMesh(mesh).numVertices()), vertexCount);
        expectNeighboursFollowEdges(mesh);
    }
}
