// Importing the largest skinned character of the assimp-testmodels package (Testwuson.X: 38 joints, one
// skinned mesh of 11,196 vertices as assimp reads them, a vertex per face corner, welded into 2,093; three
// animations that are dropped) into an empty scene.
//  - Import: file -import's work, assimp's reading included, then the scene is reset;
//  - AssimpRead: assimp reading the file alone, the part the import cannot avoid;
//  - ReadBytesBaseline: reading the file's bytes into memory, the floor of any reader.
// Skipped with a message when the package is not installed.
#include <host/application/Application.h>
#include <host/assets/AssetFiles.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const kCharacter = "/usr/share/assimp/models/X/Testwuson.X";

bool characterInstalled(benchmark::State& state) {
    if (std::filesystem::exists(kCharacter)) {
        return true;
    }
    state.SkipWithError("assimp-testmodels is not installed: no Testwuson.X to import");
    return false;
}

void BM_AssetImport(benchmark::State& state) {
    if (!characterInstalled(state)) {
        return;
    }
    host::Application& app = host::Application::instance();
    app.setConsoleEcho(false);
    for (auto _ : state) {
        state.PauseTiming();
        app.reset();
        app.setConsoleEcho(false);
        state.ResumeTiming();
        host::AssetImportSummary summary;
        if (!host::importAsset(kCharacter, &summary)) {
            state.SkipWithError("the import failed");
            break;
        }
        benchmark::DoNotOptimize(summary.vertices);
    }
    app.reset();
    app.setConsoleEcho(true);
}
BENCHMARK(BM_AssetImport)->Unit(benchmark::kMillisecond);

void BM_AssetAssimpRead(benchmark::State& state) {
    if (!characterInstalled(state)) {
        return;
    }
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(kCharacter, aiProcess_ValidateDataStructure);
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_AssetAssimpRead)->Unit(benchmark::kMillisecond);

void BM_AssetReadBytesBaseline(benchmark::State& state) {
    if (!characterInstalled(state)) {
        return;
    }
    for (auto _ : state) {
        std::ifstream in(kCharacter, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_AssetReadBytesBaseline)->Unit(benchmark::kMillisecond);

} // namespace
