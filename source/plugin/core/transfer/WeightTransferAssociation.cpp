#include "core/transfer/WeightTransferAssociation.h"

#include "core/StatusException.h"
#include "core/assertions.h"
#include "core/normalization.h"
#include "core/threading.h"
#include "core/transfer/uvFaceGrid.h"
#include "core/vertexrange.h"

#include <maya/MFloatArray.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MMatrix.h>
#include <maya/MMeshIntersector.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MPointOnMesh.h>
#include <maya/MString.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Transfer {

// The UV of one destination vertex; not a number when the mesh could not give one.
struct TaskData_UV {
    float u;
    float v;
};

// What the tasks of one build share. Tasks read everything and write only the records of their own
// vertices in `associations`.
struct TaskData {
    // The destination's vertices in its object space (x, y, z each), as the function set hands them out
    // (valid while destinationMesh lives): copying a million points would cost the build a serial step.
    const float* points = nullptr;
    MObject sourceMesh;
    MFnMesh destinationMesh;
    VertexTransferAssociations* associations = nullptr;
    const MMatrix* destinationMatrix = nullptr;
    // The matrix is the identity (a mirror): the points are used as they are.
    bool destinationInPlace = false;
    bool mirror = false;
    VelmoraGlobal::Axis axis = VelmoraGlobal::X;
    VertexMappingMode mode = CLOSEST_POINT;
    std::uint32_t sourceVertexCount = 0;
    MMeshIntersector intersector;
    // "uvSpace" only: the UV of every destination vertex, and the source faces by UV.
    std::vector<TaskData_UV> uvs;
    UvFaceGrid sourceFacesByUV;
    // For the rare vertex whose closest point cannot be found: the source's points (x, y, z each) and
    // the matrix that places them where the destination's points are compared.
    const float* sourcePoints = nullptr;
    const MMatrix* sourceMatrix = nullptr;
};

// The per-vertex step over one task's slice of the destination vertices.
void initVertexTransferTask(unsigned int startPosition, const VertexRange& range, TaskData& data);

namespace {

constexpr double DEGENERATE_TRIANGLE_WEIGHT = 0.3333;

MStatus invalid() {
    return MStatus(MStatus::kInvalidParameter);
}

double& axisCoordinate(MPoint& point, VelmoraGlobal::Axis axis) {
    switch (axis) {
    case VelmoraGlobal::Y:
        return point.y;
    case VelmoraGlobal::Z:
        return point.z;
    default: // x, and the undefined axis, which reads as x
        return point.x;
    }
}

bool sameValues(const MIntArray& a, const MIntArray& b) {
    return a.length() == b.length() && std::equal(a.begin(), a.end(), b.begin());
}

// "vertexId" pairs vertices by index: refused unless the counts match; matching counts with other
// faces pair vertices that may lie anywhere, which is allowed but worth a warning.
void checkVertexIdMapping(const MFnMesh& source, const MFnMesh& destination, int sourceCount,
                          int destinationCount, bool sameMesh) {
    if (sourceCount != destinationCount) {
        throwStatusException(
            MString("Velmora: vertex id mapping needs meshes of equal vertex counts, but the source "
                    "mesh has ") +
                sourceCount + " vertices and the destination mesh " + destinationCount,
            invalid());
    }
    if (sameMesh) {
        return;
    }
    MIntArray sourceCounts, sourceVertices, destinationCounts, destinationVertices;
    MStatus status = source.getVertices(sourceCounts, sourceVertices);
    CHECK_STATUS("Velmora: could not read the source mesh's faces", status);
    status = destination.getVertices(destinationCounts, destinationVertices);
    CHECK_STATUS("Velmora: could not read the destination mesh's faces", status);
    if (!sameValues(sourceCounts, destinationCounts) || !sameValues(sourceVertices, destinationVertices)) {
        MGlobal::displayWarning("Velmora: the source and destination meshes have the same vertex count but "
                                "different faces: vertices are paired by index all the same");
    }
}

void setTriangleSources(VertexTransferInfo& record, const MIntArray& vertexIds, const double (&weights)[3]) {
    record.sources.resize(3);
    for (unsigned int corner = 0; corner < 3; ++corner) {
        record.sources[corner] = {static_cast<std::uint32_t>(vertexIds[corner]),
                                  static_cast<float>(weights[corner])};
    }
}

// The source vertex nearest to p (in the space of the closest-point queries), alone; vertex 0 when no
// distance can be measured. Only for vertices whose closest-point query failed, so a plain scan.
void setNearestVertexSource(VertexTransferInfo& record, const MPoint& p, const TaskData& data) {
    std::uint32_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::uint32_t vertex = 0; vertex < data.sourceVertexCount; ++vertex) {
        const float* q = data.sourcePoints + 3 * static_cast<std::size_t>(vertex);
        const double distance = p.distanceTo(MPoint(q[0], q[1], q[2]) * *data.sourceMatrix);
        if (distance < best) {
            best = distance;
            nearest = vertex;
        }
    }
    record.sources.assign(1, VertexWeight{nearest, 1.0f});
}

