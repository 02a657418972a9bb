/*
 * Steps through the faces of a mesh and answers questions about the current one: its corners,
 * placement, triangles, UVs and neighbours. The reset overloads record the mesh, its placement and
 * the component, then host::startWalk fills geometry_ and walk_, which the queries read. Queries
 * first go through checkCurrent, or through checkCurrentIn when they also need the matrix for the
 * requested space. Mesh data is read in its stored coordinates and the matrix is applied last. A
 * caller loops with isDone and next, or jumps with setIndex.
 */
#include <maya/MItMeshPolygon.h>

#include <host/MeshGeometry.h>
#include <host/TriangleBvh.h>

#include "meshApi.h"

#include <algorithm>
#include <limits>

using host::failure;
using host::setStatus;

namespace {

// UVs closer than this (in UV units) to a polygon count as on it even with a zero tolerance, so that
// a UV on an edge shared by two triangles is not lost to rounding.
constexpr double kUVOnEdgeSlack = 1e-6;

// Gives the stored coordinates, before any placement; callers pass the result on to
// host::placePoint.
MPoint pointOf(const host::MeshGeometry& geometry, int vertex) {
    const float* p = geometry.point(vertex);
    return MPoint(p[0], p[1], p[2]);
}

// Keeps the order of first appearance. The search is linear, so the cost grows with the square of
// the list length, which suits the few neighbours of one polygon.
void appendUnique(MIntArray& list, int value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) {
        list.append(value);
    }
}

} // namespace

// A constructor cannot return a status, so the outcome of reset goes out through the pointer. The
// other two constructors do the same.
MItMeshPolygon::MItMeshPolygon(const MObject& polyObject, MStatus* status) {
    setStatus(status, reset(polyObject));
}

MItMeshPolygon::MItMeshPolygon(const MObject& polyObject, const MObject& component, MStatus* status) {
    setStatus(status, reset(polyObject, component));
}

MItMeshPolygon::MItMeshPolygon(const MDagPath& polyObject, const MObject& component, MStatus* status) {
    setStatus(status, reset(polyObject, component));
}

MStatus MItMeshPolygon::reset(const MObject& polyObject, const MObject& component) {
    // The argument-free reset later tests placement_.hasPath to decide whether to repeat this form
    // or the path form.
    placement_.fromObject(polyObject);
    mesh_ = polyObject;
    component_ = component;
    return host::startWalk(mesh_, component_, host::MeshElement::Face, "MItMeshPolygon", geometry_, walk_);
}

MStatus MItMeshPolygon::reset(const MDagPath& polyObject, const MObject& component) {
    const MStatus found = placement_.fromPath(polyObject, mesh_, "MItMeshPolygon");
    component_ = component;
    if (!found) {
        // Without this, queries would go on answering for the previous mesh. With geometry_ null,
        // checkCurrent reports that there is no mesh.
        geometry_ = nullptr;
        walk_ = host::ElementWalk();
        return found;
    }
    return host::startWalk(mesh_, component_, host::MeshElement::Face, "MItMeshPolygon", geometry_, walk_);
}

MStatus MItMeshPolygon::reset() {
    if (placement_.hasPath) {
        // Copied first, because the reset it is passed to refills placement_ while still reading
        // its argument.
        const MDagPath path = placement_.path;
        return reset(path, component_);
    }
    return reset(mesh_, component_);
}

bool MItMeshPolygon::isDone(MStatus* status) const {
    // Succeeds even without a mesh, since only walk_ is asked.
    setStatus(status, MStatus::kSuccess);
    return walk_.isDone();
}

// Returns kSuccess whatever the walk does, so a loop has to test isDone to find its end.
MStatus MItMeshPolygon::next() {
    walk_.next();
    return MStatus::kSuccess;
}

// The length of the walk, not the number of faces in the mesh. The value is returned even when
// status reports failure.
int MItMeshPolygon::count(MStatus* status) const {
    setStatus(status, geometry_ ? MStatus::kSuccess : MStatus::kFailure);
    return walk_.count;
}

