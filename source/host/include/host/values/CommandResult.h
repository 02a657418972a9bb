// The result of one command: nothing, a single value, or an array of one kind.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MTypes.h>

#include <string>
#include <vector>

namespace host {

struct HOST_EXPORT CommandResult {
    enum class Kind { None, Bool, Int, Double, String, IntArray, DoubleArray, StringArray };

    Kind kind = Kind::None;
    // The member of the result's kind holds its value; the others stay empty.
    bool boolValue = false;
    int intValue = 0;
    double doubleValue = 0.0;
    std::string stringValue;
    std::vector<int> intValues;
    std::vector<double> doubleValues;
    std::vector<std::string> stringValues;

    static CommandResult ofBool(bool value);
    static CommandResult ofInt(int value);
    static CommandResult ofDouble(double value);
    static CommandResult ofString(std::string value);
    static CommandResult ofInts(std::vector<int> values);
    static CommandResult ofDoubles(std::vector<double> values);
    static CommandResult ofStrings(std::vector<std::string> values);

    bool empty() const { return kind == Kind::None; }
    bool isArray() const;
    // Number of values: 0 for None, 1 for a single value, the array length otherwise.
    std::size_t size() const;
    // Each value as text (numbers in their shortest exact form, booleans as "true"/"false").
    std::vector<std::string> texts() const;
    // The human form shown after "// Result: ": array elements separated by spaces, strings as they are.
    std::string text() const;
    void clear() { *this = CommandResult(); }

    bool operator==(const CommandResult& other) const;
    bool operator!=(const CommandResult& other) const { return !(*this == other); }
};

// A number as the language prints it: integers without a decimal point, others in the shortest form
// that reads back to the same double.
HOST_EXPORT std::string formatNumber(double value);

} // namespace host