// Per-task state that lives across the task's vertices, so the loop allocates nothing of its own.
struct TaskScratch {
    MPointOnMesh hit;
    MPointArray trianglePoints;
    MIntArray triangleVertices;
};

void associateClosestPoint(VertexTransferInfo& record, const MPoint& p, MItMeshPolygon& faces,
                           TaskScratch& scratch, const TaskData& data) {
    int previousFace = 0;
    const bool found = data.intersector.getClosestPoint(p, scratch.hit, std::numeric_limits<double>::max()) &&
                       faces.setIndex(scratch.hit.faceIndex(), previousFace) &&
                       faces.getTriangle(scratch.hit.triangleIndex(), scratch.trianglePoints,
                                         scratch.triangleVertices, MSpace::kObject) &&
                       scratch.trianglePoints.length() == 3 && scratch.triangleVertices.length() == 3;
    if (!found) {
        setNearestVertexSource(record, p, data);
        return;
    }
    // The intersector gives the point in single precision, in the source's object space.
    const MPoint closest(scratch.hit.getPoint());
    double weights[3];
    calcBaryCoords_area(scratch.trianglePoints[0], scratch.trianglePoints[1], scratch.trianglePoints[2],
                        closest, weights);
    setTriangleSources(record, scratch.triangleVertices, weights);
}

void associateVertex(unsigned int vertex, MItMeshPolygon& faces, TaskScratch& scratch, TaskData& data) {
    VertexTransferInfo& record = data.associations->vertices[vertex];
    const float* position = data.points + 3 * static_cast<std::size_t>(vertex);
    MPoint p(position[0], position[1], position[2]);
    if (!data.destinationInPlace) {
        p *= *data.destinationMatrix;
    }
    if (data.mirror) {
        double& coordinate = axisCoordinate(p, data.axis);
        record.axisPosition = coordinate;
        coordinate = -coordinate;
    }
    record.sources.clear();

    if (data.mode == VERTEX_ID && vertex < data.sourceVertexCount) {
        record.sources.assign(1, VertexWeight{vertex, 1.0f});
        return;
    }
    if (data.mode == UV_SPACE) {
        float uv[2] = {data.uvs[vertex].u, data.uvs[vertex].v};
        if (data.mirror) {
            // Mirrors across u = 0.5, in float as the UVs are.
            uv[0] = 0.5f - uv[0] + 0.5f;
        }
        MPoint atUV;
        if (seekFaceForGivenUI(faces, data.sourceFacesByUV, uv, atUV) &&
            calcSourceVertices(record, atUV, faces, scratch.trianglePoints, scratch.triangleVertices)) {
            return;
        }
    }
    associateClosestPoint(record, p, faces, scratch, data);
}

// "uvSpace": the UV of every destination vertex at its own position; a vertex whose UV cannot be read
// keeps no UV (not a number), so no face has it and it takes its closest point.
void readDestinationUVs(TaskData& data, unsigned int vertexCount) {
    constexpr float NO_UV = std::numeric_limits<float>::quiet_NaN();
    data.uvs.resize(vertexCount);
    for (unsigned int vertex = 0; vertex < vertexCount; ++vertex) {
        const float* position = data.points + 3 * static_cast<std::size_t>(vertex);
        float2 uv = {NO_UV, NO_UV};
        if (!data.destinationMesh.getUVAtPoint(MPoint(position[0], position[1], position[2]), uv,
                                               MSpace::kObject)) {
            uv[0] = uv[1] = NO_UV;
        }
        data.uvs[vertex] = {uv[0], uv[1]};
    }
}

