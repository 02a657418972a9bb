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
    text.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned int group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += ALPHABET[(group >> 18) & 63];
        text += ALPHABET[(group >> 12) & 63];
        text += ALPHABET[(group >> 6) & 63];
        text += ALPHABET[group & 63];
    }
    const size_t rest = length - i;
    if (rest > 0) {
        const unsigned int group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        text += ALPHABET[(group >> 18) & 63];
        text += ALPHABET[(group >> 12) & 63];
        text += rest == 2 ? ALPHABET[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::string base64_decode(const std::string& text) {
    static const std::array<int, 256> table = makeDecodeTable();
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    unsigned int group = 0;
    int groupLength = 0;
    for (const char c : text) {
        const int value = table[static_cast<unsigned char>(c)];
        if (value == NOT_IN_ALPHABET) {
            break;
        }
        group = (group << 6) | static_cast<unsigned int>(value);
        if (++groupLength == 4) {
            bytes += static_cast<char>((group >> 16) & 0xFF);
            bytes += static_cast<char>((group >> 8) & 0xFF);
            bytes += static_cast<char>(group & 0xFF);
            group = 0;
            groupLength = 0;
        }
    }
    if (groupLength >= 2) {
        group <<= 6 * (4 - groupLength);
        bytes += static_cast<char>((group >> 16) & 0xFF);
        if (groupLength == 3) {
            bytes += static_cast<char>((group >> 8) & 0xFF);
        }
    }
    return bytes;
}