// Guards the queries below. The null test has to come first, as the range test reads geometry_.
// The range is that of the whole mesh, so a face reached by setIndex passes even if the component
// does not hold it.
MStatus MItMeshPolygon::checkCurrent() const {
    if (!geometry_) {
        return failure(MStatus::kFailure, "MItMeshPolygon: no mesh");
    }
    if (!host::inRange(walk_.current, geometry_->faceCount())) {
        return failure(MStatus::kFailure, "MItMeshPolygon: not on a polygon");
    }
    return MStatus::kSuccess;
}

// Returns the first failure of the two steps. The matrix may be used only when this succeeds.
MStatus MItMeshPolygon::checkCurrentIn(MSpace::Space space, MMatrix& matrix) const {
    const MStatus valid = checkCurrent();
    return valid ? placement_.matrixFor(space, matrix) : valid;
}

// walk_.current is returned even when the check fails, so a caller that may be past the end needs
// status.
int MItMeshPolygon::index(MStatus* status) const {
    setStatus(status, checkCurrent());
    return walk_.current;
}

// Takes a face number of the mesh, not a position within the component, and does not test whether
// the component holds that face. On failure neither the walk nor prevIndex changes.
MStatus MItMeshPolygon::setIndex(int index, int& prevIndex) {
    if (!geometry_) {
        return failure(MStatus::kFailure, "MItMeshPolygon: no mesh");
    }
    if (!host::inRange(index, geometry_->faceCount())) {
        return failure(MStatus::kInvalidParameter,
                       "MItMeshPolygon::setIndex: polygon " + std::to_string(index) + " is out of range");
    }
    // Has to be read before jumpTo moves the walk.
    prevIndex = walk_.current;
    walk_.jumpTo(index);
    return MStatus::kSuccess;
}

int MItMeshPolygon::polygonVertexCount(MStatus* status) const {
    const MStatus valid = checkCurrent();
    setStatus(status, valid);
    return valid ? geometry_->faceSize(walk_.current) : 0;
}

// Turns a corner number of the polygon into a vertex number of the mesh. Corners count from 0, so
// a quad takes 0 to 3; anything else gives -1 and kInvalidParameter. point and getUVIndex rely on
// this for their own checks.
int MItMeshPolygon::vertexIndex(int localVertexIndex, MStatus* status) const {
    MStatus valid = checkCurrent();
    if (valid && !host::inRange(localVertexIndex, geometry_->faceSize(walk_.current))) {
        valid = failure(MStatus::kInvalidParameter,
                        "MItMeshPolygon: the polygon has no vertex " + std::to_string(localVertexIndex));
    }
    setStatus(status, valid);
    return valid ? geometry_->faceVertices(walk_.current)[localVertexIndex] : -1;
}

MStatus MItMeshPolygon::getVertices(MIntArray& vertices) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    const host::IndexRange range = geometry_->faceVertices(walk_.current);
    // Replaces the caller's array instead of adding to it. The order is the corner order that
    // vertexIndex uses.
    vertices = MIntArray(range.begin(), static_cast<unsigned int>(range.size()));
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getEdges(MIntArray& edges) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    const host::IndexRange range = geometry_->faceEdges(walk_.current);
    edges = MIntArray(range.begin(), static_cast<unsigned int>(range.size()));
    return MStatus::kSuccess;
}

MPoint MItMeshPolygon::point(int localVertexIndex, MSpace::Space space, MStatus* status) const {
    MStatus valid;
    // This also checks the current polygon, so the matrix is fetched only once the corner is known
    // to exist.
    const int vertex = vertexIndex(localVertexIndex, &valid);
    MMatrix matrix;
    if (valid) {
        valid = placement_.matrixFor(space, matrix);
    }
    setStatus(status, valid);
    return valid ? host::placePoint(pointOf(*geometry_, vertex), matrix) : MPoint();
}

MStatus MItMeshPolygon::getPoints(MPointArray& points, MSpace::Space space) const {
    MMatrix matrix;
    const MStatus valid = checkCurrentIn(space, matrix);
    if (!valid) {
        return valid;
    }
    const host::IndexRange vertices = geometry_->faceVertices(walk_.current);
    // Sized up front and then filled by index, so entry i belongs to the same corner as entry i of
    // getVertices.
    points.setLength(static_cast<unsigned int>(vertices.size()));
    for (int i = 0; i < vertices.size(); ++i) {
        points[static_cast<unsigned int>(i)] = host::placePoint(pointOf(*geometry_, vertices[i]), matrix);
    }
    return MStatus::kSuccess;
}

