// The painted mesh's vertex adjacency, for walking the surface under the brush and for smoothing.
//
// Neighbours are kept as a flat compressed adjacency: the neighbours of vertex v are
// neighbours[offsets[v]] to neighbours[offsets[v + 1] - 1], in increasing order of the edge that joins
// them, and neighbourWeights holds one weight per entry: the normalized inverse distance of the
// positions given to init (closer neighbours weigh more, each vertex's weights sum to 1; a vertex
// without edges has none). The weights are not refreshed while the mesh deforms.
//
// A surface walk hands every vertex reached to a visitor once, and continues through the vertices for
// which the visitor returns true. The walk keeps its own work list (never call nesting), so a walk over
// a million connected vertices needs no more stack than a walk over one; the visited marks are one flat
// array, emptied in constant time.
//
// Threads: init and the walks run on the main thread. Stroke tasks may read neighbours,
// neighbourWeights and offsets concurrently while no init runs.
#pragma once

#include "core/simpleBuffer.h"

#include <maya/MObject.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class SurfaceNeighbourPointCloud {
public:
    std::vector<uint32_t> neighbours;
    std::vector<float> neighbourWeights;
    // vertexCount + 1 entries once built.
    std::vector<size_t> offsets;
    // The two vertices of each mesh edge, by the host's edge index.
    SimpleBuffer<unsigned int[2]> edges;
    // 0 before init.
    uint32_t vertexCount = 0;

    // Reads the mesh (a mesh node or mesh data) and builds everything again. A mesh that cannot be read
    // leaves the cloud without vertices; an edge naming a vertex beyond the mesh joins nothing.
    void init(const MObject& mesh);

    // The range [first, second) of v's entries in neighbours and neighbourWeights.
    std::pair<size_t, size_t> getVertexNeighbours(unsigned int v) const {
        return {offsets[v], offsets[static_cast<size_t>(v) + 1]};
    }

    // Starts a new walk: no vertex is visited.
    void resetIterator();
    bool isVisited(unsigned int v) const { return v < vertexCount && visitMarks[v] == currentWalk; }

    // Walks the surface from `start`, sharing the visited marks with earlier walks since resetIterator.
    // visitor(unsigned int v) -> bool is called once for each vertex reached and not visited before;
    // returning false keeps the walk from continuing through v (v stays visited). Every vertex
    // connected to `start` through vertices the visitor accepts is reached, plus the first ring beyond
    // them; vertices at or beyond vertexCount never are. The visitor may start walks of its own.
    template <typename Visitor> void iterate(unsigned int start, Visitor&& visitor) {
        const size_t base = pending.size();
        visit(start, visitor);
        drain(base, visitor);
    }

    // Continues the walk from every neighbour of v (v itself is not visited).
    template <typename Visitor> void visitNeighbours(unsigned int v, Visitor&& visitor) {
        if (v >= vertexCount) {
            return;
        }
        const size_t base = pending.size();
        expand(v, visitor);
        drain(base, visitor);
    }

private:
    // visitMarks[v] == currentWalk: v is visited in the current walk.
    std::vector<uint32_t> visitMarks;
    uint32_t currentWalk = 1;
    // Visited vertices whose neighbours are still to be visited; kept between walks for its capacity.
    std::vector<uint32_t> pending;

    void calcNeighbours(const float* positions, unsigned int pointCount);

    template <typename Visitor> void visit(unsigned int v, Visitor& visitor) {
        if (v >= vertexCount || visitMarks[v] == currentWalk) {
            return;
        }
        visitMarks[v] = currentWalk;
        if (visitor(v)) {
            pending.push_back(v);
        }
    }

    template <typename Visitor> void expand(unsigned int v, Visitor& visitor) {
        const size_t end = offsets[static_cast<size_t>(v) + 1];
        for (size_t i = offsets[v]; i < end; i++) {
            visit(neighbours[i], visitor);
        }
    }

    // Expands the work list down to `base` (entries below it belong to an enclosing walk).
    template <typename Visitor> void drain(size_t base, Visitor& visitor) {
        while (pending.size() > base) {
            const uint32_t v = pending.back();
            pending.pop_back();
            expand(v, visitor);
        }
    }
};
