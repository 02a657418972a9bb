// The skin cluster's weight table and deformation on a mesh of a million vertices with four influences
// per vertex, each against a loop streaming the same bytes on the same number of threads:
//  - setWeights of 4 influences for every vertex, into an empty table and over existing rows, against
//    reading the values and writing the pool's (influence, weight) pairs;
//  - linear, dual quaternion and weight-blended deformation, against reading the points and each row's
//    pairs and writing the points;
//  - the default weights of a bind to a chain of 8 joints, keeping 4 (no baseline: reference only);
//  - the same through the host API on a bound plane of 1000 x 1000 vertices: MFnSkinCluster::setWeights of
//    4 influences for every vertex, and the deformed points read through MFnMesh after a joint turns
//    (dirtiness, the skin cluster's compute and the new mesh data included).
#include "benchScenes.h"

#include <host/skinning/BindWeights.h>
#include <host/skinning/SkinWeightTable.h>
#include <host/skinning/Skinning.h>

#include <maya/MEulerRotation.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

using namespace host;

namespace {

constexpr unsigned int kVertices = 1000000;
constexpr unsigned int kInfluences = 8;
constexpr unsigned int kPerVertex = 4;

// Runs body(begin, end) over [0, n) on as many threads as the machine has, like the TBB loops measured.
template <typename Body> void onAllThreads(std::size_t n, Body body) {
    const unsigned int threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned int t = 1; t < threads; ++t) {
        workers.emplace_back([=] { body(n * t / threads, n * (t + 1) / threads); });
    }
    body(0, n / threads);
    for (std::thread& worker : workers) {
        worker.join();
    }
}

MMatrix bend(double angle, double x) {
    MMatrix m;
    m(0, 0) = std::cos(angle);
    m(0, 1) = std::sin(angle);
    m(1, 0) = -std::sin(angle);
    m(1, 1) = std::cos(angle);
    m(3, 0) = x;
    m(3, 1) = 0.5 * x;
    return m;
}

struct Scene {
    Scene() : points(3 * std::size_t(kVertices)), table(kVertices), blend(kVertices, 0.5) {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
        std::uniform_real_distribution<double> weight(0.1, 1.0);
        for (float& c : points) {
            c = coordinate(random);
        }
        // Each vertex weighted to 4 consecutive influences of 8, like a vertex along a joint chain.
        std::vector<std::size_t> rowStarts(kVertices + 1);
        std::vector<unsigned int> influences;
        std::vector<double> weights;
        for (unsigned int v = 0; v < kVertices; ++v) {
            const unsigned int first = (v / 1000) % (kInfluences - kPerVertex + 1);
            double row[kPerVertex];
            double sum = 0.0;
            for (double& w : row) {
                sum += (w = weight(random));
            }
            for (unsigned int k = 0; k < kPerVertex; ++k) {
                influences.push_back(first + k);
                weights.push_back(row[k] / sum);
            }
            rowStarts[v + 1] = influences.size();
        }
        table.assignRows(rowStarts, influences, weights);
        for (unsigned int i = 0; i < kInfluences; ++i) {
            matrices.set(i, bend(0.2 * i, 0.3 * i));
        }
        vertices.resize(kVertices);
        std::iota(vertices.begin(), vertices.end(), 0u);
        bulkValues.resize(std::size_t(kVertices) * kPerVertex);
        for (double& w : bulkValues) {
            w = weight(random);
        }
    }

    std::vector<float> points;
    SkinWeightTable table;
    SkinningMatrices matrices;
    std::vector<double> blend;
    std::vector<unsigned int> vertices;
    std::vector<double> bulkValues;
};

Scene& scene() {
    static Scene instance;
    return instance;
}

const std::vector<unsigned int> kBulkInfluences = {0, 1, 2, 3};

void setBulkCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kVertices);
    // Values read, pairs written.
    state.SetBytesProcessed(state.iterations() * int64_t(kVertices) * kPerVertex * (8 + 12));
}

void BM_SetWeightsStreamBaseline(benchmark::State& state) {
    const Scene& s = scene();
    std::vector<unsigned int> influences(std::size_t(kVertices) * kPerVertex);
    std::vector<double> weights(influences.size());
    for (auto _ : state) {
        onAllThreads(kVertices, [&](std::size_t begin, std::size_t end) {
            for (std::size_t v = begin; v < end; ++v) {
                for (unsigned int j = 0; j < kPerVertex; ++j) {
                    influences[v * kPerVertex + j] = kBulkInfluences[j];
                    weights[v * kPerVertex + j] = s.bulkValues[v * kPerVertex + j];
                }
            }
        });
        benchmark::ClobberMemory();
    }
    setBulkCounters(state);
}

void BM_SetWeightsIntoEmptyTable(benchmark::State& state) {
    const Scene& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        SkinWeightTable table(kVertices);
        state.ResumeTiming();
        table.setWeights(s.vertices, kBulkInfluences, s.bulkValues);
        benchmark::DoNotOptimize(table);
        state.PauseTiming();
        table = SkinWeightTable(); // freed outside the timed region
        state.ResumeTiming();
    }
    setBulkCounters(state);
}