UvFaceGrid makeSourceFacesByUV(const MFnMesh& source) {
    MIntArray uvCounts, uvIds;
    MFloatArray u, v;
    if (!source.getAssignedUVs(uvCounts, uvIds) || !source.getUVs(u, v)) {
        return UvFaceGrid(); // no face has UVs: every vertex takes its closest point
    }
    return UvFaceGrid(uvCounts, uvIds, u, v);
}

struct ReverseListSizes {
    std::vector<VertexTransferInfo>* records;
    const std::vector<std::uint32_t>* uses;
};

void reserveReverseLists(unsigned int /*startPosition*/, const VertexRange& range, ReverseListSizes& data) {
    range.forEach([&](unsigned int vertex) {
        std::vector<std::uint32_t>& list = (*data.records)[vertex].destinations;
        list.clear();
        list.reserve((*data.uses)[vertex]);
    });
}

// Mirror tables: every record lists the destinations that use its vertex as a source, in ascending
// order, once per source entry. The lists are counted first, so that each is allocated once, and
// allocated by parallel tasks: a million allocations in a row would be a tenth of a million-vertex build.
void rebuildDestinations(std::vector<VertexTransferInfo>& records) {
    const std::size_t count = records.size();
    std::vector<std::uint32_t> uses(count, 0);
    for (const VertexTransferInfo& record : records) {
        for (const VertexWeight& source : record.sources) {
            if (source.vertexId < count) {
                ++uses[source.vertexId];
            }
        }
    }
    VertexRange all;
    all.setToAllVerts(static_cast<unsigned int>(count));
    ReverseListSizes sizes{&records, &uses};
    ParallelVertexRange::run(reserveReverseLists, all, sizes);
    for (std::size_t destination = 0; destination < count; ++destination) {
        for (const VertexWeight& source : records[destination].sources) {
            if (source.vertexId < count) {
                records[source.vertexId].destinations.push_back(static_cast<std::uint32_t>(destination));
            }
        }
    }
}

} // namespace

double triangleArea(const MPoint& a, const MPoint& b, const MPoint& c) {
    return ((b - a) ^ (c - a)).length();
}

void calcBaryCoords_area(const MPoint& A, const MPoint& B, const MPoint& C, const MPoint& P,
                         double (&out)[3]) {
    const double total = triangleArea(A, B, C);
    if (isCloseToZero(total)) {
        out[0] = out[1] = out[2] = DEGENERATE_TRIANGLE_WEIGHT;
        return;
    }
    out[0] = triangleArea(P, B, C) / total;
    out[1] = triangleArea(P, C, A) / total;
    out[2] = triangleArea(P, A, B) / total;
}

bool seekFaceForGivenUI(MItMeshPolygon& faces, float (&uv)[2], MPoint& out) {
    for (faces.reset(); !faces.isDone(); faces.next()) {
        if (faces.getPointAtUV(out, uv, MSpace::kObject, nullptr, 0.0f)) {
            return true;
        }
    }
    return false;
}

bool seekFaceForGivenUI(MItMeshPolygon& faces, const UvFaceGrid& grid, float (&uv)[2], MPoint& out) {
    return grid.findFirst(uv[0], uv[1], [&](int face) {
        int previousFace = 0;
        return faces.setIndex(face, previousFace) &&
               faces.getPointAtUV(out, uv, MSpace::kObject, nullptr, 0.0f);
    });
}

bool calcSourceVertices(VertexTransferInfo& record, const MPoint& P, MItMeshPolygon& face) {
    MPointArray trianglePoints;
    MIntArray triangleVertices;
    return calcSourceVertices(record, P, face, trianglePoints, triangleVertices);
}

bool calcSourceVertices(VertexTransferInfo& record, const MPoint& P, MItMeshPolygon& face,
                        MPointArray& trianglePoints, MIntArray& triangleVertices) {
    record.sources.clear();
    if (!face.getTriangles(trianglePoints, triangleVertices, MSpace::kObject)) {
        return false;
    }
    VLM_ASSERT(trianglePoints.length() % 3 == 0);
    const unsigned int corners = std::min(trianglePoints.length(), triangleVertices.length());
    for (unsigned int first = 0; first + 3 <= corners; first += 3) {
        double weights[3];
        calcBaryCoords_area(trianglePoints[first], trianglePoints[first + 1], trianglePoints[first + 2], P,
                            weights);
        if (isCloseTo(1.0, weights[0] + weights[1] + weights[2])) {
            record.sources.resize(3);
            for (unsigned int corner = 0; corner < 3; ++corner) {
                record.sources[corner] = {static_cast<std::uint32_t>(triangleVertices[first + corner]),
                                          static_cast<float>(weights[corner])};
            }
            return true;
        }
    }
    return false;
}

