/*
 * Turns bytes into base64 text and back, three bytes to four characters, by way of a 24-bit group.
 * The string-returning forms size their result and leave the work to the forms that write into the
 * caller's storage. Decoding looks characters up in a reverse table made from the encoder's own
 * alphabet, so the two directions agree.
 */
#include "core/base64.h"

#include <array>

namespace {

const char* const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int NOT_IN_ALPHABET = -1;

std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    table.fill(NOT_IN_ALPHABET);
    for (int i = 0; i < 64; i++) {
        table[static_cast<unsigned char>(ALPHABET[i])] = i;
    }
    return table;
}

} // namespace

std::string base64_encode(const unsigned char* bytes, size_t length) {
    std::string text;
    base64_encode(bytes, length, text);
    return text;
}

void base64_encode(const unsigned char* bytes, size_t length, std::string& text) {
    const size_t start = text.size();
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, the last two of them
    // padding.
    text.resize(start + (length + 2) / 3 * 4);
    char* out = &text[start];
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned int group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        *out++ = ALPHABET[(group >> 18) & 63];
        *out++ = ALPHABET[(group >> 12) & 63];
        *out++ = ALPHABET[(group >> 6) & 63];
        *out++ = ALPHABET[group & 63];
    }
    const size_t rest = length - i;
    if (rest > 0) {
        const unsigned int group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        *out++ = ALPHABET[(group >> 18) & 63];
        *out++ = ALPHABET[(group >> 12) & 63];
        *out++ = rest == 2 ? ALPHABET[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
}

std::string base64_decode(const std::string& text) {
    std::string bytes(base64_max_decoded_length(text.size()), '\0');
    // The string starts at the upper bound and is cut to the count really decoded, which is
    // smaller when decoding stops early.
    bytes.resize(base64_decode(text.data(), text.size(), &bytes[0]));
    return bytes;
}

size_t base64_decode(const char* text, size_t length, char* bytes) {
    static const std::array<int, 256> table = makeDecodeTable();
    char* out = bytes;
    unsigned int group = 0;
    int groupLength = 0;
    for (size_t i = 0; i < length; i++) {
        const int value = table[static_cast<unsigned char>(text[i])];
        // Padding needs no case of its own, since "=" is not in the alphabet either.
        if (value == NOT_IN_ALPHABET) {
            break;
        }
        group = (group << 6) | static_cast<unsigned int>(value);
        if (++groupLength == 4) {
            *out++ = static_cast<char>((group >> 16) & 0xFF);
            *out++ = static_cast<char>((group >> 8) & 0xFF);
            *out++ = static_cast<char>(group & 0xFF);
            group = 0;
            groupLength = 0;
        }
    }
    if (groupLength >= 2) {
        // Moves the bits to where a full group has them: two characters hold 12 bits and shift by
        // 12, three hold 18 and shift by 6. Bits that fill no whole byte are dropped.
        group <<= 6 * (4 - groupLength);
        *out++ = static_cast<char>((group >> 16) & 0xFF);
        if (groupLength == 3) {
            *out++ = static_cast<char>((group >> 8) & 0xFF);
        }
    }
    return static_cast<size_t>(out - bytes);
}
