// The host's polygon mesh data: points, faces of any size, the edges derived from them, adjacency,
// one UV set and the triangulation of every face. A MeshGeometry never changes once built; edits
// make a new one (copy-on-write) that shares whatever did not change, so every holder of the old
// geometry (an iterator, a raw point pointer, another plug) keeps seeing consistent data.
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Object.h>
#include <host/values/LargeBlockAllocator.h>

#include <maya/MTypes.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class TriangleBvh;

// A read-only run of consecutive indices inside one of the mesh's arrays.
struct IndexRange {
    const int* first = nullptr;
    int count = 0;

    const int* begin() const { return first; }
    const int* end() const { return first + count; }
    int size() const { return count; }
    int operator[](int i) const { return first[i]; }
};

// Everything needed to build a mesh. Points are packed x, y, z; each polygon lists its vertices in
// winding order. The UV arrays may be empty (no UVs); uvIds, when given, has one entry per
// face-vertex, -1 on faces that have no UVs.
struct MeshArrays {
    std::vector<float> points;
    std::vector<int> polygonCounts;
    std::vector<int> polygonConnects;
    std::vector<float> u;
    std::vector<float> v;
    std::vector<int> uvIds;
    std::string uvSetName = "map1";
};

// The part of a mesh that depends only on its face lists. Shared between geometries that differ
// only in points or UVs. The arrays derived from the face lists are LargeVectors: a million-vertex
// mesh has tens of megabytes of them, built in one go.
struct MeshTopology {
    int vertexCount = 0;
    LargeVector<int> faceOffsets; // polygon count + 1 entries: where each face starts in connects
    std::vector<int> connects;    // the vertex of every face-vertex
    // The edge from each face-vertex to the next one of its face.
    LargeVector<int> faceVertexEdges;
    // Edge ends in the direction of the edge's first appearance.
    LargeVector<std::array<int, 2>> edgeVertices;
    LargeVector<int> triangleOffsets; // polygon count + 1 entries; a face of n vertices has n - 2
    LargeVector<int> triangleFaces;   // the face of every triangle
    // Adjacency in compressed rows (offsets has one entry per row + 1), each row in increasing order.
    LargeVector<int> vertexFaceOffsets, vertexFaces;
    LargeVector<int> vertexEdgeOffsets, vertexEdges;
    LargeVector<int> edgeFaceOffsets, edgeFaces;
};

struct MeshUVSet {
    std::string name = "map1";
    std::vector<float> u;
    std::vector<float> v;
    std::vector<int> faceVertexIds; // empty when no face has UVs
};

// Result of a closest-point search on a mesh's triangles.
struct ClosestTriangleHit {
    int triangle = -1;                       // global triangle index (faces in order)
    double point[3] = {0.0, 0.0, 0.0};       // in the space the search structure was built in
    double barycentric[3] = {0.0, 0.0, 0.0}; // weights of the triangle's three corners
    double distanceSquared = 0.0;
};

class HOST_EXPORT MeshGeometry {
    struct PrivateTag {};

public:
    // Checks the arrays and builds the mesh; on bad input returns null and describes the problem
    // in `error`.
    static std::shared_ptr<const MeshGeometry> create(MeshArrays arrays, std::string* error);
    // The mesh with no vertices and no faces.
    static std::shared_ptr<const MeshGeometry> empty();

    // Copy-on-write edits: the same mesh with other points (same count) or another UV set.
    std::shared_ptr<const MeshGeometry> withPoints(std::vector<float> points, std::string* error) const;
    std::shared_ptr<const MeshGeometry> withUVs(std::vector<float> u, std::vector<float> v,
                                                std::vector<int> faceVertexUVIds, std::string* error) const;

    MeshGeometry(PrivateTag, std::vector<float> points, std::shared_ptr<const MeshTopology> topology,
                 std::shared_ptr<const MeshUVSet> uvs);
    ~MeshGeometry();
    MeshGeometry(const MeshGeometry&) = delete;
    MeshGeometry& operator=(const MeshGeometry&) = delete;

    int vertexCount() const { return topology_->vertexCount; }
    int faceCount() const { return static_cast<int>(topology_->faceOffsets.size()) - 1; }
    int edgeCount() const { return static_cast<int>(topology_->edgeVertices.size()); }
    int faceVertexCount() const { return static_cast<int>(topology_->connects.size()); }
    int triangleCount() const { return static_cast<int>(topology_->triangleFaces.size()); }

    const float* points() const { return points_.data(); }
    const std::vector<float>& pointArray() const { return points_; }
    const float* point(int vertex) const { return points_.data() + 3 * static_cast<size_t>(vertex); }

    const MeshTopology& topology() const { return *topology_; }
    const std::shared_ptr<const MeshTopology>& sharedTopology() const { return topology_; }

