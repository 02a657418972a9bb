/*
 * Walks the polygons of a mesh and reports the current one's vertices, edges, triangles, UVs,
 * normal and neighbours. A cursor owns the position, the geometry and the placement; methods check
 * it first and then read the geometry's tables by the current face index. Positions are stored in
 * object space and carried to the requested space by a matrix as the last step. Triangles and face
 * corners are numbered across the whole mesh, so local indices are turned into mesh-wide ones by
 * adding the face's offset.
 */
#include <maya/MItMeshPolygon.h>

#include <host/geometry/MeshIteration.h>

#include <host/geometry/MeshGeometry.h>
#include <host/geometry/TriangleBvh.h>

#include "meshApi.h"

#include <algorithm>
#include <limits>

using host::failure;
using host::setStatus;

namespace {

// UVs closer than this (in UV units) to a polygon count as on it even with a zero tolerance, so that
// a UV on an edge shared by two triangles is not lost to rounding.
constexpr double kUVOnEdgeSlack = 1e-6;

// The vertex is not checked here, so callers must pass one obtained from the geometry or already
// validated.
MPoint pointOf(const host::MeshGeometry& geometry, int vertex) {
    const float* p = geometry.point(vertex);
    return MPoint(p[0], p[1], p[2]);
}

// A linear search that keeps first-seen order: adding 7 to [4, 7] changes nothing, adding 9 gives
// [4, 7, 9]. The neighbour lists it serves are usually short.
void appendUnique(MIntArray& list, int value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) {
        list.append(value);
    }
}

} // namespace

namespace {

std::unique_ptr<host::MeshCursor> makeCursor() {
    return std::make_unique<host::MeshCursor>(host::MeshElement::Face, "MItMeshPolygon");
}

} // namespace

MItMeshPolygon::~MItMeshPolygon() = default;

MStatus MItMeshPolygon::checkCurrent() const {
    return cursor_->checkCurrent();
}

// Checks the current face and fetches the matrix for the space in one call; the callers here
// return on failure before they touch the matrix.
MStatus MItMeshPolygon::checkCurrentIn(MSpace::Space space, MMatrix& matrix) const {
    return cursor_->checkCurrentIn(space, matrix);
}

MItMeshPolygon::MItMeshPolygon(const MObject& polyObject, MStatus* status)
    : cursor_(makeCursor()) {
    setStatus(status, reset(polyObject));
}

MItMeshPolygon::MItMeshPolygon(const MObject& polyObject, const MObject& component, MStatus* status)
    : cursor_(makeCursor()) {
    setStatus(status, reset(polyObject, component));
}

MItMeshPolygon::MItMeshPolygon(const MDagPath& polyObject, const MObject& component, MStatus* status)
    : cursor_(makeCursor()) {
    setStatus(status, reset(polyObject, component));
}

MStatus MItMeshPolygon::reset(const MObject& polyObject, const MObject& component) {
    return cursor_->reset(polyObject, component);
}

MStatus MItMeshPolygon::reset(const MDagPath& polyObject, const MObject& component) {
    return cursor_->reset(polyObject, component);
}

MStatus MItMeshPolygon::reset() {
    return cursor_->reset();
}

bool MItMeshPolygon::isDone(MStatus* status) const {
    return cursor_->isDone(status);
}

MStatus MItMeshPolygon::next() {
    // The result does not reveal the end of the walk; isDone does.
    cursor_->next();
    return MStatus::kSuccess;
}

int MItMeshPolygon::count(MStatus* status) const {
    return cursor_->count(status);
}

int MItMeshPolygon::index(MStatus* status) const {
    // The index comes back even if the check failed, so callers must look at the status.
    setStatus(status, checkCurrent());
    return cursor_->walk.current;
}

MStatus MItMeshPolygon::setIndex(int index, int& prevIndex) {
    // Needs a mesh but no current face, which lets a caller jump back in after the walk is done.
    if (!cursor_->geometry) {
        return failure(MStatus::kFailure, "MItMeshPolygon: no mesh");
    }
    if (!host::inRange(index, cursor_->geometry->faceCount())) {
        return failure(MStatus::kInvalidParameter,
                       "MItMeshPolygon::setIndex: polygon " + std::to_string(index) + " is out of range");
    }
    // Saved first, because the jump replaces the current index.
    prevIndex = cursor_->walk.current;
    cursor_->walk.jumpTo(index);
    return MStatus::kSuccess;
}

