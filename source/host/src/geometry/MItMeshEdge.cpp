/*
 * Walks the edges of a mesh and answers questions about the current one through a cursor that
 * holds the geometry, the walk position and the placement. The constructors create the cursor and
 * then run the same reset that callers can use later, so both paths report errors alike. Queries
 * first check that the cursor stands on an edge, then look up the geometry's tables by the current
 * index. Methods that fill an output argument leave it untouched on failure.
 */
#include <maya/MItMeshEdge.h>

#include <host/geometry/MeshIteration.h>

#include <host/geometry/MeshGeometry.h>

#include "meshApi.h"

#include <algorithm>

using host::failure;
using host::setStatus;

namespace {

std::unique_ptr<host::MeshCursor> makeCursor() {
    return std::make_unique<host::MeshCursor>(host::MeshElement::Edge, "MItMeshEdge");
}

} // namespace

MItMeshEdge::~MItMeshEdge() = default;

MStatus MItMeshEdge::checkCurrent() const {
    return cursor_->checkCurrent();
}

MItMeshEdge::MItMeshEdge(const MObject& polyObject, MStatus* status)
    : cursor_(makeCursor()) {
    setStatus(status, reset(polyObject));
}

MItMeshEdge::MItMeshEdge(const MObject& polyObject, const MObject& component, MStatus* status)
    : cursor_(makeCursor()) {
    setStatus(status, reset(polyObject, component));
}

MItMeshEdge::MItMeshEdge(const MDagPath& polyObject, const MObject& component, MStatus* status)
    : cursor_(makeCursor()) {
    setStatus(status, reset(polyObject, component));
}

MStatus MItMeshEdge::reset(const MObject& polyObject, const MObject& component) {
    return cursor_->reset(polyObject, component);
}

MStatus MItMeshEdge::reset(const MDagPath& polyObject, const MObject& component) {
    return cursor_->reset(polyObject, component);
}

MStatus MItMeshEdge::reset() {
    return cursor_->reset();
}

bool MItMeshEdge::isDone(MStatus* status) const {
    return cursor_->isDone(status);
}

MStatus MItMeshEdge::next() {
    // Success is reported even when the walk has run out, so loops have to end on isDone rather
    // than on this status.
    cursor_->next();
    return MStatus::kSuccess;
}

int MItMeshEdge::count(MStatus* status) const {
    return cursor_->count(status);
}

int MItMeshEdge::index(MStatus* status) const {
    // The stored index is returned even when the check fails, so the status alone tells whether it
    // can be used.
    setStatus(status, checkCurrent());
    return cursor_->walk.current;
}

int MItMeshEdge::index(int which, MStatus* status) const {
    MStatus valid = checkCurrent();
    // The end is tested after the cursor check, so a missing current edge keeps its own error
    // instead of this one.
    if (valid && which != 0 && which != 1) {
        valid = failure(MStatus::kInvalidParameter, "MItMeshEdge::index: an edge has ends 0 and 1");
    }
    setStatus(status, valid);
    return valid ? cursor_->geometry->edgeVertices(cursor_->walk.current)[static_cast<size_t>(which)] : -1;
}

MStatus MItMeshEdge::setIndex(int index, int& prevIndex) {
    // Asks for a mesh, not for a current edge, so a jump is also accepted after the walk has
    // ended.
    if (!cursor_->geometry) {
        return failure(MStatus::kFailure, "MItMeshEdge: no mesh");
    }
    if (!host::inRange(index, cursor_->geometry->edgeCount())) {
        return failure(MStatus::kInvalidParameter,
                       "MItMeshEdge::setIndex: edge " + std::to_string(index) + " is out of range");
    }
    // Read before the jump, which moves the current index.
    prevIndex = cursor_->walk.current;
    cursor_->walk.jumpTo(index);
    return MStatus::kSuccess;
}

MPoint MItMeshEdge::point(int which, MSpace::Space space, MStatus* status) const {
    MStatus valid;
    const int vertex = index(which, &valid);
    MMatrix matrix;
    // On failure vertex is -1, so neither the matrix nor the point table may be used before this
    // test.
    if (valid) {
        valid = cursor_->placement.matrixFor(space, matrix);
    }
    setStatus(status, valid);
    if (!valid) {
        return MPoint();
    }
    const float* p = cursor_->geometry->point(vertex);
    return host::placePoint(MPoint(p[0], p[1], p[2]), matrix);
}

MPoint MItMeshEdge::center(MSpace::Space space, MStatus* status) const {
    MStatus valid;
    const MPoint a = point(0, space, &valid);
    // The second call needs no status of its own: it uses the same cursor and space as the first,
    // so it succeeds or fails with it.
    const MPoint b = point(1, space);
    setStatus(status, valid);
    if (!valid) {
        return MPoint();
    }
    return MPoint((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

MStatus MItMeshEdge::getLength(double& length, MSpace::Space space) const {
    MStatus valid;
    const MPoint a = point(0, space, &valid);
    if (valid) {
        // Measures between placed points, so scale counts: an edge 1 long measures 2 under a
        // matrix that scales by 2.
        length = a.distanceTo(point(1, space));
    }
    return valid;
}

MStatus MItMeshEdge::getConnectedFaces(MIntArray& faceList) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    const host::IndexRange faces = cursor_->geometry->edgeFaces(cursor_->walk.current);
    faceList = MIntArray(faces.begin(), static_cast<unsigned int>(faces.size()));
    return MStatus::kSuccess;
}

MStatus MItMeshEdge::numConnectedFaces(int& faceCount) const {
    const MStatus valid = checkCurrent();
    if (valid) {
        faceCount = cursor_->geometry->edgeFaces(cursor_->walk.current).size();
    }
    return valid;
}

MStatus MItMeshEdge::getConnectedEdges(MIntArray& edgeList) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    edgeList.clear();
    // Gathers the edges at end 0, then those at end 1. In a lone triangle with edges 0-1, 1-2 and
    // 2-0, edge 0 yields edge 2 first and then edge 1.
    for (int end = 0; end < 2; ++end) {
        for (int edge :
             cursor_->geometry->vertexEdges(cursor_->geometry->edgeVertices(cursor_->walk.current)[static_cast<size_t>(end)])) {
            if (edge != cursor_->walk.current &&
                std::find(edgeList.begin(), edgeList.end(), edge) == edgeList.end()) {
                edgeList.append(edge);
            }
        }
    }
    return MStatus::kSuccess;
}

bool MItMeshEdge::onBoundary(MStatus* status) const {
    const MStatus valid = checkCurrent();
    setStatus(status, valid);
    // One face or none makes a boundary; an edge shared by three faces is not one.
    return valid && cursor_->geometry->edgeFaces(cursor_->walk.current).size() < 2;
}
