// Replays every fuzz target's seed corpus and the inputs it once failed on (tests/fuzz/corpus/TARGET and
// tests/fuzz/regressions/TARGET) through the entry points the fuzz targets call, under this build's
// sanitizers: each input must be handled as its target's header (tests/fuzz/*FuzzInput.h) requires.
#include "../fuzz/importJsonFuzzInput.h"
#include "../fuzz/jsonLayersFuzzInput.h"
#include "../fuzz/layerDataFuzzInput.h"
#include "../fuzz/sceneFileFuzzInput.h"
#include "../fuzz/scriptFuzzInput.h"
#include "../fuzz/toolsCommandFuzzInput.h"

#include <host/application/Application.h>
#include <host/plugins/Plugins.h>
#include <host/files/SceneFile.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Entry = std::string (*)(const std::uint8_t*, std::size_t);

// The name is also the folder name under corpus and regressions, so it must match the directory on
// disk exactly.
struct FuzzTarget {
    const char* name;
    Entry run;
};

// The two scene entries wrap one function to fix its form argument. Their lambdas capture nothing,
// which is what lets them convert to the plain function pointer in Entry.
const FuzzTarget TARGETS[] = {
    {"layerData", layerDataFuzz::runInput},
    {"asciiScene",
     [](const std::uint8_t* data, std::size_t size) {
         return sceneFileFuzz::runInput(host::SceneFileForm::Ascii, data, size);
     }},
    {"binaryScene",
     [](const std::uint8_t* data, std::size_t size) {
         return sceneFileFuzz::runInput(host::SceneFileForm::Binary, data, size);
     }},
    {"script", scriptFuzz::runInput},
    {"jsonLayers", jsonLayersFuzz::runInput},
    {"importJson", importJsonFuzz::runInput},
    {"toolsCommand", toolsCommandFuzz::runInput},
};

const fs::path FUZZ_DIR = fs::path(VELMORA_SOURCE_DIR) / "tests" / "fuzz";

std::vector<fs::path> inputsIn(const fs::path& directory) {
    std::vector<fs::path> files;
    // A directory that does not exist gives an empty list, where directory_iterator would throw. A
    // target without regressions therefore passes, while the test itself insists on a seed corpus.
    if (fs::is_directory(directory)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    return files;
}

class FuzzInputs : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        // Saved before the plugin is loaded, so that TearDown can put back the path as it was
        // before this fixture touched it.
        searchPath = host::PluginManager::instance().searchPath();
        ASSERT_TRUE(sceneFileFuzz::loadPlugin());
    }
    void TearDown() override {
        // The scene is replaced before the unload, so the plugin does not go away while content
        // from the last input is still in the scene.
        host::newScene();
        EXPECT_TRUE(host::PluginManager::instance().unload("velmora2"));
        host::PluginManager::instance().setSearchPath(searchPath);
        app.reset();
        app.setConsoleEcho(true);
    }

    host::Application& app = host::Application::instance();
    std::vector<std::string> searchPath;
};

TEST_F(FuzzInputs, EveryTargetHandlesItsCorpusAndRegressions) {
    for (const FuzzTarget& target : TARGETS) {
        const std::vector<fs::path> seeds = inputsIn(FUZZ_DIR / "corpus" / target.name);
        // An EXPECT rather than an ASSERT: a target with no seeds fails the test, yet its
        // regressions and the remaining targets still run.
        EXPECT_FALSE(seeds.empty()) << "no seed corpus for " << target.name;
        std::vector<fs::path> inputs = inputsIn(FUZZ_DIR / "regressions" / target.name);
        inputs.insert(inputs.end(), seeds.begin(), seeds.end());
        for (const fs::path& input : inputs) {
            const std::string bytes = sceneFileFuzz::readFile(input);
            // Each input starts with an empty log, so messages from the one before it cannot be
            // taken for its own.
            app.clearLog();
            // An entry point returns an empty string for an input handled as required. Any other
            // text appears in the failure, followed by the path of the input.
            EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
                << input.string();
        }
    }
}

} // namespace
