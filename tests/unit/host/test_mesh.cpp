// Mesh data through MFnMesh / MFnMeshData: edges, triangulation, validation, copy-on-write edits,
// UV lookups and the primitives.
#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItMeshVertex.h>
#include <maya/MPointArray.h>

#include <host/application/Application.h>
#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Scene.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks what the mesh function sets and iterators report about small meshes whose edges,
// triangles, UVs and points can be worked out by hand. Meshes come by two routes: raw arrays
// passed to MFnMesh::create, which validates them, or generated geometry wrapped directly in a
// data object. The tests read them back through MFnMesh, MItMeshPolygon or MItMeshVertex and
// compare with literal values, or with areas and volumes computed here. The application is one
// shared instance, so the fixtures change its echo setting, and for scene work reset it, around
// each test.
struct Polygons {
    std::vector<MFloatPoint> points;
    std::vector<int> counts;
    std::vector<int> connects;
};

// Passing a mesh data owner gives mesh data instead of a node in the scene. Both totals are taken
// from the array lengths, so they cannot disagree with the arrays; the rejection test calls
// fn.create itself because it needs wrong totals. Without a status, a failure shows only in the
// returned object.
MObject createMesh(const Polygons& mesh, MStatus* status = nullptr) {
    MFnMeshData data;
    const MObject owner = data.create();
    MFnMesh fn;
    MFloatPointArray points(mesh.points.data(), static_cast<unsigned int>(mesh.points.size()));
    MIntArray counts(mesh.counts.data(), static_cast<unsigned int>(mesh.counts.size()));
    MIntArray connects(mesh.connects.data(), static_cast<unsigned int>(mesh.connects.size()));
    return fn.create(static_cast<int>(points.length()), static_cast<int>(counts.length()), points, counts,
                     connects, owner, status);
}

// Skips MFnMesh::create and its array checks, so a test starts from exactly the geometry the
// generator returned.
MObject wrap(std::shared_ptr<const host::MeshGeometry> geometry) {
    return MObject(std::make_shared<host::MeshDataObject>(std::move(geometry)));
}

// The position in the result is the edge id, and the two ends keep the order the mesh reports. A
// comparison with a literal list therefore checks numbering and direction together.
std::vector<std::array<int, 2>> edgeList(const MFnMesh& fn) {
    std::vector<std::array<int, 2>> edges;
    for (int e = 0; e < fn.numEdges(); ++e) {
        int2 ends;
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(fn.getEdgeVertices(e, ends));
        edges.push_back({ends[0], ends[1]});
    }
    return edges;
}

// Messages from failed creation go to the log; keep them off the console during the tests.
class QuietLog : public ::testing::Test {
protected:
    void SetUp() override {
        // Remembers the setting found on entry so that TearDown can put back that value, whatever
        // it was.
        echo_ = host::Application::instance().consoleEcho();
        host::Application::instance().setConsoleEcho(false);
    }
    void TearDown() override { host::Application::instance().setConsoleEcho(echo_); }
    bool echo_ = true;
};

class MeshInScene : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset runs both before and after each test, since the application instance outlives
        // the fixture and the scene test compares node counts.
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }
    host::Application& app = host::Application::instance();
};

} // namespace

