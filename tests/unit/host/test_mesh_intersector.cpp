// MMeshIntersector against a brute-force scan written here, independently of the host's code.
#include <maya/MFnMesh.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MMatrix.h>
#include <maya/MMeshIntersector.h>
#include <maya/MPointArray.h>
#include <maya/MPointOnMesh.h>

#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

// Compares closest-point answers from MMeshIntersector with a plain scan over the triangles of the
// same mesh. A test builds a mesh, creates an intersector from it and sends it random points; the
// scan places the triangles with the same matrix and takes the smallest distance. Distances are
// compared with the scan, not face numbers, since two triangles can be equally near. The other
// tests repeat queries from several threads, and use a flat plane for distance limits, calls
// before creation and edits made afterwards.
MObject wrap(std::shared_ptr<const host::MeshGeometry> geometry) {
    return MObject(std::make_shared<host::MeshDataObject>(std::move(geometry)));
}

// A lumpy sphere with a flat plane through it: faces meeting at many angles, many near-ties.
MObject lumpyMesh() {
    auto sphere = host::makeSphere(1.0, 24, 16);
    // A copy, because the generated sphere is const and its points are about to be moved.
    std::vector<float> points = sphere->pointArray();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> bump(0.85f, 1.15f);
    for (size_t v = 0; v < points.size(); v += 3) {
        // One factor for all three coordinates moves the vertex along its ray from the centre, by
        // up to 15 percent either way. The faces tilt but the connectivity stays valid.
        const float scale = bump(random);
        for (int axis = 0; axis < 3; ++axis) {
            points[v + axis] *= scale;
        }
    }
    auto plane = host::makePlane(3, 3, 5, 5);
    host::MeshArrays arrays;
    arrays.points = points;
    arrays.polygonCounts.assign(sphere->faceCount(), 0);
    for (int f = 0; f < sphere->faceCount(); ++f) {
        arrays.polygonCounts[f] = sphere->faceSize(f);
    }
    arrays.polygonConnects = sphere->topology().connects;
    // Plane vertices are appended after the sphere's, so their ids shift by the sphere's vertex
    // count: 15 rings of 24 plus two poles make 362, and plane vertex 0 becomes 362. The points
    // must be appended in the same order for this to hold.
    const int offset = sphere->vertexCount();
    arrays.points.insert(arrays.points.end(), plane->pointArray().begin(), plane->pointArray().end());
    for (int f = 0; f < plane->faceCount(); ++f) {
        arrays.polygonCounts.push_back(plane->faceSize(f));
        for (int v : plane->faceVertices(f)) {
            arrays.polygonConnects.push_back(v + offset);
        }
    }
    std::string error;
    auto merged = host::MeshGeometry::create(std::move(arrays), &error);
    EXPECT_TRUE(merged) << error;
    return wrap(merged);
}

// Closest point on triangle abc: inside the face region by projection, otherwise on an edge.
MPoint closestOnSegment(const MPoint& p, const MPoint& a, const MPoint& b) {
    const MVector ab = b - a;
    // Projects p on the line and clamps to the ends. With a = (0, 0, 0), b = (2, 0, 0) and p = (3,
    // 1, 0), t is 6 / 4 = 1.5, clamped to 1, which gives b. The ends must differ, or the division
    // is by zero.
    const double t = std::clamp(((p - a) * ab) / (ab * ab), 0.0, 1.0);
    return a + ab * t;
}

MPoint closestOnTriangle(const MPoint& p, const MPoint& a, const MPoint& b, const MPoint& c) {
    const MVector n = (b - a) ^ (c - a);
    // The normal is not unit length, so the division by n * n takes care of its scale. The
    // triangle must have some area, or n is zero.
    const MPoint projected = p - n * (((p - a) * n) / (n * n));
    // The projection is inside when it lies on the inner side of all three edges, each test
    // measured against n so that the winding does not matter. A point exactly on an edge gives 0
    // and counts as inside.
    const bool inside = (((b - a) ^ (projected - a)) * n) >= 0 && (((c - b) ^ (projected - b)) * n) >= 0 &&
                        (((a - c) ^ (projected - c)) * n) >= 0;
    if (inside) {
        return projected;
    }
    // Once the projection falls outside, the closest point must be on the border, so the nearest
    // of the three edge results is the answer.
    MPoint best = closestOnSegment(p, a, b);
    for (const MPoint& candidate : {closestOnSegment(p, b, c), closestOnSegment(p, c, a)}) {
        if (p.distanceTo(candidate) < p.distanceTo(best)) {
            best = candidate;
        }
    }
    return best;
}

