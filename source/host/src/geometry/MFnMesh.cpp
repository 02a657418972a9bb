/*
 * Reads and edits polygon meshes through a function set that holds an object and, when attached by
 * path, a DAG path. Queries take a shared pointer to immutable geometry from the attached object.
 * Edits build a changed copy of that geometry and hand it to replaceGeometry, so a pointer taken
 * earlier still sees the old data. Points are stored in object space: spaceMatrix supplies the
 * matrix that carries results out to the requested space, and its inverse brings input back.
 * Attach a mesh with setObject, a constructor or create before calling anything else, and attach
 * by path if world space will be asked for on a mesh shape.
 */
#include <maya/MFnMesh.h>

#include <host/values/MessageLog.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Object.h>
#include <host/geometry/TriangleBvh.h>

#include "meshApi.h"

#include <limits>
#include <type_traits>

using host::failure;
using host::inRange;
using host::setStatus;

// Finds the geometry behind an object and reports failure through status, with caller as the
// prefix of the message. A null result comes with an error status, so callers can test the pointer
// alone.
std::shared_ptr<const host::MeshGeometry> host::meshGeometryOf(const MObject& object, MStatus* status,
                                                               const char* caller) {
    if (object.isNull()) {
        setStatus(status, failure(MStatus::kInvalidParameter, std::string(caller) + ": no mesh is attached"));
        return nullptr;
    }
    MStatus found;
    auto geometry = object.object()->meshGeometry(&found);
    // Applies to mesh shapes only; a mesh data object without geometry still falls through to the
    // error below.
    if (!geometry && object.hasFn(MFn::kMesh)) {
        // A mesh shape that was never given geometry is an empty mesh.
        geometry = MeshGeometry::empty();
        // The failed lookup has left an error in found, and the test below would reject the empty
        // mesh if it were not cleared.
        found = MStatus::kSuccess;
    }
    if (!geometry || !found) {
        setStatus(status,
                  failure(MStatus::kInvalidParameter,
                          std::string(caller) + ": a " + object.apiTypeStr() + " object holds no mesh"));
        return nullptr;
    }
    setStatus(status, MStatus::kSuccess);
    return geometry;
}

namespace {

MStatus indexError(const char* what, int index, int count) {
    return failure(MStatus::kInvalidParameter, std::string("MFnMesh: ") + what + " " + std::to_string(index) +
                                                   " is out of range (the mesh has " + std::to_string(count) +
                                                   ")");
}

// Needs a non-null uvSet, because the name is written into the message.
MStatus unknownUVSet(const MString* uvSet) {
    return failure(MStatus::kInvalidParameter,
                   std::string("MFnMesh: the mesh has no UV set named \"") + uvSet->asChar() + "\"");
}

// Flattens points to x, y, z floats, three per point, the layout in which the geometry stores
// them. Point 2 therefore starts at element 6. Any w is dropped without dividing by it, and double
// coordinates are narrowed to float.
template <typename PointArray> std::vector<float> packPoints(const PointArray& points) {
    std::vector<float> packed;
    packed.reserve(3 * static_cast<size_t>(points.length()));
    for (const auto& p : points) {
        packed.push_back(static_cast<float>(p.x));
        packed.push_back(static_cast<float>(p.y));
        packed.push_back(static_cast<float>(p.z));
    }
    return packed;
}

MPoint pointOf(const host::MeshGeometry& geometry, int vertex) {
    const float* p = geometry.point(vertex);
    return MPoint(p[0], p[1], p[2]);
}

// Row-vector convention: the point stands left of the matrix. Cartesianizing divides by w, so
// callers can read x, y and z directly even when the matrix leaves w different from 1.
MPoint place(const MPoint& point, const MMatrix& matrix) {
    MPoint placed = point * matrix;
    return placed.cartesianize();
}

// Normals follow the inverse transpose, so that they stay perpendicular under non-uniform scale.
MVector placeNormal(const MVector& normal, const MMatrix& matrix) {
    // With the identity the normal is returned as it came, length included; any other matrix gives
    // a unit vector. For a scale of (2, 1, 1), the direction (1, 1, 0) is multiplied by (0.5, 1,
    // 1) to (0.5, 1, 0) and normalized to about (0.447, 0.894, 0).
    if (matrix == MMatrix::identity) {
        return normal;
    }
    return (normal * matrix.inverse().transpose()).normal();
}

// Like packPoints, but carries each point into object space first. The matrix expected here is
// already the inverse of the placement. Each point is rebuilt from x, y and z, so an incoming w is
// ignored on this path as well.
template <typename PointArray>
std::vector<float> packPlaced(const PointArray& points, const MMatrix& toObject) {
    // Skipping the multiplication for the identity saves work and keeps float input bit for bit.
    if (toObject == MMatrix::identity) {
        return packPoints(points);
    }
    std::vector<float> packed;
    packed.reserve(3 * static_cast<size_t>(points.length()));
    for (const auto& p : points) {
        const MPoint local = place(MPoint(p.x, p.y, p.z), toObject);
        packed.push_back(static_cast<float>(local.x));
        packed.push_back(static_cast<float>(local.y));
        packed.push_back(static_cast<float>(local.z));
    }
    return packed;
}

} // namespace

