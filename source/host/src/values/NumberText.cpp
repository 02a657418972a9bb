#include <host/values/NumberText.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace host {

namespace {

// Non-finite values are spelled the way parseNumberText reads them.
template <typename Number> char* shortestText(char* first, char* last, Number value) {
    if (std::isnan(value)) {
        return std::copy_n("nan", 3, first);
    }
    if (std::isinf(value)) {
        return value > 0 ? std::copy_n("inf", 3, first) : std::copy_n("-inf", 4, first);
    }
    return std::to_chars(first, last, value).ptr;
}

template <typename Number> void appendShortest(std::string& out, Number value) {
    char buffer[64];
    out.append(buffer, shortestText(buffer, buffer + sizeof(buffer), value));
}

template <typename Number> std::string shortestString(Number value) {
    char buffer[64];
    return std::string(buffer, shortestText(buffer, buffer + sizeof(buffer), value));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* digitsEnd(const char* first, const char* last) {
    while (first != last && isDigit(*first)) {
        ++first;
    }
    return first;
}

} // namespace

void appendInteger(std::string& out, long long value) {
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

std::string formatDouble(double value) {
    return shortestString(value);
}

std::string formatFloat(float value) {
    return shortestString(value);
}

void appendDouble(std::string& out, double value) {
    appendShortest(out, value);
}

void appendFloat(std::string& out, float value) {
    appendShortest(out, value);
}

void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    const bool plain = text.find('"') == std::string::npos && text.find('\\') == std::string::npos &&
                       text.find('\n') == std::string::npos && text.find('\t') == std::string::npos &&
                       text.find('\r') == std::string::npos;
    if (plain) {
        // Nothing to escape (the usual case): one copy, however long the text.
        out += text;
        out += '"';
        return;
    }
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

std::string quoteString(const std::string& text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    appendQuoted(quoted, text);
    return quoted;
}

const char* numberTextEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && (*p == '+' || *p == '-')) {
        ++p;
    }
    const char* integerEnd = digitsEnd(p, last);
    const char* end = integerEnd;
    if (end != last && *end == '.') {
        end = digitsEnd(end + 1, last);
    }
    const bool anyDigit = integerEnd != p || end - integerEnd > 1;
    if (!anyDigit) {
        return first;
    }
    if (end != last && (*end == 'e' || *end == 'E')) {
        const char* exponent = end + 1;
        if (exponent != last && (*exponent == '+' || *exponent == '-')) {
            ++exponent;
        }
        const char* exponentEnd = digitsEnd(exponent, last);
        if (exponentEnd != exponent) {
            end = exponentEnd;
        }
    }
    return end;
}

namespace {

// Exact powers of ten up to the largest a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common spelling of a number in a scene file ("-9.97998", "0.25", "1000"): at most 15 digits and
// no exponent. Its digits make an integer below 2^53 and the point a power of ten of at most 22, both
// exact as doubles, so one division rounds correctly and the value is the one from_chars gives. False
// (nothing read) for any other spelling.
bool scanPlainDecimal(const char* first, const char* end, double& value) {
    const char* p = first;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    std::uint64_t digits = 0;
    int digitCount = 0;
    int fractionDigits = 0;
    bool afterPoint = false;
    for (; p != end; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        if (!isDigit(*p) || ++digitCount > 15) {
            return false; // an exponent, or more digits than the exact form holds
        }
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        fractionDigits += afterPoint ? 1 : 0;
    }
    const double magnitude = static_cast<double>(digits) / kExactPowersOfTen[fractionDigits];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

const char* scanNumber(const char* first, const char* last, double& value) {
    const char* end = numberTextEnd(first, last);
    if (end == first) {
        return first;
    }
    if (scanPlainDecimal(first, end, value)) {
        return end;
    }
    // from_chars takes no '+'.
    const char* start = *first == '+' ? first + 1 : first;
    const auto result = std::from_chars(start, end, value);
    return result.ec == std::errc() && result.ptr == end ? end : first;
}

bool parseNumberText(const std::string& text, double& value) {
    if (text == "true" || text == "yes" || text == "on") {
        value = 1.0;
        return true;
    }
    if (text == "false" || text == "no" || text == "off") {
        value = 0.0;
        return true;
    }
    if (text == "nan") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (text == "inf" || text == "-inf") {
        value = text[0] == '-' ? -std::numeric_limits<double>::infinity()
                               : std::numeric_limits<double>::infinity();
        return true;
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && scanNumber(first, last, value) == last) {
        return true;
    }
    // Beyond the decimal form, what from_chars reads is taken too ("INF", "NaN", "infinity").
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+')) {
            return false; // "+-5" is not a number
        }
    }
    if (first == last) {
        return false;
    }
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

} // namespace host
