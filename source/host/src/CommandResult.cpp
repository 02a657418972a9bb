/*
 * Builds command results that carry a kind and one value. Each factory sets the kind and fills the
 * field that goes with it, leaving the other fields at their defaults. Equality relies on this,
 * since it compares the unused fields as well.
 */
#include <host/CommandResult.h>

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
    // The parameter is a copy owned by this function, so moving it saves a second copy.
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
std::size_t CommandResult::size() const {
    return 0;
}
std::vector<std::string> CommandResult::texts() const {
    return {};
}
std::string CommandResult::text() const {
    return std::string();
}
// A leftover value in a field the kind does not use makes two results differ. ofInt(1) and
// ofDouble(1.0) differ by kind, and doubles are compared exactly, so a NaN result is not equal to
// itself.
bool CommandResult::operator==(const CommandResult& other) const {
    return kind == other.kind && boolValue == other.boolValue && intValue == other.intValue &&
           doubleValue == other.doubleValue && stringValue == other.stringValue &&
           intValues == other.intValues && doubleValues == other.doubleValues &&
           stringValues == other.stringValues;
}
std::string formatNumber(double) {
    return std::string();
}

} // namespace host