// A constructor cannot return a status, so the result of setObject goes to the optional out
// parameter. After a failure the function set is left with no object, and later queries report
// that no mesh is attached.
MFnMesh::MFnMesh(const MObject& object, MStatus* status) {
    const MStatus result = setObject(object);
    setStatus(status, result);
}

MFnMesh::MFnMesh(const MDagPath& path, MStatus* status) {
    const MStatus result = setObject(path);
    setStatus(status, result);
}

// Attaching by object clears the path, since an object alone does not say which instance is meant.
// World-space calls on a mesh shape then fail in spaceMatrix until a path is attached.
MStatus MFnMesh::setObject(const MObject& object) {
    path_ = MDagPath();
    if (!object.hasFn(MFn::kMesh) && !object.hasFn(MFn::kMeshData)) {
        // Dropping the previous object keeps a failed attach from leaving later calls working on
        // the old mesh.
        object_ = MObject();
        return failure(MStatus::kInvalidParameter,
                       std::string("MFnMesh: a ") + object.apiTypeStr() + " object is not a mesh");
    }
    object_ = object;
    return MStatus::kSuccess;
}

// Accepts a path to the shape or to a transform above it.
MStatus MFnMesh::setObject(const MDagPath& path) {
    // Works on a copy so that the caller's path is not extended and the error message can name the
    // path as it was given.
    MDagPath shape = path;
    if (shape.hasFn(MFn::kTransform)) {
        shape.extendToShape();
    }
    if (!shape.hasFn(MFn::kMesh)) {
        path_ = MDagPath();
        object_ = MObject();
        return failure(MStatus::kInvalidParameter,
                       "MFnMesh: " + std::string(path.fullPathName().asChar()) + " is not a mesh");
    }
    // The base class receives the extended shape path, not the transform, because geometry lookups
    // need the mesh object itself.
    const MStatus attached = MFnDagNode::setObject(shape);
    return attached;
}

// Gives the object-to-requested-space matrix; callers that take input invert it. Spaces other than
// kWorld are treated as object space. Mesh data has no place in the DAG, so for it even kWorld
// yields the identity and succeeds.
MStatus MFnMesh::spaceMatrix(MSpace::Space space, MMatrix& matrix) const {
    matrix = MMatrix::identity;
    if (space != MSpace::kWorld || object_.hasFn(MFn::kMeshData)) {
        return MStatus::kSuccess;
    }
    if (!path_.isValid()) {
        return failure(MStatus::kInvalidParameter, "MFnMesh: world space needs the mesh's DAG path");
    }
    // The inclusive matrix contains the transforms along this particular path, so two instances of
    // one shape can give different world positions.
    matrix = path_.inclusiveMatrix();
    return MStatus::kSuccess;
}

// Each call looks the geometry up afresh, so an edit made through another function set on the same
// object is seen. Callers keep the returned pointer for the whole operation, which holds the data
// alive and unchanged even if the object receives new geometry meanwhile.
std::shared_ptr<const host::MeshGeometry> MFnMesh::geometry(MStatus* status) const {
    return host::meshGeometryOf(object_, status, "MFnMesh");
}

// The single route by which the editing methods store their result. It swaps the whole geometry
// instead of altering it, because others may still share the old one.
MStatus MFnMesh::replaceGeometry(std::shared_ptr<const host::MeshGeometry> geometry) {
    if (object_.isNull()) {
        return failure(MStatus::kInvalidParameter, "MFnMesh: no mesh is attached");
    }
    return object_.object()->setMeshGeometry(std::move(geometry));
}

// ---- creation ----

