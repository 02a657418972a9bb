/*
 * Finds the closest surface point of a mesh to a query point. create prepares a triangle hierarchy
 * in the space of the given matrix and must succeed before a query can. Queries are given in that
 * space, but the answer is in object space: the hit supplies a triangle and barycentric weights,
 * which are then applied to the original points and vertex normals.
 */
#include <maya/MMeshIntersector.h>

#include <host/geometry/MeshGeometry.h>
#include <host/geometry/TriangleBvh.h>

#include "meshApi.h"

#include <cmath>
#include <vector>

using host::failure;
using host::setStatus;

namespace {

// The mesh's points carried into the matrix's space (row vectors: p * M).
std::vector<float> transformPoints(const host::MeshGeometry& geometry, const MMatrix& m) {
    std::vector<float> out(3 * static_cast<size_t>(geometry.vertexCount()));
    const float* p = geometry.points();
    for (size_t v = 0; v < out.size() / 3; ++v, p += 3) {
        const double x = p[0], y = p[1], z = p[2];
        // Row vectors put translation in the last row: (1,2,3) moved by (10,0,0) gives (11,2,3)
        // with w = 1. A projective matrix yields other values of w, hence the division.
        double w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
        // Keeps the division finite by leaving such a point undivided.
        if (w == 0.0) {
            w = 1.0;
        }
        for (int axis = 0; axis < 3; ++axis) {
            out[3 * v + axis] =
                static_cast<float>((x * m[0][axis] + y * m[1][axis] + z * m[2][axis] + m[3][axis]) / w);
        }
    }
    return out;
}

} // namespace

MStatus MMeshIntersector::create(const MObject& meshObject, const MMatrix& matrix) {
    MStatus status;
    auto geometry = host::meshGeometryOf(meshObject, &status, "MMeshIntersector::create");
    // Returning here leaves the members as they were, so an earlier successful create stays in
    // effect.
    if (!geometry) {
        return status;
    }
    if (matrix == MMatrix::identity) {
        // The mesh's own object-space hierarchy, built once and shared by every such intersector.
        bvh_ = geometry->objectSpaceBvh();
    } else {
        const std::vector<float> placed = transformPoints(*geometry, matrix);
        const std::vector<int>& faceVertices = geometry->triangleCorners();
        const std::vector<int>& connects = geometry->topology().connects;
        // Triangle corners are stored as positions in the face-vertex list. The hierarchy wants
        // vertices, so they are looked up: corner 5 becomes connects[5].
        std::vector<int> corners(faceVertices.size());
        for (size_t i = 0; i < corners.size(); ++i) {
            corners[i] = connects[static_cast<size_t>(faceVertices[i])];
        }
        bvh_ = std::make_shared<const host::TriangleBvh>(placed.data(), corners.data(),
                                                         geometry->triangleCount());
    }
    // Normals are interpolated at every hit; computing them now keeps the first queries fast.
    geometry->vertexNormals();
    // Moved last, since the steps above still use it. Keeping it alongside the hierarchy ensures
    // that hit triangle numbers refer to the same mesh.
    geometry_ = std::move(geometry);
    return MStatus::kSuccess;
}

bool MMeshIntersector::isCreated(MStatus* status) const {
    setStatus(status, MStatus::kSuccess);
    return bvh_ != nullptr;
}

MStatus MMeshIntersector::getClosestPoint(const MPoint& point, MPointOnMesh& meshPoint,
                                          double maxDistance) const {
    if (!bvh_) {
        return failure(MStatus::kFailure, "MMeshIntersector::getClosestPoint: create() has not succeeded");
    }
    const double query[3] = {point.x, point.y, point.z};
    // Squaring the largest double overflows to infinity, which means "no limit" here.
    const double limit = maxDistance >= 0.0 ? maxDistance * maxDistance : 0.0;
    host::ClosestTriangleHit hit;
    if (!bvh_->closest(query, limit, hit)) {
        return failure(MStatus::kFailure, "MMeshIntersector::getClosestPoint: no surface point within reach");
    }
    const host::MeshGeometry& g = *geometry_;
    // The same barycentric point on the object-space triangle is the object-space answer (the
    // matrix maps triangles affinely).
    double position[3] = {0.0, 0.0, 0.0};
    double normal[3] = {0.0, 0.0, 0.0};
    // Stored three floats per vertex, so vertex 4 starts at element 12.
    const std::vector<float>& normals = g.vertexNormals();
    for (int corner = 0; corner < 3; ++corner) {
        const int vertex = g.triangleVertex(hit.triangle, corner);
        const float* p = g.point(vertex);
        const float* n = normals.data() + 3 * static_cast<size_t>(vertex);
        for (int axis = 0; axis < 3; ++axis) {
            position[axis] += hit.barycentric[corner] * p[axis];
            normal[axis] += hit.barycentric[corner] * n[axis];
        }
    }
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // Interpolated normals can cancel out; a zero scale then gives a zero normal instead of
    // dividing by zero.
    const double scale = length > 0.0 ? 1.0 / length : 0.0;

    const int face = g.triangleFace(hit.triangle);
    meshPoint.point_ = MFloatPoint(static_cast<float>(position[0]), static_cast<float>(position[1]),
                                   static_cast<float>(position[2]));
    meshPoint.normal_ =
        MFloatVector(static_cast<float>(normal[0] * scale), static_cast<float>(normal[1] * scale),
                     static_cast<float>(normal[2] * scale));
    meshPoint.face_ = face;
    // Turns the mesh-wide triangle number into one within the face: triangle 7 of a face starting
    // at 6 becomes 1.
    meshPoint.triangle_ = hit.triangle - g.faceTriangleOffset(face);
    // Two weights suffice, as the third is 1 - u - v.
    meshPoint.u_ = static_cast<float>(hit.barycentric[0]);
    meshPoint.v_ = static_cast<float>(hit.barycentric[1]);
    return MStatus::kSuccess;
}
