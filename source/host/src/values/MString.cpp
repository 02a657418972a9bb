/*
 * Implements string queries, number parsing, editing and formatting over a byte string. The
 * parsing helpers return both a value and a flag for whether the whole text was that number, so
 * the is... tests and most as... conversions share the same rules. Positions count bytes, except
 * in numChars and substringW, which count UTF-8 code points. Editing methods build or change the
 * stored text, and the + operators copy the left operand and reuse +=.
 */
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>

namespace {

// The cast is needed because isspace is undefined for negative values, which bytes of non-ASCII
// text can be where char is signed.
bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// True when text, after leading blanks, starts like a decimal number. strtod alone would also take
// hexadecimal, "inf" and "nan", which let non-finite values into attributes and weights.
bool startsDecimal(const char* text) {
    while (isBlank(*text)) {
        ++text;
    }
    if (*text == '+' || *text == '-') {
        ++text;
    }
    // One leading point is allowed if a digit follows, so ".5" and "-.5" pass while "." does not.
    if (*text == '.') {
        ++text;
    }
    return std::isdigit(static_cast<unsigned char>(*text)) != 0 &&
           !(text[0] == '0' && (text[1] == 'x' || text[1] == 'X'));
}

// True when only blanks follow the number that ended at end.
bool onlyBlanksFrom(const char* end) {
    // Lets "12 " count as a whole number while "12abc" does not.
    while (*end != '\0' && isBlank(*end)) {
        ++end;
    }
    return *end == '\0';
}

// The decimal number at the start of text, if there is one, finite and in range.
void readDouble(const std::string& text, double& value, bool& whole) {
    // Set before parsing so that text without a number, or with one too large, gives 0 and false.
    value = 0.0;
    whole = false;
    if (!startsDecimal(text.c_str())) {
        return;
    }
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // be mistaken for a failure.
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // "1e999" overflows to infinity and is dropped, leaving 0. A result that underflows is finite
    // and kept, but ERANGE stops it from counting as whole.
    if (std::isfinite(parsed)) {
        value = parsed;
        whole = errno != ERANGE && onlyBlanksFrom(end);
    }
}

// The integer at the start of text, saturated to the range of int; whole when the text is exactly
// one integer that fits.
void readInt(const std::string& text, int& value, bool& whole) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Parsing in a type wider than int lets an oversized number be seen and saturated:
    // "3000000000" gives 2147483647 with whole false.
    const long long parsed = std::strtoll(begin, &end, 10);
    const bool inRange = errno != ERANGE && parsed >= std::numeric_limits<int>::min() &&
                         parsed <= std::numeric_limits<int>::max();
    value = static_cast<int>(
        std::clamp<long long>(parsed, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // When no digits were read, end equals begin; this rejects empty text even though the parsed
    // value is 0.
    whole = end != begin && inRange && onlyBlanksFrom(end);
}

// Gives "0.1" for 0.1, since six digits already read back equal, and "1234567" for 1234567.0,
// which needs seven.
std::string formatDouble(double value) {
    std::ostringstream out;
    // Seventeen significant digits restore a finite IEEE double exactly, so this is the fallback.
    // NaN also ends here because it does not compare equal to itself.
    out << std::setprecision(17) << value;
    // Shortest form that reads back exactly: try fewer digits first.
    for (int digits = 6; digits < 17; ++digits) {
        std::ostringstream shorter;
        shorter << std::setprecision(digits) << value;
        if (std::strtod(shorter.str().c_str(), nullptr) == value) {
            return shorter.str();
        }
    }
    return out.str();
}

} // namespace

// Assumes UTF-8: "é" is stored as C3 A9, and A9 is skipped as a continuation byte, so it counts as
// one.
unsigned int MString::numChars() const {
    unsigned int count = 0;
    for (char c : text_) {
        // Count every byte that does not continue a multi-byte sequence.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// Blanks around the number are accepted, so " 42 " is an integer, but "42.0" is not.
bool MString::isInt() const {
    int value = 0;
    bool whole = false;
    readInt(text_, value, whole);
    return whole;
}

bool MString::isDouble() const {
    double value = 0.0;
    bool whole = false;
    readDouble(text_, value, whole);
    return whole;
}

// Uses the leading integer and ignores the rest: "12px" gives 12, and text without a number gives
// 0.
int MString::asInt() const {
    int value = 0;
    bool whole = false;
    readInt(text_, value, whole);
    return value;
}

unsigned int MString::asUnsigned() const {
    return static_cast<unsigned int>(std::strtoul(text_.c_str(), nullptr, 10));
}

double MString::asDouble() const {
    double value = 0.0;
    bool whole = false;
    readDouble(text_, value, whole);
    return value;
}

float MString::asFloat() const {
    return static_cast<float>(asDouble());
}

// Converts byte by byte under the current C locale; in the default "C" locale just the ASCII
// letters change.
MString MString::toLowerCase() const {
    std::string result = text_;
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return MString(result);
}

MString MString::toUpperCase() const {
    std::string result = text_;
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return MString(result);
}

// The result is a byte offset, as substring expects, or -1 if absent. After a two-byte "é", the
// next character is at 2.
int MString::index(char c) const {
    const auto position = text_.find(c);
    return position == std::string::npos ? -1 : static_cast<int>(position);
}

int MString::rindex(char c) const {
    const auto position = text_.rfind(c);
    return position == std::string::npos ? -1 : static_cast<int>(position);
}

// Both ends are included: positions 1 to 3 of "hello" give "ell". Out-of-range ends are clamped,
// and for an empty string end becomes -1, so the start > end test returns an empty result.
MString MString::substring(int start, int end) const {
    const int size = static_cast<int>(text_.size());
    if (start < 0) {
        start = 0;
    }
    if (end >= size) {
        end = size - 1;
    }
    if (start > end) {
        return MString();
    }
    return MString(text_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1)));
}

MString MString::substringW(int start, int end) const {
    // Map code point positions to byte positions.
    std::string result;
    // Starts one before the first character because each lead byte advances it. Continuation bytes
    // keep the position of their lead byte, so position 1 of "aéb" yields both bytes of "é".
    int position = -1;
    for (size_t i = 0; i < text_.size(); ++i) {
        if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
            ++position;
        }
        if (position > end) {
            break;
        }
        if (position >= start) {
            result += text_[i];
        }
    }
    return MString(result);
}

