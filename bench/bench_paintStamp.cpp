// Brush stamps on planes of 100k and 1M vertices bound to 16 joints, one layer of 16 influences with 8
// non-zero weights per vertex, the display taking the mesh (so every stamp is recoloured):
//  - Stamp2000: one surface stamp of about 2,000 new vertices (replace, solid brush), the whole round
//    trip: collecting the vertices, the kernels, the undo record, flattening the stack, writing the
//    skin cluster and recolouring the display. Counters give the time of each phase per stamp.
//  - SmoothStamp20k: one smooth stamp of about 20,000 vertices on the 1M plane (one iteration), the same
//    round trip.
//  - WholeMeshStamp: a replace stamp over every vertex of the 1M plane, with flatten and write.
//  - BeginStroke: the press of a replace stroke: the stroke cache reset and the previous-weights copy.
//  - StampStreamBaseline: what such a stamp cannot avoid touching, in the same run: read every touched layer
//    row, write it back, write its root row and its colour, for the same number of vertices.
#include "benchScenes.h"
#include "core/LayersDisplay.h"
#include "core/SelectionWeight.h"
#include "core/SkinLayerManager.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/paintcontext/BrushHandler.h"
#include "core/paintcontext/MeshCache.h"
#include "core/paintcontext/SurfaceNeighbourPointCloud.h"
#include "core/paintcontext/TriangleRayBvh.h"
#include "core/paintcontext/rayCasting.h"
#include "core/paintcontext/weightColors.h"

#include <host/application/Application.h>
#include <host/graph/Node.h>
#include <host/geometry/Primitives.h>
#include <host/skinning/SkinBinding.h>

#include <maya/MDagModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr unsigned int NUM_JOINTS = 16;
constexpr unsigned int USED_PER_VERTEX = 8;
constexpr double PLANE_SIZE = 20.0;

struct PaintScene {
    explicit PaintScene(unsigned int side) : side(side), plane(side, NUM_JOINTS, USED_PER_VERTEX) {
        shape = plane.shape;
        cluster = plane.cluster;
        manager.setTargetMesh(shape);
        manager.setSkinCluster(cluster);
        const unsigned int vertexCount = manager.getMeshVertCount();
        layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        InfluenceWeightsMap& map = layer->influenceWeightList;
        map.setNumVerts(vertexCount);
        for (unsigned int j = 0; j < NUM_JOINTS; ++j) {
            map.addInfluenceMapping(j);
        }
        for (unsigned int v = 0; v < vertexCount; ++v) {
            Weight* row = map.getVertWeights(v);
            const unsigned int first = (v % side) * (NUM_JOINTS - USED_PER_VERTEX) / side;
            for (unsigned int k = 0; k < USED_PER_VERTEX; ++k) {
                row[first + k] = 1.0f / USED_PER_VERTEX;
            }
        }
        manager.setCurrentLayer(layer);
        layer->wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
        manager.getFlattener().applyChanges();

        cloud.init(manager.getInputMesh());
        const float* raw = MFnMesh(shape).getRawPoints();
        positions.assign(reinterpret_cast<const VectorMath::vector*>(raw),
                         reinterpret_cast<const VectorMath::vector*>(raw) + vertexCount);
        WeightColors::takeMesh(manager);
        manager.getDisplay().recalcDirtyRange(layer);
        handler.startTool(manager, cloud);
    }

    float spacing() const { return static_cast<float>(PLANE_SIZE / (side - 1)); }
    unsigned int vertexAt(unsigned int column, unsigned int row) const { return row * side + column; }

    unsigned int side;
    BoundPlaneScene plane;
    MObject shape, cluster;
    SkinLayerManager manager;
    SkinLayer* layer = nullptr;
    SurfaceNeighbourPointCloud cloud;
    std::vector<VectorMath::vector> positions;
    BrushHandler handler;
    SelectionWeight everything;
};

PaintScene& scene(unsigned int side) {
    static std::map<unsigned int, std::unique_ptr<PaintScene>> scenes;
    std::unique_ptr<PaintScene>& instance = scenes[side];
    if (instance == nullptr) {
        instance = std::make_unique<PaintScene>(side);
    }
    return *instance;
}

