// Iterator over the polygons of a mesh, or over the polygons of a face component, in increasing
// order, with each polygon's vertices, triangulation and UVs. It works on the mesh as it was when
// the iterator was made (or last reset). World space needs the DAG path form (a mesh data value's
// world space is its object space). Each thread should use its own iterator.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#include <memory>

typedef float float2[2];

namespace host {
class MeshCursor;
}

class HOSTAPI_EXPORT MItMeshPolygon {
public:
    ~MItMeshPolygon();
    MItMeshPolygon(const MItMeshPolygon&) = delete;
    MItMeshPolygon& operator=(const MItMeshPolygon&) = delete;

    explicit MItMeshPolygon(const MObject& polyObject, MStatus* status = nullptr);
    // The polygons of `component` (a kMeshPolygonComponent of this mesh); a null component means all.
    MItMeshPolygon(const MObject& polyObject, const MObject& component, MStatus* status = nullptr);

    // The mesh at the end of a DAG path (a mesh shape's, or a transform's with one mesh shape below);
    // world space is then the path's inclusive matrix.
    explicit MItMeshPolygon(const MDagPath& polyObject, const MObject& component = MObject::kNullObj,
                            MStatus* status = nullptr);

    bool isDone(MStatus* status = nullptr) const;
    MStatus next();
    MStatus reset();
    MStatus reset(const MObject& polyObject, const MObject& component = MObject::kNullObj);
    MStatus reset(const MDagPath& polyObject, const MObject& component = MObject::kNullObj);
    int count(MStatus* status = nullptr) const;
    int index(MStatus* status = nullptr) const;
    MStatus setIndex(int index, int& prevIndex);

    int polygonVertexCount(MStatus* status = nullptr) const;
    // The mesh vertex at position localVertexIndex of the polygon.
    int vertexIndex(int localVertexIndex, MStatus* status = nullptr) const;
    MStatus getVertices(MIntArray& vertices) const;
    MStatus getEdges(MIntArray& edges) const;
    MPoint point(int localVertexIndex, MSpace::Space space = MSpace::kObject,
                 MStatus* status = nullptr) const;
    MStatus getPoints(MPointArray& points, MSpace::Space space = MSpace::kObject) const;
    // The mean of the polygon's vertex positions.
    MPoint center(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
    MStatus getNormal(MVector& normal, MSpace::Space space = MSpace::kObject) const;
    bool onBoundary(MStatus* status = nullptr) const;

    // The polygon's triangulation: a polygon of n vertices has n - 2 triangles, each following the
    // polygon's winding (the same triangles, in the same order, as MFnMesh::getTriangles).
    MStatus numTriangles(int& triangleCount) const;
    MStatus getTriangle(int localTriangleIndex, MPointArray& points, MIntArray& vertexList,
                        MSpace::Space space = MSpace::kObject) const;
    MStatus getTriangles(MPointArray& points, MIntArray& vertexList,
                         MSpace::Space space = MSpace::kObject) const;

    bool hasUVs(MStatus* status = nullptr) const;
    MStatus getUV(int localVertexIndex, float2& uv, const MString* uvSet = nullptr) const;
    MStatus getUVIndex(int localVertexIndex, int& uvIndex, const MString* uvSet = nullptr) const;
    // The point of this polygon whose interpolated UV is uvPoint. Fails when the UV lies outside the
    // polygon's UV area by more than `tolerance` (in UV units; a UV outside by up to the tolerance
    // gives the nearest point of the polygon).
    MStatus getPointAtUV(MPoint& point, float2& uvPoint, MSpace::Space space = MSpace::kObject,
                         const MString* uvSet = nullptr, float tolerance = 0.0f) const;

    // Vertices joined by an edge to a vertex of this polygon, not counting the polygon's own
    // vertices (the ring around it), in order of the polygon's vertices and their edges.
    MStatus getConnectedVertices(MIntArray& vertexList) const;
    // Polygons that share an edge with this one.
    MStatus getConnectedFaces(MIntArray& faceList) const;
    // Edges that touch a vertex of this polygon, not counting the polygon's own edges.
    MStatus getConnectedEdges(MIntArray& edgeList) const;

private:
    MStatus checkCurrent() const;
    // On a polygon, with the matrix from object space into `space`.
    MStatus checkCurrentIn(MSpace::Space space, MMatrix& matrix) const;

    // The walk over the mesh, kept by the host.
    std::unique_ptr<host::MeshCursor> cursor_;
};