MObject MFnMesh::createFrom(int numVertices, int numPolygons, std::vector<float> points,
                            const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                            const MFloatArray* uArray, const MFloatArray* vArray,
                            const MObject& parentOrOwner, MStatus* status) {
    // Rejected input is both logged and returned as a status, and the null object it returns lets
    // each check end with one return statement.
    auto reject = [status](const std::string& message) {
        host::MessageLog::instance().add(host::MessageKind::Error, "MFnMesh::create: " + message);
        setStatus(status, failure(MStatus::kInvalidParameter, "MFnMesh::create: " + message));
        return MObject();
    };
    // The third object selects the mode: mesh data receives the geometry directly, a transform
    // becomes the parent of a new shape, and null asks for a new transform with a shape below it.
    // Other kinds are refused before any work is done.
    const bool intoData = parentOrOwner.hasFn(MFn::kMeshData);
    if (!intoData && !parentOrOwner.isNull() && !parentOrOwner.hasFn(MFn::kTransform)) {
        return reject("the parent must be a transform, a mesh data object or null, not a " +
                      std::string(parentOrOwner.apiTypeStr()));
    }
    // The sign is tested first because a negative count cast to size_t would become huge. Four
    // vertices need exactly 12 floats; a longer array is refused too, not cut short.
    if (numVertices < 0 || points.size() != 3 * static_cast<size_t>(numVertices)) {
        return reject("numVertices is " + std::to_string(numVertices) + " but the vertex array holds " +
                      std::to_string(points.size() / 3) + " points");
    }
    if (numPolygons < 0 || static_cast<unsigned int>(numPolygons) != polygonCounts.length()) {
        return reject("numPolygons is " + std::to_string(numPolygons) + " but " +
                      std::to_string(polygonCounts.length()) + " polygon counts were given");
    }
    host::MeshArrays arrays;
    arrays.points = std::move(points);
    arrays.polygonCounts.assign(polygonCounts.begin(), polygonCounts.end());
    arrays.polygonConnects.assign(polygonConnects.begin(), polygonConnects.end());
    // UVs are taken only when both arrays are supplied. Just the coordinate lists are filled in
    // here, with no per-polygon UV ids; assignUVs is the method that sets those.
    if (uArray != nullptr && vArray != nullptr) {
        arrays.u.assign(uArray->begin(), uArray->end());
        arrays.v.assign(vArray->begin(), vArray->end());
    }
    std::string error;
    // Building the geometry before any node is created means that connectivity refused here leaves
    // the scene without a half-made mesh.
    auto geometry = host::MeshGeometry::create(std::move(arrays), &error);
    if (!geometry) {
        return reject(error);
    }
    if (intoData) {
        const MStatus stored = parentOrOwner.object()->setMeshGeometry(std::move(geometry));
        if (!stored) {
            setStatus(status, stored);
            return MObject();
        }
        // Attaches this function set to the data object, so calls that follow create work on the
        // new mesh. The object was already found to have kMeshData, so this attach cannot be
        // refused.
        setObject(parentOrOwner);
        setStatus(status, MStatus::kSuccess);
        return parentOrOwner;
    }
    // A new shape (under a new transform when there is no parent), holding the geometry.
    MFnDagNode dag;
    MStatus made;
    const MObject created = dag.create("mesh", parentOrOwner, &made);
    if (!made) {
        setStatus(status, made);
        return MObject();
    }
    // Without a parent, dag.create returns the new transform and the shape is its first child;
    // with a parent it returns the shape. Geometry must go to the shape in both cases, while the
    // caller gets back what dag.create returned.
    const MObject shape = parentOrOwner.isNull() ? dag.child(0) : created;
    MDagPath path;
    // The steps run left to right and stop at the first failure, leaving its status in made.
    // Attaching by path instead of by object lets world-space calls work straight after create.
    if (!(made = shape.object()->setMeshGeometry(std::move(geometry))) ||
        !(made = MDagPath::getAPathTo(shape, path)) || !(made = setObject(path))) {
        setStatus(status, made);
        return MObject();
    }
    setStatus(status, MStatus::kSuccess);
    return created;
}

MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                        const MObject& parentOrOwner, MStatus* status) {
    return createFrom(numVertices, numPolygons, packPoints(vertexArray), polygonCounts, polygonConnects,
                      nullptr, nullptr, parentOrOwner, status);
}

MObject MFnMesh::create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                        const MObject& parentOrOwner, MStatus* status) {
    return createFrom(numVertices, numPolygons, packPoints(vertexArray), polygonCounts, polygonConnects,
                      nullptr, nullptr, parentOrOwner, status);
}

// The only overload that passes UV arrays on; the others send null pointers, which createFrom
// takes as no UVs.
MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                        const MFloatArray& uArray, const MFloatArray& vArray, const MObject& parentOrOwner,
                        MStatus* status) {
    return createFrom(numVertices, numPolygons, packPoints(vertexArray), polygonCounts, polygonConnects,
                      &uArray, &vArray, parentOrOwner, status);
}

