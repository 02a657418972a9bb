/*
 * Builds tagged results of a command, reports how many values they hold, and turns them into text.
 * Each factory sets the kind and the one field that belongs to it, and the readers switch on the
 * kind to pick that field. text() joins what texts() returns, and both rely on formatNumber for
 * doubles.
 */
#include <host/values/CommandResult.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {

CommandResult CommandResult::ofBool(bool value) {
    CommandResult r;
    r.kind = Kind::Bool;
    r.boolValue = value;
    return r;
}
CommandResult CommandResult::ofInt(int value) {
    CommandResult r;
    r.kind = Kind::Int;
    r.intValue = value;
    return r;
}
CommandResult CommandResult::ofDouble(double value) {
    CommandResult r;
    r.kind = Kind::Double;
    r.doubleValue = value;
    return r;
}
CommandResult CommandResult::ofString(std::string value) {
    CommandResult r;
    r.kind = Kind::String;
    r.stringValue = std::move(value);
    return r;
}
CommandResult CommandResult::ofInts(std::vector<int> values) {
    CommandResult r;
    r.kind = Kind::IntArray;
    r.intValues = std::move(values);
    return r;
}
CommandResult CommandResult::ofDoubles(std::vector<double> values) {
    CommandResult r;
    r.kind = Kind::DoubleArray;
    r.doubleValues = std::move(values);
    return r;
}
CommandResult CommandResult::ofStrings(std::vector<std::string> values) {
    CommandResult r;
    r.kind = Kind::StringArray;
    r.stringValues = std::move(values);
    return r;
}
bool CommandResult::isArray() const {
    return kind == Kind::IntArray || kind == Kind::DoubleArray || kind == Kind::StringArray;
}
// No result counts as 0 and a single value as 1, even an empty string; an array counts its
// elements and may be 0 as well. The numbers agree with the length of texts().
std::size_t CommandResult::size() const {
    switch (kind) {
    case Kind::None:
        return 0;
    case Kind::IntArray:
        return intValues.size();
    case Kind::DoubleArray:
        return doubleValues.size();
    case Kind::StringArray:
        return stringValues.size();
    default:
        return 1;
    }
}

// One text per value, without quoting: an empty string still yields one empty entry, while an
// empty array yields none.
std::vector<std::string> CommandResult::texts() const {
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::Bool:
        return {boolValue ? "true" : "false"};
    case Kind::Int:
        return {std::to_string(intValue)};
    case Kind::Double:
        return {formatNumber(doubleValue)};
    case Kind::String:
        return {stringValue};
    case Kind::IntArray: {
        std::vector<std::string> out;
        out.reserve(intValues.size());
        for (const int value : intValues) {
            out.push_back(std::to_string(value));
        }
        return out;
    }
    case Kind::DoubleArray: {
        std::vector<std::string> out;
        out.reserve(doubleValues.size());
        for (const double value : doubleValues) {
            out.push_back(formatNumber(value));
        }
        return out;
    }
    case Kind::StringArray:
        return stringValues;
    }
    // The switch has no default and its listed kinds all return inside it; this covers a kind
    // value outside them.
    return {};
}

// Joins with single spaces and marks no boundaries, so the strings "a b" and "c" read as "a b c".
// Use texts() where the elements must stay apart.
std::string CommandResult::text() const {
    std::string out;
    const std::vector<std::string> values = texts();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += values[i];
    }
    return out;
}

// Compares the fields of every kind, not just the active one, so a stray value in an unused field
// makes two results differ. A NaN double makes a result unequal even to itself.
bool CommandResult::operator==(const CommandResult& other) const {
    return kind == other.kind && boolValue == other.boolValue && intValue == other.intValue &&
           doubleValue == other.doubleValue && stringValue == other.stringValue &&
           intValues == other.intValues && doubleValues == other.doubleValues &&
           stringValues == other.stringValues;
}
// Gives the shortest %g form that parses back to the same double, with whole numbers below 1e15
// written out in plain digits.
std::string formatNumber(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // Keeps whole numbers free of exponents: 100000000 would otherwise come out of the loop below
    // as 1e+08. From 1e15 on the loop takes over and writes 1e+15.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        char buffer[32];
        // Negative zero equals 0.0 and is replaced by it, so it prints as "0" and not "-0".
        std::snprintf(buffer, sizeof buffer, "%.0f", value == 0.0 ? 0.0 : value);
        return buffer;
    }
    char buffer[40];
    // 0.25 fails at one digit, where it does not read back as itself, and stops at two with
    // "0.25". Seventeen significant digits are enough for any double, so the last try is exact.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) {
            break;
        }
    }
    return buffer;
}

} // namespace host