MPoint MItMeshPolygon::center(MSpace::Space space, MStatus* status) const {
    MMatrix matrix;
    const MStatus valid = checkCurrentIn(space, matrix);
    setStatus(status, valid);
    if (!valid) {
        return MPoint();
    }
    const host::IndexRange vertices = geometry_->faceVertices(walk_.current);
    // The plain mean of the corners, not weighted by area: (0,0,0), (2,0,0), (2,2,0) and (0,2,0)
    // sum to (4,4,0), and dividing by 4 gives (1,1,0). Summing first means a single transform at
    // the end.
    double sum[3] = {0.0, 0.0, 0.0};
    for (int vertex : vertices) {
        const float* p = geometry_->point(vertex);
        for (int axis = 0; axis < 3; ++axis) {
            sum[axis] += p[axis];
        }
    }
    return host::placePoint(
        MPoint(sum[0] / vertices.size(), sum[1] / vertices.size(), sum[2] / vertices.size()), matrix);
}

MStatus MItMeshPolygon::getNormal(MVector& normal, MSpace::Space space) const {
    MMatrix matrix;
    const MStatus valid = checkCurrentIn(space, matrix);
    if (!valid) {
        return valid;
    }
    const auto n = geometry_->faceNormal(walk_.current);
    normal = MVector(n[0], n[1], n[2]);
    // With the identity matrix the stored normal is returned as it is, without an inverse or a new
    // normalization. Otherwise a scale of 2 along x turns the direction (1,1,0) into (0.5,1,0),
    // which is then brought back to unit length.
    if (matrix != MMatrix::identity) {
        // Normals follow the inverse transpose, to stay perpendicular under non-uniform scale.
        normal = (normal * matrix.inverse().transpose()).normal();
    }
    return MStatus::kSuccess;
}

bool MItMeshPolygon::onBoundary(MStatus* status) const {
    const MStatus valid = checkCurrent();
    setStatus(status, valid);
    if (!valid) {
        return false;
    }
    for (int edge : geometry_->faceEdges(walk_.current)) {
        // One open edge is enough. An edge shared by three or more faces does not count as a
        // boundary.
        if (geometry_->edgeFaces(edge).size() < 2) {
            return true;
        }
    }
    return false;
}

// ---- triangulation ----

MStatus MItMeshPolygon::numTriangles(int& triangleCount) const {
    const MStatus valid = checkCurrent();
    // On failure triangleCount is left as it was.
    if (valid) {
        triangleCount = geometry_->faceTriangleCount(walk_.current);
    }
    return valid;
}

