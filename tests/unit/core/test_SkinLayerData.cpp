// The stored layer data value: both scene file forms, deferred decoding, chunked base64 text, and
// stored layers that cannot be read being kept and written back unchanged.
#include "core/SkinLayerData.h"
#include "core/layerDataStream.h"

#include "layerDataTestSupport.h"

#include <host/script/ScriptArguments.h>
#include <host/script/ScriptParser.h>
#include <host/commands/ValueText.h>
#include <maya/MDoubleArray.h>

#include <gtest/gtest.h>
#include <snappy.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>

namespace {

// Expected values are built with Snappy itself, in one call over the whole input, so the tests
// compare the stored form with the library's own output rather than with a copy made by the code
// under test.
std::string compress(const std::string& bytes) {
    std::string out;
    snappy::Compress(bytes.data(), bytes.size(), &out);
    return out;
}

// Copies the integer's four bytes in the machine's own order. The explicit length matters because
// small versions contain zero bytes, which would end a C string early.
std::string versionWord(unsigned int version) {
    return std::string(reinterpret_cast<const char*>(&version), 4);
}

std::string writeBinary(SkinLayerData& value) {
    std::ostringstream out;
    EXPECT_TRUE(value.writeBinary(out));
    return out.str();
}

std::string writeASCII(SkinLayerData& value) {
    std::ostringstream out;
    EXPECT_TRUE(value.writeASCII(out));
    return out.str();
}

// Hands over the byte count along with the stream, because the stored value carries no total
// length in front of its version word.
MStatus readBinary(SkinLayerData& value, const std::string& bytes) {
    std::istringstream in(bytes);
    return value.readBinary(in, static_cast<unsigned int>(bytes.size()));
}

// The arguments of a value written in an ASCII scene, as the scene reader hands them to the data type:
// the tokens after `setAttr -type "<type name>"`.
MArgList sceneArguments(const std::string& valueText) {
    // Running the text through the real scene parser means quoting, braces and commas are split as
    // they would be in a scene. The 2 passed to toArgList skips the flag and the type name, so
    // argument 0 is the version number.
    std::vector<host::script::Statement> statements;
    host::script::ParseError parseError;
    const std::string statement = "setAttr -type \"vlm2SkinLayerDataStorage\" " + valueText + ";";
    EXPECT_TRUE(host::script::parse(statement, statements, parseError)) << parseError.message;
    MArgList arguments;
    std::string error;
    EXPECT_TRUE(host::toArgList(statements.at(0).args, 2, arguments, error)) << error;
    return arguments;
}

// Serializes a manager without version word or compression. Two managers count as equal in these
// tests when these bytes are equal, which spares a comparison field by field.
std::string managerBytes(SkinLayerManager& manager) {
    std::ostringstream out;
    saveManager(manager, out);
    return out.str();
}

class SkinLayerDataTest : public LayerDataTest {
protected:
    SkinLayerManager source;

    // Builds a root with one layer and a child below it, which gives three layers in total. The
    // vertex count is set first, and the influence is mapped before its weights are written.
    // Weights such as 1.0 / 3 have no exact binary form, so rounding added on the way through
    // storage would change the compared bytes.
    void SetUp() override {
        LayerDataTest::SetUp();
        source.setMeshVertCount(3);
        SkinLayer& layer = addLayer(source);
        layer.name = "weights";
        layer.influenceWeightList.addInfluenceMapping(2);
        layer.influenceWeightList.setLogicalInfluenceWeights(2, MDoubleArray({0.1, 1.0 / 3, 0.7}));
        layer.maskWeights.setWeights(MDoubleArray({1, 0.5, 0.125}));
        addLayer(source, &layer).name = "child";
    }
};

TEST_F(SkinLayerDataTest, BinaryFormRoundTripDecodesOnlyWhenGivenAManager) {
    SkinLayerData written;
    written.setValue(source);
    const std::string bytes = writeBinary(written);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), versionWord(14));
    std::string stream;
    // The version word stays outside the compressed data: a reader has to know the version before
    // it can tell whether Snappy applies. Decompression therefore starts at byte 4.
    ASSERT_TRUE(snappy::Uncompress(bytes.data() + 4, bytes.size() - 4, &stream));
    EXPECT_EQ(stream, managerBytes(source));

    SkinLayerData read;
    ASSERT_TRUE(readBinary(read, bytes));
    SkinLayerData copied;
    // The copy is taken before setValue, while the bytes are still undecoded. It has to carry
    // those pending bytes itself, since the original decodes its own a few lines below.
    copied.copy(read);
    SkinLayerManager target;
    read.setValue(target);
    EXPECT_EQ(managerBytes(target), managerBytes(source));
    SkinLayerManager copyTarget;
    copied.setValue(copyTarget);
    EXPECT_EQ(managerBytes(copyTarget), managerBytes(source)) << "a copy of a pending value decodes the same";
    // A second setValue on the same manager must not decode again. The count stays at 3, the root
    // plus the two stored layers.
    read.setValue(target);
    EXPECT_EQ(target.getLayers().size(), 3u) << "a segment is decoded once";
    EXPECT_TRUE(errors().empty());
}