// ---- counts ----

int MFnMesh::numVertices(MStatus* status) const {
    // A zero count can mean an empty mesh or a failed lookup; only status tells them apart. The
    // other count methods behave the same way.
    const auto g = geometry(status);
    return g ? g->vertexCount() : 0;
}

int MFnMesh::numEdges(MStatus* status) const {
    const auto g = geometry(status);
    return g ? g->edgeCount() : 0;
}

int MFnMesh::numPolygons(MStatus* status) const {
    const auto g = geometry(status);
    return g ? g->faceCount() : 0;
}

int MFnMesh::numFaceVertices(MStatus* status) const {
    const auto g = geometry(status);
    return g ? g->faceVertexCount() : 0;
}

int MFnMesh::polygonVertexCount(int polygonId, MStatus* status) const {
    const auto g = geometry(status);
    if (!g) {
        return 0;
    }
    if (!inRange(polygonId, g->faceCount())) {
        setStatus(status, indexError("polygon", polygonId, g->faceCount()));
        return 0;
    }
    return g->faceSize(polygonId);
}

// ---- points ----

MStatus MFnMesh::getPoints(MPointArray& vertexArray, MSpace::Space space) const {
    return getPlacedPoints(vertexArray, space);
}

MStatus MFnMesh::getPoints(MFloatPointArray& vertexArray, MSpace::Space space) const {
    return getPlacedPoints(vertexArray, space);
}

// Shared by both getPoints overloads. The array is resized to the vertex count, so the caller need
// not size it, and it is left untouched when the lookup or the space fails.
template <typename PointArray>
MStatus MFnMesh::getPlacedPoints(PointArray& vertexArray, MSpace::Space space) const {
    using Point = std::decay_t<decltype(vertexArray[0])>;
    MStatus status;
    const auto g = geometry(&status);
    MMatrix matrix;
    // The order matters: when geometry fails, spaceMatrix is not called, so the lookup error stays
    // in status. When the space fails, its error replaces the earlier success. One return
    // therefore serves both, here and in the other methods with this test.
    if (!g || !(status = spaceMatrix(space, matrix))) {
        return status;
    }
    vertexArray.setLength(static_cast<unsigned int>(g->vertexCount()));
    const float* p = g->points();
    Point* out = vertexArray.data();
    // Decided once for the loop. In object space the stored floats are copied without passing
    // through a matrix.
    const bool placed = matrix != MMatrix::identity;
    for (int v = 0; v < g->vertexCount(); ++v, p += 3) {
        out[v] = placed ? Point(place(MPoint(p[0], p[1], p[2]), matrix)) : Point(p[0], p[1], p[2]);
    }
    return MStatus::kSuccess;
}

const float* MFnMesh::getRawPoints(MStatus* status) {
    auto g = geometry(status);
    if (!g) {
        return nullptr;
    }
    // Keeping a share of the geometry is what makes the returned pointer outlast this call. It
    // points at a snapshot: a later setPoints does not show through it, and another getRawPoints
    // call may release it. Fetch the pointer again after an edit.
    rawPointsGeometry_ = std::move(g);
    return rawPointsGeometry_->points();
}

MStatus MFnMesh::setPoints(const MPointArray& vertexArray, MSpace::Space space) {
    return setPlacedPoints(vertexArray, space);
}

MStatus MFnMesh::setPoints(const MFloatPointArray& vertexArray, MSpace::Space space) {
    return setPlacedPoints(vertexArray, space);
}

// Shared by both setPoints overloads. Points arrive in the given space and are stored in object
// space, so the placement is inverted: with a shape moved 10 along x, a world x of 12 is stored as
// 2.
template <typename PointArray>
MStatus MFnMesh::setPlacedPoints(const PointArray& vertexArray, MSpace::Space space) {
    MStatus status;
    const auto g = geometry(&status);
    MMatrix matrix;
    if (!g || !(status = spaceMatrix(space, matrix))) {
        return status;
    }
    std::string error;
    auto edited = g->withPoints(packPlaced(vertexArray, matrix.inverse()), &error);
    // withPoints may refuse the new points; the object then keeps its present geometry and the
    // reason goes into the status.
    if (!edited) {
        return failure(MStatus::kInvalidParameter, "MFnMesh::setPoints: " + error);
    }
    return replaceGeometry(std::move(edited));
}

