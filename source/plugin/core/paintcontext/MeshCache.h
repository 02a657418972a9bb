// The painted mesh as the display node last evaluated it: deformed vertex positions (read on every
// evaluation) and the triangle and edge lists (read again only when the painted mesh may have
// changed), for ray casts, brush distances and drawing without asking the host on every mouse event.
//
// One process-wide instance, MeshCache::current, fed by the display node's compute. It starts empty
// (no points: no display node has evaluated yet, which callers test for) and is never emptied again.
// Readers that copy the positions (the display's buffers, the ray tree) learn what moved from MovedPoints
// lists instead of comparing a million points on every mouse event.
//
// Threads: written on the main thread only (display node compute, paint context); stroke tasks read
// `points` while no evaluation runs.
#pragma once

#include "core/paintcontext/TriangleRayBvh.h"
#include "core/paintcontext/VectorMath.h"
#include "core/simpleBuffer.h"

#include <maya/MDataHandle.h>
#include <maya/MFnMesh.h>
#include <maya/MMatrix.h>

#include <cstdint>
#include <vector>

class SelectionWeight;

// Triangles (three vertex indices each, in the host's triangulation order) and edges (two vertex
// indices each, indexed by the host's edge index) of a mesh.
struct MeshTopology {
    SimpleBuffer<unsigned int[3]> triangles;
    SimpleBuffer<unsigned int[2]> edges;

    // Reads both lists from the mesh.
    void readFrom(const MFnMesh& mesh);
};

// Vertices whose positions changed since a reader last caught up: all of them, or those listed
// (repeats possible). A long list turns into "all" (past an eighth of the mesh).
struct MovedPoints {
    bool all = true;
    std::vector<unsigned int> vertices;

    void add(unsigned int vertex, size_t vertexCount);
    void setAll() {
        all = true;
        vertices.clear();
    }
    // The reader caught up.
    void clear() {
        all = false;
        vertices.clear();
    }
    bool empty() const { return !all && vertices.empty(); }
};

class MeshCache : public MeshTopology {
public:
    static MeshCache current;

    // The triangles and edges belong to the mesh of the last evaluation.
    bool topologyValid = false;
    // Counts the readings of triangles and edges: readers built from them compare it.
    uint64_t topologyRevision = 0;
    // The vertex positions (object space) as x, y, z: what all painting code reads.
    SimpleBuffer<VectorMath::vector> points;
    // Where the painted shape lies in the world: the paint tool gives its display mesh this matrix and
    // brings the cursor's rays into the points' object space with its inverse. Identity until set.
    MMatrix objectToWorld;
    // What moved since the display last took the positions.
    MovedPoints movedForDisplay;

    // Takes the positions of the mesh in `inputMesh` (object space) every time, noting those that moved,
    // and its triangles and edges when the topology is not valid or the vertex count changed (so that the
    // lists never name a vertex beyond `points`). Returns whether anything changed; a handle without a
    // mesh leaves the cache as it was.
    bool updatePointsFromInputData(MDataHandle& inputMesh);

    // The painted mesh changed: the next evaluation reads triangles and edges again.
    void layerManagerChanged() { topologyValid = false; }

    // The triangle the ray meets first (its three indices) or null, as VectorMath::closestIntersection
    // finds it, through a tree over the triangles built at the first cast after the topology changed and
    // refitted at the first cast after points moved. u and v are the hit's barycentric coordinates.
    const unsigned int* closestIntersection(const VectorMath::Ray& ray, float& u, float& v,
                                            const SelectionWeight& selection);
    // Builds or refits the tree now (the paint tool does it when it takes a mesh, so that the first mouse
    // event does not pay for the build).
    void updateRayTree();

private:
    VectorMath::TriangleRayBvh rayTree;
    uint64_t rayTreeTopology = 0;
    MovedPoints movedForRayTree;
};