PaintModeSettings settingsOf(PaintMode mode, float intensity, double radius) {
    PaintModeSettings settings = PaintSettings::buildDefaultSettings(mode);
    settings.intensity = intensity;
    settings.opacity = 1.0f;
    settings.brushShape = BrushShape::solid;
    settings.brushRadius = radius;
    settings.iterations = 1;
    return settings;
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Stamps at the centres of a grid of brush-sized cells, one stroke per sweep of the plane, so that every
// stamp paints vertices the stroke has not reached yet; stroke begins are not timed.
struct StampRun {
    StampRun(PaintScene& scene, PaintMode mode, double radius) : scene(scene), mode(mode), radius(radius) {
        const auto cell = static_cast<unsigned int>(std::ceil(2.0 * radius / scene.spacing())) + 1;
        for (unsigned int row = cell / 2; row < scene.side; row += cell) {
            for (unsigned int column = cell / 2; column < scene.side; column += cell) {
                centres.push_back(scene.vertexAt(column, row));
            }
        }
        if (centres.empty()) {
            centres.push_back(scene.vertexAt(scene.side / 2, scene.side / 2));
        }
    }

    void beginStroke() {
        change = std::make_unique<LayerWeightsChange>();
        scene.handler.beginStroke(*change, settingsOf(mode, 0.7f, radius), *scene.layer, 3);
        next = 0;
    }

    // One stamp with its phases timed.
    void stamp() {
        const int32_t start[] = {static_cast<int32_t>(centres[next++ % centres.size()])};
        BrushHandler::StampInput input;
        input.centre = scene.positions[static_cast<size_t>(start[0])];
        input.vertices = start;
        input.vertexCount = 1;
        auto phase = Clock::now();
        scene.handler.collectStampRange(scene.positions.data(), scene.positions.size(), input, scene.everything);
        collect += secondsSince(phase);
        touched += scene.handler.range.size();
        phase = Clock::now();
        scene.handler.stamp();
        kernelsAndFlatten += secondsSince(phase);
        phase = Clock::now();
        scene.manager.getDisplay().recalcDirtyRange(scene.layer);
        recolour += secondsSince(phase);
        stamps++;
    }

    void report(benchmark::State& state) const {
        const auto perStamp = [&](double seconds) {
            return benchmark::Counter(seconds * 1e3 / static_cast<double>(stamps));
        };
        state.counters["collect_ms"] = perStamp(collect);
        state.counters["stamp_ms"] = perStamp(kernelsAndFlatten);
        state.counters["recolour_ms"] = perStamp(recolour);
        state.counters["vertices"] = benchmark::Counter(static_cast<double>(touched) / static_cast<double>(stamps));
    }

    PaintScene& scene;
    PaintMode mode;
    double radius;
    std::vector<unsigned int> centres;
    std::unique_ptr<LayerWeightsChange> change;
    size_t next = 0;
    double collect = 0, kernelsAndFlatten = 0, recolour = 0;
    size_t touched = 0, stamps = 0;
};

void runStamps(benchmark::State& state, PaintScene& scene, PaintMode mode, double radius) {
    StampRun run(scene, mode, radius);
    run.beginStroke();
    for (auto _ : state) {
        if (run.next == run.centres.size()) {
            state.PauseTiming();
            run.beginStroke();
            state.ResumeTiming();
        }
        run.stamp();
    }
    run.report(state);
}

// The radius of a disc holding `count` vertices of the plane.
double radiusFor(const PaintScene& scene, double count) {
    return std::sqrt(count / 3.14159265) * scene.spacing();
}

void Stamp2000(benchmark::State& state) {
    PaintScene& s = scene(static_cast<unsigned int>(state.range(0)));
    runStamps(state, s, PaintMode::replace, radiusFor(s, 2000));
}
BENCHMARK(Stamp2000)->Arg(317)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void SmoothStamp20k(benchmark::State& state) {
    PaintScene& s = scene(1000);
    runStamps(state, s, PaintMode::smooth, radiusFor(s, 20000));
}
BENCHMARK(SmoothStamp20k)->Unit(benchmark::kMillisecond)->UseRealTime();

void WholeMeshStamp(benchmark::State& state) {
    PaintScene& s = scene(1000);
    StampRun run(s, PaintMode::replace, PLANE_SIZE * 1.5);
    for (auto _ : state) {
        state.PauseTiming();
        run.beginStroke();
        state.ResumeTiming();
        run.stamp();
    }
    run.report(state);
}
BENCHMARK(WholeMeshStamp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The press: a replace stroke begins (stroke cache reset, previous-weights copy of the whole layer).
void BeginStroke(benchmark::State& state) {
    PaintScene& s = scene(static_cast<unsigned int>(state.range(0)));
    StampRun run(s, PaintMode::replace, 1.0);
    for (auto _ : state) {
        run.beginStroke();
    }
}
BENCHMARK(BeginStroke)->Arg(317)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The paint cursor's ray against every triangle of the plane (the scan: the reference the tree is judged
// against), hitting near the middle.
void CursorRayCast(benchmark::State& state) {
    PaintScene& s = scene(static_cast<unsigned int>(state.range(0)));
    MeshTopology topology;
    topology.readFrom(MFnMesh(s.shape));
    const VectorMath::Ray ray{{0.05f, 10.0f, 0.05f}, {0.0f, -20.0f, 0.0f}};
    float u = 0.0f, v = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VectorMath::closestIntersection(ray, s.positions.data(), topology.triangles.get(),
                                                                 topology.triangles.size, u, v, s.everything));
    }
    state.counters["triangles"] = static_cast<double>(topology.triangles.size);
}
BENCHMARK(CursorRayCast)->Arg(317)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same ray through the tree over the triangles (what each mouse event costs), and the tree's build and
// a whole refit (paid at the first cast after the topology changed, or after every point moved).
void CursorRayCastTree(benchmark::State& state) {
    PaintScene& s = scene(static_cast<unsigned int>(state.range(0)));
    MeshTopology topology;
    topology.readFrom(MFnMesh(s.shape));
    VectorMath::TriangleRayBvh tree;
    tree.build(s.positions.data(), s.positions.size(), topology.triangles.get(), topology.triangles.size);
    const VectorMath::Ray ray{{0.05f, 10.0f, 0.05f}, {0.0f, -20.0f, 0.0f}};
    float u = 0.0f, v = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tree.closestIntersection(ray, s.positions.data(), topology.triangles.get(), u, v, s.everything));
    }
}
BENCHMARK(CursorRayCastTree)->Arg(317)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void RayTreeBuildAndRefit(benchmark::State& state) {
    PaintScene& s = scene(static_cast<unsigned int>(state.range(0)));
    MeshTopology topology;
    topology.readFrom(MFnMesh(s.shape));
    VectorMath::TriangleRayBvh tree;
    double refitSeconds = 0.0;
    for (auto _ : state) {
        tree.build(s.positions.data(), s.positions.size(), topology.triangles.get(), topology.triangles.size);
        const auto start = std::chrono::steady_clock::now();
        tree.refitAll(s.positions.data(), topology.triangles.get());
        refitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["refitAll_ms"] = refitSeconds * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(RayTreeBuildAndRefit)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads `count` scattered rows of 16 weights and writes them back, writes as many root rows and colours.
void StampStreamBaseline(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    const size_t vertexCount = 1000000;
    std::vector<float> layerRows(vertexCount * NUM_JOINTS, 0.125f);
    std::vector<float> rootRows(vertexCount * NUM_JOINTS, 0.0f);
    std::vector<LayersDisplay::rgba> colours(vertexCount);
    // A disc-shaped set of rows: runs of consecutive vertices, as a brush on a grid touches them.
    std::vector<size_t> touched;
    const auto side = static_cast<size_t>(1000);
    const auto runLength = static_cast<size_t>(std::sqrt(static_cast<double>(count)));
    for (size_t row = 0; touched.size() < count; row++) {
        for (size_t column = 0; column < runLength && touched.size() < count; column++) {
            touched.push_back(((row * 7) % side) * side + (side - runLength) / 2 + column);
        }
    }
    for (auto _ : state) {
        for (size_t v : touched) {
            float* row = &layerRows[v * NUM_JOINTS];
            float scratch[NUM_JOINTS];
            std::memcpy(scratch, row, sizeof(scratch));
            scratch[3] = 0.7f;
            std::memcpy(row, scratch, sizeof(scratch));
            std::memcpy(&rootRows[v * NUM_JOINTS], scratch, sizeof(scratch));
            colours[v] = LayersDisplay::rgba{scratch[0], scratch[1], scratch[2], 1.0f};
        }
        benchmark::DoNotOptimize(layerRows.data());
        benchmark::DoNotOptimize(rootRows.data());
        benchmark::DoNotOptimize(colours.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(StampStreamBaseline)->Arg(2000)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
