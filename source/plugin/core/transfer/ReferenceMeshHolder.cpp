/*
 * Turns plain coordinate and index arrays into a Maya mesh with a layer manager bound to it. Input
 * is checked first, then the mesh and manager are built in local variables, and the members are
 * assigned only when every step has succeeded. A failure on the way therefore leaves the held pair
 * untouched, and mesh and manager are replaced together.
 */
#include "core/transfer/ReferenceMeshHolder.h"

#include "core/SkinLayerManager.h"
#include "core/StatusException.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MIntArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>

#include <cmath>
#include <iostream>
#include <limits>

ReferenceMeshHolder ReferenceMeshHolder::instance;

namespace {

// The host SDK's report of a failed API call: where it happened, then the status.
MStatus reportApiError(const MStatus& status, int line) {
    std::cerr << "\nAPI error detected in " << __FILE__ << " at line " << line << "\n";
    status.perror("ReferenceMeshHolder::setMesh");
    return status;
}

// The range test matters as well as finiteness: 1e39 is a finite double but does not fit in a
// float.
bool isPointCoordinate(double value) {
    return std::isfinite(value) && std::abs(value) <= std::numeric_limits<float>::max();
}

// What a JSON file may hold that the mesh cannot: the checks that make a bad file a refusal.
bool isValidTriangleMesh(const MDoubleArray& vertices, const MIntArray& triangles) {
    if (vertices.length() % 3 != 0 || triangles.length() % 3 != 0) {
        return false;
    }
    for (unsigned int i = 0; i < vertices.length(); ++i) {
        if (!isPointCoordinate(vertices[i])) {
            return false;
        }
    }
    // Nine coordinates make three vertices, so the valid indices are 0 to 2. The signed type keeps
    // the comparison with the int indices signed.
    const long long vertexCount = vertices.length() / 3;
    for (unsigned int i = 0; i < triangles.length(); ++i) {
        if (triangles[i] < 0 || triangles[i] >= vertexCount) {
            return false;
        }
    }
    return true;
}

} // namespace

// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// SkinLayerManager type.
ReferenceMeshHolder::ReferenceMeshHolder() = default;
ReferenceMeshHolder::~ReferenceMeshHolder() = default;

MStatus ReferenceMeshHolder::setMesh(const MDoubleArray& vertices, const MIntArray& triangles) {
    if (!isValidTriangleMesh(vertices, triangles)) {
        return MStatus(MStatus::kInvalidParameter);
    }
    MStatus status;
    MFnMeshData dataFn;
    MObject data = dataFn.create(&status);
    if (!status) {
        return reportApiError(status, __LINE__);
    }

    const unsigned int vertexCount = vertices.length() / 3;
    const unsigned int triangleCount = triangles.length() / 3;
    MPointArray points(vertexCount);
    for (unsigned int v = 0; v < vertexCount; ++v) {
        points[v] = MPoint(vertices[3 * v], vertices[3 * v + 1], vertices[3 * v + 2], 1.0);
    }
    MIntArray polygonCounts(triangleCount, 3);
    MFnMesh meshFn;
    // Passing the data object as parent puts the mesh inside it instead of creating a node in the
    // scene.
    meshFn.create(static_cast<int>(vertexCount), static_cast<int>(triangleCount), points, polygonCounts,
                  triangles, data, &status);
    if (!status) {
        return reportApiError(status, __LINE__);
    }

    // The new manager is complete before it replaces the old one.
    auto fresh = std::make_unique<SkinLayerManager>();
    try {
        fresh->setInputMesh(data);
    } catch (const StatusException& error) {
        // Returning here destroys the new manager, while the previous one is still held.
        return error.getStatus();
    }
    mesh = data;
    manager = std::move(fresh);
    return MStatus::kSuccess;
}

void ReferenceMeshHolder::adopt(ReferenceMeshHolder& staged) {
    manager = std::move(staged.manager);
    mesh = staged.mesh;
    // The move has already emptied the staged manager; an MObject is only copied, so it is reset
    // by hand.
    staged.mesh = MObject();
}

void ReferenceMeshHolder::clear() {
    manager.reset();
    mesh = MObject();
}