TEST_F(SkinLayerDataTest, AsciiFormRoundTripThroughTheSceneReadersArguments) {
    SkinLayerData written;
    written.setValue(source);
    const std::string text = writeASCII(written);
    EXPECT_EQ(text.rfind("14 ", 0), 0u) << text;

    const MArgList arguments = sceneArguments(text);
    SkinLayerData read;
    unsigned int index = 0;
    ASSERT_TRUE(read.readASCII(arguments, index));
    // Three arguments are consumed: the version, the byte length and the brace list. The index
    // must end just past them so that a caller can go on reading from there.
    EXPECT_EQ(index, 3u);
    SkinLayerManager target;
    read.setValue(target);
    EXPECT_EQ(managerBytes(target), managerBytes(source));
}

TEST_F(SkinLayerDataTest, UncompressedOlderVersionsAndTheEmptyValue) {
    SkinLayerData older;
    // Version 13 is followed directly by the raw stream, so the reader picks decompression by
    // version number and not by looking at the data.
    ASSERT_TRUE(readBinary(older, versionWord(13) + managerBytes(source)));
    SkinLayerManager target;
    older.setValue(target);
    EXPECT_EQ(managerBytes(target), managerBytes(source));

    SkinLayerData empty;
    // Zero bytes, without even a version word, are accepted as an empty value. Giving it a manager
    // then adds no layer and logs no error, and the manager keeps the single root it started with.
    EXPECT_TRUE(readBinary(empty, ""));
    SkinLayerManager untouched;
    empty.setValue(untouched);
    EXPECT_EQ(untouched.getLayers().size(), 1u);
    EXPECT_TRUE(errors().empty());
}

TEST_F(SkinLayerDataTest, ValueWithoutManagerWritesTheEmptyStackOrWhatItRead) {
    SkinLayerData orphan;
    const std::string bytes = writeBinary(orphan);
    std::string stream;
    ASSERT_TRUE(snappy::Uncompress(bytes.data() + 4, bytes.size() - 4, &stream));
    EXPECT_EQ(stream.size(), 57u);
    EXPECT_EQ(bytes.substr(0, 4), versionWord(14));

    SkinLayerData read;
    // Reading neither interprets nor rejects the content. The text after the version word is no
    // Snappy data and the version is unknown, yet a value that never gets a manager must return
    // exactly these bytes.
    const std::string stored = versionWord(15) + "future bytes";
    ASSERT_TRUE(readBinary(read, stored));
    EXPECT_EQ(writeBinary(read), stored);
}

TEST(SkinLayerDataChunks, SegmentsAreCutInto1024ByteChunks) {
    const struct {
        size_t length;
        // Base64 turns every started group of 3 bytes into 4 characters. A 1024-byte chunk has 342
        // groups, giving 1368 characters; 2500 bytes split into 1024, 1024 and 452, and the last
        // part has 151 groups, giving 604.
        std::vector<size_t> chunkTextLengths;
    } cases[] = {{1024, {1368}}, {1025, {1368, 4}}, {2500, {1368, 1368, 604}}, {0, {}}};
    for (const auto& c : cases) {
        std::string segment(c.length, '\0');
        for (size_t i = 0; i < c.length; i++) {
            // Since 7 and 256 share no factor, the pattern runs through all 256 byte values before
            // it repeats, so both zero bytes and bytes above 127 get encoded.
            segment[i] = static_cast<char>(i * 7);
        }
        std::istringstream in(segment);
        std::ostringstream out;
        SkinLayerData::encodeInChunks(in, out, 1024);
        const std::string text = out.str();
        std::string expected = std::to_string(c.length) + " {";
        for (size_t k = 0; k < c.chunkTextLengths.size(); k++) {
            // The chunk characters are taken from the output itself, so this comparison checks
            // only the layout: quotes, line breaks, commas and braces. The + 2 steps over the line
            // break and opening quote. For 1025 bytes the header is 6 characters long and the
            // first chunk starts at offset 8. The decoding below checks the content.
            expected += "\n\"" + text.substr(expected.size() + 2, c.chunkTextLengths[k]) + "\"";
            expected += k + 1 == c.chunkTextLengths.size() ? "}" : ",";
        }
        if (c.chunkTextLengths.empty()) {
            expected += "}";
        }
        EXPECT_EQ(text, expected) << c.length;
        if (c.length == 1025) {
            EXPECT_EQ(text.substr(text.size() - 7), "\"AA==\"}") << "one byte, two padding characters";
        }

        const MArgList arguments = sceneArguments(text);
        unsigned int index = 0;
        std::ostringstream decoded;
        SkinLayerData::decodeChunks(arguments, index, decoded);
        EXPECT_EQ(decoded.str(), segment);
        EXPECT_EQ(index, 2u);
    }
}

