// Standard base64 (alphabet A-Z a-z 0-9 + /, "=" padding), the text form of binary values in ASCII
// scene files.
#pragma once

#include <cstddef>
#include <string>

std::string base64_encode(const unsigned char* bytes, size_t length);

// Reads characters up to the first "=" or the first character outside the alphabet and decodes them;
// anything after that stop is ignored. A final group of two or three characters yields one or two
// bytes, a lone final character yields nothing. Damaged text therefore shows as fewer bytes than
// expected, which the caller checks against the stored length.
std::string base64_decode(const std::string& text);
