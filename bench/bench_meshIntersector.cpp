// Closest-point queries on bumpy spheres of 10k, 100k and 1M triangles: building MMeshIntersector,
// querying it on one and two threads, and, in the same run, the same queries answered by scanning
// every triangle (the same per-triangle kernel, so the ratio measures the hierarchy alone).
#include <maya/MMatrix.h>
#include <maya/MMeshIntersector.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointOnMesh.h>
#include <maya/MVector.h>

#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>
#include <host/geometry/TriangleBvh.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace {

constexpr size_t kQueryCount = 4096;

struct Scene {
    MObject mesh;
    std::shared_ptr<const host::MeshGeometry> geometry;
    MMeshIntersector intersector;
    std::vector<MPoint> queries;
};

// A sphere of 2 * axis * (height - 1) triangles with smooth bumps of up to 10% of its radius.
std::shared_ptr<const host::MeshGeometry> lumpySphere(int triangles) {
    const int axis = triangles == 10000 ? 100 : triangles == 100000 ? 250 : 1000;
    const int height = triangles / (2 * axis) + 1;
    auto sphere = host::makeSphere(1.0, axis, height);
    std::vector<float> points = sphere->pointArray();
    for (size_t v = 0; v < points.size(); v += 3) {
        const float scale = 1.0f + 0.1f * std::sin(3.0f * points[v]) * std::sin(4.0f * points[v + 1]) *
                                       std::sin(5.0f * points[v + 2]);
        points[v] *= scale;
        points[v + 1] *= scale;
        points[v + 2] *= scale;
    }
    return sphere->withPoints(std::move(points), nullptr);
}

// Query points around the surface, as when one mesh is matched against another of similar shape:
// random directions at 0.9 to 1.1 times the radius (the bumps reach as far).
std::vector<MPoint> queriesAroundTheSurface() {
    std::mt19937 random(5);
    std::normal_distribution<double> direction(0.0, 1.0);
    std::uniform_real_distribution<double> radius(0.9, 1.1);
    std::vector<MPoint> queries;
    while (queries.size() < kQueryCount) {
        const MVector d(direction(random), direction(random), direction(random));
        if (d.length() > 1e-6) {
            queries.push_back(MPoint(d.normal() * radius(random)));
        }
    }
    return queries;
}

const Scene& scene(int triangles) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<Scene>> scenes;
    std::lock_guard<std::mutex> lock(mutex);
    auto& entry = scenes[triangles];
    if (!entry) {
        entry = std::make_unique<Scene>();
        entry->geometry = lumpySphere(triangles);
        entry->mesh = MObject(std::make_shared<host::MeshDataObject>(entry->geometry));
        entry->intersector.create(entry->mesh);
        entry->queries = queriesAroundTheSurface();
    }
    return *entry;
}

void BM_IntersectorBuild(benchmark::State& state) {
    const Scene& s = scene(static_cast<int>(state.range(0)));
    // A placement other than the identity makes every create() build its own hierarchy.
    MMatrix placement;
    placement[3][0] = 0.5;
    for (auto _ : state) {
        MMeshIntersector intersector;
        intersector.create(s.mesh, placement);
        benchmark::DoNotOptimize(intersector);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.counters["triangles"] = static_cast<double>(state.range(0));
}

void BM_IntersectorQuery(benchmark::State& state) {
    const Scene& s = scene(static_cast<int>(state.range(0)));
    size_t next = static_cast<size_t>(state.thread_index()) * 997;
    MPointOnMesh hit;
    for (auto _ : state) {
        s.intersector.getClosestPoint(s.queries[next++ % kQueryCount], hit);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The baseline: the same queries answered by testing every triangle.
void BM_BruteForceQuery(benchmark::State& state) {
    const Scene& s = scene(static_cast<int>(state.range(0)));
    const auto triangles = s.geometry->objectSpaceBvh();
    size_t next = static_cast<size_t>(state.thread_index()) * 997;
    host::ClosestTriangleHit hit;
    for (auto _ : state) {
        const MPoint& q = s.queries[next++ % kQueryCount];
        const double query[3] = {q.x, q.y, q.z};
        triangles->closestByScan(query, std::numeric_limits<double>::infinity(), hit);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

} // namespace

BENCHMARK(BM_IntersectorBuild)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectorQuery)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceQuery)
    ->Arg(10000)
    ->Arg(100000)
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
// A scan of a million triangles takes milliseconds: a few queries are enough.
BENCHMARK(BM_BruteForceQuery)
    ->Arg(1000000)
    ->Threads(1)
    ->Threads(2)
    ->Iterations(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