TEST(MeshTopology, EdgesAreNumberedInOrderOfFirstAppearanceAndSharedEdgesCountOnce) {
    // Two quads side by side, sharing the edge 1-4.
    const Polygons strip{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, -1}, {1, 0, -1}, {2, 0, -1}},
                         {4, 4},
                         {0, 1, 4, 3, 1, 2, 5, 4}};
    MStatus status;
    const MObject mesh = createMesh(strip, &status);
    ASSERT_TRUE(status) << status.errorString();
    MFnMesh fn(mesh);
    EXPECT_EQ(fn.numVertices(), 6);
    EXPECT_EQ(fn.numPolygons(), 2);
    EXPECT_EQ(fn.numFaceVertices(), 8);
    // Face 0 walks 0-1-4-3 and creates edges 0 to 3, the last being the closing edge 3-0. Face 1
    // adds 1-2, 2-5 and 5-4 as edges 4 to 6; its closing edge 4-1 already exists as edge 1, stored
    // as {1, 4} because face 0 crossed it in that direction.
    const std::vector<std::array<int, 2>> expected = {{0, 1}, {1, 4}, {4, 3}, {3, 0}, {1, 2}, {2, 5}, {5, 4}};
    EXPECT_EQ(edgeList(fn), expected);

    MItMeshPolygon face(mesh);
    int previous = 0;
    ASSERT_TRUE(face.setIndex(1, previous));
    MIntArray faceEdges;
    face.getEdges(faceEdges);
    // Edges are listed in the face's own winding, so the shared edge 1 comes last although it has
    // the lowest number.
    EXPECT_EQ(faceEdges, MIntArray({4, 5, 6, 1}));

    // A mesh whose faces come in another order numbers its edges differently, but always the same way.
    const Polygons swapped{strip.points, {4, 4}, {1, 2, 5, 4, 0, 1, 4, 3}};
    // Now the face 1-2-5-4 comes first, so the shared edge gets number 3 and is stored as {4, 1},
    // the direction in which that face crosses it.
    const std::vector<std::array<int, 2>> swappedExpected = {{1, 2}, {2, 5}, {5, 4}, {4, 1},
                                                             {0, 1}, {4, 3}, {3, 0}};
    EXPECT_EQ(edgeList(MFnMesh(createMesh(swapped))), swappedExpected);
    // Building the same arrays a second time must give the same numbers, which a numbering based
    // on hash or address order could fail.
    EXPECT_EQ(edgeList(MFnMesh(createMesh(swapped))), swappedExpected);
}

namespace {

struct TriangulationCase {
    const char* name;
    std::vector<std::array<float, 2>> outline; // on the XY plane, counter-clockwise seen from +z
    // Left empty for concave faces, where the test checks areas and winding instead of one
    // particular split.
    std::vector<int> fan;                      // expected local corners when the face is convex
};

// Half the cross product of ab and ac: positive when a, b, c turn counter-clockwise. The
// coordinates are widened to double before subtracting, so the sums can be compared to within
// 1e-9.
double signedArea(const std::array<float, 2>& a, const std::array<float, 2>& b,
                  const std::array<float, 2>& c) {
    return 0.5 *
           ((double(b[0]) - a[0]) * (double(c[1]) - a[1]) - (double(b[1]) - a[1]) * (double(c[0]) - a[0]));
}

} // namespace

