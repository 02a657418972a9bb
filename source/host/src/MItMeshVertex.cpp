/*
 * Steps through the vertices of a mesh and answers questions about the current one: position,
 * normal, neighbours and whether it lies on a boundary. The reset overloads record the mesh, its
 * placement and the component, then host::startWalk sets up geometry_ and walk_ for the queries.
 * Queries call checkCurrent before they read the geometry, and position and getNormal then ask
 * placement_ for the matrix of the requested space. A caller loops with isDone and next, or moves
 * with setIndex.
 */
#include <maya/MItMeshVertex.h>

#include <host/MeshGeometry.h>

#include "meshApi.h"

using host::failure;
using host::setStatus;

// The three constructors hand the outcome of reset to the caller through status, as they have no
// return value.
MItMeshVertex::MItMeshVertex(const MObject& polyObject, MStatus* status) {
    setStatus(status, reset(polyObject));
}

MItMeshVertex::MItMeshVertex(const MObject& polyObject, const MObject& component, MStatus* status) {
    setStatus(status, reset(polyObject, component));
}

MItMeshVertex::MItMeshVertex(const MDagPath& polyObject, const MObject& component, MStatus* status) {
    setStatus(status, reset(polyObject, component));
}

MStatus MItMeshVertex::reset(const MObject& polyObject, const MObject& component) {
    placement_.fromObject(polyObject);
    mesh_ = polyObject;
    component_ = component;
    return host::startWalk(mesh_, component_, host::MeshElement::Vertex, "MItMeshVertex", geometry_, walk_);
}

MStatus MItMeshVertex::reset(const MDagPath& polyObject, const MObject& component) {
    const MStatus found = placement_.fromPath(polyObject, mesh_, "MItMeshVertex");
    component_ = component;
    if (!found) {
        // Drops the previous mesh, so that later queries fail instead of answering from old data.
        geometry_ = nullptr;
        walk_ = host::ElementWalk();
        return found;
    }
    return host::startWalk(mesh_, component_, host::MeshElement::Vertex, "MItMeshVertex", geometry_, walk_);
}

// Starts again from the stored mesh and component. The path is copied because the reset it goes to
// overwrites placement_.
MStatus MItMeshVertex::reset() {
    if (placement_.hasPath) {
        const MDagPath path = placement_.path;
        return reset(path, component_);
    }
    return reset(mesh_, component_);
}

bool MItMeshVertex::isDone(MStatus* status) const {
    setStatus(status, MStatus::kSuccess);
    return walk_.isDone();
}

// Does not report the end of the walk; isDone does.
MStatus MItMeshVertex::next() {
    walk_.next();
    return MStatus::kSuccess;
}

int MItMeshVertex::count(MStatus* status) const {
    setStatus(status, geometry_ ? MStatus::kSuccess : MStatus::kFailure);
    return walk_.count;
}

// Tests geometry_ before using it for the range. Any vertex of the mesh passes, whether or not the
// component holds it.
MStatus MItMeshVertex::checkCurrent() const {
    if (!geometry_) {
        return failure(MStatus::kFailure, "MItMeshVertex: no mesh");
    }
    if (!host::inRange(walk_.current, geometry_->vertexCount())) {
        return failure(MStatus::kFailure, "MItMeshVertex: not on a vertex");
    }
    return MStatus::kSuccess;
}

// Returns the stored number even when the check fails; status tells whether it is a vertex.
int MItMeshVertex::index(MStatus* status) const {
    setStatus(status, checkCurrent());
    return walk_.current;
}

// Takes a vertex number of the mesh, not a position in the walk. A rejected index leaves both the
// walk and prevIndex unchanged.
MStatus MItMeshVertex::setIndex(int index, int& prevIndex) {
    if (!geometry_) {
        return failure(MStatus::kFailure, "MItMeshVertex: no mesh");
    }
    if (!host::inRange(index, geometry_->vertexCount())) {
        return failure(MStatus::kInvalidParameter,
                       "MItMeshVertex::setIndex: vertex " + std::to_string(index) + " is out of range");
    }
    // Saved before jumpTo replaces it.
    prevIndex = walk_.current;
    walk_.jumpTo(index);
    return MStatus::kSuccess;
}

MPoint MItMeshVertex::position(MSpace::Space space, MStatus* status) const {
    MStatus valid = checkCurrent();
    MMatrix matrix;
    if (valid) {
        valid = placement_.matrixFor(space, matrix);
    }
    setStatus(status, valid);
    if (!valid) {
        return MPoint();
    }
    const float* p = geometry_->point(walk_.current);
    return host::placePoint(MPoint(p[0], p[1], p[2]), matrix);
}

MStatus MItMeshVertex::getNormal(MVector& normal, MSpace::Space space) const {
    MStatus valid = checkCurrent();
    MMatrix matrix;
    // The matrix is asked for only when the vertex is valid, and its status is stored in valid, so
    // the one return reports whichever step failed.
    if (!valid || !(valid = placement_.matrixFor(space, matrix))) {
        return valid;
    }
    const auto n = geometry_->vertexNormal(walk_.current, false);
    normal = MVector(n[0], n[1], n[2]);
    // The identity case returns the stored normal untouched and avoids the inverse.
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
    const host::IndexRange edges = geometry_->vertexEdges(walk_.current);
    vertexList.setLength(static_cast<unsigned int>(edges.size()));
    for (int i = 0; i < edges.size(); ++i) {
        // One entry per edge, in edge order: entry i is the far end of entry i from
        // getConnectedEdges.
        vertexList[static_cast<unsigned int>(i)] = geometry_->otherEnd(edges[i], walk_.current);
    }
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getConnectedFaces(MIntArray& faceList) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    const host::IndexRange faces = geometry_->vertexFaces(walk_.current);
    // Replaces what the caller's array held; a vertex without faces gives an empty one.
    faceList = MIntArray(faces.begin(), static_cast<unsigned int>(faces.size()));
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getConnectedEdges(MIntArray& edgeList) const {
    const MStatus valid = checkCurrent();
    if (!valid) {
        return valid;
    }
    const host::IndexRange edges = geometry_->vertexEdges(walk_.current);
    edgeList = MIntArray(edges.begin(), static_cast<unsigned int>(edges.size()));
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::numConnectedFaces(int& faceCount) const {
    const MStatus valid = checkCurrent();
    // The count equals the length of the getConnectedFaces result. On failure faceCount is not
    // written.
    if (valid) {
        faceCount = geometry_->vertexFaces(walk_.current).size();
    }
    return valid;
}

MStatus MItMeshVertex::numConnectedEdges(int& edgeCount) const {
    const MStatus valid = checkCurrent();
    // As with the face count, the output is written only for a valid vertex.
    if (valid) {
        edgeCount = geometry_->vertexEdges(walk_.current).size();
    }
    return valid;
}

bool MItMeshVertex::onBoundary(MStatus* status) const {
    const MStatus valid = checkCurrent();
    setStatus(status, valid);
    if (!valid) {
        return false;
    }
    for (int edge : geometry_->vertexEdges(walk_.current)) {
        // One edge with fewer than two faces puts the vertex on the boundary. A vertex without
        // edges never gets here and gives false.
        if (geometry_->edgeFaces(edge).size() < 2) {
            return true;
        }
    }
    return false;
}
