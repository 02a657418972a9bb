// Replays the layer data fuzzer's seed corpus and every input it once failed on (tests/fuzz). With
// VELMORA_WRITE_FUZZ_SEEDS set, the seeds (small valid values of every readable version, in both forms)
// are first written into tests/fuzz/corpus.
#include "core/SkinLayerData.h"
#include "core/layerDataStream.h"

#include "../../fuzz/layerDataFuzzInput.h"
#include "layerDataTestSupport.h"

#include <maya/MDoubleArray.h>

#include <gtest/gtest.h>
#include <snappy.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path FUZZ_DIR = fs::path(VELMORA_SOURCE_DIR) / "tests" / "fuzz";

// One layer with a column, a mask and a child, in the layout of `version`.
std::string smallStream(DataVersion version) {
    StreamBuilder stream;
    stream.u32(2).u32(1);
    stream.text("layer").u32(1).f64(0.5).u32(2).f64(1).f64(0.5).u32(0);
    stream.u32(2).u32(1).u32(3).f64(0.25).f64(1);
    if (version >= 11) {
        stream.flag(true).flag(false).flag(false);
    }
    stream.u32(1);
    stream.text("child").u32(1).f64(1).u32(0).u32(0).u32(0).u32(0);
    if (version >= 11) {
        stream.flag(false).flag(false).flag(false);
    }
    stream.u32(0);
    stream.u32(1).u32(3).u32(4).u32(2).f64(0.01);
    if (version >= 12) {
        stream.f64(0.1).text("x").text("uvSpace").u32(1).u32(3).u32(4);
    }
    return stream.bytes();
}

std::string binarySeed(DataVersion version) {
    std::string segment = smallStream(version);
    if (version >= 14) {
        std::string compressed;
        snappy::Compress(segment.data(), segment.size(), &compressed);
        segment = compressed;
    }
    return std::string(1, '\0') + std::string(reinterpret_cast<const char*>(&version), 4) + segment;
}

std::string asciiSeed(const std::string& binary) {
    DataVersion version = 0;
    std::memcpy(&version, binary.data() + 1, 4);
    std::istringstream segment(binary.substr(5));
    std::ostringstream text;
    text << version << ' ';
    SkinLayerData::encodeInChunks(segment, text, 1024);
    return "\x01" + text.str();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LayerDataFuzzInputs : public LayerDataTest {};

TEST_F(LayerDataFuzzInputs, SeedsLoadTheirLayers) {
    for (DataVersion version = 10; version <= 14; version++) {
        for (const std::string& seed : {binarySeed(version), asciiSeed(binarySeed(version))}) {
            layerDataFuzz::runInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
            EXPECT_TRUE(errors().empty()) << "version " << version << ": " << errors().at(0);
            if (std::getenv("VELMORA_WRITE_FUZZ_SEEDS") != nullptr) {
                const char* form = seed[0] == 0 ? "binary" : "ascii";
                std::ofstream(FUZZ_DIR / "corpus" / ("v" + std::to_string(version) + "-" + form),
                              std::ios::binary)
                    << seed;
            }
        }
    }
}

TEST_F(LayerDataFuzzInputs, CorpusAndRegressionsNeverCrash) {
    size_t count = 0;
    for (const char* directory : {"corpus", "regressions"}) {
        if (!fs::is_directory(FUZZ_DIR / directory)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(FUZZ_DIR / directory)) {
            if (!entry.is_regular_file() || entry.path().filename() == "README") {
                continue;
            }
            SCOPED_TRACE(entry.path().string());
            const std::string input = readFile(entry.path());
            layerDataFuzz::runInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
            count++;
        }
    }
    EXPECT_GT(count, 0u);
}

} // namespace
