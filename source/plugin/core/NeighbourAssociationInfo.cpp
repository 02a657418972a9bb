#include "core/NeighbourAssociationInfo.h"

#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshVertex.h>
#include <maya/MPointArray.h>

#include <stdexcept>
#include <utility>

void NeighbourAssociationInfo::initialize(MeshReader reader) {
    mesh = std::move(reader);
    meshRead = false;
    points.clear();
    connectedVertices.clear();
    neighbours.clear();
}

namespace {

NeighbourAssociationInfo::MeshConnectivity readHostMesh(const MObject& mesh) {
    NeighbourAssociationInfo::MeshConnectivity connectivity;
    MStatus status;
    MFnMesh meshFn(mesh, &status);
    MPointArray positions;
    if (!status || !meshFn.getPoints(positions, MSpace::kObject)) {
        return connectivity;
    }
    MItMeshVertex vertex(mesh, &status);
    if (!status) {
        return connectivity;
    }
    connectivity.points.assign(positions.begin(), positions.end());
    connectivity.connectedVertices.resize(positions.length());
    MIntArray connected;
    for (; !vertex.isDone(); vertex.next()) {
        vertex.getConnectedVertices(connected);
        auto& list = connectivity.connectedVertices[static_cast<unsigned int>(vertex.index())];
        list.assign(connected.begin(), connected.end());
    }
    return connectivity;
}

} // namespace

void NeighbourAssociationInfo::initialize(const MObject& mesh) {
    initialize([mesh]() { return readHostMesh(mesh); });
}

void NeighbourAssociationInfo::readMesh() {
    // Without a mesh the table is empty, and every vertex is out of range.
    if (mesh) {
        MeshConnectivity connectivity = mesh();
        points = std::move(connectivity.points);
        connectedVertices = std::move(connectivity.connectedVertices);
        neighbours.resize(points.size());
    }
    meshRead = true;
}

std::unordered_map<unsigned int, double>& NeighbourAssociationInfo::getVertexNeighbours(unsigned int v) {
    if (!meshRead) {
        readMesh();
    }
    auto& result = neighbours.at(v);
    if (!result.empty() || v >= connectedVertices.size()) {
        return result;
    }

    // First the distances (the epsilon keeps coincident vertices from dividing by zero), then their
    // inverses relative to the total, normalised so that the weights of a vertex sum to 1.
    // Built aside, so that a bad neighbour index (which throws) leaves nothing half-made in the cache.
    std::unordered_map<unsigned int, double> computed;
    const MPoint& position = points[v];
    double totalDistance = 0;
    for (unsigned int n : connectedVertices[v]) {
        if (n == v || computed.count(n) != 0) {
            continue;
        }
        const double distance = position.distanceTo(points.at(n)) + 1e-6;
        computed.emplace(n, distance);
        totalDistance += distance;
    }

    double weightSum = 0;
    for (auto& entry : computed) {
        entry.second = totalDistance / entry.second;
        weightSum += entry.second;
    }
    for (auto& entry : computed) {
        entry.second /= weightSum;
    }
    result = std::move(computed);
    return result;
}
