/*
 * Keeps a copy of a mesh's vertex positions, triangles and edges, and answers ray casts from it.
 * updatePointsFromInputData compares the new positions with the stored ones and notes moved
 * vertices in two lists, one for the display and one for the ray tree, because each reader catches
 * up and clears its own list at its own time. Reading the triangles and edges raises
 * topologyRevision, which makes updateRayTree build the tree anew at the next cast instead of
 * refitting it.
 */
#include "core/paintcontext/MeshCache.h"

#include <maya/MFloatPointArray.h>
#include <maya/MIntArray.h>

#include <cstring>

MeshCache MeshCache::current;

void MeshTopology::readFrom(const MFnMesh& mesh) {
    MIntArray trianglesPerPolygon;
    MIntArray triangleVertices;
    mesh.getTriangles(trianglesPerPolygon, triangleVertices);
    triangles.resize(triangleVertices.length() / 3);
    for (size_t t = 0; t < triangles.size; t++) {
        unsigned int* corners = *triangles.get(t);
        for (unsigned int c = 0; c < 3; c++) {
            corners[c] = static_cast<unsigned int>(triangleVertices[static_cast<unsigned int>(t * 3 + c)]);
        }
    }

    const int edgeCount = mesh.numEdges();
    edges.resize(edgeCount > 0 ? static_cast<size_t>(edgeCount) : 0);
    for (int i = 0; i < edgeCount; i++) {
        int2 ends = {0, 0};
        mesh.getEdgeVertices(i, ends);
        unsigned int* edge = *edges.get(static_cast<size_t>(i));
        edge[0] = static_cast<unsigned int>(ends[0]);
        edge[1] = static_cast<unsigned int>(ends[1]);
    }
}

void MovedPoints::add(unsigned int vertex, size_t vertexCount) {
    if (all) {
        return;
    }
    vertices.push_back(vertex);
    // Repeats count too. With 8000 vertices the 1000th entry still keeps the list (8000 > 8000 is
    // false), and the 1001st turns it into "all".
    if (vertices.size() * 8 > vertexCount) {
        setAll();
    }
}

bool MeshCache::updatePointsFromInputData(MDataHandle& inputMesh) {
    MStatus status;
    MFnMesh mesh(inputMesh.asMeshTransformed(), &status);
    if (!status) {
        return false;
    }
    const int vertexCount = mesh.numVertices();
    const float* raw = vertexCount > 0 ? mesh.getRawPoints(&status) : nullptr;
    const size_t count = raw != nullptr && status ? static_cast<size_t>(vertexCount) : 0;

    bool changed = false;
    if (count != points.size) {
        points.resize(count);
        if (count > 0) {
            std::memcpy(static_cast<void*>(points.get()), raw, count * sizeof(VectorMath::vector));
        }
        movedForDisplay.setAll();
        movedForRayTree.setAll();
        // Makes the block below read the lists again in this same call, even when nobody called
        // layerManagerChanged.
        topologyValid = false;
        changed = true;
    } else {
        // Compare as the stored bits: a point is moved when any coordinate is not the same float.
        static_assert(sizeof(VectorMath::vector) == 3 * sizeof(float), "points are packed x, y, z");
        VectorMath::vector* stored = points.get();
        for (size_t v = 0; v < count; v++) {
            // Bits and values disagree in two cases: 0.0 against -0.0 counts as moved, and a NaN
            // whose bits stayed the same does not.
            if (std::memcmp(&stored[v], raw + 3 * v, sizeof(VectorMath::vector)) != 0) {
                std::memcpy(static_cast<void*>(&stored[v]), raw + 3 * v, sizeof(VectorMath::vector));
                movedForDisplay.add(static_cast<unsigned int>(v), count);
                movedForRayTree.add(static_cast<unsigned int>(v), count);
                changed = true;
            }
        }
    }

    if (!topologyValid) {
        readFrom(mesh);
        topologyRevision++;
        // movedForRayTree needs no setAll here, because the raised revision already makes
        // updateRayTree build a new tree.
        movedForDisplay.setAll();
        changed = true;
    }
    topologyValid = true;
    return changed;
}

const unsigned int* MeshCache::closestIntersection(const VectorMath::Ray& ray, float& u, float& v,
                                                   const SelectionWeight& selection) {
    if (points.empty() || triangles.empty()) {
        return nullptr;
    }
    updateRayTree();
    return rayTree.closestIntersection(ray, points.get(), triangles.get(), u, v, selection);
}

void MeshCache::updateRayTree() {
    if (points.empty() || triangles.empty()) {
        return;
    }
    if (rayTreeTopology != topologyRevision || rayTree.empty()) {
        rayTree.build(points.get(), points.size, triangles.get(), triangles.size);
        rayTreeTopology = topologyRevision;
    } else if (movedForRayTree.all) {
        rayTree.refitAll(points.get(), triangles.get());
    } else {
        rayTree.refit(points.get(), triangles.get(), movedForRayTree.vertices);
    }
    // Each branch above has brought the tree up to the current points. The early return skips this
    // line, so the noted moves stay.
    movedForRayTree.clear();
}