TEST_F(SkinLayerDataTest, DamagedAsciiTextIsRefusedWithTheValueUnchanged) {
    // Each text fails for a different reason. The first stops decoding after 3 of 6 bytes, the
    // second holds 8 characters and so only 6 of the 9 bytes announced, and the third has a number
    // where the brace list belongs.
    const struct {
        const char* what;
        std::string text;
        MStatus::MStatusCode code;
    } cases[] = {
        {"character outside the alphabet", "14 6 {\"Zm9v*mFy\"}", MStatus::kInvalidParameter},
        {"length larger than the text", "14 9 {\"Zm9vYmFy\"}", MStatus::kInvalidParameter},
        {"no brace list", "14 6 7", MStatus::kFailure},
    };
    for (const auto& c : cases) {
        app.clearLog();
        SkinLayerData value;
        unsigned int index = 0;
        const MStatus status = value.readASCII(sceneArguments(c.text), index);
        EXPECT_FALSE(status) << c.what;
        // For the missing brace list only failure as such is required; the exact status code is
        // compared just for the two damaged texts.
        if (c.code == MStatus::kInvalidParameter) {
            EXPECT_EQ(status.statusCode(), c.code) << c.what;
        }
        ASSERT_EQ(errors().size(), 1u) << c.what;
        SkinLayerManager target;
        value.setValue(target);
        EXPECT_EQ(target.getLayers().size(), 1u) << c.what;
    }
    // The log is cleared at the start of each round, so this message belongs to the last case, the
    // missing brace list.
    EXPECT_NE(errors().at(0).find("error reading input file"), std::string::npos) << errors().at(0);
}

