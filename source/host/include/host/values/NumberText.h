// Numbers and strings as text of the host command language, shared by the script parser, the attribute
// value text and the scene files. Numbers are printed in the shortest form that reads back to the same
// value, so a value survives any number of write/read cycles unchanged.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MTypes.h>

#include <string>

namespace host {

// Shortest text that reads back to exactly `value` ("0.1", "3", "1e-07", "nan", "inf", "-inf").
HOST_EXPORT std::string formatDouble(double value);
// The same at float precision: the shortest text that reads back to the same float.
HOST_EXPORT std::string formatFloat(float value);
// Double quotes around the text with '"', '\\', newline, tab and carriage return escaped.
HOST_EXPORT std::string quoteString(const std::string& text);
// The end of the decimal number of the command language that starts at `first`: [+-] digits [. digits]
// [(e|E) [+-] digits], with digits on at least one side of the point. `first` when none starts there.
HOST_EXPORT const char* numberTextEnd(const char* first, const char* last);
// Reads the decimal number that starts at `first` (as numberTextEnd delimits it) into `value`; returns
// its end, or `first` when none starts there or it lies beyond the range of a double.
HOST_EXPORT const char* scanNumber(const char* first, const char* last, double& value);
// Reads a number token: a decimal or exponent number, "nan", "inf", "-inf", and the words true / false /
// yes / no / on / off as 1 and 0.
HOST_EXPORT bool parseNumberText(const std::string& text, double& value);

// formatDouble / formatFloat / quoteString appended to `out`, without a string of their own.
HOST_EXPORT void appendDouble(std::string& out, double value);
HOST_EXPORT void appendFloat(std::string& out, float value);
HOST_EXPORT void appendQuoted(std::string& out, const std::string& text);
// The decimal text of an integer appended to `out`.
HOST_EXPORT void appendInteger(std::string& out, long long value);

} // namespace host
