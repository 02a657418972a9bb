// Vertex associations on real host meshes (mesh data objects built from the host's primitives or from
// arrays): what each mode finds, the refusals, mirror tables and the UV grid against the plain scan.
#include "core/transfer/WeightTransferAssociation.h"
#include "core/transfer/uvFaceGrid.h"

#include "core/StatusException.h"
#include "core/vertexrange.h"

#include <host/application/Application.h>
#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>

#include <maya/MFloatArray.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using Transfer::VertexTransferAssociations;
using Transfer::VertexTransferInfo;
using Transfer::VertexWeight;

namespace {

using Geometry = std::shared_ptr<const host::MeshGeometry>;

// Takes the shared pointer by value and moves it into a new data object, so the mesh exists
// without any scene node. Several objects may share one geometry, since it is held as const.
MObject wrap(Geometry geometry) {
    return MObject(std::make_shared<host::MeshDataObject>(std::move(geometry)));
}

// Uses EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function returning
// void. On failure the null geometry is still returned and the calling test goes on with it.
Geometry makeMesh(host::MeshArrays arrays) {
    std::string error;
    Geometry geometry = host::MeshGeometry::create(std::move(arrays), &error);
    EXPECT_TRUE(geometry) << error;
    return geometry;
}

// The geometry with every point moved by (dx, dy, dz).
Geometry moved(const Geometry& geometry, double dx, double dy, double dz) {
    // A copy, because the shared geometry is const; withPoints then gives a new geometry and the
    // one passed in keeps its points.
    std::vector<float> points = geometry->pointArray();
    // The array is flat, three floats per vertex, hence the step of 3: vertex i starts at index 3
    // * i.
    for (size_t i = 0; i < points.size(); i += 3) {
        points[i] += static_cast<float>(dx);
        points[i + 1] += static_cast<float>(dy);
        points[i + 2] += static_cast<float>(dz);
    }
    std::string error;
    Geometry result = geometry->withPoints(std::move(points), &error);
    EXPECT_TRUE(result) << error;
    return result;
}

// The offset goes into the fourth row, as Maya multiplies points as row vectors (point * matrix).
// The rest relies on a default MMatrix being the identity.
MMatrix translation(double x, double y, double z) {
    MMatrix m;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

// Only the first three diagonal entries change. m[3][3] keeps its 1, so the scaling is about the
// origin and points need no division by w.
MMatrix scale(double factor) {
    MMatrix m;
    m[0][0] = m[1][1] = m[2][2] = factor;
    return m;
}

// getPoints is called without a space and so gives object space positions. Any placement matrix of
// a case is therefore not included in the points returned here.
MPointArray pointsOf(const MObject& mesh) {
    MPointArray points;
    EXPECT_TRUE(MFnMesh(mesh).getPoints(points));
    return points;
}

// The position the record's sources give by barycentric interpolation of the source's points.
MPoint interpolate(const VertexTransferInfo& record, const MPointArray& sourcePoints) {
    // The weights are used as they are, without dividing by their sum. Weights that do not add up
    // to 1 thus pull the result towards the origin and show up as a distance error in the caller.
    MPoint sum(0, 0, 0);
    for (const VertexWeight& source : record.sources) {
        const MPoint& p = sourcePoints[source.vertexId];
        sum.x += source.weight * p.x;
        sum.y += source.weight * p.y;
        sum.z += source.weight * p.z;
    }
    return sum;
}

// The source with the largest weight.
VertexWeight strongest(const VertexTransferInfo& record) {
    // The record must have at least one source, since the end iterator of an empty list may not be
    // dereferenced. Among equal weights the first one in the list is returned.
    return *std::max_element(
        record.sources.begin(), record.sources.end(),
        [](const VertexWeight& a, const VertexWeight& b) { return a.weight < b.weight; });
}

// Linear search with a tolerance, because the positions compared may come from float data. Returns
// the lowest matching index, or -1 if no vertex is there; callers must check for -1 before using
// it as an index.
int vertexAt(const MPointArray& points, const MPoint& position) {
    for (unsigned int v = 0; v < points.length(); ++v) {
        if (points[v].distanceTo(position) < 1e-5) {
            return static_cast<int>(v);
        }
    }
    return -1;
}

// Fixture for the tests that need the host application. The application is one instance for the
// whole process, so it is reset before and after each test; otherwise log entries of one test
// would be counted by the next. Console echo is off only while a test runs.
class VertexAssociationsTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    // Reads the whole log and keeps the warnings in log order. A test that counts the warnings of
    // a single build has to clear the log before that build.
    std::vector<std::string> warnings() const {
        std::vector<std::string> texts;
        for (const host::LogEntry& entry : app.logEntries()) {
            if (entry.kind == host::MessageKind::Warning) {
                texts.push_back(entry.text);
            }
        }
        return texts;
    }

    // Builds into a new table and returns it by value. The parameter order differs from
    // initVertexTransferFrom: there the mirror flag and the matrices come before the axis and the
    // mode comes last. The defaults give an unmirrored build with both meshes at the origin.
    static VertexTransferAssociations build(const MObject& source, const MObject& destination,
                                            Transfer::VertexMappingMode mode, bool mirror = false,
                                            VelmoraGlobal::Axis axis = VelmoraGlobal::X,
                                            const MMatrix& sourceMatrix = MMatrix::identity,
                                            const MMatrix& destinationMatrix = MMatrix::identity) {
        VertexTransferAssociations table;
        table.initVertexTransferFrom(source, destination, mirror, sourceMatrix, destinationMatrix, axis,
                                     mode);
        return table;
    }

    host::Application& app = host::Application::instance();
};

// Each coordinate is the area of the triangle formed by P and the two other corners, divided by
// the area of ABC. For P = (1, 1, 0) the doubled areas are 0, 2 and 2 against 4, which gives 0,
// 0.5 and 0.5. No fixture is needed, as this is plain arithmetic.
TEST(VertexAssociationGeometry, BarycentricCoordinatesByArea) {
    const MPoint a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    struct Case {
        const char* name;
        MPoint A, B, C, P;
        std::array<double, 3> expected;
    };
    // The last two cases have no usable area to divide by and get the literal 0.3333 for each
    // corner. Their weights therefore add up to 0.9999 and not to 1.
    const Case cases[] = {
        {"on corner A", a, b, c, a, {1, 0, 0}},
        {"on corner C", a, b, c, c, {0, 0, 1}},
        {"edge midpoint BC", a, b, c, MPoint(1, 1, 0), {0, 0.5, 0.5}},
        {"centroid", a, b, c, MPoint(2.0 / 3, 2.0 / 3, 0), {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        // Outside: unsigned areas sum to more than 1.
        {"outside", a, b, c, MPoint(2, 2, 0), {1, 1, 1}},
        {"collinear corners", a, b, MPoint(4, 0, 0), MPoint(1, 0, 0), {0.3333, 0.3333, 0.3333}},
        {"area below the tolerance", a, MPoint(1e-4, 0, 0), MPoint(0, 1e-3, 0), a, {0.3333, 0.3333, 0.3333}},
    };
    // Within this loop c is the case and hides the point c declared above; after the loop the name
    // means the point again.
    for (const Case& c : cases) {
        double out[3];
        Transfer::calcBaryCoords_area(c.A, c.B, c.C, c.P, out);
        for (int i = 0; i < 3; ++i) {
            // The tolerance of 1e-12 is tight enough to tell the literal 0.3333 of the degenerate
            // cases from the 1/3 of the centroid.
            EXPECT_NEAR(out[i], c.expected[i], 1e-12) << c.name << " corner " << i;
        }
    }
    EXPECT_DOUBLE_EQ(Transfer::triangleArea(a, b, c), 4.0); // twice the area
}

// A source plane (4 x 4 faces, 2 x 2 units) and a denser, smaller destination plane (9 x 9 faces,
// 1.5 x 1.5) above it: each mode's sources reproduce, by interpolation, the point it looked up.
TEST_F(VertexAssociationsTest, DenserOffsetPlaneReproducesItsLookupPoint) {
    const MObject source = wrap(host::makePlane(2, 2, 4, 4));
    // The vertices are 1.5 / 9 = 1/6 apart and start at -0.75, while the source's grid lines lie
    // at multiples of 0.5. No projected vertex falls on such a line, so the closest point cases
    // need real interpolation within a face.
    const Geometry destinationPlane = host::makePlane(1.5, 1.5, 9, 9);
    std::string error;
    const MObject destinationWithoutUVs =
        wrap(moved(destinationPlane, 0, 0.5, 0)->withUVs({}, {}, {}, &error));
    ASSERT_TRUE(error.empty()) << error;

    // Where the lookup lands in the source's object space, for a destination vertex at p (object space).
    using Expect = std::function<MPoint(const MPoint&)>;
    // The planes lie in XZ at y = 0, so the closest point of a vertex above the source is found by
    // dropping y.
    const Expect projected = [](const MPoint& p) { return MPoint(p.x, 0, p.z); };
    // Same UV: the destination spans 1.5 units where the source spans 2.
    const Expect sameUV = [](const MPoint& p) { return MPoint(p.x * 2 / 1.5, 0, p.z * 2 / 1.5); };
    struct Case {
        const char* name;
        Transfer::VertexMappingMode mode;
        MObject destination;
        MMatrix sourceMatrix, destinationMatrix;
        Expect expected;
    };
    // The expected point is in the source's object space, whatever the matrices are. With the
    // source scaled by 2, a destination vertex at x = 0.75 meets the placed surface at 0.75, which
    // is x = 0.375 before scaling. In UV space the same vertex, on the border of its plane, meets
    // the source's border at 0.75 * 2 / 1.5 = 1.
    const Case cases[] = {
        {"closest point", Transfer::CLOSEST_POINT, wrap(moved(destinationPlane, 0, 0.5, 0)),
         MMatrix::identity, MMatrix::identity, projected},
        {"closest point, destination placed by its matrix", Transfer::CLOSEST_POINT, wrap(destinationPlane),
         MMatrix::identity, translation(0, 0.5, 0), projected},
        // The source placed twice as large: the closest point of the placed surface, given back in the
        // source's own object space.
        {"closest point, source placed by its matrix", Transfer::CLOSEST_POINT, wrap(destinationPlane),
         scale(2), MMatrix::identity, [](const MPoint& p) { return MPoint(p.x / 2, 0, p.z / 2); }},
        {"uv space", Transfer::UV_SPACE, wrap(moved(destinationPlane, 0, 0.5, 0)), MMatrix::identity,
         MMatrix::identity, [&](const MPoint& p) { return sameUV(MPoint(p.x, 0, p.z)); }},
        {"uv space, destination without UVs: closest point", Transfer::UV_SPACE, destinationWithoutUVs,
         MMatrix::identity, MMatrix::identity, projected},
    };
    const MPointArray sourcePoints = pointsOf(source);
    for (const Case& c : cases) {
        const VertexTransferAssociations table = build(source, c.destination, c.mode, false, VelmoraGlobal::X,
                                                       c.sourceMatrix, c.destinationMatrix);
        const MPointArray points = pointsOf(c.destination);
        ASSERT_EQ(table.size(), points.length()) << c.name;
        for (unsigned int v = 0; v < points.length(); ++v) {
            const VertexTransferInfo& record = table.getVertexTransferInfo(v);
            // All three corners of the triangle are recorded, also where the point lies on an edge
            // or a corner and some weights are zero.
            ASSERT_EQ(record.sources.size(), 3u) << c.name << " vertex " << v;
            float sum = 0;
            for (const VertexWeight& s : record.sources) {
                // Together with the sum below this shows that the point lies within the triangle.
                // Checking the position alone would also accept an extrapolation from a
                // neighbouring triangle, which has negative weights. The small allowance is for
                // rounding.
                EXPECT_GE(s.weight, -1e-6f) << c.name << " vertex " << v;
                sum += s.weight;
            }
            EXPECT_NEAR(sum, 1.0f, 1e-5f) << c.name << " vertex " << v;
            const MPoint expected = c.expected(points[v]);
            EXPECT_LT(interpolate(record, sourcePoints).distanceTo(expected), 1e-5)
                << c.name << " vertex " << v << " expected " << expected.x << " " << expected.z;
            // An unmirrored build leaves the reverse list empty and the axis position at 0; the
            // mirror tests check how both are filled.
            EXPECT_TRUE(record.destinations.empty());
            EXPECT_EQ(record.axisPosition, 0.0);
        }
    }
}

TEST_F(VertexAssociationsTest, VertexOnASourceVertexTakesThatVertex) {
    // The mesh is matched against itself, so each vertex has a closest point at distance 0, namely
    // its own position. This needs a mesh without two vertices in the same place.
    const MObject mesh = wrap(host::makeCylinder(0.5, 2.0, 8, 3, 1));
    const VertexTransferAssociations table = build(mesh, mesh, Transfer::CLOSEST_POINT);
    for (unsigned int v = 0; v < table.size(); ++v) {
        const VertexTransferInfo& record = table.getVertexTransferInfo(v);
        ASSERT_EQ(record.sources.size(), 3u);
        for (const VertexWeight& s : record.sources) {
            EXPECT_NEAR(s.weight, s.vertexId == v ? 1.0f : 0.0f, 1e-5f) << "vertex " << v;
        }
        // The loop above would ask only for zero weights if v were missing from the sources. This
        // line makes sure that v is among them and carries the weight.
        EXPECT_EQ(strongest(record).vertexId, v);
    }
}

// Face 0 is a degenerate triangle (three points on a line) with a proper UV triangle; face 1 a proper
// triangle far away, with UVs elsewhere.
TEST_F(VertexAssociationsTest, DegenerateTriangleGivesEqualThirdsAndNeverHoldsAUV) {
    // Face 0 has its corners at x = 0, 1 and 2 on one line, with the UVs (0, 0), (1, 0) and (0,
    // 1). Face 1 lies at z = 5, with UVs from 2 upwards, so no UV belongs to both faces.
    host::MeshArrays sourceArrays;
    sourceArrays.points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 5, 1, 0, 5, 0, 1, 5};
    sourceArrays.polygonCounts = {3, 3};
    sourceArrays.polygonConnects = {0, 1, 2, 3, 4, 5};
    sourceArrays.u = {0, 1, 0, 2, 3, 2};
    sourceArrays.v = {0, 0, 1, 2, 2, 3};
    sourceArrays.uvIds = {0, 1, 2, 3, 4, 5};
    const MObject source = wrap(makeMesh(sourceArrays));

    // Vertex 0 lies beside the degenerate face; vertex 1 beside face 1, with a UV inside face 0's UVs.
    host::MeshArrays destinationArrays;
    // Vertex 0 has the UV (0.9, 0.9), which lies outside both UV triangles, as 0.9 + 0.9 > 1. The
    // UV build thus falls back to the closest point for it, and both modes end on the degenerate
    // face.
    destinationArrays.points = {0.5f, 0.2f, 0, 0.2f, 0.2f, 5, 0.3f, 0.3f, 5};
    destinationArrays.polygonCounts = {3};
    destinationArrays.polygonConnects = {0, 1, 2};
    destinationArrays.u = {0.9f, 0.2f, 0.25f};
    destinationArrays.v = {0.9f, 0.2f, 0.25f};
    destinationArrays.uvIds = {0, 1, 2};
    const MObject destination = wrap(makeMesh(destinationArrays));

    const VertexTransferAssociations closest = build(source, destination, Transfer::CLOSEST_POINT);
    const VertexTransferAssociations byUV = build(source, destination, Transfer::UV_SPACE);
    for (const VertexTransferAssociations* table : {&closest, &byUV}) {
        const std::vector<VertexWeight>& sources = table->getVertexTransferInfo(0).sources;
        ASSERT_EQ(sources.size(), 3u);
        for (unsigned int corner = 0; corner < 3; ++corner) {
            // On the degenerate face the corners come in face order, each with the literal 0.3333,
            // so the result does not depend on where along the line the point lies.
            EXPECT_EQ(sources[corner].vertexId, corner);
            EXPECT_FLOAT_EQ(sources[corner].weight, 0.3333f);
        }
    }
    // The UV search finds face 0, whose triangle does not count as holding the point: closest point.
    const std::vector<VertexWeight>& fallback = byUV.getVertexTransferInfo(1).sources;
    ASSERT_EQ(fallback.size(), 3u);
    for (const VertexWeight& s : fallback) {
        // Face 1 has the vertices 3, 4 and 5, so ids from 3 upwards mean that no corner of face 0
        // was taken.
        EXPECT_GE(s.vertexId, 3u);
    }
    MItMeshPolygon faces(source);
    float uv[2] = {0.2f, 0.2f};
    MPoint atUV;
    // The same two steps called directly. A successful search leaves the iterator on the face it
    // found, and calcSourceVertices below works on that face, so the order matters.
    ASSERT_TRUE(Transfer::seekFaceForGivenUI(faces, uv, atUV));
    EXPECT_EQ(faces.index(), 0);
    VertexTransferInfo record;
    // A stale entry put in on purpose: calcSourceVertices has to clear the list even when it
    // refuses the triangle, or old sources would remain in the record.
    record.sources.push_back({9, 1.0f});
    EXPECT_FALSE(Transfer::calcSourceVertices(record, atUV, faces));
    EXPECT_TRUE(record.sources.empty());
}

TEST_F(VertexAssociationsTest, VertexIdPairsByIndexAndWarnsWhenFacesDiffer) {
    const Geometry quads = host::makePlane(2, 2, 3, 3);
    host::MeshArrays triangles;
    triangles.points = quads->pointArray();
    // Splits each quad 0 1 2 3 into the triangles 0 1 2 and 0 2 3. The points stay the same 16,
    // while the face count goes from 9 to 18, so only the faces differ.
    for (int f = 0; f < quads->faceCount(); ++f) {
        const host::IndexRange corners = quads->faceVertices(f);
        triangles.polygonCounts.insert(triangles.polygonCounts.end(), {3, 3});
        triangles.polygonConnects.insert(
            triangles.polygonConnects.end(),
            {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]});
    }
    const MObject source = wrap(quads);
    struct Case {
        const char* name;
        MObject destination;
        size_t warnings;
    };
    // The first destination is moved by 5 units to show that positions play no part when pairing
    // by index.
    const Case cases[] = {
        {"same faces", wrap(moved(quads, 5, 0, 0)), 0},
        {"other faces", wrap(makeMesh(triangles)), 1},
    };
    for (const Case& c : cases) {
        // Without this the warnings of an earlier case would be counted again.
        app.clearLog();
        const VertexTransferAssociations table = build(source, c.destination, Transfer::VERTEX_ID);
        ASSERT_EQ(table.size(), 16u) << c.name;
        for (unsigned int v = 0; v < table.size(); ++v) {
            const std::vector<VertexWeight>& sources = table.getVertexTransferInfo(v).sources;
            ASSERT_EQ(sources.size(), 1u) << c.name;
            EXPECT_EQ(sources[0].vertexId, v) << c.name;
            EXPECT_EQ(sources[0].weight, 1.0f) << c.name;
        }
        // Different faces are only worth a warning: the table has been filled completely, as
        // checked above. A different vertex count, by contrast, is refused with an exception.
        ASSERT_EQ(warnings().size(), c.warnings) << c.name;
        if (c.warnings > 0) {
            EXPECT_NE(warnings()[0].find("Velmora: "), std::string::npos) << warnings()[0];
            EXPECT_NE(warnings()[0].find("different faces"), std::string::npos) << warnings()[0];
        }
    }
}

// Refused builds throw with a message and leave the previous table as it was.
TEST_F(VertexAssociationsTest, RefusesUnusableSourcesAndMismatchedVertexCounts) {
    // Valid as a geometry, but without a surface that a closest point or a UV could be looked up
    // on.
    host::MeshArrays pointsOnly;
    pointsOnly.points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const MObject plane100 = wrap(host::makePlane(1, 1, 9, 9));  // 100 vertices
    const MObject plane120 = wrap(host::makePlane(1, 1, 9, 11)); // 120 vertices
    struct Case {
        const char* name;
        MObject source, destination;
        Transfer::VertexMappingMode mode;
        std::vector<std::string> messageParts;
    };
    // The vertex counts are tried both ways round, so a check for only too few or only too many
    // vertices would fail one of the cases. The message has to name both counts.
    const Case cases[] = {
        {"no vertices",
         wrap(host::MeshGeometry::empty()),
         plane100,
         Transfer::CLOSEST_POINT,
         {"Velmora: ", "no vertices"}},
        {"no faces", wrap(makeMesh(pointsOnly)), plane100, Transfer::UV_SPACE, {"Velmora: ", "no faces"}},
        {"vertex ids of 100 against 120",
         plane100,
         plane120,
         Transfer::VERTEX_ID,
         {"Velmora: ", "100", "120"}},
        {"vertex ids of 120 against 100", plane120, plane100, Transfer::VERTEX_ID, {"120", "100"}},
        {"not a mesh", MObject(), plane100, Transfer::CLOSEST_POINT, {"Velmora: ", "not a mesh"}},
    };
    for (const Case& c : cases) {
        // The table starts with 100 records, each pointing to its own index, so a later change by
        // the refused build can be seen.
        VertexTransferAssociations table = build(plane100, plane100, Transfer::VERTEX_ID);
        try {
            table.initVertexTransferFrom(c.source, c.destination, false, MMatrix::identity, MMatrix::identity,
                                         VelmoraGlobal::X, c.mode);
            // Does not end the test, so the checks on the table below still run for this case.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const StatusException& e) {
            EXPECT_TRUE(e.getStatus().error()) << c.name;
            for (const std::string& part : c.messageParts) {
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << c.name << ": " << e.what();
            }
        }
        // Fails if the build clears or resizes the table before it has checked its input. The last
        // record is looked at as well, since the size alone would not show overwritten content.
        ASSERT_EQ(table.size(), 100u) << c.name;
        EXPECT_EQ(table.getVertexTransferInfo(99).sources[0].vertexId, 99u) << c.name;
    }

    // A destination without vertices is no error: the table is simply empty.
    VertexTransferAssociations table = build(plane100, plane100, Transfer::CLOSEST_POINT);
    // Called on a filled table, so this also shows that a successful build replaces the old
    // records even when there is nothing to put in their place.
    table.initVertexTransferFrom(plane100, wrap(host::MeshGeometry::empty()), false, MMatrix::identity,
                                 MMatrix::identity, VelmoraGlobal::X, Transfer::CLOSEST_POINT);
    EXPECT_FALSE(table.isInitialized());
}

// A cube (two subdivisions per side, so vertices lie on every mirror plane) placed symmetric about the
// plane of each axis: every vertex records its coordinate on the axis and takes the vertex at its
// mirrored position; the reverse lists hold each destination once per source entry, ascending.
TEST_F(VertexAssociationsTest, MirrorAcrossEachAxis) {
    // Before it is moved, each coordinate of a vertex is -1, 0 or 1, so every vertex has an exact
    // partner across each centre plane.
    const Geometry cube = host::makeCube(2, 2, 2, 2, 2, 2);
    struct Case {
        const char* name;
        VelmoraGlobal::Axis axis;
        MPoint offset; // keeps the cube symmetric about the axis's plane only
        int coordinate;
    };
    // The offsets make a wrong axis visible. In the x case y runs from 1 to 3; mirrored in y the
    // lookup points would lie between -3 and -1, off the cube, and the closest vertex would be
    // another one.
    const Case cases[] = {
        {"x", VelmoraGlobal::X, MPoint(0, 2, 3), 0},
        {"y", VelmoraGlobal::Y, MPoint(2, 0, 3), 1},
        {"z", VelmoraGlobal::Z, MPoint(2, 3, 0), 2},
        {"undefined reads as x", VelmoraGlobal::UNDEFINED_AXIS, MPoint(0, 2, 3), 0},
    };
    for (const Case& c : cases) {
        const MObject mesh = wrap(moved(cube, c.offset.x, c.offset.y, c.offset.z));
        const VertexTransferAssociations table = build(mesh, mesh, Transfer::CLOSEST_POINT, true, c.axis);
        const MPointArray points = pointsOf(mesh);
        ASSERT_EQ(table.size(), points.length()) << c.name;

        // Both maps count pairs of source and destination, one filled from the sources and the
        // other from the reverse lists. If they are equal, each list is the exact inverse of the
        // other, repeated entries included.
        std::map<std::pair<std::uint32_t, std::uint32_t>, int> forward, reverse;
        for (unsigned int v = 0; v < points.length(); ++v) {
            const VertexTransferInfo& record = table.getVertexTransferInfo(v);
            double position[3] = {points[v].x, points[v].y, points[v].z};
            EXPECT_EQ(record.axisPosition, position[c.coordinate]) << c.name << " vertex " << v;
            // A vertex on the mirror plane, at coordinate 0, does not count as being on the
            // positive side.
            EXPECT_EQ(record.isPositiveSide(), position[c.coordinate] > 0) << c.name << " vertex " << v;
            position[c.coordinate] = -position[c.coordinate];
            const int mirrored = vertexAt(points, MPoint(position[0], position[1], position[2]));
            ASSERT_GE(mirrored, 0) << c.name;
            EXPECT_EQ(strongest(record).vertexId, static_cast<std::uint32_t>(mirrored))
                << c.name << " vertex " << v;
            EXPECT_NEAR(strongest(record).weight, 1.0f, 1e-5f) << c.name << " vertex " << v;
            // Sources with zero weight are counted too, so a reverse list may name destinations on
            // which the vertex has no influence.
            for (const VertexWeight& s : record.sources) {
                ++forward[{s.vertexId, v}];
            }
            EXPECT_TRUE(std::is_sorted(record.destinations.begin(), record.destinations.end())) << c.name;
            for (std::uint32_t d : record.destinations) {
                ++reverse[{v, d}];
            }
        }
        EXPECT_EQ(forward, reverse) << c.name;
    }

    // The x case's vertex at (1, 2, 3), the centre of the +x side, looks up (-1, 2, 3); the centre of
    // the top side lies on the plane and looks up itself. Their destinations come back through
    // collectDestinations.
    const MObject mesh = wrap(moved(cube, 0, 2, 3));
    const MPointArray points = pointsOf(mesh);
    const VertexTransferAssociations table =
        build(mesh, mesh, Transfer::CLOSEST_POINT, true, VelmoraGlobal::X);
    const int right = vertexAt(points, MPoint(1, 2, 3));
    const int left = vertexAt(points, MPoint(-1, 2, 3));
    const int top = vertexAt(points, MPoint(0, 3, 3));
    // A missing vertex would be -1 and, converted to an unsigned index below, would point far
    // beyond the table.
    ASSERT_TRUE(right >= 0 && left >= 0 && top >= 0);
    EXPECT_EQ(table.getVertexTransferInfo(right).axisPosition, 1.0);
    EXPECT_EQ(strongest(table.getVertexTransferInfo(right)).vertexId, static_cast<std::uint32_t>(left));
    EXPECT_EQ(strongest(table.getVertexTransferInfo(top)).vertexId, static_cast<std::uint32_t>(top));
    VertexRange changed, out;
    changed.addVertex(static_cast<unsigned int>(left));
    changed.addVertex(10000); // beyond the table: adds nothing
    table.collectDestinations(changed, out);
    for (std::uint32_t d : table.getVertexTransferInfo(left).destinations) {
        EXPECT_TRUE(out.contains(d));
    }
    EXPECT_TRUE(out.contains(static_cast<unsigned int>(right)));
    // A range holds each vertex once, while the reverse list may name a destination several times.
    // The size is therefore compared with the number of distinct entries, which also shows that
    // vertex 10000 added nothing.
    EXPECT_EQ(out.size(), std::set<std::uint32_t>(table.getVertexTransferInfo(left).destinations.begin(),
                                                  table.getVertexTransferInfo(left).destinations.end())
                              .size());
}

// UVs of the plane: u = column / 5, v = row / 10. A vertex at UV (0.2, 0.7) looks up (0.8, 0.7),
// whatever the axis (here z, whose closest point would be another vertex).
TEST_F(VertexAssociationsTest, MirrorInUVSpaceReflectsU) {
    // 5 x 10 faces give 6 vertices per row and 11 rows. With an even number of columns none is its
    // own mirror image, so a build that ignored the mirror flag would fail at each vertex.
    const MObject mesh = wrap(host::makePlane(2, 4, 5, 10));
    const VertexTransferAssociations table = build(mesh, mesh, Transfer::UV_SPACE, true, VelmoraGlobal::Z);
    for (unsigned int row = 0; row <= 10; ++row) {
        for (unsigned int column = 0; column <= 5; ++column) {
            const unsigned int v = row * 6 + column;
            const VertexTransferInfo& record = table.getVertexTransferInfo(v);
            // For row 7, column 1, vertex 43, u = 0.2 becomes 0.8, which is column 4 and so vertex
            // 46. The row stays, as v is not reflected.
            EXPECT_EQ(strongest(record).vertexId, row * 6 + (5 - column)) << "vertex " << v;
            EXPECT_NEAR(strongest(record).weight, 1.0f, 1e-4f) << "vertex " << v;
        }
    }
    EXPECT_EQ(strongest(table.getVertexTransferInfo(7 * 6 + 1)).vertexId, 7u * 6 + 4);
}

// A closest-point query from a position that is not a number cannot succeed: the vertex still gets
// one valid source.
TEST_F(VertexAssociationsTest, VertexWithoutPositionStillGetsASource) {
    std::vector<float> points = host::makePlane(1, 1, 2, 2)->pointArray();
    // Index 3 * 4 is the x of vertex 4, the middle one of the 3 x 3 vertices. Its y and z stay
    // finite, so a single bad coordinate has to be enough to reach the fallback.
    points[3 * 4] = std::numeric_limits<float>::quiet_NaN();
    std::string error;
    const MObject destination = wrap(host::makePlane(1, 1, 2, 2)->withPoints(points, &error));
    const MObject source = wrap(host::makePlane(1, 1, 3, 3));
    for (Transfer::VertexMappingMode mode : {Transfer::CLOSEST_POINT, Transfer::UV_SPACE}) {
        const VertexTransferAssociations table = build(source, destination, mode);
        const std::vector<VertexWeight>& sources = table.getVertexTransferInfo(4).sources;
        ASSERT_FALSE(sources.empty());
        for (const VertexWeight& s : sources) {
            // The source has 4 x 4 = 16 vertices; the test asks only for valid indices and not for
            // a particular vertex.
            EXPECT_LT(s.vertexId, 16u);
        }
    }
}

// ---- the UV grid against the plain scan ----

// Parts whose UV shells overlap, so that the first face in face order decides: plane B (7 x 5 faces)
// with its UVs squeezed onto [0.3, 0.9] x [0.1, 0.8]; one triangle whose UVs cover the unit square's
// lower-left half (a wide face); plane A (8 x 8 faces) over the whole unit square; plane C (3 x 3
// faces) without UVs.
Geometry overlappingShells() {
    // The parts are appended in the order of the calls, which fixes the face numbers: B has 0 to
    // 34, the triangle 35, A 36 to 99 and C 100 to 108. UV (0.5, 0.4) lies in B, the triangle and
    // A, so B wins; (0.2, 0.2) lies left of B, so the triangle wins; (0.95, 0.95) is covered by A
    // alone. Changing the order changes these answers.
    host::MeshArrays arrays;
    auto addPart = [&](const Geometry& part, double dy, bool withUVs, double u0, double du, double v0,
                       double dv) {
        // Has to be read before the points are appended, as it is the offset that turns the part's
        // own vertex ids into ids of the joined mesh. firstUV below does the same for the UV ids.
        const int firstVertex = static_cast<int>(arrays.points.size() / 3);
        for (size_t i = 0; i < part->pointArray().size(); i += 3) {
            arrays.points.insert(
                arrays.points.end(),
                {part->pointArray()[i], part->pointArray()[i + 1] + float(dy), part->pointArray()[i + 2]});
        }
        const int firstUV = static_cast<int>(arrays.u.size());
        for (int id = 0; withUVs && id < part->uvCount(); ++id) {
            arrays.u.push_back(static_cast<float>(u0 + du * part->uvSet().u[id]));
            arrays.v.push_back(static_cast<float>(v0 + dv * part->uvSet().v[id]));
        }
        for (int f = 0; f < part->faceCount(); ++f) {
            arrays.polygonCounts.push_back(part->faceSize(f));
            // k counts corners over all faces of the part, so it indexes both the connects and the
            // UV ids. A corner without a UV gets -1, which keeps one UV id per corner.
            for (int k = part->faceOffset(f); k < part->faceOffset(f) + part->faceSize(f); ++k) {
                arrays.polygonConnects.push_back(firstVertex + part->topology().connects[k]);
                arrays.uvIds.push_back(withUVs ? firstUV + part->faceVertexUV(k) : -1);
            }
        }
    };
    addPart(host::makePlane(2, 2, 7, 5), 0, true, 0.3, 0.6, 0.1, 0.7);
    host::MeshArrays wide;
    wide.points = {-1, 0, -1, 1, 0, -1, -1, 0, 1};
    wide.polygonCounts = {3};
    wide.polygonConnects = {0, 1, 2};
    wide.u = {0, 1, 0};
    wide.v = {0, 0, 1};
    wide.uvIds = {0, 1, 2};
    addPart(makeMesh(wide), 1, true, 0, 1, 0, 1);
    addPart(host::makePlane(2, 2, 8, 8), 2, true, 0, 1, 0, 1);
    addPart(host::makePlane(2, 2, 3, 3), 3, false, 0, 0, 0, 0);
    return makeMesh(arrays);
}

TEST_F(VertexAssociationsTest, UVGridFindsTheSameFaceAsTheScan) {
    const MObject source = wrap(overlappingShells());
    MFnMesh mesh(source);
    MIntArray uvCounts, uvIds;
    MFloatArray u, v;
    ASSERT_TRUE(mesh.getAssignedUVs(uvCounts, uvIds));
    ASSERT_TRUE(mesh.getUVs(u, v));
    const Transfer::UvFaceGrid grid(uvCounts, uvIds, u, v);
    // Faces with UVs only: 64 of A, the triangle and 35 of B. The 9 faces of C have none and must
    // not add to the grid.
    const unsigned int mappedFaces = 64 + 1 + 35;
    // These limits keep the size of the grid linear in the number of mapped faces. A face that
    // spreads over too many cells is kept as a wide face, which the large triangle has to be.
    EXPECT_LE(grid.cellCount(), mappedFaces);
    EXPECT_LE(grid.entryCount(), Transfer::UvFaceGrid::MAX_CELLS_PER_FACE * mappedFaces);
    EXPECT_GE(grid.wideFaceCount(), 1u);

    // A lattice that falls on the UVs of both planes' vertices and edges, between them and outside.
    std::vector<std::array<float, 2>> samples;
    // Runs from about -0.014 to 1.014 in both directions. i = 70 gives u = 0.25, an edge between
    // two columns of A, and i = 84 gives u = 0.3, the left border of B. On such edges several
    // faces hold the point and the search order decides.
    for (int i = -4; i <= 284; i += 2) {
        for (int j = -4; j <= 284; j += 3) {
            samples.push_back({i / 280.0f, j / 280.0f});
        }
    }
    // Just outside the unit square: the host still finds a face within 1e-6 of its UVs.
    for (float along : {0.0f, 0.3f, 0.5f, 1.0f}) {
        // 5e-7 is within the host's tolerance, so a grid that ended its cells exactly at the UV
        // bounds would miss faces that the scan finds.
        for (float outside : {-5e-7f, 1.0f + 5e-7f}) {
            samples.push_back({along, outside});
            samples.push_back({outside, along});
        }
    }
    // Converting a value that is not finite to an integer cell index is undefined in C++, so the
    // grid search has to deal with such input first and then give the same answer as the scan.
    samples.push_back({std::numeric_limits<float>::quiet_NaN(), 0.5f});
    samples.push_back({0.5f, std::numeric_limits<float>::infinity()});
    // Each search moves its iterator to the face it finds, so comparing the two faces needs two
    // iterators. Both are reused for all samples, so a result must not depend on where the
    // previous search stopped.
    MItMeshPolygon scanFaces(source), gridFaces(source);
    int found = 0;
    for (std::array<float, 2> sample : samples) {
        float uvScan[2] = {sample[0], sample[1]};
        float uvGrid[2] = {sample[0], sample[1]};
        MPoint byScan, byGrid;
        const bool scanFound = Transfer::seekFaceForGivenUI(scanFaces, uvScan, byScan);
        // Also compares the misses: the grid may neither lose a face nor find one where the scan
        // finds none.
        ASSERT_EQ(Transfer::seekFaceForGivenUI(gridFaces, grid, uvGrid, byGrid), scanFound)
            << sample[0] << " " << sample[1];
        if (scanFound) {
            ++found;
            EXPECT_EQ(gridFaces.index(), scanFaces.index()) << sample[0] << " " << sample[1];
            // Compared exactly and without a tolerance, as both searches have to compute the point
            // from the same face in the same way.
            EXPECT_EQ(byGrid, byScan) << sample[0] << " " << sample[1];
        }
    }
    // Guards against a test that passes because hardly any sample hits a face.
    EXPECT_GT(found, static_cast<int>(samples.size()) / 2);
}

// The table built through the grid equals, vertex by vertex, what the plain scan gives (the scan's
// face and triangle, or else the closest point).
TEST_F(VertexAssociationsTest, UVSpaceTableMatchesThePlainScan) {
    const MObject source = wrap(overlappingShells());
    // A denser plane whose UVs run a little past the unit square.
    const Geometry plane = host::makePlane(2, 2, 23, 19);
    // The values are stretched from 0..1 to -0.05..1.05. The outer vertices thus miss all UV
    // shells and use the closest point, while the inner ones are found by UV.
    std::vector<float> uValues = plane->uvSet().u, vValues = plane->uvSet().v;
    for (float& value : uValues) {
        value = -0.05f + 1.1f * value;
    }
    for (float& value : vValues) {
        value = -0.05f + 1.1f * value;
    }
    std::string error;
    const MObject destination = wrap(plane->withUVs(uValues, vValues, plane->uvSet().faceVertexIds, &error));
    ASSERT_TRUE(error.empty()) << error;

    const VertexTransferAssociations byUV = build(source, destination, Transfer::UV_SPACE);
    // Supplies the expected records for vertices that the UV lookup cannot serve, since the UV
    // build has to give the same result as a closest point build there.
    const VertexTransferAssociations closest = build(source, destination, Transfer::CLOSEST_POINT);
    MFnMesh destinationMesh(destination);
    const MPointArray points = pointsOf(destination);
    MItMeshPolygon faces(source);
    int byScan = 0;
    for (unsigned int vertex = 0; vertex < points.length(); ++vertex) {
        float uv[2];
        ASSERT_TRUE(destinationMesh.getUVAtPoint(points[vertex], uv));
        VertexTransferInfo expected;
        MPoint atUV;
        // The order of the two calls is needed: the search places the iterator and sets atUV, and
        // calcSourceVertices uses both. If either fails, the whole expected record is replaced by
        // the closest point one below.
        if (Transfer::seekFaceForGivenUI(faces, uv, atUV) &&
            Transfer::calcSourceVertices(expected, atUV, faces)) {
            ++byScan;
        } else {
            expected = closest.getVertexTransferInfo(vertex);
        }
        const std::vector<VertexWeight>& actual = byUV.getVertexTransferInfo(vertex).sources;
        ASSERT_EQ(actual.size(), expected.sources.size()) << "vertex " << vertex;
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].vertexId, expected.sources[i].vertexId) << "vertex " << vertex;
            // The weights must be equal to the last bit; a tolerance could hide a neighbouring
            // triangle or a slightly different lookup point.
            EXPECT_EQ(actual[i].weight, expected.sources[i].weight) << "vertex " << vertex;
        }
    }
    // Both bounds are needed to show that each path was taken: more than half of the vertices go
    // through the UV lookup, and at least one falls back to the closest point.
    EXPECT_GT(byScan, static_cast<int>(points.length()) / 2);
    EXPECT_LT(byScan, static_cast<int>(points.length()));
}

} // namespace