MStatus MFnMesh::getPoint(int vertexId, MPoint& position, MSpace::Space space) const {
    MStatus status;
    const auto g = geometry(&status);
    MMatrix matrix;
    if (!g || !(status = spaceMatrix(space, matrix))) {
        return status;
    }
    // Checked before position is written, so a bad index leaves the caller's value alone.
    if (!inRange(vertexId, g->vertexCount())) {
        return indexError("vertex", vertexId, g->vertexCount());
    }
    position = place(pointOf(*g, vertexId), matrix);
    return MStatus::kSuccess;
}

MStatus MFnMesh::setPoint(int vertexId, const MPoint& position, MSpace::Space space) {
    MStatus status;
    const auto g = geometry(&status);
    MMatrix matrix;
    if (!g || !(status = spaceMatrix(space, matrix))) {
        return status;
    }
    if (!inRange(vertexId, g->vertexCount())) {
        return indexError("vertex", vertexId, g->vertexCount());
    }
    const MPoint local = place(position, matrix.inverse());
    // The geometry is immutable, so moving one vertex copies the whole point array. For many
    // vertices, one setPoints call avoids repeating that copy per vertex.
    std::vector<float> points = g->pointArray();
    // Three floats per vertex: vertex 5 starts at element 15. The index is widened before it is
    // used as an offset.
    float* p = points.data() + 3 * static_cast<size_t>(vertexId);
    p[0] = static_cast<float>(local.x);
    p[1] = static_cast<float>(local.y);
    p[2] = static_cast<float>(local.z);
    return replaceGeometry(g->withPoints(std::move(points), nullptr));
}

// ---- topology ----

MStatus MFnMesh::getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    // One triangle count per polygon, in polygon order. A caller walks triangleVertices by adding
    // these up, three entries per triangle.
    triangleCounts.setLength(static_cast<unsigned int>(g->faceCount()));
    for (int face = 0; face < g->faceCount(); ++face) {
        triangleCounts[static_cast<unsigned int>(face)] = g->faceTriangleCount(face);
    }
    triangleVertices.setLength(3 * static_cast<unsigned int>(g->triangleCount()));
    // Triangle corners index the face-vertex list, not the vertices, so each goes through connects
    // to become a vertex id. For a quad with connects 4, 5, 6, 7 and corners 0, 1, 2, 0, 2, 3, the
    // output is 4, 5, 6, 4, 6, 7.
    const std::vector<int>& corners = g->triangleCorners();
    const std::vector<int>& connects = g->topology().connects;
    // The loop writes through a bare pointer, so it relies on the corner list holding exactly
    // three entries per triangle, the length just set.
    int* out = triangleVertices.data();
    for (int corner : corners) {
        *out++ = connects[static_cast<size_t>(corner)];
    }
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonTriangleVertices(int polygonId, int triangleId, int vertexList[3]) const {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    if (!inRange(polygonId, g->faceCount())) {
        return indexError("polygon", polygonId, g->faceCount());
    }
    // The triangle index is local to the polygon, so its limit is that polygon's own triangle
    // count. This test must follow the polygon test, because it uses polygonId to look the count
    // up.
    if (!inRange(triangleId, g->faceTriangleCount(polygonId))) {
        return indexError("triangle", triangleId, g->faceTriangleCount(polygonId));
    }
    // Turns the local index into a mesh-wide triangle number. With two quads of two triangles
    // each, polygon 1 starts at 2, so its triangle 1 is number 3.
    const int triangle = g->faceTriangleOffset(polygonId) + triangleId;
    for (int corner = 0; corner < 3; ++corner) {
        vertexList[corner] = g->triangleVertex(triangle, corner);
    }
    return MStatus::kSuccess;
}