struct Triangle {
    MPoint a, b, c;
};

// Every triangle of the mesh, taken through the polygon iterator, placed by `matrix`.
std::vector<Triangle> allTriangles(const MObject& mesh, const MMatrix& matrix) {
    std::vector<Triangle> triangles;
    for (MItMeshPolygon polygon(mesh); !polygon.isDone(); polygon.next()) {
        MPointArray points;
        MIntArray vertices;
        polygon.getTriangles(points, vertices);
        for (unsigned int i = 0; i < points.length(); i += 3) {
            // The corners are placed before any distance is measured. Under non-uniform scale, the
            // closest point in the mesh's own space need not be the closest one after placement.
            triangles.push_back({points[i] * matrix, points[i + 1] * matrix, points[i + 2] * matrix});
        }
    }
    return triangles;
}

double bruteForceDistance(const std::vector<Triangle>& triangles, const MPoint& query) {
    // Infinity lets the first triangle win, and is what an empty list returns.
    double best = std::numeric_limits<double>::infinity();
    for (const Triangle& t : triangles) {
        best = std::min(best, query.distanceTo(closestOnTriangle(query, t.a, t.b, t.c)));
    }
    return best;
}

std::vector<MPoint> randomQueries(int count, unsigned seed) {
    std::mt19937 random(seed);
    // The range reaches well past the sphere and plane, so queries fall both inside and outside
    // the shape.
    std::uniform_real_distribution<double> coordinate(-2.5, 2.5);
    std::vector<MPoint> queries;
    for (int i = 0; i < count; ++i) {
        queries.emplace_back(coordinate(random), coordinate(random), coordinate(random));
    }
    return queries;
}

// The hit is a point of the triangle it names, with matching barycentric coordinates and the
// brute-force distance.
void expectConsistentHit(const MObject& mesh, const MMatrix& matrix, const MPoint& query,
                         const MPointOnMesh& hit, double expectedDistance) {
    MItMeshPolygon polygon(mesh);
    int previous = 0;
    // A failed ASSERT leaves only this helper; the calling test goes on to its next query.
    ASSERT_TRUE(polygon.setIndex(hit.faceIndex(), previous));
    MPointArray corners;
    MIntArray vertices;
    ASSERT_TRUE(polygon.getTriangle(hit.triangleIndex(), corners, vertices));
    const MPoint point(hit.getPoint());
    float u = 0.0f, v = 0.0f;
    hit.getBarycentricCoords(u, v);
    // The hit stores two weights and the third is what remains to 1. u belongs to corner 0 and v
    // to corner 1, so u = 1, v = 0 is corner 0 itself.
    const MPoint fromWeights(u * corners[0].x + v * corners[1].x + (1 - u - v) * corners[2].x,
                             u * corners[0].y + v * corners[1].y + (1 - u - v) * corners[2].y,
                             u * corners[0].z + v * corners[1].z + (1 - u - v) * corners[2].z);
    EXPECT_LT(point.distanceTo(fromWeights), 1e-5);
    EXPECT_LT(point.distanceTo(closestOnTriangle(point, corners[0], corners[1], corners[2])), 1e-5);
    // The hit point is in the mesh's own space while the query is in the placed space, so the
    // point goes through the matrix before measuring.
    EXPECT_NEAR((point * matrix).distanceTo(query), expectedDistance, 1e-5);
}

} // namespace

TEST(MeshIntersector, ClosestPointsMatchABruteForceScan) {
    const MObject mesh = lumpyMesh();
    // Identity, then a placement with rotation, non-uniform scale and translation.
    MMatrix placed;
    const double c = std::cos(0.6), s = std::sin(0.6);
    // Points multiply from the left, so the rows are the images of the axes and the last row is
    // the translation. The turn is 0.6 radians about y, with scales 2, 0.5 and 1.2.
    const double rows[4][4] = {
        {2 * c, 0, -2 * s, 0}, {0, 0.5, 0, 0}, {1.2 * s, 0, 1.2 * c, 0}, {0.3, -0.2, 1.0, 1}};
    placed = MMatrix(rows);
    for (const MMatrix& matrix : {MMatrix::identity, placed}) {
        SCOPED_TRACE(matrix == MMatrix::identity ? "identity" : "placed");
        MMeshIntersector intersector;
        ASSERT_TRUE(intersector.create(mesh, matrix));
        EXPECT_TRUE(intersector.isCreated());
        const std::vector<Triangle> triangles = allTriangles(mesh, matrix);
        for (const MPoint& query : randomQueries(300, 5)) {
            MPointOnMesh hit;
            ASSERT_TRUE(intersector.getClosestPoint(query, hit));
            expectConsistentHit(mesh, matrix, query, hit, bruteForceDistance(triangles, query));
        }
    }
}

