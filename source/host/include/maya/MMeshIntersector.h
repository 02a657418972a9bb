// Closest-point queries on a mesh's surface. create() takes the mesh and a matrix that places it in
// the space the query points are given in (for example its world matrix); results come back in the
// mesh's object space. Exact (the nearest point of any triangle), sub-linear per query thanks to a
// bounding volume hierarchy built at create(), and safe to query from many threads at once.
#pragma once

#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointOnMesh.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <limits>
#include <memory>

namespace host {
class MeshGeometry;
class TriangleBvh;
} // namespace host

class HOSTAPI_EXPORT MMeshIntersector {
public:
    MMeshIntersector() = default;

    // Snapshots the mesh's current geometry: later edits of the mesh do not affect the queries.
    MStatus create(const MObject& meshObject, const MMatrix& matrix = MMatrix::identity);
    bool isCreated(MStatus* status = nullptr) const;

    // The nearest surface point to `point` (given in the matrix's space) no farther than
    // maxDistance; kFailure when there is none.
    MStatus getClosestPoint(const MPoint& point, MPointOnMesh& meshPoint,
                            double maxDistance = std::numeric_limits<double>::max()) const;

private:
    std::shared_ptr<const host::MeshGeometry> geometry_;
    std::shared_ptr<const host::TriangleBvh> bvh_;
};
