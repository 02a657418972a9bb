/*
 * Walks the vertices, edges or faces of a mesh, over the whole mesh or a component's element list,
 * and picks the matrix that takes its points to the requested space. A cursor reset first fills
 * the placement from an object or a DAG path, then startWalk fetches the geometry and sets up the
 * walk. Null geometry marks a cursor with nothing to read, so the per-element checks test it
 * first.
 */
#include <host/graph/Component.h>
#include <host/geometry/MeshGeometry.h>
#include <host/geometry/MeshIteration.h>

#include "meshApi.h"

#include <algorithm>
#include <string>

namespace host {

// For a component the list must be ascending, since the position comes from a binary search. With
// elements {2, 5, 9}, index 5 gives position 1; index 6, which is not listed, gives position 2
// while current still becomes 6.
void ElementWalk::jumpTo(int index) {
    current = index;
    if (wholeMesh) {
        position = index;
    } else {
        position =
            static_cast<int>(std::lower_bound(elements.begin(), elements.end(), index) - elements.begin());
    }
}

MStatus MeshPlacement::matrixFor(MSpace::Space space, MMatrix& matrix) const {
    matrix = MMatrix::identity;
    // Mesh data has no transform above it, so world space gets the identity as well.
    if (space != MSpace::kWorld || isData) {
        return MStatus::kSuccess;
    }
    if (!hasPath) {
        return failure(MStatus::kInvalidParameter, "world space needs the mesh's DAG path");
    }
    matrix = world;
    return MStatus::kSuccess;
}

void MeshPlacement::fromObject(const MObject& mesh) {
    *this = MeshPlacement();
    isData = mesh.hasFn(MFn::kMeshData);
}

// A transform path is extended to its shape, and that extended path is the one stored. The world
// matrix is read once here, so later moves of the transform show only after another reset.
MStatus MeshPlacement::fromPath(const MDagPath& meshPath, MObject& mesh, const char* caller) {
    *this = MeshPlacement();
    path = meshPath;
    if (path.hasFn(MFn::kTransform)) {
        path.extendToShape();
    }
    if (!path.hasFn(MFn::kMesh)) {
        mesh = MObject();
        return failure(MStatus::kInvalidParameter,
                       std::string(caller) + ": " + meshPath.fullPathName().asChar() + " is not a mesh");
    }
    hasPath = true;
    world = path.inclusiveMatrix();
    mesh = path.node();
    return MStatus::kSuccess;
}

namespace {

int elementCount(const MeshGeometry& geometry, MeshElement kind) {
    switch (kind) {
    case MeshElement::Vertex:
        return geometry.vertexCount();
    case MeshElement::Edge:
        return geometry.edgeCount();
    case MeshElement::Face:
        return geometry.faceCount();
    }
    return 0;
}

MFn::Type componentTypeOf(MeshElement kind) {
    switch (kind) {
    case MeshElement::Vertex:
        return MFn::kMeshVertComponent;
    case MeshElement::Edge:
        return MFn::kMeshEdgeComponent;
    case MeshElement::Face:
        return MFn::kMeshPolygonComponent;
    }
    return MFn::kInvalid;
}

} // namespace

MStatus startWalk(const MObject& mesh, const MObject& component, MeshElement kind, const char* caller,
                  std::shared_ptr<const MeshGeometry>& geometry, ElementWalk& walk) {
    // The whole-mesh branch sets nothing but the count, so it depends on these defaults.
    walk = ElementWalk();
    MStatus status;
    geometry = meshGeometryOf(mesh, &status, caller);
    if (!geometry) {
        return status;
    }
    const int total = elementCount(*geometry, kind);
    if (component.isNull()) {
        walk.count = total;
        walk.reset();
        return MStatus::kSuccess;
    }
    // The cast gives null for an object that is not a component, which then fails together with
    // components of another element kind.
    const auto* elements = dynamic_cast<const ComponentObject*>(component.object().get());
    if (elements == nullptr || elements->type != componentTypeOf(kind)) {
        geometry = nullptr;
        return failure(MStatus::kInvalidParameter, std::string(caller) + ": the component is a " +
                                                       component.apiTypeStr() + ", not a " +
                                                       typeName(componentTypeOf(kind)));
    }
    // Checking both ends is enough because the list is ascending: with a total of 8, {0, 7} passes
    // and {0, 8} fails. An empty list passes and gives a walk of count 0.
    if (!elements->elements.empty() &&
        (elements->elements.front() < 0 || elements->elements.back() >= total)) {
        geometry = nullptr;
        return failure(MStatus::kInvalidParameter, std::string(caller) + ": the component names element " +
                                                       std::to_string(elements->elements.back()) +
                                                       " of a mesh with " + std::to_string(total));
    }
    walk.wholeMesh = false;
    walk.elements = elements->elements;
    walk.count = static_cast<int>(walk.elements.size());
    walk.reset();
    return MStatus::kSuccess;
}

MStatus MeshCursor::reset(const MObject& polyObject, const MObject& newComponent) {
    placement.fromObject(polyObject);
    mesh = polyObject;
    component = newComponent;
    return startWalk(mesh, component, kind_, caller_, geometry, walk);
}

MStatus MeshCursor::reset(const MDagPath& polyObject, const MObject& newComponent) {
    // On failure this also clears the mesh, so a later reset without arguments takes the object
    // branch.
    const MStatus found = placement.fromPath(polyObject, mesh, caller_);
    component = newComponent;
    if (!found) {
        geometry = nullptr;
        walk = ElementWalk();
        return found;
    }
    return startWalk(mesh, component, kind_, caller_, geometry, walk);
}

MStatus MeshCursor::reset() {
    if (placement.hasPath) {
        // The copy is needed: fromPath overwrites the placement before it reads its argument, so a
        // reference to placement.path would be blank by then.
        const MDagPath path = placement.path;
        return reset(path, component);
    }
    return reset(mesh, component);
}

bool MeshCursor::isDone(MStatus* status) const {
    setStatus(status, MStatus::kSuccess);
    return walk.isDone();
}

int MeshCursor::count(MStatus* status) const {
    setStatus(status, geometry ? MStatus::kSuccess : MStatus::kFailure);
    return walk.count;
}

MStatus MeshCursor::checkCurrent() const {
    if (!geometry) {
        return failure(MStatus::kFailure, std::string(caller_) + ": no mesh");
    }
    // The limit is the mesh's element count, not the walk's, so a jump to an element outside the
    // component is still valid. The message table below is indexed by the enum's value and must
    // keep its order.
    if (!inRange(walk.current, elementCount(*geometry, kind_))) {
        static const char* const kOnWhat[] = {"not on a vertex", "not on an edge", "not on a polygon"};
        return failure(MStatus::kFailure, std::string(caller_) + ": " + kOnWhat[static_cast<int>(kind_)]);
    }
    return MStatus::kSuccess;
}

// The matrix is left untouched when the element check fails.
MStatus MeshCursor::checkCurrentIn(MSpace::Space space, MMatrix& matrix) const {
    const MStatus valid = checkCurrent();
    return valid ? placement.matrixFor(space, matrix) : valid;
}

} // namespace host