int MItMeshPolygon::polygonVertexCount(MStatus* status) const {
    const MStatus valid = checkCurrent();
    setStatus(status, valid);
    // Zero on failure makes a loop over the polygon's vertices do nothing.
    return valid ? cursor_->geometry->faceSize(cursor_->walk.current) : 0;
}

int MItMeshPolygon::vertexIndex(int localVertexIndex, MStatus* status) const {
    MStatus valid = checkCurrent();
    // Local indices count from 0 within the polygon, so a quad accepts 0 to 3. The current face is
    // read after the check has passed, as its size is looked up by that index.
    if (valid && !host::inRange(localVertexIndex, cursor_->geometry->faceSize(cursor_->walk.current))) {
        valid = failure(MStatus::kInvalidParameter,
                        "MItMeshPolygon: the polygon has no vertex " + std::to_string(localVertexIndex));
    }
    setStatus(status, valid);
    return valid ? cursor_->geometry->faceVertices(cursor_->walk.current)[localVertexIndex] : -1;
}

MStatus MItMeshPolygon::getVertices(MIntArray& vertices) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    const host::IndexRange range = cursor_->geometry->faceVertices(cursor_->walk.current);
    vertices = MIntArray(range.begin(), static_cast<unsigned int>(range.size()));
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getEdges(MIntArray& edges) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    const host::IndexRange range = cursor_->geometry->faceEdges(cursor_->walk.current);
    edges = MIntArray(range.begin(), static_cast<unsigned int>(range.size()));
    return MStatus::kSuccess;
}

MPoint MItMeshPolygon::point(int localVertexIndex, MSpace::Space space, MStatus* status) const {
    MStatus valid;
    const int vertex = vertexIndex(localVertexIndex, &valid);
    MMatrix matrix;
    // vertexIndex has already checked the cursor and the local index, so what remains is to find
    // the matrix. A failure there replaces the earlier success and is what the caller sees.
    if (valid) {
        valid = cursor_->placement.matrixFor(space, matrix);
    }
    setStatus(status, valid);
    return valid ? host::placePoint(pointOf(*cursor_->geometry, vertex), matrix) : MPoint();
}

