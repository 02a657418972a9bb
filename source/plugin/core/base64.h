// Standard base64 (alphabet A-Z a-z 0-9 + /, "=" padding), the text form of binary values in ASCII
// scene files.
#pragma once

#include <cstddef>
#include <string>

std::string base64_encode(const unsigned char* bytes, size_t length);
// Appends the text to `text` (no allocation when it has room).
void base64_encode(const unsigned char* bytes, size_t length, std::string& text);

// Reads characters up to the first "=" or the first character outside the alphabet and decodes them;
// anything after that stop is ignored. A final group of two or three characters yields one or two
// bytes, a lone final character yields nothing. Damaged text therefore shows as fewer bytes than
// expected, which the caller checks against the stored length.
std::string base64_decode(const std::string& text);
// The same into `bytes`, which has room for base64_max_decoded_length(length); returns the count of
// bytes decoded.
size_t base64_decode(const char* text, size_t length, char* bytes);
// The most bytes `length` characters decode to (three per four characters).
inline size_t base64_max_decoded_length(size_t length) {
    return length / 4 * 3 + (length % 4) * 3 / 4;
}
