// The layer data fuzzer's seeds: small valid values of every readable version, in both forms, load
// their layers. With VELMORA_WRITE_FUZZ_SEEDS set they are written into tests/fuzz/corpus/layerData.
// (test_fuzzInputs.cpp replays the corpus and the regressions of every fuzz target.)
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
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path FUZZ_DIR = fs::path(VELMORA_SOURCE_DIR) / "tests" / "fuzz";

// One layer with a column, a mask and a child, in the layout of `version`.
std::string smallStream(DataVersion version) {
    // A layer record runs name, enabled, opacity, mask, dual-quaternion weights, weight map,
    // effect flags, child count, children. Here the mask holds 1 and 0.5 for the 2 vertices, the
    // dual-quaternion list is empty (count 0), and the map has 2 vertices and one column,
    // influence 3 with 0.25 and 1.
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
    // One association, stored as the two numbers 3 and 4, then the influence limit 2 and the prune
    // threshold.
    stream.u32(1).u32(3).u32(4).u32(2).f64(0.01);
    if (version >= 12) {
        stream.f64(0.1).text("x").text("uvSpace").u32(1).u32(3).u32(4);
    }
    return stream.bytes();
}

// A zero marker byte comes first, then the four bytes of the version in the machine's own order,
// then the segment, which is snappy-compressed from version 14 on.
std::string binarySeed(DataVersion version) {
    std::string segment = smallStream(version);
    if (version >= 14) {
        std::string compressed;
        snappy::Compress(segment.data(), segment.size(), &compressed);
        segment = compressed;
    }
    return std::string(1, '\0') + std::string(reinterpret_cast<const char*>(&version), 4) + segment;
}

// Cuts the binary seed by offset: 1 skips the marker, 5 = 1 + 4 skips the version as well. For
// version 14 the segment encoded here is therefore already compressed.
std::string asciiSeed(const std::string& binary) {
    DataVersion version = 0;
    std::memcpy(&version, binary.data() + 1, 4);
    std::istringstream segment(binary.substr(5));
    std::ostringstream text;
    text << version << ' ';
    SkinLayerData::encodeInChunks(segment, text, 1024);
    return "\x01" + text.str();
}

class LayerDataFuzzInputs : public LayerDataTest {};

TEST_F(LayerDataFuzzInputs, SeedsLoadTheirLayers) {
    for (DataVersion version = 10; version <= 14; version++) {
        for (const std::string& seed : {binarySeed(version), asciiSeed(binarySeed(version))}) {
            EXPECT_EQ(
                layerDataFuzz::runInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()), "");
            // The message is evaluated only when the check fails, so at(0) is reached only with an
            // error in the list.
            EXPECT_TRUE(errors().empty()) << "version " << version << ": " << errors().at(0);
            if (std::getenv("VELMORA_WRITE_FUZZ_SEEDS") != nullptr) {
                const char* form = seed[0] == 0 ? "binary" : "ascii";
                std::ofstream(FUZZ_DIR / "corpus" / "layerData" /
                                  ("v" + std::to_string(version) + "-" + form),
                              std::ios::binary)
                    << seed;
            }
        }
    }
}

} // namespace
