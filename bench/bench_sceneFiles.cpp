// Saving and opening a scene with a skinned mesh of a million vertices (a 1000 x 1000 plane bound to 8
// joints, 4 influences per vertex) in the ASCII and the binary form, beside a baseline that writes
// and reads the same number of bytes with plain streams in the same run. The counters give the file
// size and its bytes per vertex.
#include "benchScenes.h"

#include <host/files/SceneFile.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr unsigned int kJoints = 8;
constexpr unsigned int kPerVertex = 4;

struct SavedScenes {
    SavedScenes() : directory(fs::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(directory);
        host::newScene();
        BoundPlane plane(kJoints, kPerVertex);
        numVertices = plane.numVertices;
        for (const host::SceneFileForm form : {host::SceneFileForm::Ascii, host::SceneFileForm::Binary}) {
            host::saveScene(path(form), form);
        }
    }
    ~SavedScenes() {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }

    std::string path(host::SceneFileForm form) const {
        return (directory / (form == host::SceneFileForm::Ascii ? "plane.ma" : "plane.mb")).string();
    }
    std::uintmax_t size(host::SceneFileForm form) const { return fs::file_size(path(form)); }

    fs::path directory;
    unsigned int numVertices = 0;
};

SavedScenes& savedScenes() {
    static SavedScenes instance;
    return instance;
}

host::SceneFileForm formOf(const benchmark::State& state) {
    return state.range(0) == 0 ? host::SceneFileForm::Ascii : host::SceneFileForm::Binary;
}

void setCounters(benchmark::State& state, const SavedScenes& scenes) {
    const auto bytes = scenes.size(formOf(state));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.counters["file MB"] = double(bytes) / 1e6;
    state.counters["bytes/vertex"] = double(bytes) / scenes.numVertices;
}

// Writes and reads back as many bytes as the scene file has, in 1 MiB blocks.
void BM_FileStreamBaseline(benchmark::State& state) {
    SavedScenes& scenes = savedScenes();
    const std::string path = (scenes.directory / "baseline.bin").string();
    const auto bytes = scenes.size(formOf(state));
    std::vector<char> block(1 << 20, 'x');
    for (auto _ : state) {
        {
            std::ofstream out(path, std::ios::binary);
            for (std::uintmax_t written = 0; written < bytes; written += block.size()) {
                out.write(block.data(), static_cast<std::streamsize>(
                                            std::min<std::uintmax_t>(block.size(), bytes - written)));
            }
        }
        std::ifstream in(path, std::ios::binary);
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
            benchmark::DoNotOptimize(block.data());
        }
    }
    setCounters(state, scenes);
}

void BM_SaveScene(benchmark::State& state) {
    SavedScenes& scenes = savedScenes();
    host::openScene(scenes.path(host::SceneFileForm::Binary));
    const std::string path = (scenes.directory / "saved").string();
    for (auto _ : state) {
        if (!host::saveScene(path, formOf(state))) {
            state.SkipWithError("saving failed");
            break;
        }
    }
    setCounters(state, scenes);
}

void BM_OpenScene(benchmark::State& state) {
    SavedScenes& scenes = savedScenes();
    for (auto _ : state) {
        if (!host::openScene(scenes.path(formOf(state)))) {
            state.SkipWithError("opening failed");
            break;
        }
    }
    setCounters(state, scenes);
    host::newScene(); // later suites build their own scenes
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("binary")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_FileStreamBaseline)->Apply(configure);
BENCHMARK(BM_SaveScene)->Apply(configure);
BENCHMARK(BM_OpenScene)->Apply(configure);
