// Base64 text and the primitive values of the layer data stream.
#include "core/base64.h"
#include "core/binaryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string encode(const std::string& bytes) {
    // The explicit size keeps zero bytes inside the input, which a C string would cut off.
    return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(Base64, EncodesAndDecodesWithPadding) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {std::string("\xff\xfe\x00\x3e", 4), "//4APg=="},
    };
    // The cases cover each remainder of the length divided by 3: remainder 1 gives two padding
    // signs, remainder 2 gives one, and remainder 0 none.
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.bytes), c.text);
        EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, DecoderStopsAtTheFirstCharacterOutsideTheAlphabet) {
    EXPECT_EQ(base64_decode("Zm9vYmFy"), "foobar");
    // Whatever was decoded before the stop is kept, and text after it is not picked up again. A
    // padding sign in the middle, as in the next case, stops the decoder in the same way.
    EXPECT_EQ(base64_decode("Zm9v YmFy"), "foo");
    EXPECT_EQ(base64_decode("Zm9v=YmFy"), "foo");
    EXPECT_EQ(base64_decode("Zm9vY"), "foo"); // a lone final character yields nothing
    EXPECT_EQ(base64_decode("!Zm9v"), "");
}

TEST(BinaryStream, WritesLittleEndianValuesAndReadsThemBack) {
    std::ostringstream out;
    BinaryStreamWriter writer(out);
    writer.writeValue(0x01020304u);
    writer.writeValue(0.5);
    writer.writeValue(true);
    writer.writeString("ab");
    writer.writeString("");
    const std::string bytes = out.str();
    // The sum follows the order of writing: a 4-byte integer, an 8-byte double, a 1-byte bool, a
    // 4-byte length with two characters, and a bare 4-byte length for the empty string.
    ASSERT_EQ(bytes.size(), 4u + 8 + 1 + 6 + 4);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
    // Offset 13 is 4 + 8 + 1. Strings carry their length in front and no terminator behind.
    EXPECT_EQ(bytes.substr(13, 6), std::string("\x02\0\0\0ab", 6));

    BinaryStreamReader reader(bytes.data(), bytes.size(), 14);
    EXPECT_EQ(reader.readValue<unsigned int>(), 0x01020304u);
    EXPECT_EQ(reader.readValue<double>(), 0.5);
    EXPECT_TRUE(reader.readValue<bool>());
    EXPECT_EQ(reader.readString(), "ab");
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.remaining(), 0u);
    // At the end even a single byte is refused with an exception.
    EXPECT_THROW(reader.readValue<bool>(), LayerDataFormatError);
}

// readBool() takes four bytes per flag, unlike readValue<bool>(), which takes one. Values such as
// 2 are accepted but read as false.
TEST(BinaryStream, U32BoolIsTrueOnlyForOne) {
    const unsigned int values[] = {0, 1, 2, 0xFFFFFFFF};
    const bool expected[] = {false, true, false, false};
    BinaryStreamReader reader(reinterpret_cast<const char*>(values), sizeof(values), 14);
    for (const bool flag : expected) {
        EXPECT_EQ(reader.readBool(), flag);
    }
}

TEST(BinaryStream, ReaderRefusesToReadPastTheEnd) {
    const std::string bytes("\x05\0\0\0abc", 7); // a string announcing 5 bytes, 3 present
    BinaryStreamReader reader(bytes.data(), bytes.size(), 14);
    try {
        reader.readString();
        FAIL() << "read past the end";
    } catch (const LayerDataFormatError& error) {
        EXPECT_NE(std::string(error.what()).find("ends early"), std::string::npos) << error.what();
    }

    BinaryStreamReader counts(bytes.data(), bytes.size(), 14);
    double values[2];
    // Two doubles need 16 bytes and only 7 are there.
    EXPECT_THROW(counts.readBuffer(values, 2), LayerDataFormatError);
    EXPECT_EQ(counts.position(), 0u); // nothing consumed by a refused read
    // The product of the two numbers is about 2 to the power of 72, more than 64 bits can hold,
    // and must still be refused.
    EXPECT_THROW(counts.require(0xFFFFFFFFu, 0xFFFFFFFFFFull, "columns"), LayerDataFormatError);
    // A request for exactly the bytes that remain is allowed.
    EXPECT_NO_THROW(counts.require(7, 1, "bytes"));
}

// The writer hands the same bytes to every kind of sink; a counter needs none of them.
TEST(BinaryStream, EverySinkReceivesTheSameBytes) {
    std::vector<float> rows(3 * 5000);
    for (size_t i = 0; i < rows.size(); i++) {
        // Sevenths are mostly inexact in binary, so the widened doubles must carry the float's
        // rounding and not a recomputed value.
        rows[i] = static_cast<float>(i) / 7.0f;
    }
    const auto write = [&](BinaryStreamWriter& writer) {
        writer.writeValue(7u);
        writer.writeString("name");
        // Starting at index 1 with a step of 3 picks one float per row, each written as an 8-byte
        // double.
        writer.writeWidened(rows.data() + 1, 5000, 3); // the middle column, across several pieces
        writer.writeWidened(rows.data(), 0, 3);
        writer.writeValue(false);
    };
    std::ostringstream out;
    BinaryStreamWriter streamWriter(out);
    write(streamWriter);
    ByteBuffer buffer; // grows from nothing
    BinaryStreamWriter bufferWriter(buffer);
    write(bufferWriter);
    ByteCounter counter;
    BinaryStreamWriter countingWriter(counter);
    write(countingWriter);

    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 4u + 8 + 5000 * 8 + 1);
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), bytes);
    EXPECT_EQ(counter.count, bytes.size());
    double last = 0;
    // The column begins at byte 12, after the integer (4) and the string (4 + 4). Copying the
    // bytes avoids reading a double from an address that may not be aligned.
    std::memcpy(&last, bytes.data() + 12 + 4999 * 8, 8);
    EXPECT_EQ(last, static_cast<double>(rows[3 * 4999 + 1]));
}

} // namespace
