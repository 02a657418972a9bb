// The parallel vertex runner over ranges from 10 to 10 million vertices, against a single-threaded
// loop that streams the same bytes (read one float, write one float per vertex).
#include "core/threading2.h"

#include <maya/MThreadPool.h>

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

namespace {

struct Buffers {
    explicit Buffers(size_t n) : input(n), output(n) { std::iota(input.begin(), input.end(), 0.0f); }
    std::vector<float> input;
    std::vector<float> output;
};

// The per-vertex work of every variant: read one float, write one float.
void streamSlice(const VertexSubrange& slice, Buffers& buffers) {
    const float* in = buffers.input.data();
    float* out = buffers.output.data();
    slice.forEach([=](unsigned int v) { out[v] = in[v] * 0.5f + 1.0f; });
}

void setCounters(benchmark::State& state, size_t n) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n) * 8);
}

void BM_StreamBaseline(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    Buffers buffers(n);
    for (auto _ : state) {
        const float* in = buffers.input.data();
        float* out = buffers.output.data();
        for (size_t v = 0; v < n; ++v) {
            out[v] = in[v] * 0.5f + 1.0f;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    setCounters(state, n);
}

void BM_ParallelVertexRange2(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    MThreadPool::init();
    Buffers buffers(n);
    VertexRange range;
    range.setToAllVerts(static_cast<unsigned int>(n));
    for (auto _ : state) {
        ParallelVertexRange2::run(streamSlice, range, buffers);
        benchmark::DoNotOptimize(buffers.output.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, n);
    MThreadPool::release();
}

// Indexed ranges (the vertices of a brush stamp) pay for hash-set storage and a sorted cache.
void BM_ParallelVertexRange2_Indexed(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    MThreadPool::init();
    Buffers buffers(n * 2);
    VertexRange range;
    for (unsigned int v = 0; v < n; ++v) {
        range.addVertex(v * 2);
    }
    range.rebuildSortedCache();
    for (auto _ : state) {
        ParallelVertexRange2::run(streamSlice, range, buffers);
        benchmark::DoNotOptimize(buffers.output.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, n);
    MThreadPool::release();
}

} // namespace

BENCHMARK(BM_StreamBaseline)->RangeMultiplier(10)->Range(10, 10000000)->UseRealTime();
BENCHMARK(BM_ParallelVertexRange2)->RangeMultiplier(10)->Range(10, 10000000)->UseRealTime();
BENCHMARK(BM_ParallelVertexRange2_Indexed)->RangeMultiplier(10)->Range(1000, 1000000)->UseRealTime();
