// Building a mesh of a million vertices from its face lists (MeshGeometry::create: its edges, and the
// vertex-face, vertex-edge and edge-face adjacency), as every mesh a file, an import or a command
// makes goes through it; beside copying the same arrays, which any build must at least read.
#include <host/geometry/MeshGeometry.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A grid of side x side vertices and (side - 1)^2 quads, as a plane of the host gives it.
host::MeshArrays gridArrays(int side) {
    host::MeshArrays arrays;
    arrays.points.reserve(3 * static_cast<std::size_t>(side) * side);
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            arrays.points.insert(arrays.points.end(),
                                 {static_cast<float>(column), 0.0f, static_cast<float>(row)});
        }
    }
    for (int row = 0; row + 1 < side; ++row) {
        for (int column = 0; column + 1 < side; ++column) {
            const int corner = row * side + column;
            arrays.polygonCounts.push_back(4);
            arrays.polygonConnects.insert(arrays.polygonConnects.end(),
                                          {corner, corner + 1, corner + side + 1, corner + side});
        }
    }
    return arrays;
}

const host::MeshArrays& millionVertexGrid() {
    static const host::MeshArrays arrays = gridArrays(1000);
    return arrays;
}

void CreateMillionVertexMesh(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        host::MeshArrays arrays = millionVertexGrid();
        state.ResumeTiming();
        auto mesh = host::MeshGeometry::create(std::move(arrays), nullptr);
        benchmark::DoNotOptimize(mesh.get());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(CreateMillionVertexMesh)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void CopyMillionVertexMeshArraysBaseline(benchmark::State& state) {
    for (auto _ : state) {
        host::MeshArrays arrays = millionVertexGrid();
        benchmark::DoNotOptimize(arrays.polygonConnects.data());
        state.PauseTiming();
        arrays = host::MeshArrays();
        state.ResumeTiming();
    }
}
BENCHMARK(CopyMillionVertexMeshArraysBaseline)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
