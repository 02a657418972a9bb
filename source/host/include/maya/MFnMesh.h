// Function set for polygon meshes: reads and edits the mesh of a mesh node or of a mesh data value.
// Edits never change geometry another holder is looking at: they give the object a new geometry
// (copy-on-write). World space needs a DAG path (it is the path's inclusive matrix); a mesh data
// value has no placement, so for it world space is object space.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#include <memory>
#include <vector>

// The host's small fixed-size array types (a UV pair, an edge's two vertices).
typedef float float2[2];
typedef int int2[2];

namespace host {
class MeshGeometry;
}

class HOSTAPI_EXPORT MFnMesh : public MFnDagNode {
public:
    MFnMesh() = default;
    explicit MFnMesh(const MObject& object, MStatus* status = nullptr);
    // The path of a mesh shape, or of a transform with one shape, a mesh, directly below.
    explicit MFnMesh(const MDagPath& path, MStatus* status = nullptr);

    MFn::Type type() const override { return MFn::kMesh; }
    // Attaches to a mesh node or mesh data object; kInvalidParameter for anything else.
    MStatus setObject(const MObject& object) override;
    MStatus setObject(const MDagPath& path);

    // Builds a mesh from vertex positions and per-polygon vertex lists. parentOrOwner is a mesh data
    // object (MFnMeshData::create), which receives the mesh and is returned; or a transform, under
    // which a new mesh shape is made and returned; or null, for a new transform with a new mesh
    // shape, and the transform is returned. The function set attaches to the mesh. On bad arrays
    // the result is a null object, the status says why and nothing is created or changed.
    MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   const MObject& parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);
    MObject create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   const MObject& parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);
    // With UV values (not yet assigned to faces: see assignUVs).
    MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   const MFloatArray& uArray, const MFloatArray& vArray,
                   const MObject& parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);

    int numVertices(MStatus* status = nullptr) const;
    int numEdges(MStatus* status = nullptr) const;
    int numPolygons(MStatus* status = nullptr) const;
    int numFaceVertices(MStatus* status = nullptr) const;
    int polygonVertexCount(int polygonId, MStatus* status = nullptr) const;

    MStatus getPoints(MPointArray& vertexArray, MSpace::Space space = MSpace::kObject) const;
    MStatus getPoints(MFloatPointArray& vertexArray, MSpace::Space space = MSpace::kObject) const;
    // x, y, z of every vertex, packed. Stays valid while this function set lives, even if the mesh
    // is edited meanwhile (the function set keeps the geometry it handed out).
    const float* getRawPoints(MStatus* status = nullptr);
    MStatus setPoints(const MPointArray& vertexArray, MSpace::Space space = MSpace::kObject);
    MStatus setPoints(const MFloatPointArray& vertexArray, MSpace::Space space = MSpace::kObject);
    MStatus getPoint(int vertexId, MPoint& position, MSpace::Space space = MSpace::kObject) const;
    // Replaces one vertex; this copies the point array, so prefer setPoints for many vertices.
    MStatus setPoint(int vertexId, const MPoint& position, MSpace::Space space = MSpace::kObject);

    // Per polygon its triangle count, and the vertices of all triangles, three each, polygon by
    // polygon, each triangle following its polygon's winding.
    MStatus getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const;
    MStatus getPolygonTriangleVertices(int polygonId, int triangleId, int vertexList[3]) const;
    MStatus getEdgeVertices(int edgeId, int2& vertexList) const;
    MStatus getPolygonVertices(int polygonId, MIntArray& vertexList) const;
    // Per polygon its vertex count, and all polygons' vertex lists.
    MStatus getVertices(MIntArray& vertexCount, MIntArray& vertexList) const;

    MStatus getVertexNormal(int vertexId, bool angleWeighted, MVector& normal,
                            MSpace::Space space = MSpace::kObject) const;
    MStatus getPolygonNormal(int polygonId, MVector& normal, MSpace::Space space = MSpace::kObject) const;

    // The nearest point of the surface (and the polygon it lies on).
    MStatus getClosestPoint(const MPoint& toThisPoint, MPoint& theClosestPoint,
                            MSpace::Space space = MSpace::kObject, int* closestPolygon = nullptr) const;

    // ---- UVs (one set; its name is "map1"; a null or empty set name means that set) ----
    MString currentUVSetName(MStatus* status = nullptr) const;
    MStatus getUVSetNames(MStringArray& setNames) const;
    int numUVs(MStatus* status = nullptr) const;
    int numUVs(const MString& uvSet, MStatus* status = nullptr) const;
    MStatus getUV(int uvId, float& u, float& v, const MString* uvSet = nullptr) const;
    MStatus getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet = nullptr) const;
    // Replaces the UV values; face assignments stay when they still refer to existing UVs.
    MStatus setUVs(const MFloatArray& uArray, const MFloatArray& vArray, const MString* uvSet = nullptr);
    // Per polygon 0 (no UVs) or its vertex count, then the UV ids of those face-vertices.
    MStatus assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* uvSet = nullptr);
    MStatus getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* uvSet = nullptr) const;
    MStatus getPolygonUVid(int polygonId, int vertexIndex, int& uvId, const MString* uvSet = nullptr) const;
    MStatus getPolygonUV(int polygonId, int vertexIndex, float& u, float& v,
                         const MString* uvSet = nullptr) const;
    // The UV of the surface point nearest to `point`, interpolated over its triangle. Fails where
    // that point's polygon has no UVs.
    MStatus getUVAtPoint(const MPoint& point, float2& uvPoint, MSpace::Space space = MSpace::kObject,
                         const MString* uvSet = nullptr, int* closestPolygon = nullptr) const;

private:
    // The points in `space`, into an array of double or float points.
    template <typename PointArray> MStatus getPlacedPoints(PointArray& vertexArray, MSpace::Space space) const;
    template <typename PointArray> MStatus setPlacedPoints(const PointArray& vertexArray, MSpace::Space space);
    std::shared_ptr<const host::MeshGeometry> geometry(MStatus* status) const;
    // The matrix from object space into `space`; world space fails on a node without a DAG path.
    MStatus spaceMatrix(MSpace::Space space, MMatrix& matrix) const;
    MStatus replaceGeometry(std::shared_ptr<const host::MeshGeometry> geometry);
    MObject createFrom(int numVertices, int numPolygons, std::vector<float> points,
                       const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                       const MFloatArray* uArray, const MFloatArray* vArray, const MObject& parentOrOwner,
                       MStatus* status);

    // The geometry whose points getRawPoints handed out.
    std::shared_ptr<const host::MeshGeometry> rawPointsGeometry_;
};