MStatus MFnMesh::getEdgeVertices(int edgeId, int2& vertexList) const {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    if (!inRange(edgeId, g->edgeCount())) {
        return indexError("edge", edgeId, g->edgeCount());
    }
    vertexList[0] = g->edgeVertices(edgeId)[0];
    vertexList[1] = g->edgeVertices(edgeId)[1];
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonVertices(int polygonId, MIntArray& vertexList) const {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    if (!inRange(polygonId, g->faceCount())) {
        return indexError("polygon", polygonId, g->faceCount());
    }
    const host::IndexRange vertices = g->faceVertices(polygonId);
    vertexList = MIntArray(vertices.begin(), static_cast<unsigned int>(vertices.size()));
    return MStatus::kSuccess;
}

MStatus MFnMesh::getVertices(MIntArray& vertexCount, MIntArray& vertexList) const {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    vertexCount.setLength(static_cast<unsigned int>(g->faceCount()));
    for (int face = 0; face < g->faceCount(); ++face) {
        vertexCount[static_cast<unsigned int>(face)] = g->faceSize(face);
    }
    // The vertex ids of the polygons lie end to end in polygon order. With counts 4 and 3, entries
    // 0 to 3 belong to polygon 0 and entries 4 to 6 to polygon 1.
    const auto& connects = g->topology().connects;
    vertexList = MIntArray(connects.data(), static_cast<unsigned int>(connects.size()));
    return MStatus::kSuccess;
}

MStatus MFnMesh::getVertexNormal(int vertexId, bool angleWeighted, MVector& normal,
                                 MSpace::Space space) const {
    MStatus status;
    const auto g = geometry(&status);
    MMatrix matrix;
    if (!g || !(status = spaceMatrix(space, matrix))) {
        return status;
    }
    if (!inRange(vertexId, g->vertexCount())) {
        return indexError("vertex", vertexId, g->vertexCount());
    }
    // angleWeighted is passed on to the geometry, which computes the normal in object space; only
    // the result is transformed.
    const auto n = g->vertexNormal(vertexId, angleWeighted);
    normal = placeNormal(MVector(n[0], n[1], n[2]), matrix);
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonNormal(int polygonId, MVector& normal, MSpace::Space space) const {
    MStatus status;
    const auto g = geometry(&status);
    MMatrix matrix;
    if (!g || !(status = spaceMatrix(space, matrix))) {
        return status;
    }
    if (!inRange(polygonId, g->faceCount())) {
        return indexError("polygon", polygonId, g->faceCount());
    }
    const auto n = g->faceNormal(polygonId);
    normal = placeNormal(MVector(n[0], n[1], n[2]), matrix);
    return MStatus::kSuccess;
}

// In world space the query is carried into object space and the answer back: exact for rigid
// placements and uniform scale (MMeshIntersector is exact under any placement).
MStatus MFnMesh::getClosestPoint(const MPoint& toThisPoint, MPoint& theClosestPoint, MSpace::Space space,
                                 int* closestPolygon) const {
    MStatus status;
    const auto g = geometry(&status);
    MMatrix matrix;
    if (!g || !(status = spaceMatrix(space, matrix))) {
        return status;
    }
    const MPoint local = place(toThisPoint, matrix.inverse());
    const double query[3] = {local.x, local.y, local.z};
    host::ClosestTriangleHit hit;
    // The infinite search distance means no triangle is too far away, so a miss is reported as a
    // mesh without faces.
    if (!g->objectSpaceBvh()->closest(query, std::numeric_limits<double>::infinity(), hit)) {
        return failure(MStatus::kFailure, "MFnMesh::getClosestPoint: the mesh has no faces");
    }
    // The hit is in object space and goes back through the same matrix whose inverse carried the
    // query in.
    theClosestPoint = place(MPoint(hit.point[0], hit.point[1], hit.point[2]), matrix);
    if (closestPolygon != nullptr) {
        *closestPolygon = g->triangleFace(hit.triangle);
    }
    return MStatus::kSuccess;
}

// ---- UVs ----

MString MFnMesh::currentUVSetName(MStatus* status) const {
    const auto g = geometry(status);
    return g ? MString(g->uvSet().name.c_str()) : MString();
}

MStatus MFnMesh::getUVSetNames(MStringArray& setNames) const {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    // The geometry carries a single UV set, so the list has one entry, the same name that
    // currentUVSetName returns. The caller's previous entries are discarded.
    setNames.clear();
    setNames.append(MString(g->uvSet().name.c_str()));
    return MStatus::kSuccess;
}

int MFnMesh::numUVs(MStatus* status) const {
    const auto g = geometry(status);
    return g ? g->uvCount() : 0;
}

int MFnMesh::numUVs(const MString& uvSet, MStatus* status) const {
    const auto g = geometry(status);
    if (!g) {
        return 0;
    }
    // Status already holds success from the lookup, so it has to be overwritten here; a zero alone
    // could also mean a set without UVs.
    if (!host::namesUVSet(*g, &uvSet)) {
        setStatus(status, unknownUVSet(&uvSet));
        return 0;
    }
    return g->uvCount();
}

MStatus MFnMesh::getUV(int uvId, float& u, float& v, const MString* uvSet) const {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    // The name is checked before the index, so an unknown set is reported as such even when uvId
    // is out of range too.
    if (!host::namesUVSet(*g, uvSet)) {
        return unknownUVSet(uvSet);
    }
    if (!inRange(uvId, g->uvCount())) {
        return indexError("UV", uvId, g->uvCount());
    }
    u = g->uvSet().u[static_cast<size_t>(uvId)];
    v = g->uvSet().v[static_cast<size_t>(uvId)];
    return MStatus::kSuccess;
}

MStatus MFnMesh::getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet) const {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    if (!host::namesUVSet(*g, uvSet)) {
        return unknownUVSet(uvSet);
    }
    uArray = MFloatArray(g->uvSet().u.data(), static_cast<unsigned int>(g->uvCount()));
    vArray = MFloatArray(g->uvSet().v.data(), static_cast<unsigned int>(g->uvCount()));
    return MStatus::kSuccess;
}

// Replaces the coordinates and keeps the polygons' UV ids if they still fit the new arrays.
MStatus MFnMesh::setUVs(const MFloatArray& uArray, const MFloatArray& vArray, const MString* uvSet) {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    if (!host::namesUVSet(*g, uvSet)) {
        return unknownUVSet(uvSet);
    }
    // One id pointing past the new list drops the whole assignment, not just that entry. Going
    // from 8 UVs to 6 while some corner uses id 7 clears the ids, and assignUVs must then be
    // called to map polygons again. Negative ids mark unmapped corners and pass the test.
    std::vector<int> ids = g->uvSet().faceVertexIds;
    for (int id : ids) {
        if (id >= static_cast<int>(uArray.length())) {
            ids.clear();
            break;
        }
    }
    std::string error;
    auto edited = g->withUVs(std::vector<float>(uArray.begin(), uArray.end()),
                             std::vector<float>(vArray.begin(), vArray.end()), std::move(ids), &error);
    if (!edited) {
        return failure(MStatus::kInvalidParameter, "MFnMesh::setUVs: " + error);
    }
    return replaceGeometry(std::move(edited));
}

// Sets which UV each polygon corner uses and leaves the coordinates alone, so the coordinates
// should be in place first. uvCounts has one entry per polygon, and uvIds lists the ids of the
// mapped polygons end to end.
MStatus MFnMesh::assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* uvSet) {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    if (!host::namesUVSet(*g, uvSet)) {
        return unknownUVSet(uvSet);
    }
    if (uvCounts.length() != static_cast<unsigned int>(g->faceCount())) {
        return failure(MStatus::kInvalidParameter,
                       "MFnMesh::assignUVs: " + std::to_string(uvCounts.length()) + " UV counts for " +
                           std::to_string(g->faceCount()) + " polygons");
    }
    // Starts with every corner unmapped at -1. For polygons of 4 and 3 vertices with counts 0, 3
    // and ids 5, 6, 7, the result is -1, -1, -1, -1, 5, 6, 7.
    std::vector<int> ids(static_cast<size_t>(g->faceVertexCount()), -1);
    unsigned int next = 0;
    for (int face = 0; face < g->faceCount(); ++face) {
        const int count = uvCounts[static_cast<unsigned int>(face)];
        // An unmapped polygon consumes no ids, so next stays where it is while the corner offsets
        // still move on with the polygon.
        if (count == 0) {
            continue;
        }
        // A polygon is mapped wholly or not at all. Comparing with the face size first also turns
        // away negative counts before the cast to unsigned, and the second test keeps the loop
        // below within uvIds.
        if (count != g->faceSize(face) || next + static_cast<unsigned int>(count) > uvIds.length()) {
            return failure(MStatus::kInvalidParameter, "MFnMesh::assignUVs: polygon " + std::to_string(face) +
                                                           " has " + std::to_string(g->faceSize(face)) +
                                                           " vertices but " + std::to_string(count) +
                                                           " UVs (or the UV id list is too short)");
        }
        for (int i = 0; i < count; ++i) {
            ids[static_cast<size_t>(g->faceOffset(face) + i)] = uvIds[next++];
        }
    }
    // Leftover ids mean that the counts and the list disagree, so the call is refused rather than
    // ignoring the surplus. Nothing has been stored at this point.
    if (next != uvIds.length()) {
        return failure(MStatus::kInvalidParameter, "MFnMesh::assignUVs: the UV counts add up to " +
                                                       std::to_string(next) + " but " +
                                                       std::to_string(uvIds.length()) + " UV ids were given");
    }
    std::string error;
    auto edited = g->withUVs(g->uvSet().u, g->uvSet().v, std::move(ids), &error);
    if (!edited) {
        return failure(MStatus::kInvalidParameter, "MFnMesh::assignUVs: " + error);
    }
    return replaceGeometry(std::move(edited));
}