MStatus MItMeshPolygon::getPoints(MPointArray& points, MSpace::Space space) const {
    MMatrix matrix;
    const MStatus valid = checkCurrentIn(space, matrix);
    if (!valid) {
        return valid;
    }
    const host::IndexRange vertices = cursor_->geometry->faceVertices(cursor_->walk.current);
    // Sized before the loop because the elements are assigned by index, not appended.
    points.setLength(static_cast<unsigned int>(vertices.size()));
    for (int i = 0; i < vertices.size(); ++i) {
        points[static_cast<unsigned int>(i)] = host::placePoint(pointOf(*cursor_->geometry, vertices[i]), matrix);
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
    const host::IndexRange vertices = cursor_->geometry->faceVertices(cursor_->walk.current);
    // Averages the vertices, which is not the area centroid when they are unevenly spaced. For
    // corners (0,0,0), (2,0,0), (2,2,0) and (0,2,0) it gives (1,1,0). The sum is taken in object
    // space so that one transform is enough. Division is well defined because validated polygons
    // have at least three vertices.
    double sum[3] = {0.0, 0.0, 0.0};
    for (int vertex : vertices) {
        const float* p = cursor_->geometry->point(vertex);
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
    // A unit vector, or zero for a face without area.
    const auto n = cursor_->geometry->faceNormal(cursor_->walk.current);
    normal = MVector(n[0], n[1], n[2]);
    // The identity test spares the inverse. Otherwise the result must be normalized again, since
    // the inverse transpose changes lengths: scaling by (2,1,1) turns the direction (1,1,0) into
    // (0.5,1,0).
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
    for (int edge : cursor_->geometry->faceEdges(cursor_->walk.current)) {
        // One edge with fewer than two faces is enough. A polygon that touches the rim at just a
        // vertex does not count.
        if (cursor_->geometry->edgeFaces(edge).size() < 2) {
            return true;
        }
    }
    return false;
}

// ---- triangulation ----

MStatus MItMeshPolygon::numTriangles(int& triangleCount) const {
    const MStatus valid = checkCurrent();
    if (valid) {
        triangleCount = cursor_->geometry->faceTriangleCount(cursor_->walk.current);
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
    // A polygon of n vertices has n - 2 triangles, so a pentagon accepts 0 to 2.
    if (!host::inRange(localTriangleIndex, cursor_->geometry->faceTriangleCount(cursor_->walk.current))) {
        return failure(MStatus::kInvalidParameter,
                       "MItMeshPolygon::getTriangle: the polygon has no triangle " +
                           std::to_string(localTriangleIndex));
    }
    // Local to mesh-wide number: if two quads come first in the mesh, the second starts at
    // triangle 2, so its local triangle 1 is triangle 3.
    const int triangle = cursor_->geometry->faceTriangleOffset(cursor_->walk.current) + localTriangleIndex;
    points.setLength(3);
    vertexList.setLength(3);
    for (unsigned int corner = 0; corner < 3; ++corner) {
        const int vertex = cursor_->geometry->triangleVertex(triangle, static_cast<int>(corner));
        vertexList[corner] = vertex;
        points[corner] = host::placePoint(pointOf(*cursor_->geometry, vertex), matrix);
    }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getTriangles(MPointArray& points, MIntArray& vertexList, MSpace::Space space) const {
    MMatrix matrix;
    const MStatus valid = checkCurrentIn(space, matrix);
    if (!valid) {
        return valid;
    }
    // The face's triangles are consecutive, so its offset and count describe them completely. Both
    // outputs are flat with three entries per triangle: a quad fills 6, and entry 3 starts its
    // second triangle.
    const int first = cursor_->geometry->faceTriangleOffset(cursor_->walk.current);
    const int count = cursor_->geometry->faceTriangleCount(cursor_->walk.current);
    points.setLength(3 * static_cast<unsigned int>(count));
    vertexList.setLength(3 * static_cast<unsigned int>(count));
    unsigned int out = 0;
    for (int triangle = first; triangle < first + count; ++triangle) {
        for (int corner = 0; corner < 3; ++corner, ++out) {
            const int vertex = cursor_->geometry->triangleVertex(triangle, corner);
            vertexList[out] = vertex;
            points[out] = host::placePoint(pointOf(*cursor_->geometry, vertex), matrix);
        }
    }
    return MStatus::kSuccess;
}

// ---- UVs ----

bool MItMeshPolygon::hasUVs(MStatus* status) const {
    const MStatus valid = checkCurrent();
    setStatus(status, valid);
    return valid && cursor_->geometry->faceHasUVs(cursor_->walk.current);
}

MStatus MItMeshPolygon::getUVIndex(int localVertexIndex, int& uvIndex, const MString* uvSet) const {
    MStatus valid;
    // Called for its checks of the cursor and the local index; the vertex it returns is not
    // needed.
    vertexIndex(localVertexIndex, &valid);
    if (!valid) {
        return valid;
    }
    // The geometry holds a single UV set, so another name has to be refused rather than answered
    // with that set's ids.
    if (!host::namesUVSet(*cursor_->geometry, uvSet)) {
        return failure(MStatus::kInvalidParameter, "MItMeshPolygon: unknown UV set");
    }
    // UV ids are stored per face corner, not per vertex, so a vertex can have different UVs in
    // different polygons. Corner 2 of a face whose offset is 4 is entry 6. A negative id marks an
    // unmapped face.
    const int id = cursor_->geometry->faceVertexUV(cursor_->geometry->faceOffset(cursor_->walk.current) + localVertexIndex);
    if (id < 0) {
        return failure(MStatus::kFailure, "MItMeshPolygon: the polygon has no UVs");
    }
    uvIndex = id;
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getUV(int localVertexIndex, float2& uv, const MString* uvSet) const {
    int id = -1;
    const MStatus status = getUVIndex(localVertexIndex, id, uvSet);
    // The id indexes the UV arrays, so it may be used after success only; on failure uv keeps its
    // old values.
    if (status) {
        uv[0] = cursor_->geometry->uvSet().u[static_cast<size_t>(id)];
        uv[1] = cursor_->geometry->uvSet().v[static_cast<size_t>(id)];
    }
    return status;
}

MStatus MItMeshPolygon::getPointAtUV(MPoint& point, float2& uvPoint, MSpace::Space space,
                                     const MString* uvSet, float tolerance) const {
    MMatrix matrix;
    const MStatus valid = checkCurrentIn(space, matrix);
    if (!valid) {
        return valid;
    }
    if (!host::namesUVSet(*cursor_->geometry, uvSet)) {
        return failure(MStatus::kInvalidParameter, "MItMeshPolygon::getPointAtUV: unknown UV set");
    }
    const int face = cursor_->walk.current;
    // Tested before the loop, because an unmapped face has negative ids that would index outside
    // the UV arrays.
    if (!cursor_->geometry->faceHasUVs(face)) {
        return failure(MStatus::kFailure, "MItMeshPolygon::getPointAtUV: the polygon has no UVs");
    }
    const host::MeshUVSet& uvs = cursor_->geometry->uvSet();
    const double query[3] = {uvPoint[0], uvPoint[1], 0.0};
    // A negative tolerance counts as zero. Distances are compared squared, so a tolerance of 0.01
    // gives a reach of 0.010001 and a limit of about 0.00010002.
    const double reach = std::max(0.0, static_cast<double>(tolerance)) + kUVOnEdgeSlack;
    // Starting the best distance at the limit lets one comparison reject both triangles out of
    // reach and those farther than the best so far.
    double bestDistance = reach * reach;
    int bestTriangle = -1;
    double bestWeights[3] = {0.0, 0.0, 0.0};
    // Each triangle of the polygon in UV space: the nearest one within reach holds the UV.
    const int first = cursor_->geometry->faceTriangleOffset(face);
    for (int triangle = first; triangle < first + cursor_->geometry->faceTriangleCount(face); ++triangle) {
        float corners[3][3];
        for (int corner = 0; corner < 3; ++corner) {
            // triangleCorner yields a face corner, which is what UV ids are keyed by;
            // triangleVertex would lose which face the vertex is seen from.
            const int id = cursor_->geometry->faceVertexUV(cursor_->geometry->triangleCorner(triangle, corner));
            corners[corner][0] = uvs.u[static_cast<size_t>(id)];
            corners[corner][1] = uvs.v[static_cast<size_t>(id)];
            // UVs become points in the plane z = 0, so the 3D closest-point routine can be used
            // for them.
            corners[corner][2] = 0.0f;
        }
        double nearest[3];
        double weights[3];
        host::closestPointOnTriangle(query, corners[0], corners[1], corners[2], nearest, weights);
        const double du = nearest[0] - query[0];
        const double dv = nearest[1] - query[1];
        const double distance = du * du + dv * dv;
        // The first triangle may lie exactly at the limit, but a later one must be strictly
        // nearer. A UV on the diagonal of a quad, at equal distance from both halves, therefore
        // stays with the lower-numbered triangle.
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
    // The weights found in UV space are applied to the same triangle's object-space corners.
    // Weights 0.5, 0.25 and 0.25 on (0,0,0), (4,0,0) and (0,4,0) give (1,1,0).
    double position[3] = {0.0, 0.0, 0.0};
    for (int corner = 0; corner < 3; ++corner) {
        const float* p = cursor_->geometry->point(cursor_->geometry->triangleVertex(bestTriangle, corner));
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
    // Follows the edges leaving the polygon's vertices and keeps the far ends that are not its
    // own. The middle quad of a 3 by 3 grid gets 8 vertices: the four outer corners of the grid
    // are left out, as no edge links them to it.
    const host::IndexRange own = cursor_->geometry->faceVertices(cursor_->walk.current);
    vertexList.clear();
    for (int vertex : own) {
        for (int edge : cursor_->geometry->vertexEdges(vertex)) {
            const int other = cursor_->geometry->otherEnd(edge, vertex);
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
    // Neighbours are faces across an edge, so the middle quad of a 3 by 3 grid has 4, not 8. An
    // edge with more than two faces contributes all the others, and a face sharing several edges
    // is listed once.
    for (int edge : cursor_->geometry->faceEdges(cursor_->walk.current)) {
        for (int face : cursor_->geometry->edgeFaces(edge)) {
            if (face != cursor_->walk.current) {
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
    const host::IndexRange own = cursor_->geometry->faceEdges(cursor_->walk.current);
    edgeList.clear();
    for (int vertex : cursor_->geometry->faceVertices(cursor_->walk.current)) {
        for (int edge : cursor_->geometry->vertexEdges(vertex)) {
            // Keeps edges that touch the polygon without belonging to it. One that joins two of
            // its vertices, such as a diagonal used by other faces, is met from both ends, which
            // is why the append must skip duplicates.
            if (std::find(own.begin(), own.end(), edge) == own.end()) {
                appendUnique(edgeList, edge);
            }
        }
    }
    return MStatus::kSuccess;
}
