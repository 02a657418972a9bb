// A point on a mesh's surface, as MMeshIntersector finds it: the position and normal in the mesh's
// object space (single precision), the polygon, the triangle within that polygon (numbered as
// MItMeshPolygon::getTriangle numbers them) and the point's barycentric coordinates in it.
#pragma once

#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MTypes.h>

class HOSTAPI_EXPORT MPointOnMesh {
public:
    MPointOnMesh() = default;

    MFloatPoint& getPoint() { return point_; }
    const MFloatPoint& getPoint() const { return point_; }
    MFloatVector& getNormal() { return normal_; }
    const MFloatVector& getNormal() const { return normal_; }
    int faceIndex() const { return face_; }
    int triangleIndex() const { return triangle_; }
    // The point is u * corner0 + v * corner1 + (1 - u - v) * corner2 of its triangle.
    void getBarycentricCoords(float& u, float& v) const {
        u = u_;
        v = v_;
    }

private:
    friend class MMeshIntersector;

    MFloatPoint point_;
    MFloatVector normal_;
    int face_ = -1;
    int triangle_ = -1;
    float u_ = 0.0f;
    float v_ = 0.0f;
};
