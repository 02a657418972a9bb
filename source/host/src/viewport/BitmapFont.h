// The host's 5 x 7 bitmap font for printable ASCII (32 to 126). Each glyph is five columns, left to
// right; bit 0 of a column is the top row, bit 6 the bottom row.
#pragma once

#include <cstdint>

namespace host::font {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kCellWidth = 6; // one blank column between glyphs
constexpr char kFirst = 32;
constexpr char kLast = 126;

// The columns of a character's glyph; characters outside the table draw as '?'.
const std::uint8_t* glyph(char c);

} // namespace host::font
