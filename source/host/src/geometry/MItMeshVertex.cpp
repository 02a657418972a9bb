/*
 * Walks the vertices of a mesh and reports the current one's position, normal and neighbouring
 * faces, edges and vertices. Each constructor creates a cursor and resets it onto the mesh, and
 * from then on the cursor decides which vertex is current. Queries check the cursor before using
 * its index, because the geometry's per-vertex tables are addressed directly by it. Neighbour
 * lists are copied or derived from those tables, so no search over the mesh takes place.
 */
#include <maya/MItMeshVertex.h>

#include <host/geometry/MeshIteration.h>

#include <host/geometry/MeshGeometry.h>

#include "meshApi.h"

using host::failure;
using host::setStatus;

namespace {

std::unique_ptr<host::MeshCursor> makeCursor() {
    return std::make_unique<host::MeshCursor>(host::MeshElement::Vertex, "MItMeshVertex");
}

} // namespace

MItMeshVertex::~MItMeshVertex() = default;

MStatus MItMeshVertex::checkCurrent() const {
    return cursor_->checkCurrent();
}

MItMeshVertex::MItMeshVertex(const MObject& polyObject, MStatus* status)
    : cursor_(makeCursor()) {
    setStatus(status, reset(polyObject));
}

MItMeshVertex::MItMeshVertex(const MObject& polyObject, const MObject& component, MStatus* status)
    : cursor_(makeCursor()) {
    setStatus(status, reset(polyObject, component));
}

MItMeshVertex::MItMeshVertex(const MDagPath& polyObject, const MObject& component, MStatus* status)
    : cursor_(makeCursor()) {
    setStatus(status, reset(polyObject, component));
}

MStatus MItMeshVertex::reset(const MObject& polyObject, const MObject& component) {
    return cursor_->reset(polyObject, component);
}

MStatus MItMeshVertex::reset(const MDagPath& polyObject, const MObject& component) {
    return cursor_->reset(polyObject, component);
}

MStatus MItMeshVertex::reset() {
    return cursor_->reset();
}

bool MItMeshVertex::isDone(MStatus* status) const {
    return cursor_->isDone(status);
}

MStatus MItMeshVertex::next() {
    // Advancing reports success even at the end; a loop must test isDone.
    cursor_->next();
    return MStatus::kSuccess;
}

int MItMeshVertex::count(MStatus* status) const {
    return cursor_->count(status);
}

int MItMeshVertex::index(MStatus* status) const {
    // Callers need the status, since the index is handed out even when it no longer names a
    // current vertex.
    setStatus(status, checkCurrent());
    return cursor_->walk.current;
}

MStatus MItMeshVertex::setIndex(int index, int& prevIndex) {
    // A mesh is the sole condition on the cursor, so a finished walk can be re-entered at a chosen
    // vertex.
    if (!cursor_->geometry) {
        return failure(MStatus::kFailure, "MItMeshVertex: no mesh");
    }
    if (!host::inRange(index, cursor_->geometry->vertexCount())) {
        return failure(MStatus::kInvalidParameter,
                       "MItMeshVertex::setIndex: vertex " + std::to_string(index) + " is out of range");
    }
    // Has to precede the jump, or the caller would get the new index as the previous one.
    prevIndex = cursor_->walk.current;
    cursor_->walk.jumpTo(index);
    return MStatus::kSuccess;
}

MPoint MItMeshVertex::position(MSpace::Space space, MStatus* status) const {
    MStatus valid = checkCurrent();
    MMatrix matrix;
    // The matrix is looked up after a successful check, so the first error is the one reported.
    if (valid) {
        valid = cursor_->placement.matrixFor(space, matrix);
    }
    setStatus(status, valid);
    if (!valid) {
        return MPoint();
    }
    const float* p = cursor_->geometry->point(cursor_->walk.current);
    return host::placePoint(MPoint(p[0], p[1], p[2]), matrix);
}

MStatus MItMeshVertex::getNormal(MVector& normal, MSpace::Space space) const {
    MStatus valid = checkCurrent();
    MMatrix matrix;
    // The assignment inside the condition keeps the matrix error in valid, so one return serves
    // both failures. The matrix is not requested if the first check fails.
    if (!valid || !(valid = cursor_->placement.matrixFor(space, matrix))) {
        return valid;
    }
    // Passing false gives the adjoining faces equal weight whatever their corner angle. At a cube
    // corner with normals along x, y and z the result is about (0.577, 0.577, 0.577).
    const auto n = cursor_->geometry->vertexNormal(cursor_->walk.current, false);
    normal = MVector(n[0], n[1], n[2]);
    // Normalizing again is needed because the inverse transpose does not keep lengths.
    if (matrix != MMatrix::identity) {
        // Normals follow the inverse transpose, to stay perpendicular under non-uniform scale.
        normal = (normal * matrix.inverse().transpose()).normal();
    }
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getConnectedVertices(MIntArray& vertexList) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    const host::IndexRange edges = cursor_->geometry->vertexEdges(cursor_->walk.current);
    // One entry per edge at the vertex, in the same order as getConnectedEdges, so entry i of both
    // lists belongs together. No duplicates arise, because the geometry merges edges that join the
    // same two vertices.
    vertexList.setLength(static_cast<unsigned int>(edges.size()));
    for (int i = 0; i < edges.size(); ++i) {
        vertexList[static_cast<unsigned int>(i)] = cursor_->geometry->otherEnd(edges[i], cursor_->walk.current);
    }
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getConnectedFaces(MIntArray& faceList) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    // Faces come in increasing order, and a face appears once because meshes with a vertex
    // repeated inside a face are rejected.
    const host::IndexRange faces = cursor_->geometry->vertexFaces(cursor_->walk.current);
    faceList = MIntArray(faces.begin(), static_cast<unsigned int>(faces.size()));
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getConnectedEdges(MIntArray& edgeList) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    const host::IndexRange edges = cursor_->geometry->vertexEdges(cursor_->walk.current);
    edgeList = MIntArray(edges.begin(), static_cast<unsigned int>(edges.size()));
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::numConnectedFaces(int& faceCount) const {
    const MStatus valid = checkCurrent();
    if (valid) {
        // A vertex that no face uses gives 0.
        faceCount = cursor_->geometry->vertexFaces(cursor_->walk.current).size();
    }
    return valid;
}

MStatus MItMeshVertex::numConnectedEdges(int& edgeCount) const {
    const MStatus valid = checkCurrent();
    if (valid) {
        // This can differ from the face count: a corner of a lone quad has two edges but one face.
        edgeCount = cursor_->geometry->vertexEdges(cursor_->walk.current).size();
    }
    return valid;
}

bool MItMeshVertex::onBoundary(MStatus* status) const {
    const MStatus valid = checkCurrent();
    setStatus(status, valid);
    if (!valid) {
        return false;
    }
    // A single open edge puts the vertex on the boundary. A vertex without edges passes through
    // the loop and is reported as not on it.
    for (int edge : cursor_->geometry->vertexEdges(cursor_->walk.current)) {
        if (cursor_->geometry->edgeFaces(edge).size() < 2) {
            return true;
        }
    }
    return false;
}
