// Parsed script arguments as a command receives them.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MArgList.h>
#include <maya/MTypes.h>

#include <cstddef>
#include <string>
#include <vector>

namespace host {

namespace script {
struct Argument;
}

// Arguments from the script parser's, as a command receives them (a variable or a backtick sub-command is
// refused: the caller substitutes those first).
HOST_EXPORT bool toArgList(const std::vector<script::Argument>& arguments, std::size_t first,
                              MArgList& list, std::string& error);

} // namespace host
