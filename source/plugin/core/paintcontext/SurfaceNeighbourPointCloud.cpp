/*
 * Turns a Maya mesh into a flat neighbour table. init copies the mesh's edges, calcNeighbours
 * counts, places and weighs them, and init then clears the visited marks, so a rebuild also drops
 * any walk in progress. resetIterator begins a new walk by changing the number that marks are
 * compared with.
 */
#include "core/paintcontext/SurfaceNeighbourPointCloud.h"

#include <maya/MFnMesh.h>

#include <algorithm>
#include <cmath>

void SurfaceNeighbourPointCloud::init(const MObject& mesh) {
    MStatus status;
    MFnMesh fnMesh(mesh, &status);
    // A failed read leaves positions null, so the counts become 0 and the steps below build empty
    // tables instead of keeping the previous mesh's.
    const float* positions = status ? fnMesh.getRawPoints(&status) : nullptr;
    const int count = positions != nullptr ? fnMesh.numVertices() : 0;
    vertexCount = count > 0 ? static_cast<uint32_t>(count) : 0;

    const int edgeCount = vertexCount > 0 ? fnMesh.numEdges() : 0;
    edges.resize(edgeCount > 0 ? static_cast<size_t>(edgeCount) : 0);
    for (int i = 0; i < edgeCount; i++) {
        int2 ends = {0, 0};
        fnMesh.getEdgeVertices(i, ends);
        unsigned int* edge = *edges.get(static_cast<size_t>(i));
        edge[0] = static_cast<unsigned int>(ends[0]);
        edge[1] = static_cast<unsigned int>(ends[1]);
    }

    calcNeighbours(positions, vertexCount);

    visitMarks.assign(vertexCount, 0);
    currentWalk = 1;
    pending.clear();
}

void SurfaceNeighbourPointCloud::calcNeighbours(const float* positions, unsigned int pointCount) {
    const auto inMesh = [pointCount](const unsigned int* edge) {
        return edge[0] < pointCount && edge[1] < pointCount;
    };

    // Count each vertex's edges, then place the neighbours edge by edge, so that each vertex's list
    // follows the order of the edges and the whole table is three flat arrays.
    offsets.assign(static_cast<size_t>(pointCount) + 1, 0);
    for (size_t i = 0; i < edges.size; i++) {
        const unsigned int* edge = *edges.get(i);
        if (inMesh(edge)) {
            // Counted one slot ahead, so that the running sum turns slot v into v's start: edges
            // 0-1 and 1-2 give 0, 1, 2, 1, then 0, 1, 3, 4, and vertex 1 owns entries 1 and 2.
            offsets[edge[0] + 1]++;
            offsets[edge[1] + 1]++;
        }
    }
    for (size_t v = 0; v < pointCount; v++) {
        offsets[v + 1] += offsets[v];
    }

    neighbours.assign(offsets[pointCount], 0);
    // Write cursors, one per vertex; offsets itself must stay unchanged.
    std::vector<size_t> next(offsets.begin(), offsets.end() - 1);
    for (size_t i = 0; i < edges.size; i++) {
        const unsigned int* edge = *edges.get(i);
        if (inMesh(edge)) {
            neighbours[next[edge[0]]++] = edge[1];
            neighbours[next[edge[1]]++] = edge[0];
        }
    }

    // Normalized inverse distance; the small offset keeps coincident vertices finite.
    neighbourWeights.assign(neighbours.size(), 0.0f);
    for (size_t v = 0; v < pointCount; v++) {
        const float* p = positions + v * 3;
        float total = 0.0f;
        for (size_t i = offsets[v]; i < offsets[v + 1]; i++) {
            const float* q = positions + static_cast<size_t>(neighbours[i]) * 3;
            const float dx = p[0] - q[0];
            const float dy = p[1] - q[1];
            const float dz = p[2] - q[2];
            neighbourWeights[i] = std::sqrt(dx * dx + dy * dy + dz * dz) + 0.00001f;
            total += neighbourWeights[i];
        }
        float inverseSum = 0.0f;
        for (size_t i = offsets[v]; i < offsets[v + 1]; i++) {
            // The total cancels out in the next loop: distances 1 and 3 give 4 and 1.33,
            // normalized to 0.75 and 0.25.
            neighbourWeights[i] = total / neighbourWeights[i];
            inverseSum += neighbourWeights[i];
        }
        for (size_t i = offsets[v]; i < offsets[v + 1]; i++) {
            neighbourWeights[i] /= inverseSum;
        }
    }
}

void SurfaceNeighbourPointCloud::resetIterator() {
    pending.clear();
    currentWalk++;
    if (currentWalk == 0) {
        // The counter wrapped: old marks could match again.
        std::fill(visitMarks.begin(), visitMarks.end(), 0);
        // Not 0, which would make the marks just cleared count as visited.
        currentWalk = 1;
    }
}