void BM_SetWeightsOverExistingRows(benchmark::State& state) {
    const Scene& s = scene();
    SkinWeightTable table(kVertices);
    table.setWeights(s.vertices, kBulkInfluences, s.bulkValues);
    const bool normalize = state.range(0) != 0;
    for (auto _ : state) {
        table.setWeights(s.vertices, kBulkInfluences, s.bulkValues, normalize);
        benchmark::ClobberMemory();
    }
    state.counters["bytes/vertex"] = double(table.memoryBytes()) / kVertices;
    setBulkCounters(state);
}

void setDeformCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kVertices);
    // Points read and written, the row slot and its pairs read.
    state.SetBytesProcessed(state.iterations() * int64_t(kVertices) * (12 + 12 + 16 + kPerVertex * 12));
}

void BM_DeformStreamBaseline(benchmark::State& state) {
    const Scene& s = scene();
    std::vector<float> output(s.points.size());
    for (auto _ : state) {
        onAllThreads(kVertices, [&](std::size_t begin, std::size_t end) {
            for (std::size_t v = begin; v < end; ++v) {
                const SkinWeightRow row = s.table.row(static_cast<unsigned int>(v));
                double sum = 0.0;
                for (unsigned int k = 0; k < row.size; ++k) {
                    sum += row.weights[k] + 1e-9 * row.influences[k];
                }
                for (int c = 0; c < 3; ++c) {
                    output[3 * v + c] = static_cast<float>(s.points[3 * v + c] * sum);
                }
            }
        });
        benchmark::ClobberMemory();
    }
    setDeformCounters(state);
}

void BM_Deform(benchmark::State& state) {
    const Scene& s = scene();
    std::vector<float> output(s.points.size());
    SkinningInput input;
    input.points = s.points.data();
    input.numVertices = kVertices;
    input.weights = &s.table;
    input.matrices = &s.matrices;
    input.blendWeights = s.blend;
    input.skinningMethod = static_cast<int>(state.range(0));
    for (auto _ : state) {
        skinPoints(input, output.data());
        benchmark::ClobberMemory();
    }
    setDeformCounters(state);
}

void BM_BindWeights(benchmark::State& state) {
    const Scene& s = scene();
    std::vector<BindInfluence> chain(kInfluences);
    for (unsigned int j = 0; j < kInfluences; ++j) {
        chain[j].logicalIndex = j;
        chain[j].position = MPoint(-10.0 + 20.0 * j / kInfluences, 0.0, 0.0);
        if (j + 1 < kInfluences) {
            chain[j].segmentEnds.push_back(MPoint(-10.0 + 20.0 * (j + 1) / kInfluences, 0.0, 0.0));
        }
    }
    SkinWeightTable table;
    for (auto _ : state) {
        computeBindWeights(s.points.data(), kVertices, chain, BindWeightSettings{kPerVertex, 4.0}, table);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_FnSkinClusterSetWeights(benchmark::State& state) {
    BoundPlane& plane = boundPlane(kInfluences, kPerVertex);
    const bool normalize = state.range(0) != 0;
    for (auto _ : state) {
        plane.skin.setWeights(plane.shapePath, MObject(), plane.influenceIndices, plane.values, normalize);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * plane.numVertices);
}

// Turns the second joint one way and back and reads the deformed points each time.
void BM_SkinClusterNodeDeform(benchmark::State& state) {
    BoundPlane& plane = boundPlane(kInfluences, kPerVertex);
    MFnDependencyNode(plane.cluster)
        .findPlug("skinningMethod", true)
        .setInt(static_cast<int>(state.range(0)));
    MFnTransform joint(plane.joints[1]);
    MFnMesh mesh(plane.shapePath);
    double angle = 0.3;
    for (auto _ : state) {
        joint.setRotation(MEulerRotation(0, angle, 0));
        angle = -angle;
        benchmark::DoNotOptimize(mesh.getRawPoints());
    }
    setDeformCounters(state);
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_SetWeightsStreamBaseline)->Apply(configure);
BENCHMARK(BM_SetWeightsIntoEmptyTable)->Apply(configure);
BENCHMARK(BM_SetWeightsOverExistingRows)->Arg(0)->Arg(1)->Apply(configure);
BENCHMARK(BM_DeformStreamBaseline)->Apply(configure);
BENCHMARK(BM_Deform)
    ->Arg(kLinearSkinning)
    ->Arg(kDualQuaternionSkinning)
    ->Arg(kWeightBlendedSkinning)
    ->Apply(configure);
BENCHMARK(BM_BindWeights)->Apply(configure);
BENCHMARK(BM_FnSkinClusterSetWeights)->Arg(0)->Arg(1)->Apply(configure);
BENCHMARK(BM_SkinClusterNodeDeform)
    ->Arg(kLinearSkinning)
    ->Arg(kDualQuaternionSkinning)
    ->Arg(kWeightBlendedSkinning)
    ->Apply(configure);