// Empty pieces are dropped, so splitting "a,,b" at a comma gives "a" and "b", and an empty string
// gives no pieces.
MStatus MString::split(char c, MStringArray& pieces) const {
    pieces.clear();
    size_t start = 0;
    while (start <= text_.size()) {
        size_t stop = text_.find(c, start);
        if (stop == std::string::npos) {
            stop = text_.size();
        }
        if (stop > start) {
            pieces.append(MString(text_.substr(start, stop - start)));
        }
        // For the last piece stop is the text size, so this moves start past it and ends the loop.
        start = stop + 1;
    }
    return MStatus::kSuccess;
}

MStatus MString::substitute(const MString& from, const MString& to) {
    // An empty search text would match at every position without moving start forward, so the loop
    // below would not end.
    if (from.text_.empty()) {
        return MStatus::kInvalidParameter;
    }
    // Building a separate result keeps inserted text from being searched again: replacing "a" with
    // "aa" in "aa" gives "aaaa". It also leaves from and to intact if either is this string.
    std::string result;
    size_t start = 0;
    for (size_t found; (found = text_.find(from.text_, start)) != std::string::npos;) {
        result.append(text_, start, found - start);
        result += to.text_;
        start = found + from.text_.size();
    }
    result.append(text_, start, std::string::npos);
    text_ = std::move(result);
    return MStatus::kSuccess;
}

// Finding no match still counts as success and leaves the text unchanged.
MStatus MString::substituteFirst(const MString& from, const MString& to) {
    if (from.text_.empty()) {
        return MStatus::kInvalidParameter;
    }
    const size_t found = text_.find(from.text_);
    if (found != std::string::npos) {
        text_.replace(found, from.text_.size(), to.text_);
    }
    return MStatus::kSuccess;
}

// Replaces ^1s to ^9s by the matching argument, so "^2s and ^1s" with "a" and "b" gives "b and a".
// Inserted text is not scanned for further markers.
MStatus MString::format(const MString& fmt, const MString& arg1, const MString& arg2, const MString& arg3,
                        const MString& arg4, const MString& arg5, const MString& arg6, const MString& arg7,
                        const MString& arg8, const MString& arg9) {
    const MString* args[] = {&arg1, &arg2, &arg3, &arg4, &arg5, &arg6, &arg7, &arg8, &arg9};
    const std::string& pattern = fmt.text_;
    std::string result;
    result.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // The length check comes first so that a marker cut off at the end is copied literally
        // instead of being read past the pattern.
        if (c == '^' && i + 2 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
            pattern[i + 2] == 's') {
            result += args[pattern[i + 1] - '1']->text_;
            // Skips the digit and the s; the loop's own increment skips the caret.
            i += 2;
        } else if (c == '^' && i + 1 < pattern.size() && pattern[i + 1] == '^') {
            // A doubled caret yields one and is consumed as a pair, so "^^1s" produces the literal
            // "^1s".
            result += '^';
            i += 1;
        } else {
            result += c;
        }
    }
    // Assigned last because the pattern or an argument may be this same string.
    text_ = std::move(result);
    return MStatus::kSuccess;
}

MString& MString::operator+=(int value) {
    text_ += std::to_string(value);
    return *this;
}

MString& MString::operator+=(unsigned int value) {
    text_ += std::to_string(value);
    return *this;
}

// Uses formatDouble because std::to_string would write six fixed decimals, turning 0.1 into
// "0.100000" and losing small values.
MString& MString::operator+=(double value) {
    text_ += formatDouble(value);
    return *this;
}

MString operator+(const MString& a, const MString& b) {
    MString result(a);
    return result += b;
}

MString operator+(const MString& a, const char* b) {
    MString result(a);
    return result += b;
}

MString operator+(const char* a, const MString& b) {
    MString result(a);
    return result += b;
}

MString operator+(const MString& a, int value) {
    MString result(a);
    return result += value;
}

MString operator+(const MString& a, unsigned int value) {
    MString result(a);
    return result += value;
}

// Shares the number format of +=, so appending 0.5 to "x" gives "x0.5".
MString operator+(const MString& a, double value) {
    MString result(a);
    return result += value;
}

std::ostream& operator<<(std::ostream& out, const MString& text) {
    return out << text.str();
}