// Stored layers that cannot be read: an error says why, a warning says they were kept, the stack keeps
// only its root, and saving writes the stored bytes back unchanged until the user adds a layer.
TEST_F(SkinLayerDataTest, UnreadableLayersAreKeptAndWrittenBackUntilLayersAreAdded) {
    const std::string stream = managerBytes(source);
    // Swaps the leading vertex count of 3 for 7. The length 4 is spelled out because the literal
    // contains zero bytes.
    const std::string otherVertexCount = std::string("\x07\0\0\0", 4) + stream.substr(4);
    // The version 0xFFFFF90E would be -1778 as a signed int, so a signed comparison would call it
    // too old instead of newer. The error texts are fragments searched for in the message; the
    // uncompressed stream omits the stage number, as its bytes might fail at either Snappy step.
    const struct {
        const char* what;
        std::string stored;
        const char* error;
    } cases[] = {
        {"newer version", versionWord(15) + compress(stream), "newer Velmora plugin version required"},
        {"version above the largest int", versionWord(0xFFFFF90Eu) + compress(stream), "newer Velmora"},
        {"too old", versionWord(9) + stream, "format too old"},
        {"unreadable Snappy header", versionWord(14) + std::string("\xff\xff\xff\xff\xff\xff", 6),
         "failed to uncompress skin data (1)"},
        {"damaged Snappy data", versionWord(14) + compress(stream).substr(0, 20),
         "failed to uncompress skin data (2)"},
        {"uncompressed stream under version 14", versionWord(14) + stream, "failed to uncompress skin data"},
        {"truncated stream", versionWord(14) + compress(stream.substr(0, stream.size() - 3)), "ends early"},
        {"stream of another vertex count", versionWord(13) + otherVertexCount, "the mesh has 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.clearLog();
        SkinLayerData value;
        // Reading succeeds even for damaged data, because a failure here would disturb the loading
        // of the scene. The error and the warning are expected once setValue has tried to decode.
        ASSERT_TRUE(readBinary(value, c.stored)) << "the scene goes on loading";
        SkinLayerManager target;
        target.setMeshVertCount(3);
        value.setValue(target);
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_NE(errors()[0].find(c.error), std::string::npos) << errors()[0];
        EXPECT_EQ(errors()[0].rfind("Velmora: ", 0), 0u);
        ASSERT_EQ(warnings().size(), 1u);
        EXPECT_NE(warnings()[0].find("kept unread"), std::string::npos) << warnings()[0];
        EXPECT_EQ(target.getLayers().size(), 1u);

        // A fresh value knows nothing of the stored bytes, so they must have been kept in the
        // manager for this save to reproduce them.
        SkinLayerData saved;
        saved.setValue(target);
        EXPECT_EQ(writeBinary(saved), c.stored);
        SkinLayerData asciiRead;
        unsigned int index = 0;
        ASSERT_TRUE(asciiRead.readASCII(sceneArguments(writeASCII(saved)), index));
        SkinLayerManager asciiTarget;
        asciiTarget.setMeshVertCount(3);
        asciiRead.setValue(asciiTarget);
        SkinLayerData asciiSaved;
        asciiSaved.setValue(asciiTarget);
        EXPECT_EQ(writeBinary(asciiSaved), c.stored) << "the ASCII form keeps the bytes too";

        addLayer(target).name = "new";
        // The same value object now writes a normal version 14 stack, because it takes the
        // manager's state at the time of writing. The kept bytes must be gone afterwards, or a
        // later save could bring back the old data in place of the new layer.
        const std::string afterEdit = writeBinary(saved);
        EXPECT_EQ(afterEdit.substr(0, 4), versionWord(14));
        EXPECT_TRUE(target.unreadLayerData.empty());
        SkinLayerManager reloaded;
        SkinLayerData reread;
        ASSERT_TRUE(readBinary(reread, afterEdit));
        reread.setValue(reloaded);
        EXPECT_EQ(reloaded.getRootLayer()->getChildren().at(0)->name, "new");
    }
}

// A stack whose stream spans several of Snappy's 64 KiB blocks is stored as exactly the bytes Snappy
// makes of the whole stream, in both forms, though the writer never holds the stream whole.
TEST_F(LayerDataTest, LargeStacksAreStoredAsSnappyCompressesTheirWholeStream) {
    SkinLayerManager manager;
    const unsigned int vertices = 20011;
    manager.setMeshVertCount(vertices);
    SkinLayer& layer = addLayer(manager);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> weight(0.0, 0.5);
    for (const unsigned int influence : {4u, 9u, 2u}) {
        MDoubleArray column(vertices);
        for (unsigned int v = 0; v < vertices; v++) {
            // Every fifth weight is zero and the others are random, so the stream mixes repetitive
            // and poorly compressible data. The fixed seed keeps runs repeatable.
            column[v] = v % 5 == 0 ? 0.0 : weight(random);
        }
        layer.influenceWeightList.addInfluenceMapping(influence);
        layer.influenceWeightList.setLogicalInfluenceWeights(influence, column);
    }
    layer.maskWeights.resize(vertices, 0.25f);
    const std::string record = managerBytes(manager);
    // Guards the premise of the test: the record must exceed 7 × 65536 = 458752 bytes, so that
    // compression crosses several block boundaries.
    ASSERT_GT(record.size(), 7u * 65536);
    std::string compressed;
    snappy::Compress(record.data(), record.size(), &compressed);

    SkinLayerData value;
    value.setValue(manager);
    EXPECT_EQ(writeBinary(value), versionWord(14) + compressed);
    std::istringstream in(compressed);
    std::ostringstream chunks;
    SkinLayerData::encodeInChunks(in, chunks, 1024);
    EXPECT_EQ(writeASCII(value), "14 " + chunks.str());
}

// Text that stops decoding inside a chunk is refused only when it falls short of the stored length.
TEST_F(LayerDataTest, AsciiTextIsCheckedAgainstItsStoredLength) {
    SkinLayerData value;
    unsigned int index = 0;
    // Decoding stops at the asterisk after "Zm9v", which yields the 3 bytes "foo". That meets the
    // stored length of 3, so the rest is ignored; with a stored length of 6 the same text is
    // refused.
    ASSERT_TRUE(value.readASCII(sceneArguments("14 3 {\"Zm9v*mFy\"}"), index));
    EXPECT_EQ(writeBinary(value), versionWord(14) + "foo") << "a value without a manager writes what it read";
}

} // namespace