    int faceOffset(int face) const { return topology_->faceOffsets[face]; }
    int faceSize(int face) const { return topology_->faceOffsets[face + 1] - topology_->faceOffsets[face]; }
    IndexRange faceVertices(int face) const {
        return range(topology_->connects, topology_->faceOffsets, face);
    }
    IndexRange faceEdges(int face) const {
        return range(topology_->faceVertexEdges, topology_->faceOffsets, face);
    }
    const std::array<int, 2>& edgeVertices(int edge) const { return topology_->edgeVertices[edge]; }
    IndexRange vertexFaces(int vertex) const {
        return range(topology_->vertexFaces, topology_->vertexFaceOffsets, vertex);
    }
    IndexRange vertexEdges(int vertex) const {
        return range(topology_->vertexEdges, topology_->vertexEdgeOffsets, vertex);
    }
    IndexRange edgeFaces(int edge) const {
        return range(topology_->edgeFaces, topology_->edgeFaceOffsets, edge);
    }
    int otherEnd(int edge, int vertex) const {
        const auto& ends = topology_->edgeVertices[edge];
        return ends[0] == vertex ? ends[1] : ends[0];
    }

    // Triangulation: face f owns triangles [faceTriangleOffset(f), faceTriangleOffset(f + 1)).
    int faceTriangleOffset(int face) const { return topology_->triangleOffsets[face]; }
    int faceTriangleCount(int face) const {
        return topology_->triangleOffsets[face + 1] - topology_->triangleOffsets[face];
    }
    int triangleFace(int triangle) const { return topology_->triangleFaces[triangle]; }
    // The face-vertex (index into the connects) at corner 0, 1 or 2 of a triangle; corners follow
    // the face's winding. The triangulation depends on the points (concave faces are cut where
    // they allow), so it is worked out on first use: edits that only move points stay cheap.
    int triangleCorner(int triangle, int corner) const { return triangleCorners()[3 * triangle + corner]; }
    int triangleVertex(int triangle, int corner) const {
        return topology_->connects[triangleCorners()[3 * triangle + corner]];
    }
    // All triangles' corners, three per triangle (for loops over every triangle).
    const std::vector<int>& triangleCorners() const {
        std::call_once(trianglesOnce_, [this]() { triangulate(); });
        return triangleCorners_;
    }

    const MeshUVSet& uvSet() const { return *uvs_; }
    int uvCount() const { return static_cast<int>(uvs_->u.size()); }
    // UV id of a face-vertex, -1 when its face has no UVs.
    int faceVertexUV(int faceVertex) const {
        return uvs_->faceVertexIds.empty() ? -1 : uvs_->faceVertexIds[faceVertex];
    }
    bool faceHasUVs(int face) const { return faceSize(face) > 0 && faceVertexUV(faceOffset(face)) >= 0; }

    // Unit normal of a face by Newell's method (robust for non-planar faces); zero when degenerate.
    std::array<double, 3> faceNormal(int face) const;
    // Unit normal of a vertex: the mean of its faces' normals, or, angle-weighted, each face's normal
    // weighted by the face's corner angle at the vertex. Zero for a vertex without faces.
    std::array<double, 3> vertexNormal(int vertex, bool angleWeighted) const;
    // Unweighted vertex normals of all vertices (x, y, z each), computed once on first use.
    const std::vector<float>& vertexNormals() const;

    // Closest-point structure over the triangles in object space, built once on first use. Safe to
    // call from several threads.
    std::shared_ptr<const TriangleBvh> objectSpaceBvh() const;

private:
    template <typename Items, typename Offsets>
    static IndexRange range(const Items& items, const Offsets& offsets, int row) {
        return IndexRange{items.data() + offsets[row], offsets[row + 1] - offsets[row]};
    }

    std::vector<float> points_;
    std::shared_ptr<const MeshTopology> topology_;
    std::shared_ptr<const MeshUVSet> uvs_;

    void triangulate() const;
    mutable std::once_flag trianglesOnce_;
    mutable std::vector<int> triangleCorners_;

    mutable std::once_flag normalsOnce_;
    mutable std::vector<float> vertexNormals_;
    mutable std::once_flag bvhOnce_;
    mutable std::shared_ptr<const TriangleBvh> bvh_;
};

// Mesh data value (what a mesh's inMesh/outMesh plugs carry, and what MFnMeshData creates).
class HOST_EXPORT MeshDataObject : public Object {
public:
    MeshDataObject();
    explicit MeshDataObject(std::shared_ptr<const MeshGeometry> geometry);

    MFn::Type apiType() const override { return MFn::kMeshData; }
    std::shared_ptr<const MeshGeometry> meshGeometry(MStatus* status = nullptr) override;
    MStatus setMeshGeometry(std::shared_ptr<const MeshGeometry> geometry) override;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const MeshGeometry> geometry_;
};

} // namespace host