TEST(MeshTopology, FacesAreTriangulatedFollowingTheirWinding) {
    const std::vector<TriangulationCase> cases = {
        {"convex quad", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 0, 2, 3}},
        {"convex pentagon", {{0, 0}, {2, 0}, {3, 1}, {1, 2}, {-1, 1}}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        // A dart: the fan from corner 0 would put its first triangle outside the face.
        {"concave quad", {{0, 0}, {2, 1}, {4, 0}, {2, 3}}, {}},
        // A U whose notch hides corners from corner 0.
        {"concave octagon", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, {}},
    };
    for (const TriangulationCase& test : cases) {
        SCOPED_TRACE(test.name);
        Polygons polygon;
        const int n = static_cast<int>(test.outline.size());
        for (int i = 0; i < n; ++i) {
            polygon.points.emplace_back(test.outline[i][0], test.outline[i][1], 0.0f);
            polygon.connects.push_back(i);
        }
        polygon.counts = {n};
        const MObject mesh = createMesh(polygon);
        MFnMesh fn(mesh);
        MIntArray counts, corners;
        ASSERT_TRUE(fn.getTriangles(counts, corners));
        // A simple polygon of n corners splits into n - 2 triangles, so the octagon must give 6
        // triangles and 18 corner entries.
        ASSERT_EQ(counts, MIntArray({n - 2}));
        ASSERT_EQ(corners.length(), 3u * (n - 2));
        if (!test.fan.empty()) {
            EXPECT_EQ(std::vector<int>(corners.begin(), corners.end()), test.fan);
        }
        double polygonArea = 0.0;
        // A fan of signed areas gives the right total even for concave outlines, because triangles
        // outside the face count as negative. For the dart, triangle 0-1-2 gives -2 and 0-2-3
        // gives 6, so the area is 4.
        for (int i = 1; i + 1 < n; ++i) {
            polygonArea += signedArea(test.outline[0], test.outline[i], test.outline[i + 1]);
        }
        double covered = 0.0;
        for (int t = 0; t < n - 2; ++t) {
            // The corners can index the outline directly because the mesh has one face whose
            // connects are 0 to n - 1, so local corner and vertex id are the same number.
            const int a = corners[3 * t], b = corners[3 * t + 1], c = corners[3 * t + 2];
            // Every triangle faces the way the polygon does and keeps its corners in winding order.
            const double area = signedArea(test.outline[a], test.outline[b], test.outline[c]);
            EXPECT_GT(area, 0.0) << "triangle " << t;
            // Accepts the three rotations of an increasing triple: 2, 3, 0 passes through the last
            // test, while 0, 3, 2 fails all three.
            EXPECT_TRUE((a < b && b < c) || (b < c && c < a) || (c < a && a < b)) << "triangle " << t;
            covered += area;
        }
        // With each triangle already known to be positive, an uncovered part of the face would
        // lower the sum and an overlap would raise it.
        EXPECT_NEAR(covered, polygonArea, 1e-9);
    }
}

