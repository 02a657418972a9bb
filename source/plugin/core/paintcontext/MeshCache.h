// The painted mesh as the display node last evaluated it: deformed vertex positions (read on every
// evaluation) and the triangle and edge lists (read again only when the painted mesh may have
// changed), for ray casts, brush distances and drawing without asking the host on every mouse event.
//
// One process-wide instance, MeshCache::current, fed by the display node's compute. It starts empty
// (no points: no display node has evaluated yet, which callers test for) and is never emptied again.
//
// Threads: written on the main thread only (display node compute, paint context); stroke tasks read
// `points` while no evaluation runs.
#pragma once

#include "core/paintcontext/VectorMath.h"
#include "core/simpleBuffer.h"

#include <maya/MDataHandle.h>
#include <maya/MFnMesh.h>
#include <maya/MMatrix.h>

// Triangles (three vertex indices each, in the host's triangulation order) and edges (two vertex
// indices each, indexed by the host's edge index) of a mesh.
struct MeshTopology {
    SimpleBuffer<unsigned int[3]> triangles;
    SimpleBuffer<unsigned int[2]> edges;

    // Reads both lists from the mesh.
    void readFrom(const MFnMesh& mesh);
};

class MeshCache : public MeshTopology {
public:
    static MeshCache current;

    // The triangles and edges belong to the mesh of the last evaluation.
    bool topologyValid = false;
    // Vertex positions as the host returns them (x, y, z, w).
    SimpleBuffer<float[4]> rawPoints;
    // The same positions as x, y, z: what all painting code reads.
    SimpleBuffer<VectorMath::vector> points;
    // Where the painted shape lies in the world: the paint tool gives its display mesh this matrix and
    // brings the cursor's rays into the points' object space with its inverse. Identity until set.
    MMatrix objectToWorld;

    // Takes the positions of the mesh in `inputMesh` (object space) every time, and its triangles and
    // edges when the topology is not valid or the vertex count changed (so that the lists never name a
    // vertex beyond `points`). A handle without a mesh leaves the cache as it was.
    void updatePointsFromInputData(MDataHandle& inputMesh);

    // The painted mesh changed: the next evaluation reads triangles and edges again.
    void layerManagerChanged() { topologyValid = false; }
};
