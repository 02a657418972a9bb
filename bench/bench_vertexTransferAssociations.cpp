// Mirror vertex associations of a bumpy plane, symmetric in x, of 100k and 1M vertices:
//  - MirrorQueryBaseline: the baseline the associations are judged against, the mesh intersector's own
//    closest-point query for every vertex's mirrored position and nothing else, run by the same parallel
//    runner as the build (ParallelVertexRange: the same tasks on the same host thread pool);
//  - MirrorAssociations: VertexTransferAssociations::initVertexTransferFrom (closest point, axis x) into a
//    fresh table: the table's records, the queries, each vertex's triangle and barycentric weights, and
//    the reverse lists. Dropping the table afterwards (dropCache, as when the mirror cache is emptied) is
//    not timed: the counter dropMs gives its mean;
//  - MirrorAssociationsUV: the same in "uvSpace" on 100k vertices (a UV lookup per vertex through the UV
//    grid, the closest point as its fallback);
//  - UvFaceLookup: finding the face of every mirrored UV of a small plane (1,681 vertices), by the plain
//    scan of all faces (0) and through the grid (1), to show what the grid saves.
#include "core/threading.h"
#include "core/transfer/WeightTransferAssociation.h"
#include "core/transfer/uvFaceGrid.h"
#include "core/vertexrange.h"

#include <host/application/Application.h>
#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>

#include <maya/MFloatArray.h>
#include <maya/MFloatPoint.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MMatrix.h>
#include <maya/MMeshIntersector.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MPointOnMesh.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// A plane of side x side vertices, 20 x 20 units, with smooth bumps that keep it symmetric in x.
struct MirrorScene {
    explicit MirrorScene(int side) {
        host::Application::instance().setConsoleEcho(false);
        const auto plane = host::makePlane(20.0, 20.0, side - 1, side - 1);
        std::vector<float> points = plane->pointArray();
        for (size_t i = 0; i < points.size(); i += 3) {
            points[i + 1] = 0.5f * std::cos(0.7f * points[i]) * std::sin(0.9f * points[i + 2]);
        }
        mesh = MObject(std::make_shared<host::MeshDataObject>(plane->withPoints(std::move(points), nullptr)));
        MFnMesh(mesh).getPoints(this->points);
        intersector.create(mesh);
        all.setToAllVerts(this->points.length());
        nearest.resize(this->points.length());
    }

    MObject mesh;
    MPointArray points;
    MMeshIntersector intersector;
    VertexRange all;
    // Where the baseline's queries write, one entry per vertex, as the build writes its records.
    std::vector<MFloatPoint> nearest;
};

MirrorScene& scene(int side) {
    static std::map<int, std::unique_ptr<MirrorScene>> scenes;
    std::unique_ptr<MirrorScene>& entry = scenes[side];
    if (entry == nullptr) {
        entry = std::make_unique<MirrorScene>(side);
    }
    return *entry;
}

void setCounters(benchmark::State& state, const MirrorScene& s) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * s.points.length());
    state.counters["vertices"] = s.points.length();
}

void queryMirroredPoints(unsigned int, const VertexRange& range, MirrorScene& s) {
    MPointOnMesh hit;
    range.forEach([&](unsigned int v) {
        MPoint p = s.points[v];
        p.x = -p.x;
        s.intersector.getClosestPoint(p, hit);
        s.nearest[v] = hit.getPoint();
    });
}

void BM_MirrorQueryBaseline(benchmark::State& state) {
    MirrorScene& s = scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ParallelVertexRange::run(queryMirroredPoints, s.all, s);
        benchmark::ClobberMemory();
    }
    setCounters(state, s);
}

void buildMirrorAssociations(benchmark::State& state, Transfer::VertexMappingMode mode) {
    MirrorScene& s = scene(static_cast<int>(state.range(0)));
    size_t sources = 0;
    double dropMs = 0;
    for (auto _ : state) {
        Transfer::VertexTransferAssociations table;
        table.initVertexTransferFrom(s.mesh, s.mesh, true, MMatrix::identity, MMatrix::identity,
                                     VelmoraGlobal::X, mode);
        sources = table.getVertexTransferInfo(0).sources.size();
        benchmark::DoNotOptimize(table.vertices.data());
        state.PauseTiming();
        const auto dropStart = std::chrono::steady_clock::now();
        table.dropCache();
        dropMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - dropStart).count();
        state.ResumeTiming();
    }
    state.counters["sourcesOfVertex0"] = static_cast<double>(sources);
    state.counters["dropMs"] = dropMs / static_cast<double>(state.iterations());
    setCounters(state, s);
}

void BM_MirrorAssociations(benchmark::State& state) {
    buildMirrorAssociations(state, Transfer::CLOSEST_POINT);
}

void BM_MirrorAssociationsUV(benchmark::State& state) {
    buildMirrorAssociations(state, Transfer::UV_SPACE);
}

// range(0): plane side; range(1): 0 for the scan of all faces, 1 for the grid.
void BM_UvFaceLookup(benchmark::State& state) {
    MirrorScene& s = scene(static_cast<int>(state.range(0)));
    const bool throughGrid = state.range(1) != 0;
    MFnMesh mesh(s.mesh);
    MIntArray uvCounts, uvIds;
    MFloatArray u, v;
    mesh.getAssignedUVs(uvCounts, uvIds);
    mesh.getUVs(u, v);
    const Transfer::UvFaceGrid grid(uvCounts, uvIds, u, v);
    MItMeshPolygon faces(s.mesh);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (unsigned int id = 0; id < u.length(); ++id) {
            float uv[2] = {0.5f - u[id] + 0.5f, v[id]};
            MPoint point;
            found += throughGrid ? Transfer::seekFaceForGivenUI(faces, grid, uv, point)
                                 : Transfer::seekFaceForGivenUI(faces, uv, point);
        }
    }
    state.counters["found"] = found;
    state.counters["cells"] = grid.cellCount();
    state.counters["entries"] = static_cast<double>(grid.entryCount());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * u.length());
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

constexpr int SIDE_100K = 317; // 100,489 vertices
constexpr int SIDE_1M = 1000;
constexpr int SIDE_SMALL = 41; // 1,681 vertices

} // namespace

BENCHMARK(BM_MirrorQueryBaseline)->Arg(SIDE_100K)->Arg(SIDE_1M)->Apply(configure);
BENCHMARK(BM_MirrorAssociations)->Arg(SIDE_100K)->Arg(SIDE_1M)->Apply(configure);
BENCHMARK(BM_MirrorAssociationsUV)->Arg(SIDE_100K)->Apply(configure);
BENCHMARK(BM_UvFaceLookup)->Args({SIDE_SMALL, 0})->Args({SIDE_SMALL, 1})->Apply(configure);