MStatus MItMeshPolygon::getTriangle(int localTriangleIndex, MPointArray& points, MIntArray& vertexList,
                                    MSpace::Space space) const {
    MMatrix matrix;
    const MStatus valid = checkCurrentIn(space, matrix);
    if (!valid) {
        return valid;
    }
    if (!host::inRange(localTriangleIndex, geometry_->faceTriangleCount(walk_.current))) {
        return failure(MStatus::kInvalidParameter,
                       "MItMeshPolygon::getTriangle: the polygon has no triangle " +
                           std::to_string(localTriangleIndex));
    }
    // Triangles are numbered across the whole mesh, with those of one face in a row. If the face
    // starts at triangle 10, local triangle 1 is number 11.
    const int triangle = geometry_->faceTriangleOffset(walk_.current) + localTriangleIndex;
    points.setLength(3);
    vertexList.setLength(3);
    for (unsigned int corner = 0; corner < 3; ++corner) {
        const int vertex = geometry_->triangleVertex(triangle, static_cast<int>(corner));
        // A vertex number of the mesh, not a corner number within the polygon.
        vertexList[corner] = vertex;
        points[corner] = host::placePoint(pointOf(*geometry_, vertex), matrix);
    }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getTriangles(MPointArray& points, MIntArray& vertexList, MSpace::Space space) const {
    MMatrix matrix;
    const MStatus valid = checkCurrentIn(space, matrix);
    if (!valid) {
        return valid;
    }
    const int first = geometry_->faceTriangleOffset(walk_.current);
    const int count = geometry_->faceTriangleCount(walk_.current);
    // Three entries per triangle, with shared vertices repeated: two triangles give six entries,
    // the second in slots 3 to 5. Both arrays use the same slots.
    points.setLength(3 * static_cast<unsigned int>(count));
    vertexList.setLength(3 * static_cast<unsigned int>(count));
    unsigned int out = 0;
    for (int triangle = first; triangle < first + count; ++triangle) {
        for (int corner = 0; corner < 3; ++corner, ++out) {
            const int vertex = geometry_->triangleVertex(triangle, corner);
            vertexList[out] = vertex;
            points[out] = host::placePoint(pointOf(*geometry_, vertex), matrix);
        }
    }
    return MStatus::kSuccess;
}

// ---- UVs ----

bool MItMeshPolygon::hasUVs(MStatus* status) const {
    const MStatus valid = checkCurrent();
    setStatus(status, valid);
    // The test of valid has to stay on the left, as geometry_ may be null when it is false.
    return valid && geometry_->faceHasUVs(walk_.current);
}

MStatus MItMeshPolygon::getUVIndex(int localVertexIndex, int& uvIndex, const MString* uvSet) const {
    MStatus valid;
    // Called only for its checks, and the vertex number is dropped: UVs are stored per face
    // corner, since one vertex can have different UVs in different faces.
    vertexIndex(localVertexIndex, &valid);
    if (!valid) {
        return valid;
    }
    // The name is only checked here; the lookup that follows takes no set name.
    if (!host::namesUVSet(*geometry_, uvSet)) {
        return failure(MStatus::kInvalidParameter, "MItMeshPolygon: unknown UV set");
    }
    // Corners are numbered face after face: for a face whose corners start at 8, local corner 2 is
    // number 10. A negative id marks a corner without a UV.
    const int id = geometry_->faceVertexUV(geometry_->faceOffset(walk_.current) + localVertexIndex);
    if (id < 0) {
        return failure(MStatus::kFailure, "MItMeshPolygon: the polygon has no UVs");
    }
    uvIndex = id;
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getUV(int localVertexIndex, float2& uv, const MString* uvSet) const {
    int id = -1;
    const MStatus status = getUVIndex(localVertexIndex, id, uvSet);
    // id is a usable index only on success; on failure uv is not written.
    if (status) {
        uv[0] = geometry_->uvSet().u[static_cast<size_t>(id)];
        uv[1] = geometry_->uvSet().v[static_cast<size_t>(id)];
    }
    return status;
}

// Finds the polygon's triangle nearest to the UV, then applies the barycentric weights found there
// to the triangle's mesh points. A UV outside the polygon but within tolerance gives the nearest
// point on the polygon.
MStatus MItMeshPolygon::getPointAtUV(MPoint& point, float2& uvPoint, MSpace::Space space,
                                     const MString* uvSet, float tolerance) const {
    MMatrix matrix;
    const MStatus valid = checkCurrentIn(space, matrix);
    if (!valid) {
        return valid;
    }
    if (!host::namesUVSet(*geometry_, uvSet)) {
        return failure(MStatus::kInvalidParameter, "MItMeshPolygon::getPointAtUV: unknown UV set");
    }
    const int face = walk_.current;
    // Must come before the loop, which casts UV ids to size_t: a negative id would become a huge
    // index.
    if (!geometry_->faceHasUVs(face)) {
        return failure(MStatus::kFailure, "MItMeshPolygon::getPointAtUV: the polygon has no UVs");
    }
    const host::MeshUVSet& uvs = geometry_->uvSet();
    const double query[3] = {uvPoint[0], uvPoint[1], 0.0};
    // A negative tolerance counts as zero. With 0.01 the reach is 0.010001; it is squared below so
    // that distances can be compared without a square root.
    const double reach = std::max(0.0, static_cast<double>(tolerance)) + kUVOnEdgeSlack;
    double bestDistance = reach * reach;
    int bestTriangle = -1;
    double bestWeights[3] = {0.0, 0.0, 0.0};
    // Each triangle of the polygon in UV space: the nearest one within reach holds the UV.
    const int first = geometry_->faceTriangleOffset(face);
    for (int triangle = first; triangle < first + geometry_->faceTriangleCount(face); ++triangle) {
        float corners[3][3];
        for (int corner = 0; corner < 3; ++corner) {
            // triangleCorner gives the face corner that UVs are stored by, while triangleVertex,
            // used for positions further down, gives the mesh vertex.
            const int id = geometry_->faceVertexUV(geometry_->triangleCorner(triangle, corner));
            corners[corner][0] = uvs.u[static_cast<size_t>(id)];
            corners[corner][1] = uvs.v[static_cast<size_t>(id)];
            // The triangle test works in three dimensions, so UVs are laid in the plane z = 0,
            // like the query.
            corners[corner][2] = 0.0f;
        }
        double nearest[3];
        double weights[3];
        host::closestPointOnTriangle(query, corners[0], corners[1], corners[2], nearest, weights);
        const double du = nearest[0] - query[0];
        const double dv = nearest[1] - query[1];
        const double distance = du * du + dv * dv;
        // The first hit may lie exactly at the reach, but later ones must be strictly nearer. A UV
        // on an edge shared by two triangles therefore stays with the first of them.
        if (distance <= bestDistance && (bestTriangle < 0 || distance < bestDistance)) {
            bestDistance = distance;
            bestTriangle = triangle;
            std::copy(weights, weights + 3, bestWeights);
        }
    }
    if (bestTriangle < 0) {
        return failure(MStatus::kFailure,
                       "MItMeshPolygon::getPointAtUV: the UV is outside polygon " + std::to_string(face));
    }
    // Weights of 0.5, 0.5 and 0 give the midpoint of the first two corners. The sum is made in
    // stored coordinates and placed once.
    double position[3] = {0.0, 0.0, 0.0};
    for (int corner = 0; corner < 3; ++corner) {
        const float* p = geometry_->point(geometry_->triangleVertex(bestTriangle, corner));
        for (int axis = 0; axis < 3; ++axis) {
            position[axis] += bestWeights[corner] * p[axis];
        }
    }
    point = host::placePoint(MPoint(position[0], position[1], position[2]), matrix);
    return MStatus::kSuccess;
}

// ---- neighbourhood ----

MStatus MItMeshPolygon::getConnectedVertices(MIntArray& vertexList) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    const host::IndexRange own = geometry_->faceVertices(walk_.current);
    vertexList.clear();
    for (int vertex : own) {
        for (int edge : geometry_->vertexEdges(vertex)) {
            const int other = geometry_->otherEnd(edge, vertex);
            // Skips the polygon's own corners, leaving the vertices one edge away. For a quad
            // inside a regular grid that is 8: each corner has two edges leading outward. Vertices
            // diagonally across from a corner are not found.
            if (std::find(own.begin(), own.end(), other) == own.end()) {
                appendUnique(vertexList, other);
            }
        }
    }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getConnectedFaces(MIntArray& faceList) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    faceList.clear();
    for (int edge : geometry_->faceEdges(walk_.current)) {
        for (int face : geometry_->edgeFaces(edge)) {
            // Edge lists include the polygon itself, which is skipped. Faces that touch it only at
            // a corner are not found, so a quad inside a grid gives 4. A neighbour sharing two
            // edges is met twice, hence appendUnique.
            if (face != walk_.current) {
                appendUnique(faceList, face);
            }
        }
    }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getConnectedEdges(MIntArray& edgeList) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    const host::IndexRange own = geometry_->faceEdges(walk_.current);
    edgeList.clear();
    for (int vertex : geometry_->faceVertices(walk_.current)) {
        for (int edge : geometry_->vertexEdges(vertex)) {
            // Keeps the edges that leave the polygon's corners without being part of its outline.
            // One that joins two of its corners is met from both ends, and appendUnique stores it
            // once.
            if (std::find(own.begin(), own.end(), edge) == own.end()) {
                appendUnique(edgeList, edge);
            }
        }
    }
    return MStatus::kSuccess;
}
