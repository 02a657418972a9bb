// Vertex associations between two meshes, or between the two sides of one mesh: for every destination
// vertex, the source vertices its weights come from and in what proportion (normally the three corners
// of the source triangle that holds the corresponding point, with its barycentric coordinates).
//
//   initVertexTransferFrom(sourceMesh, destinationMesh, mirror, sourceMatrix, destinationMatrix, axis, mode)
//     sourceMesh, destinationMesh: mesh nodes or mesh data objects; the same object when mirroring.
//     sourceMatrix, destinationMatrix: place each mesh in the space both are compared in (the world
//       matrices for a transfer, the identity for a mirror).
//     mirror: the destination position (or its u) is reflected before the lookup; each record keeps
//       the vertex's coordinate on the axis, and the reverse lists (`destinations`) are built.
//     mode: closest point, same UV, or same vertex index (see VertexMappingMode.h).
//   Every destination vertex ends with at least one source. Throws StatusException when the source
//   has no faces or no vertices, or when "vertexId" is asked for meshes of different vertex counts;
//   warns (and goes on) when meshes of equal counts have different faces.
//   Threads: the per-vertex lookups run as tasks on the host's thread pool; call from the main thread.
#pragma once

#include "core/VelmoraGlobal.h"
#include "core/transfer/InfluencesMapping.h"
#include "core/transfer/VertexMappingMode.h"

#include <cstdint>
#include <vector>

class MMatrix;
class MObject;
class VertexRange;

namespace Transfer {

struct VertexWeight {
    std::uint32_t vertexId;
    float weight;
};

// The record of one destination vertex.
struct VertexTransferInfo {
    // Source vertices and their shares: three corners of a triangle, or one vertex in "vertexId" mode.
    std::vector<VertexWeight> sources;
    // Mirror mode only: the destination vertices whose sources contain this vertex.
    std::vector<std::uint32_t> destinations;
    // Mirror mode only: the vertex's coordinate on the mirror axis before reflection.
    double axisPosition = 0.0;

    bool isPositiveSide() const { return axisPosition > 0.0; }
};

class VertexTransferAssociations {
public:
    void initVertexTransferFrom(const MObject& sourceMesh, const MObject& destinationMesh, bool mirror,
                                const MMatrix& sourceMatrix, const MMatrix& destinationMatrix,
                                VelmoraGlobal::Axis axis, VertexMappingMode mode);

    // The record of a destination vertex; std::out_of_range beyond the table.
    const VertexTransferInfo& getVertexTransferInfo(unsigned int vertex) const { return vertices.at(vertex); }
    // Adds to `out` every destination that uses a vertex of `changed` as a source (mirror tables).
    void collectDestinations(const VertexRange& changed, VertexRange& out) const;

    bool isInitialized() const { return !vertices.empty(); }
    void dropCache() { vertices.clear(); }
    unsigned int size() const { return static_cast<unsigned int>(vertices.size()); }

    // Indexed by destination vertex.
    std::vector<VertexTransferInfo> vertices;
};

// What a layer transfer works with: the vertex associations and the logical influence pairs.
struct WeightTransferAssociation {
    VertexTransferAssociations associations;
    InfluencesMapping mapping;
};

} // namespace Transfer
