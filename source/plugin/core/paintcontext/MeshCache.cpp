#include "core/paintcontext/MeshCache.h"

#include <maya/MFloatPointArray.h>
#include <maya/MIntArray.h>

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

void MeshCache::updatePointsFromInputData(MDataHandle& inputMesh) {
    MStatus status;
    const MFnMesh mesh(inputMesh.asMeshTransformed(), &status);
    if (!status) {
        return;
    }

    MFloatPointArray hostPoints;
    mesh.getPoints(hostPoints, MSpace::kObject);
    const size_t count = hostPoints.length();
    const bool vertexCountChanged = count != points.size;

    rawPoints.resize(count);
    points.resize(count);
    for (size_t i = 0; i < count; i++) {
        const MFloatPoint& p = hostPoints[static_cast<unsigned int>(i)];
        float* raw = *rawPoints.get(i);
        raw[0] = p.x;
        raw[1] = p.y;
        raw[2] = p.z;
        raw[3] = p.w;
        points.set(i, VectorMath::vector{p.x, p.y, p.z});
    }

    if (!topologyValid || vertexCountChanged) {
        readFrom(mesh);
    }
    topologyValid = true;
}
