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
//   Every destination vertex ends with at least one source; a destination without vertices gives an
//   empty table. Throws StatusException when a mesh cannot be read, when the source has no faces or no
//   vertices, or when "vertexId" is asked for meshes of different vertex counts; warns (and goes on)
//   when meshes of equal counts have different faces. On a throw the table is left as it was.
//   How each mode finds its point: the closest point of the source surface (no distance limit);
//   "uvSpace" the first source face, in face order, with the vertex's UV (a UvFaceGrid narrows the
//   faces), or the closest point when no face has it or the vertex has no UV; "vertexId" the source
//   vertex of the same index. The point's sources are the corners of its source triangle, weighted by
//   calcBaryCoords_area. A closest-point query that fails (a position that is not a number) gives the
//   nearest source vertex alone, or source vertex 0 when no distance can be measured.
//   Threads: the per-vertex lookups run as tasks on the host's thread pool; call from the main thread.
#pragma once

#include "core/VelmoraGlobal.h"
#include "core/transfer/InfluencesMapping.h"
#include "core/transfer/VertexMappingMode.h"

#include <cstdint>
#include <vector>

class MIntArray;
class MItMeshPolygon;
class MMatrix;
class MObject;
class MPoint;
class MPointArray;
class VertexRange;

namespace Transfer {

class UvFaceGrid;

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
    // Adds to `out` every destination that uses a vertex of `changed` as a source (mirror tables);
    // vertices of `changed` beyond the table add nothing.
    void collectDestinations(const VertexRange& changed, VertexRange& out) const;

    bool isInitialized() const { return !vertices.empty(); }
    void dropCache() { vertices.clear(); }
    unsigned int size() const { return static_cast<unsigned int>(vertices.size()); }

    // Indexed by destination vertex.
    std::vector<VertexTransferInfo> vertices;
};

// The geometric steps of the build, public for tests.

// Twice the area of triangle abc: the length of (b - a) x (c - a).
double triangleArea(const MPoint& a, const MPoint& b, const MPoint& c);

// Barycentric coordinates of P in triangle ABC as ratios of unsigned areas (PBC, PCA, PAB over ABC).
// A point off the triangle gets coordinates that sum to more than 1, which is how a UV lookup tells
// inside from outside. A triangle whose doubled area is within 1e-6 of 0 gives 0.3333 for each corner:
// they sum to 0.9999, so such a triangle never counts as containing a point.
void calcBaryCoords_area(const MPoint& A, const MPoint& B, const MPoint& C, const MPoint& P,
                         double (&out)[3]);

// Moves `faces` onto the first face, in face order, that has the UV in the current UV set
// (MItMeshPolygon::getPointAtUV, tolerance 0) and puts that face's object-space point at the UV in
// `out`. False when no face has it. This one tests every face; the one with a grid tests only the
// grid's candidates and gives the same answer.
bool seekFaceForGivenUI(MItMeshPolygon& faces, float (&uv)[2], MPoint& out);
bool seekFaceForGivenUI(MItMeshPolygon& faces, const UvFaceGrid& grid, float (&uv)[2], MPoint& out);

// Sets the record's sources to the corners of the first triangle of `face` (the iterator's current
// face, object space) whose coordinates of P sum to 1 within 1e-6, with those coordinates. False, with
// no sources, when no triangle contains P. The scratch arrays spare the caller an allocation per call.
bool calcSourceVertices(VertexTransferInfo& record, const MPoint& P, MItMeshPolygon& face);
bool calcSourceVertices(VertexTransferInfo& record, const MPoint& P, MItMeshPolygon& face,
                        MPointArray& trianglePoints, MIntArray& triangleVertices);

// What a layer transfer works with: the vertex associations and the logical influence pairs.
struct WeightTransferAssociation {
    VertexTransferAssociations associations;
    InfluencesMapping mapping;
};

} // namespace Transfer