TEST(MeshIntersector, ConcurrentQueriesAgreeWithSequentialOnes) {
    const MObject mesh = lumpyMesh();
    MMeshIntersector intersector;
    ASSERT_TRUE(intersector.create(mesh));
    const std::vector<MPoint> queries = randomQueries(400, 9);
    std::vector<MPointOnMesh> expected(queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
        intersector.getClosestPoint(queries[i], expected[i]);
    }
    // Sized in full before the threads start: each thread writes to its own row and nothing is
    // reallocated, so the intersector is the one object whose concurrent use is being tested.
    std::vector<std::vector<MPointOnMesh>> results(4, std::vector<MPointOnMesh>(queries.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t]() {
            for (size_t i = 0; i < queries.size(); ++i) {
                // Each thread starts 97 queries further on, at 0, 97, 194 and 291, and wraps round
                // at 400. All queries are still covered once per thread, but different ones run at
                // the same moment.
                intersector.getClosestPoint(queries[(i + 97 * t) % queries.size()],
                                            results[t][(i + 97 * t) % queries.size()]);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        for (size_t i = 0; i < queries.size(); ++i) {
            EXPECT_EQ(result[i].faceIndex(), expected[i].faceIndex());
            EXPECT_EQ(result[i].triangleIndex(), expected[i].triangleIndex());
            // Exact equality, with no tolerance: the same query must take the same result however
            // the threads interleave.
            EXPECT_EQ(result[i].getPoint(), expected[i].getPoint());
        }
    }
}

TEST(MeshIntersector, DistanceLimitAndMisuse) {
    const MObject plane = wrap(host::makePlane(2, 2, 2, 2));
    MMeshIntersector intersector;
    MPointOnMesh hit;
    EXPECT_FALSE(intersector.isCreated());
    // A query before create is kFailure, while creating from a null object is kInvalidParameter.
    EXPECT_EQ(intersector.getClosestPoint(MPoint(0, 1, 0), hit), MStatus::kFailure);
    EXPECT_EQ(intersector.create(MObject()), MStatus::kInvalidParameter);

    ASSERT_TRUE(intersector.create(plane));
    // The query is 3 above the plane. A limit of 2 finds nothing, and a limit of exactly 3
    // succeeds, so the limit is inclusive.
    EXPECT_EQ(intersector.getClosestPoint(MPoint(0.25, 3, 0.25), hit, 2.0), MStatus::kFailure);
    ASSERT_TRUE(intersector.getClosestPoint(MPoint(0.25, 3, 0.25), hit, 3.0));
    EXPECT_TRUE(MPoint(hit.getPoint()).isEquivalent(MPoint(0.25, 0, 0.25), 1e-6));
    EXPECT_TRUE(MVector(hit.getNormal()).isEquivalent(MVector(0, 1, 0), 1e-6));
    // Far outside: the nearest corner.
    ASSERT_TRUE(intersector.getClosestPoint(MPoint(-10, 0, 10), hit));
    EXPECT_TRUE(MPoint(hit.getPoint()).isEquivalent(MPoint(-1, 0, 1), 1e-6));
    // The corner (-1, 0, 1) belongs to one face alone, so here the face number has a single right
    // answer.
    EXPECT_EQ(hit.faceIndex(), 0);

    // The intersector keeps the geometry it was made from.
    MFnMesh fn(plane);
    MPointArray points;
    fn.getPoints(points);
    for (MPoint& p : points) {
        p.y = 5.0;
    }
    fn.setPoints(points);
    ASSERT_TRUE(intersector.getClosestPoint(MPoint(0, 1, 0), hit));
    // The plane now lies at y = 5, but the intersector still answers from the old one at 0; a new
    // create would be needed to see the edit.
    EXPECT_EQ(hit.getPoint().y, 0.0f);
}
