// Flattening a layer stack of 100k and 1M vertices into a real skin cluster: a plane bound to 64 joints,
// four layers of 16 influences each (64 in the stack), 8 non-zero weights per vertex in every layer,
// masks on two layers and opacities below 1 on two.
//  - FullPassMix: every layer dirty, every vertex re-mixed, filtered and capped (no write);
//  - FullPass: the same through Flattener::applyChanges, which also writes all 64 influences of every
//    vertex to the skin cluster with the writer the manager chose;
//  - IncrementalPass: the top layer changed at 2,000 scattered vertices, through applyChanges (mixing,
//    choosing the influences to write, and writing them);
//  - Write: the skin cluster writes alone, for every vertex and for the 2,000, with either writer;
//  - StreamBaseline: reading every layer row and mask once and writing every root row once, the bytes a
//    full mixing pass cannot avoid, on as many threads as the pass uses.
#include "benchScenes.h"
#include "core/SkinLayerManager.h"
#include "core/flattener.h"
#include "core/skinClusterWriters.h"
#include "core/threading2.h"

#include <host/application/Application.h>
#include <host/graph/Node.h>
#include <host/geometry/Primitives.h>
#include <host/skinning/SkinBinding.h>

#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MSelectionList.h>
#include <maya/MThreadPool.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr unsigned int NUM_JOINTS = 64;
constexpr unsigned int NUM_LAYERS = 4;
constexpr unsigned int INFLUENCES_PER_LAYER = NUM_JOINTS / NUM_LAYERS;
constexpr unsigned int USED_PER_VERTEX = 8;
constexpr unsigned int INCREMENTAL_VERTICES = 2000;

// A plane of side x side vertices bound to a chain of NUM_JOINTS joints along X (benchScenes.h), and a
// layer manager bound to its skin cluster.
struct FlattenerScene {
    explicit FlattenerScene(unsigned int side) : plane(side, NUM_JOINTS, USED_PER_VERTEX) {
        shape = plane.shape;
        cluster = plane.cluster;
        clusterName = MFnDependencyNode(cluster).name();

        manager.setTargetMesh(shape);
        manager.setSkinCluster(cluster);
        numVertices = manager.getMeshVertCount();
        buildLayers(side);
        pickScatteredVertices();
        fullPass(); // the first pass writes every influence; later ones measure the steady state
    }

    // Layer k holds influences 16k .. 16k + 15; each vertex uses 8 consecutive ones of them, the window
    // sliding along the plane's X axis, with weights 1/8 each (rows summing to 1).
    void buildLayers(unsigned int side) {
        FlushUpdates scope(manager);
        for (unsigned int k = 0; k < NUM_LAYERS; ++k) {
            SkinLayer& layer = *manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
            layer.setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
            InfluenceWeightsMap& map = layer.influenceWeightList;
            map.reserveInfluenceMappingMemory(INFLUENCES_PER_LAYER, false);
            for (unsigned int i = 0; i < INFLUENCES_PER_LAYER; ++i) {
                map.addInfluenceMapping(k * INFLUENCES_PER_LAYER + i);
            }
            for (unsigned int v = 0; v < numVertices; ++v) {
                const unsigned int column = v % side;
                const unsigned int first = column * (INFLUENCES_PER_LAYER - USED_PER_VERTEX + 1) / side;
                Weight* row = map.getVertWeights(v);
                for (unsigned int i = 0; i < USED_PER_VERTEX; ++i) {
                    row[first + i] = 1.0f / USED_PER_VERTEX;
                }
            }
            if (k == 1 || k == 3) {
                layer.maskWeights.resize(numVertices, 0.0f);
                for (unsigned int v = 0; v < numVertices; ++v) {
                    layer.maskWeights.setWeight(v, static_cast<float>(v / side) / static_cast<float>(side));
                }
            }
            if (k >= 2) {
                layer.setOpacity(0.75f);
            }
            layers.push_back(&layer);
        }
    }

    void pickScatteredVertices() {
        std::mt19937 random(7);
        std::uniform_int_distribution<unsigned int> vertex(0, numVertices - 1);
        while (scattered.size() < INCREMENTAL_VERTICES) {
            scattered.addVertex(vertex(random));
        }
        scattered.changeType = VertexRange::CHANGE_TYPE_WEIGHTS;
        scattered.rebuildSortedCache();
        all.setToAllVerts(numVertices);
        all.changeType = VertexRange::CHANGE_TYPE_WEIGHTS;
    }

    void fullPass() {
        layers.back()->wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
        manager.getFlattener().applyChanges();
    }

    void incrementalPass() {
        layers.back()->vertexRangeChanged(scattered);
        manager.getFlattener().applyChanges();
    }

    // The steps of a pass that mix the tree, without the write.
    void mixAll() {
        for (SkinLayer* layer : layers) {
            setLayerDirty(*layer);
        }
        SkinLayer& root = *manager.getRootLayer();
        initializeMemoryBeforeDirtyHierarchyMixing(manager, root);
        ApplyChangesTask task{&manager};
        ParallelVertexRange2::run(applyChangesInRange_parallel, all, task);
        cleanDirtyFlag(manager, root);
    }

    // The scene is gone when another suite reset the application.
    bool isAlive() const {
        MSelectionList list;
        MObject found;
        return list.add(clusterName) && list.getDependNode(0, found) && found == cluster;
    }

    BoundPlaneScene plane;
    MObject shape;
    MObject cluster;
    MString clusterName;
    SkinLayerManager manager;
    std::vector<SkinLayer*> layers;
    unsigned int numVertices = 0;
    VertexRange scattered;
    VertexRange all;
    MDoubleArray writeBuffer;
};

