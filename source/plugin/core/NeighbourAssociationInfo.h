// Lazily built neighbour table of one mesh: for each vertex, the vertices sharing an edge with it, weighted
// so that nearer neighbours weigh more and the weights of a vertex sum to 1.
#pragma once

#include <maya/MObject.h>
#include <maya/MPoint.h>

#include <functional>
#include <unordered_map>
#include <vector>

class NeighbourAssociationInfo {
public:
    // What the table needs of a mesh: object-space positions and, per vertex, the vertices connected to it
    // by an edge.
    struct MeshConnectivity {
        std::vector<MPoint> points;
        std::vector<std::vector<unsigned int>> connectedVertices;
    };
    using MeshReader = std::function<MeshConnectivity()>;

    // Forgets every cached position and neighbour map; the mesh is read through reader on first use.
    void initialize(MeshReader reader);
    // The same for a host mesh (a mesh node or mesh data): object-space positions and edge neighbours are
    // read on first use. A mesh that cannot be read leaves the table empty, so every vertex is out of range.
    void initialize(const MObject& mesh);

    // v's neighbours and their association weights. Throws std::out_of_range for a vertex beyond the mesh.
    std::unordered_map<unsigned int, double>& getVertexNeighbours(unsigned int v);

private:
    MeshReader mesh;
    bool meshRead = false;
    std::vector<MPoint> points;
    std::vector<std::vector<unsigned int>> connectedVertices;
    std::vector<std::unordered_map<unsigned int, double>> neighbours;

    void readMesh();
};