TEST_F(QuietLog, BadArraysAreRejectedWithAReasonAndLeaveTheOwnerEmpty) {
    const std::vector<MFloatPoint> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Each case breaks one rule and keeps the others, so the message can be tied to that rule. The
    // two-vertex polygon, for instance, still has counts adding up to its 5 connects.
    struct Case {
        const char* name;
        Polygons mesh;
        int numVertices; // -1: the point count
        int numPolygons; // -1: the polygon count
        const char* message;
    };
    const std::vector<Case> cases = {
        {"counts do not match connects", {square, {4}, {0, 1, 2}}, -1, -1, "add up to 4 but 3"},
        {"vertex out of range", {square, {4}, {0, 1, 2, 4}}, -1, -1, "refers to vertex 4"},
        {"negative vertex", {square, {3}, {0, -1, 2}}, -1, -1, "refers to vertex -1"},
        {"polygon of two vertices", {square, {3, 2}, {0, 1, 2, 2, 3}}, -1, -1, "polygon 1 has 2 vertices"},
        {"repeated vertex", {square, {4}, {0, 1, 0, 2}}, -1, -1, "uses vertex 0 twice"},
        {"numVertices disagrees", {square, {4}, {0, 1, 2, 3}}, 5, -1, "numVertices is 5"},
        {"numPolygons disagrees", {square, {4}, {0, 1, 2, 3}}, -1, 2, "numPolygons is 2"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MFnMeshData data;
        const MObject owner = data.create();
        MFnMesh fn;
        MFloatPointArray points(test.mesh.points.data(), static_cast<unsigned int>(test.mesh.points.size()));
        MIntArray counts(test.mesh.counts.data(), static_cast<unsigned int>(test.mesh.counts.size()));
        MIntArray connects(test.mesh.connects.data(), static_cast<unsigned int>(test.mesh.connects.size()));
        MStatus status;
        // The fallback of 4 is the length of the square, which all the cases use as their points.
        const MObject result = fn.create(test.numVertices >= 0 ? test.numVertices : 4,
                                         test.numPolygons >= 0 ? test.numPolygons : int(counts.length()),
                                         points, counts, connects, owner, &status);
        EXPECT_TRUE(result.isNull());
        EXPECT_EQ(status, MStatus::kInvalidParameter);
        // Looks for a fragment that names the offending value, so the wording around it may change
        // without breaking the test.
        EXPECT_NE(std::string(status.errorString().asChar()).find(test.message), std::string::npos)
            << status.errorString();
        // A rejected create must not leave half a mesh behind: the owner still answers as mesh
        // data, with no vertices.
        EXPECT_EQ(MFnMesh(owner).numVertices(), 0);
    }

    // The owner is mesh data, a transform or null; anything else is refused.
    MFnMesh fn;
    MStatus status;
    MFloatPointArray points(square.data(), 4);
    // A component is a valid object but no place to put a mesh, so passing it tests the kind of
    // owner and not a null handle.
    MFnSingleIndexedComponent notAnOwner;
    EXPECT_TRUE(fn.create(4, 1, points, MIntArray({4}), MIntArray({0, 1, 2, 3}),
                          notAnOwner.create(MFn::kMeshVertComponent), &status)
                    .isNull());
    EXPECT_EQ(status, MStatus::kInvalidParameter);

    // UVs: the arrays must agree, and each face has UVs on all of its vertices or on none.
    MFnMeshData data;
    const MObject owner = data.create();
    // Three U values against two V values. The owner is used again for the successful call below,
    // so this failure must leave it usable.
    EXPECT_TRUE(fn.create(4, 1, points, MIntArray({4}), MIntArray({0, 1, 2, 3}), MFloatArray({0, 1, 1}),
                          MFloatArray({0, 0}), owner, &status)
                    .isNull());
    EXPECT_NE(std::string(status.errorString().asChar()).find("UV arrays differ"), std::string::npos);
    ASSERT_FALSE(fn.create(4, 1, points, MIntArray({4}), MIntArray({0, 1, 2, 3}), MFloatArray({0, 1, 1, 0}),
                           MFloatArray({0, 0, 1, 1}), owner, &status)
                     .isNull());
    // Three ways to break the assignment on a quad with UVs 0 to 3: a face with 3 UVs for 4
    // vertices, a UV id of 4 that is one past the end, and a count of 4 with only 3 ids.
    EXPECT_EQ(fn.assignUVs(MIntArray({3}), MIntArray({0, 1, 2})), MStatus::kInvalidParameter);
    EXPECT_EQ(fn.assignUVs(MIntArray({4}), MIntArray({0, 1, 2, 4})), MStatus::kInvalidParameter);
    EXPECT_EQ(fn.assignUVs(MIntArray({4}), MIntArray({0, 1, 2})), MStatus::kInvalidParameter);
    EXPECT_TRUE(fn.assignUVs(MIntArray({4}), MIntArray({0, 1, 2, 3})));
    int uvId = -1;
    // Asks by local vertex, not mesh vertex: corner 2 of face 0 was given UV id 2.
    EXPECT_TRUE(fn.getPolygonUVid(0, 2, uvId));
    EXPECT_EQ(uvId, 2);
}

TEST(MeshEdits, EditsReplaceTheGeometryAndLeaveEarlierHoldersTheirView) {
    const MObject mesh = wrap(host::makePlane(2, 2, 1, 1));
    MFnMesh reader(mesh);
    // Raw points are packed as three floats per vertex, so vertex v starts at 3 * v and index 1 is
    // the height of vertex 0.
    const float* before = reader.getRawPoints();
    ASSERT_NE(before, nullptr);
    MPointArray points;
    ASSERT_TRUE(reader.getPoints(points));
    ASSERT_EQ(points.length(), 4u);
    for (unsigned int v = 0; v < 4; ++v) {
        EXPECT_EQ(MPoint(before[3 * v], before[3 * v + 1], before[3 * v + 2]), points[v]);
    }
    // Must be made before the edits, since it stands for a holder of the old geometry.
    MItMeshVertex earlier(mesh);

    MFnMesh writer(mesh);
    for (MPoint& p : points) {
        p.y += 1.0;
    }
    ASSERT_TRUE(writer.setPoints(points));
    // A single-point edit follows the bulk edit, so the old view has to survive two changes in a
    // row.
    ASSERT_TRUE(writer.setPoint(3, MPoint(5, 6, 7)));

    // The reader's raw pointer and the earlier iterator still see the old points...
    EXPECT_EQ(before[1], 0.0f);
    EXPECT_EQ(earlier.position().y, 0.0);
    // ...while anyone reading now sees the new ones.
    const float* after = MFnMesh(mesh).getRawPoints();
    EXPECT_EQ(after[1], 1.0f);
    MPoint moved;
    // The reader was made before the edits yet returns the new position: a function set follows
    // the object's current geometry, unlike the pointer and iterator taken from it.
    ASSERT_TRUE(reader.getPoint(3, moved));
    EXPECT_EQ(moved, MPoint(5, 6, 7));

    // The array must match the vertex count, so 3 points for 4 vertices are refused, as is index
    // 4, one past the last vertex.
    EXPECT_EQ(writer.setPoints(MPointArray(3)), MStatus::kInvalidParameter);
    EXPECT_EQ(writer.setPoint(4, MPoint()), MStatus::kInvalidParameter);
    MVector normal;
    // Vertex 4 is the middle of the 3 by 3 grid, where four coplanar faces meet, so the
    // angle-weighted normal must be straight up.
    ASSERT_TRUE(MFnMesh(wrap(host::makePlane(2, 2, 2, 2))).getVertexNormal(4, true, normal));
    EXPECT_TRUE(normal.isEquivalent(MVector(0, 1, 0), 1e-12));
}

TEST(MeshUVs, PointAtUVAndUVAtPointRoundTripOnAPlane) {
    const double width = 4.0, height = 2.0;
    const MObject mesh = wrap(host::makePlane(width, height, 4, 3));
    MFnMesh fn(mesh);
    MItMeshPolygon faces(mesh);
    // The constant seed makes the engine produce the same sequence on each run, so a failing UV
    // can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 50; ++i) {
        float2 uv = {unit(random), unit(random)};
        // Find the face holding the UV, as a scan over the faces does.
        MPoint point;
        bool found = false;
        for (faces.reset(); !faces.isDone() && !found; faces.next()) {
            // Zero tolerance keeps a neighbouring face from answering with its nearest point. The
            // loop still advances once after a hit, so the iterator is no longer on the face
            // found; only the point is used afterwards.
            found = faces.getPointAtUV(point, uv, MSpace::kObject, nullptr, 0.0f) == MStatus::kSuccess;
        }
        ASSERT_TRUE(found) << uv[0] << ", " << uv[1];
        // U runs along +x and V towards -z, starting at the corner (-2, 0, 1). UV (0.5, 0.5)
        // therefore lands on the origin.
        EXPECT_TRUE(
            point.isEquivalent(MPoint(-width / 2 + uv[0] * width, 0.0, height / 2 - uv[1] * height), 1e-5));

        float2 back = {-1.0f, -1.0f};
        int face = -1;
        // The query is lifted 0.5 off the plane, so the lookup has to go through the closest point
        // on the mesh; straight down leads back to the same UV.
        ASSERT_TRUE(fn.getUVAtPoint(point + MVector(0, 0.5, 0), back, MSpace::kObject, nullptr, &face));
        EXPECT_NEAR(back[0], uv[0], 1e-5);
        EXPECT_NEAR(back[1], uv[1], 1e-5);
        EXPECT_GE(face, 0);
    }

    // A UV outside a face fails there, unless within the tolerance (which gives the nearest point).
    int previous = 0;
    faces.setIndex(0, previous); // u in [0, 0.25], v in [0, 1/3]
    float2 outside = {0.3f, 0.1f};
    MPoint point;
    // U 0.3 is 0.05 beyond the face's limit of 0.25: too far for the default tolerance, but within
    // the 0.1 given next.
    EXPECT_EQ(faces.getPointAtUV(point, outside), MStatus::kFailure);
    ASSERT_TRUE(faces.getPointAtUV(point, outside, MSpace::kObject, nullptr, 0.1f));
    // The nearest UV on the face is (0.25, 0.1), which maps to x = -2 + 0.25 * 4 = -1 and z = 1 -
    // 0.1 * 2 = 0.8.
    EXPECT_TRUE(point.isEquivalent(MPoint(-1.0, 0.0, 1.0 - 0.1 * height), 1e-5));
    // A UV on the edge between two faces belongs to both.
    float2 onEdge = {0.25f, 0.2f};
    EXPECT_TRUE(faces.getPointAtUV(point, onEdge));
    faces.setIndex(1, previous);
    EXPECT_TRUE(faces.getPointAtUV(point, onEdge));
    const MString otherSet("uvSet2");
    // Asking for this other set is kInvalidParameter, which callers can tell apart from the
    // kFailure of a UV that lies outside the face.
    EXPECT_EQ(faces.getPointAtUV(point, onEdge, MSpace::kObject, &otherSet), MStatus::kInvalidParameter);
}