FlattenerScene& scene(unsigned int side) {
    static std::map<unsigned int, std::unique_ptr<FlattenerScene>> scenes;
    std::unique_ptr<FlattenerScene>& entry = scenes[side];
    if (entry == nullptr || !entry->isAlive()) {
        entry.reset();
        entry = std::make_unique<FlattenerScene>(side);
    }
    return *entry;
}

unsigned int sideOf(const benchmark::State& state) {
    return static_cast<unsigned int>(state.range(0));
}

void setFullCounters(benchmark::State& state, unsigned int vertices) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * vertices);
    // Layer rows and two masks read, root rows written.
    const int64_t bytesPerVertex =
        NUM_LAYERS * INFLUENCES_PER_LAYER * sizeof(Weight) + 2 * sizeof(Weight) + NUM_JOINTS * sizeof(Weight);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * vertices * bytesPerVertex);
}

// Runs body(begin, end) over [0, n) on as many threads as the machine has, as the pass's tasks do.
template <typename Body> void onAllThreads(unsigned int n, Body body) {
    const unsigned int threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned int t = 1; t < threads; ++t) {
        workers.emplace_back(
            [=] { body(n * static_cast<size_t>(t) / threads, n * static_cast<size_t>(t + 1) / threads); });
    }
    body(0, n / threads);
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void BM_StreamBaseline(benchmark::State& state) {
    FlattenerScene& s = scene(sideOf(state));
    std::vector<const Weight*> rows(NUM_LAYERS);
    std::vector<const Weight*> masks(NUM_LAYERS, nullptr);
    for (unsigned int k = 0; k < NUM_LAYERS; ++k) {
        rows[k] = s.layers[k]->influenceWeightList.getVertWeights();
        if (s.layers[k]->maskWeights.isInitialized()) {
            masks[k] = s.layers[k]->maskWeights.getWeights();
        }
    }
    std::vector<Weight> output(static_cast<size_t>(s.numVertices) * NUM_JOINTS);
    for (auto _ : state) {
        onAllThreads(s.numVertices, [&](size_t begin, size_t end) {
            for (size_t v = begin; v < end; ++v) {
                Weight* out = output.data() + v * NUM_JOINTS;
                for (unsigned int k = 0; k < NUM_LAYERS; ++k) {
                    const Weight scale = masks[k] != nullptr ? masks[k][v] : 1.0f;
                    const Weight* in = rows[k] + v * INFLUENCES_PER_LAYER;
                    for (unsigned int i = 0; i < INFLUENCES_PER_LAYER; ++i) {
                        out[k * INFLUENCES_PER_LAYER + i] = in[i] * scale;
                    }
                }
            }
        });
        benchmark::ClobberMemory();
    }
    setFullCounters(state, s.numVertices);
}

void BM_FullPassMix(benchmark::State& state) {
    FlattenerScene& s = scene(sideOf(state));
    for (auto _ : state) {
        s.mixAll();
        benchmark::ClobberMemory();
    }
    setFullCounters(state, s.numVertices);
}

void BM_FullPass(benchmark::State& state) {
    FlattenerScene& s = scene(sideOf(state));
    for (auto _ : state) {
        s.fullPass();
    }
    state.counters["viaPlugs"] = s.manager.getFlattener().writesViaPlugs();
    setFullCounters(state, s.numVertices);
}

void BM_IncrementalPass(benchmark::State& state) {
    FlattenerScene& s = scene(sideOf(state));
    for (auto _ : state) {
        s.incrementalPass();
    }
    state.counters["influences"] =
        static_cast<double>(s.manager.getFlattener().getInfluencesToWrite().size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * INCREMENTAL_VERTICES);
}

// range(0): plane side; range(1): 1 for the plug writer, 0 for the function-set writer; range(2): 1 for
// every vertex, 0 for the 2,000 scattered ones.
void BM_Write(benchmark::State& state) {
    FlattenerScene& s = scene(sideOf(state));
    const bool viaPlugs = state.range(1) != 0;
    const VertexRange& range = state.range(2) != 0 ? s.all : s.scattered;
    std::unordered_set<unsigned int> influences;
    for (unsigned int i = 0; i < NUM_JOINTS; ++i) {
        influences.insert(i);
    }
    // The writer's buffer lives as long as the scene, as the flattener's does: a full write runs one
    // iteration per repetition, and a fresh 268 MB buffer each time would measure its page faults.
    MDoubleArray& buffer = s.writeBuffer;
    const InfluenceWeightsMap& root = s.manager.getRootLayer()->influenceWeightList;
    for (auto _ : state) {
        writeWeightsToSkinCluster(viaPlugs, influences, buffer, s.manager, range, root);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * range.size());
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

constexpr int SIDE_100K = 317; // 100,489 vertices
constexpr int SIDE_1M = 1000;

} // namespace

BENCHMARK(BM_StreamBaseline)->Arg(SIDE_100K)->Arg(SIDE_1M)->Apply(configure);
BENCHMARK(BM_FullPassMix)->Arg(SIDE_100K)->Arg(SIDE_1M)->Apply(configure);
BENCHMARK(BM_FullPass)->Arg(SIDE_100K)->Arg(SIDE_1M)->Apply(configure);
BENCHMARK(BM_IncrementalPass)->Arg(SIDE_100K)->Arg(SIDE_1M)->Apply(configure);
BENCHMARK(BM_Write)->ArgsProduct({{SIDE_100K, SIDE_1M}, {0, 1}, {0}})->Apply(configure);
// Every vertex through plugs is measured on 100k only: on 1M it takes minutes per iteration.
BENCHMARK(BM_Write)
    ->Args({SIDE_100K, 0, 1})
    ->Args({SIDE_100K, 1, 1})
    ->Args({SIDE_1M, 0, 1})
    ->Apply(configure);
