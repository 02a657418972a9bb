// Bounding volume hierarchy over a triangle soup for exact closest-point queries. Built once (binned
// surface-area heuristic, flattened depth-first), then read-only: queries are const, allocate
// nothing, and may run on any number of threads at once.
#pragma once

#include <host/values/HostExport.h>

#include <host/geometry/MeshGeometry.h>

#include <maya/MTypes.h>

#include <cstdint>
#include <vector>

namespace host {

class HOST_EXPORT TriangleBvh {
public:
    // positions: x, y, z per vertex; cornerVertices: three vertex indices per triangle. Triangle ids
    // in results are positions in cornerVertices.
    TriangleBvh(const float* positions, const int* cornerVertices, int triangleCount);

    // The nearest point of any triangle within sqrt(maxDistanceSquared) of the query. Among
    // equally near triangles the lowest id wins, so the answer does not depend on the tree's shape.
    bool closest(const double query[3], double maxDistanceSquared, ClosestTriangleHit& hit) const;
    // The same answer by testing every triangle: the reference for tests and benchmarks.
    bool closestByScan(const double query[3], double maxDistanceSquared, ClosestTriangleHit& hit) const;

    int triangleCount() const { return static_cast<int>(triangles_.size()); }
    int nodeCount() const { return static_cast<int>(nodes_.size()); }
    int depth() const { return depth_; }

    // Longest root-to-leaf path the traversal stack is sized for.
    static constexpr int kMaxDepth = 120;

    // An inner node holds both children's boxes side by side, so that one cache line answers the
    // distances to both (the traversal is bound by memory, not arithmetic).
    struct Node {
        float lo[2][3];
        float hi[2][3];
        uint32_t index[2]; // inner child: its node; leaf child: its first triangle
        uint32_t count[2]; // triangles of a leaf child, 0 for an inner child
    };
    struct Triangle {
        float a[3], b[3], c[3];
        int32_t id;
    };

private:
    struct BuildItem;
    // A subtree: its box and either its node or, for a leaf, its triangles.
    struct Reference {
        float lo[3];
        float hi[3];
        uint32_t index;
        uint32_t count;
    };
    Reference build(std::vector<BuildItem>& items, int begin, int end, int depth);
    void testLeaf(const double* query, uint32_t first, uint32_t count, double& best,
                  ClosestTriangleHit& hit) const;

    Reference root_{};
    std::vector<Node> nodes_;
    std::vector<Triangle> triangles_; // in leaf order
    int depth_ = 0;
};

// Closest point of triangle (a, b, c) to p, with the barycentric weights of a, b and c.
HOST_EXPORT void closestPointOnTriangle(const double p[3], const float a[3], const float b[3],
                                           const float c[3], double out[3], double barycentric[3]);

} // namespace host
