// A bounding volume hierarchy over the painted mesh's triangles for the cursor's ray cast, so that a
// mouse event costs a few dozen box tests instead of a test of every triangle.
//
// build: triangles sorted along a Morton curve of their centres (a stable radix sort, so equal codes keep
// index order) and split in halves down to leaves of at most four; O(n) after the sort. Boxes are padded
// by a hair (a millionth of the mesh's extent) so that a flat mesh, whose boxes have no thickness, is never
// missed through rounding in the box test.
//
// refit: the points moved; boxes are recomputed, of the leaves holding a changed vertex and their
// ancestors only when few vertices changed, of every node otherwise. The tree's shape is kept: a mesh
// deformed far from its built shape stays correct, only slower to cast onto.
//
// closestIntersection: the same answer as the scan in rayCasting.h (its triangle test, the selection's
// skip of triangles with no selected corner, the smallest t, on a tie the lowest triangle index).
//
// Inputs: `points` holds x, y, z per vertex and `triangles` three vertex indices each, all below the
// points' count; build and refit read them, casts take the same arrays again (the tree keeps no copy).
// Main thread; casts allocate nothing.
#pragma once

#include "core/paintcontext/VectorMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SelectionWeight;

namespace VectorMath {

class TriangleRayBvh {
public:
    void build(const vector* points, size_t pointCount, const unsigned int (*triangles)[3], size_t triangleCount);
    // Recomputes the boxes after the points listed in `changed` moved (indices below the build's point
    // count; repeats allowed).
    void refit(const vector* points, const unsigned int (*triangles)[3], const std::vector<unsigned int>& changed);
    void refitAll(const vector* points, const unsigned int (*triangles)[3]);

    bool empty() const { return nodes.empty(); }
    void clear();

    // The winning triangle (its three indices) or null; u and v are its barycentric coordinates of the hit.
    const unsigned int* closestIntersection(const Ray& ray, const vector* points, const unsigned int (*triangles)[3],
                                            float& u, float& v, const SelectionWeight& selection) const;

    size_t nodeCount() const { return nodes.size(); }

private:
    static constexpr uint32_t LEAF_SIZE = 4;

    // Depth-first order: an inner node's first child follows it; `second` is its second child. A leaf
    // holds `count` (> 0) triangles of `order` from `first`.
    struct Node {
        float lo[3];
        float hi[3];
        uint32_t firstOrSecond;
        uint32_t count;
    };

    uint32_t buildRange(uint32_t begin, uint32_t end);
    void fitLeaf(Node& node, const vector* points, const unsigned int (*triangles)[3]) const;
    void fitInner(uint32_t index);

    std::vector<Node> nodes;
    std::vector<uint32_t> parents;
    // Triangle indices in leaf order, and the leaf holding each triangle.
    std::vector<uint32_t> order;
    std::vector<uint32_t> leafOfTriangle;
    // For each vertex, the leaves whose triangles use it (vertexLeafStart[v] .. vertexLeafStart[v + 1]).
    std::vector<uint32_t> vertexLeafStart;
    std::vector<uint32_t> vertexLeaves;
    float padding = 0.0f;

    // Refit scratch, kept between refits.
    std::vector<uint8_t> nodeDirty;
    std::vector<uint32_t> dirtyNodes;
};

} // namespace VectorMath