namespace {

struct PrimitiveCase {
    const char* name;
    std::shared_ptr<const host::MeshGeometry> geometry;
    int vertices, faces, edges, uvs;
    std::vector<std::pair<int, MPoint>> knownVertices;
    // Selects the checks: closed shapes need two faces on each edge and a positive volume, while
    // the open plane is checked by its normal.
    bool closed;
};

// Six times the enclosed volume, positive when the faces wind outward.
double signedVolume(const host::MeshGeometry& g) {
    double sum = 0.0;
    // Each triangle adds a . (b x c), six times the signed volume of the tetrahedron it forms with
    // the origin. Parts outside the shape cancel out, so the origin need not lie inside it.
    for (int t = 0; t < g.triangleCount(); ++t) {
        const float* a = g.point(g.triangleVertex(t, 0));
        const float* b = g.point(g.triangleVertex(t, 1));
        const float* c = g.point(g.triangleVertex(t, 2));
        sum += a[0] * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
               a[1] * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
               a[2] * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    // The division turns the sum into the volume itself, so a 2 by 2 by 2 cube comes to 8.
    return sum / 6.0;
}

} // namespace

TEST(Primitives, CountsVertexOrderAndOrientationFollowTheHost) {
    const double pi = std::acos(-1.0);
    // The cylinder has 20 sides, so one step is 18 degrees. Vertex 0 sits one step round towards
    // -z, and vertex 19 completes the turn at angle 0.
    const double c18 = std::cos(pi / 10), s18 = std::sin(pi / 10);
    // Counts follow from the subdivisions. Plane 4x2: 5 * 3 = 15 vertices and 4 * 3 + 2 * 5 = 22
    // edges. Cylinder with 20 sides: two rings plus two cap centres make 42 vertices, and 20 sides
    // plus 40 cap triangles make 60 faces. Sphere 20x20: 19 rings of 20 plus two poles make 382
    // vertices, the poles being numbered last. For the closed shapes, vertices - edges + faces is
    // 2.
    const std::vector<PrimitiveCase> cases = {
        {"plane 2x3, 4x2",
         host::makePlane(2, 3, 4, 2),
         15,
         8,
         22,
         15,
         {{0, {-1, 0, 1.5}}, {1, {-0.5, 0, 1.5}}, {5, {-1, 0, 0}}, {14, {1, 0, -1.5}}},
         false},
        {"cube",
         host::makeCube(1, 1, 1, 1, 1, 1),
         8,
         6,
         12,
         14,
         {{0, {-.5, -.5, .5}},
          {1, {.5, -.5, .5}},
          {2, {-.5, .5, .5}},
          {3, {.5, .5, .5}},
          {4, {-.5, .5, -.5}},
          {5, {.5, .5, -.5}},
          {6, {-.5, -.5, -.5}},
          {7, {.5, -.5, -.5}}},
         true},
        {"cube 2x3x4",
         host::makeCube(2, 2, 2, 2, 3, 4),
         54,
         52,
         104,
         77,
         {{0, {-1, -1, 1}}, {2, {1, -1, 1}}},
         true},
        {"cylinder",
         host::makeCylinder(1, 2, 20, 1, 1),
         42,
         60,
         100,
         84,
         {{0, {c18, -1, -s18}}, {19, {1, -1, 0}}, {20, {c18, 1, -s18}}, {40, {0, -1, 0}}, {41, {0, 1, 0}}},
         true},
        {"cylinder without cap centres",
         host::makeCylinder(1, 2, 8, 2, 0),
         24,
         18,
         40,
         43,
         {{23, {1, 1, 0}}},
         true},
        {"cylinder with cap rings",
         host::makeCylinder(1, 2, 6, 1, 3),
         38,
         42,
         78,
         52,
         {{36, {0, -1, 0}}},
         true},
        {"sphere",
         host::makeSphere(1, 20, 20),
         382,
         400,
         780,
         439,
         {{0, {0.148778, -0.987688, -0.0483409}}, {380, {0, -1, 0}}, {381, {0, 1, 0}}},
         true},
        {"octahedron", host::makeSphere(2, 4, 2), 6, 8, 12, 13, {{0, {0, 0, -2}}, {3, {2, 0, 0}}}, true},
    };
    for (const PrimitiveCase& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(test.geometry);
        const MObject mesh = wrap(test.geometry);
        MFnMesh fn(mesh);
        EXPECT_EQ(fn.numVertices(), test.vertices);
        EXPECT_EQ(fn.numPolygons(), test.faces);
        EXPECT_EQ(fn.numEdges(), test.edges);
        EXPECT_EQ(fn.numUVs(), test.uvs);
        for (const auto& known : test.knownVertices) {
            MPoint p;
            ASSERT_TRUE(fn.getPoint(known.first, p));
            EXPECT_TRUE(p.isEquivalent(known.second, 1e-6)) << "vertex " << known.first << ": " << p;
        }
        const host::MeshGeometry& g = *test.geometry;
        for (int face = 0; face < g.faceCount(); ++face) {
            EXPECT_TRUE(g.faceHasUVs(face)) << "face " << face;
        }
        if (test.closed) {
            for (int edge = 0; edge < g.edgeCount(); ++edge) {
                // One face would mean a hole and three or more a non-manifold edge; either would
                // make the volume test below meaningless.
                EXPECT_EQ(g.edgeFaces(edge).size(), 2) << "edge " << edge;
            }
            EXPECT_GT(signedVolume(g), 0.0);
        } else {
            MVector normal;
            fn.getPolygonNormal(0, normal);
            EXPECT_TRUE(normal.isEquivalent(MVector(0, 1, 0), 1e-12));
        }
    }
    // Subdividing must not change the volume: the sides are 2 long whatever the 2, 3 and 4
    // divisions.
    EXPECT_NEAR(signedVolume(*host::makeCube(2, 2, 2, 2, 3, 4)), 8.0, 1e-5);

    const MObject cube = wrap(host::makeCube(1, 1, 1, 1, 1, 1));
    MIntArray vertices;
    MFnMesh(cube).getPolygonVertices(4, vertices);
    // Vertices 1, 7, 5 and 3 all have x = 0.5, and in this order they wind so that the normal
    // points to +x, out of the cube.
    EXPECT_EQ(vertices, MIntArray({1, 7, 5, 3}));

    std::string error;
    // Invalid arguments give a null geometry and a reason in the string: here 2 divisions round
    // the axis, then a negative width, then 0 divisions along the height.
    EXPECT_FALSE(host::makeSphere(1, 2, 10, &error));
    EXPECT_NE(error.find("subdivisionsAxis must be at least 3"), std::string::npos) << error;
    EXPECT_FALSE(host::makePlane(-1, 1, 1, 1, &error));
    EXPECT_FALSE(host::makeCylinder(1, 1, 8, 0, 1, &error));
}

TEST_F(MeshInScene, ShapesMadeInTheSceneAnswerInWorldSpaceThroughTheirPath) {
    const MFloatPointArray corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const size_t nodesBefore = app.scene().nodes().size();
    MFnMesh fn;
    MStatus status;
    // Vertex 5 does not exist among three points. Validation has to come before any node is made,
    // or the node count checked below would have grown.
    EXPECT_TRUE(fn.create(3, 1, corners, MIntArray({3}), MIntArray({0, 1, 5}), MObject(), &status).isNull());
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    EXPECT_EQ(app.scene().nodes().size(), nodesBefore) << "bad arrays create no node";

    // With a null owner, create makes scene nodes: it returns the transform, while the function
    // set itself ends up on the mesh shape.
    const MObject transform =
        fn.create(3, 1, corners, MIntArray({3}), MIntArray({0, 1, 2}), MObject(), &status);
    ASSERT_TRUE(status) << status.errorString();
    ASSERT_TRUE(transform.hasFn(MFn::kTransform));
    const MObject shape = fn.object();
    ASSERT_TRUE(shape.hasFn(MFn::kMesh));
    ASSERT_TRUE(MFnTransform(transform).setTranslation(MVector(0, 0, 5), MSpace::kTransform));

    MPoint p;
    // The same function set can answer in world space after create, with no path passed in. Vertex
    // 1 at (1, 0, 0) is moved by the translation to (1, 0, 5).
    ASSERT_TRUE(fn.getPoint(1, p, MSpace::kWorld));
    EXPECT_TRUE(p.isEquivalent(MPoint(1, 0, 5)));
    // A world-space write goes through the inverse of the transform, so z = 5 is stored as z = 0
    // in the shape.
    ASSERT_TRUE(fn.setPoint(2, MPoint(0, 2, 5), MSpace::kWorld));
    ASSERT_TRUE(fn.getPoint(2, p, MSpace::kObject));
    EXPECT_TRUE(p.isEquivalent(MPoint(0, 2, 0)));

    // The transform's path reaches the shape below it.
    const MDagPath path = MDagPath::getAPathTo(transform);
    MItMeshVertex vertex(path);
    EXPECT_TRUE(vertex.position(MSpace::kWorld).isEquivalent(MPoint(0, 0, 5)));
    MItMeshPolygon polygon(path);
    MPointArray triangle;
    MIntArray ids;
    ASSERT_TRUE(polygon.getTriangle(0, triangle, ids, MSpace::kWorld));
    // Corner 2 shows the edited position, (0, 2, 0) in the shape, carried to world space.
    EXPECT_TRUE(triangle[2].isEquivalent(MPoint(0, 2, 5)));
    MPoint closest;
    // The query lies above the inside of the triangle, so its closest point is straight down at z
    // = 5, the height of the translated shape.
    ASSERT_TRUE(MFnMesh(path).getClosestPoint(MPoint(0.2, 0.2, 9), closest, MSpace::kWorld));
    EXPECT_TRUE(closest.isEquivalent(MPoint(0.2, 0.2, 5), 1e-6));

    // A node reached without its path has no world space.
    EXPECT_EQ(MFnMesh(shape).getPoint(1, p, MSpace::kWorld), MStatus::kInvalidParameter);
    MItMeshVertex withoutPath(shape);
    // The returned position is ignored; the refusal is reported through the status.
    withoutPath.position(MSpace::kWorld, &status);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    // Only world-space requests need the path, so the same shape handle still answers questions
    // about its topology.
    EXPECT_EQ(MFnMesh(shape).numVertices(), 3);
}