// Returns the layout that assignUVs accepts: a count of 0 for an unmapped polygon, otherwise its
// full vertex count followed by that many ids in uvIds.
MStatus MFnMesh::getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* uvSet) const {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    if (!host::namesUVSet(*g, uvSet)) {
        return unknownUVSet(uvSet);
    }
    uvCounts.setLength(static_cast<unsigned int>(g->faceCount()));
    uvIds.clear();
    for (int face = 0; face < g->faceCount(); ++face) {
        const bool mapped = g->faceHasUVs(face);
        uvCounts[static_cast<unsigned int>(face)] = mapped ? g->faceSize(face) : 0;
        // Having mapped in the loop condition skips an unmapped polygon altogether, so its
        // negative ids never reach the output.
        for (int k = g->faceOffset(face); mapped && k < g->faceOffset(face) + g->faceSize(face); ++k) {
            uvIds.append(g->faceVertexUV(k));
        }
    }
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonUVid(int polygonId, int vertexIndex, int& uvId, const MString* uvSet) const {
    MStatus status;
    const auto g = geometry(&status);
    if (!g) {
        return status;
    }
    if (!host::namesUVSet(*g, uvSet)) {
        return unknownUVSet(uvSet);
    }
    if (!inRange(polygonId, g->faceCount())) {
        return indexError("polygon", polygonId, g->faceCount());
    }
    if (!inRange(vertexIndex, g->faceSize(polygonId))) {
        return indexError("face-vertex", vertexIndex, g->faceSize(polygonId));
    }
    // vertexIndex is the position within the polygon, not a mesh vertex id. For a polygon whose
    // corners start at offset 4, index 2 reads corner 6.
    const int id = g->faceVertexUV(g->faceOffset(polygonId) + vertexIndex);
    // The indices are valid but the polygon is unmapped, hence kFailure instead of
    // kInvalidParameter. uvId keeps its earlier value.
    if (id < 0) {
        return failure(MStatus::kFailure, "MFnMesh: polygon " + std::to_string(polygonId) + " has no UVs");
    }
    uvId = id;
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonUV(int polygonId, int vertexIndex, float& u, float& v,
                              const MString* uvSet) const {
    int id = -1;
    // getPolygonUVid checks the set name and both indices and refuses unmapped polygons, so a
    // negative id does not get as far as getUV.
    const MStatus status = getPolygonUVid(polygonId, vertexIndex, id, uvSet);
    if (!status) {
        return status;
    }
    return getUV(id, u, v, uvSet);
}

// Finds the closest point on the surface as getClosestPoint does, then interpolates the UVs of the
// triangle that was hit.
MStatus MFnMesh::getUVAtPoint(const MPoint& point, float2& uvPoint, MSpace::Space space, const MString* uvSet,
                              int* closestPolygon) const {
    MStatus status;
    const auto g = geometry(&status);
    MMatrix matrix;
    if (!g || !(status = spaceMatrix(space, matrix))) {
        return status;
    }
    if (!host::namesUVSet(*g, uvSet)) {
        return unknownUVSet(uvSet);
    }
    const MPoint local = place(point, matrix.inverse());
    const double query[3] = {local.x, local.y, local.z};
    host::ClosestTriangleHit hit;
    if (!g->objectSpaceBvh()->closest(query, std::numeric_limits<double>::infinity(), hit)) {
        return failure(MStatus::kFailure, "MFnMesh::getUVAtPoint: the mesh has no faces");
    }
    const int face = g->triangleFace(hit.triangle);
    // Written before the UV test, so the caller learns the polygon even when the call then fails
    // because that polygon is unmapped.
    if (closestPolygon != nullptr) {
        *closestPolygon = face;
    }
    // Has to come before the loop: an unmapped corner has a negative id, which would index far
    // outside the UV arrays after the cast.
    if (!g->faceHasUVs(face)) {
        return failure(MStatus::kFailure,
                       "MFnMesh::getUVAtPoint: polygon " + std::to_string(face) + " has no UVs");
    }
    double u = 0.0;
    double v = 0.0;
    for (int corner = 0; corner < 3; ++corner) {
        // UV ids belong to face corners, not vertices, so a vertex on a seam gives the value for
        // the polygon that was hit. With weights 0.5, 0.25, 0.25 and u values 0, 1, 1, the sum is
        // 0.5. Adding up in double delays rounding to the final conversion.
        const int id = g->faceVertexUV(g->triangleCorner(hit.triangle, corner));
        u += hit.barycentric[corner] * g->uvSet().u[static_cast<size_t>(id)];
        v += hit.barycentric[corner] * g->uvSet().v[static_cast<size_t>(id)];
    }
    uvPoint[0] = static_cast<float>(u);
    uvPoint[1] = static_cast<float>(v);
    return MStatus::kSuccess;
}