// One task: its own polygon iterator over the source, then its vertices in order.
void initVertexTransferTask(unsigned int /*startPosition*/, const VertexRange& range, TaskData& data) {
    // Should the iterator fail, every query through it fails too and each vertex takes the fallback.
    MStatus status;
    MItMeshPolygon faces(data.sourceMesh, &status);
    TaskScratch scratch;
    range.forEach([&](unsigned int vertex) { associateVertex(vertex, faces, scratch, data); });
}

void VertexTransferAssociations::initVertexTransferFrom(const MObject& sourceMesh,
                                                        const MObject& destinationMesh, bool mirror,
                                                        const MMatrix& sourceMatrix,
                                                        const MMatrix& destinationMatrix,
                                                        VelmoraGlobal::Axis axis, VertexMappingMode mode) {
    MStatus status;
    MFnMesh source(sourceMesh, &status);
    CHECK_STATUS("Velmora: the source of the vertex associations is not a mesh", status);
    TaskData data;
    status = data.destinationMesh.setObject(destinationMesh);
    CHECK_STATUS("Velmora: the destination of the vertex associations is not a mesh", status);

    const int destinationCount = data.destinationMesh.numVertices(&status);
    CHECK_STATUS("Velmora: could not read the destination mesh", status);
    if (destinationCount == 0) {
        vertices.clear();
        return;
    }
    const int sourceCount = source.numVertices(&status);
    CHECK_STATUS("Velmora: could not read the source mesh", status);
    if (sourceCount == 0) {
        throwStatusException("Velmora: the source mesh has no vertices: cannot associate vertices with it",
                             invalid());
    }
    const int sourceFaceCount = source.numPolygons(&status);
    CHECK_STATUS("Velmora: could not read the source mesh", status);
    if (sourceFaceCount == 0) {
        throwStatusException("Velmora: the source mesh has no faces: cannot associate vertices with it",
                             invalid());
    }
    if (mode == VERTEX_ID) {
        checkVertexIdMapping(source, data.destinationMesh, sourceCount, destinationCount,
                             sourceMesh == destinationMesh);
    }

    data.sourceMesh = sourceMesh;
    data.mirror = mirror;
    data.axis = axis;
    data.mode = mode;
    data.destinationMatrix = &destinationMatrix;
    data.destinationInPlace = destinationMatrix == MMatrix::identity;
    data.sourceMatrix = &sourceMatrix;
    data.sourceVertexCount = static_cast<std::uint32_t>(sourceCount);
    CHECK_STATUS("Velmora: could not prepare closest-point queries on the source mesh",
                 data.intersector.create(sourceMesh, sourceMatrix));
    data.sourcePoints = source.getRawPoints(&status);
    CHECK_STATUS("Velmora: could not read the source mesh's points", status);
    data.points = data.destinationMesh.getRawPoints(&status);
    CHECK_STATUS("Velmora: could not read the destination mesh's points", status);
    if (mode == UV_SPACE) {
        readDestinationUVs(data, static_cast<unsigned int>(destinationCount));
        data.sourceFacesByUV = makeSourceFacesByUV(source);
    }

    // Built aside and swapped in, so that nothing but a complete table replaces the old one.
    VertexTransferAssociations built;
    built.vertices.resize(static_cast<std::size_t>(destinationCount));
    data.associations = &built;
    VertexRange all;
    all.setToAllVerts(static_cast<unsigned int>(destinationCount));
    ParallelVertexRange::run(initVertexTransferTask, all, data);
    if (mirror) {
        rebuildDestinations(built.vertices);
    }
    vertices.swap(built.vertices);
}

void VertexTransferAssociations::collectDestinations(const VertexRange& changed, VertexRange& out) const {
    changed.forEach([&](unsigned int vertex) {
        if (vertex < vertices.size()) {
            for (std::uint32_t destination : vertices[vertex].destinations) {
                out.addVertex(destination);
            }
        }
    });
}

} // namespace Transfer
