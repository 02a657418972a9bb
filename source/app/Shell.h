// The interactive shell: statements read from a stream, each run as soon as it is complete.
#pragma once

#include "Cli.h"
#include "Session.h"

#include <istream>
#include <string>

namespace velmora {

// Whether the text so far ends a statement at its last line: no string, backtick command or brace
// list is still open and the last line does not continue with a backslash.
bool statementComplete(const std::string& text);

// Reads statements until the end of `in` and runs each (after an error too). With a prompt stream, a
// prompt is shown there before each line. Messages give each statement's line in the input.
void runShell(Session& session, std::istream& in, std::ostream* promptStream);

// `velmora shell`: standard input, a prompt when it is a terminal (and the output is not JSON). Exits
// with 0 at the end of input, or 1 when the plug-in cannot be loaded.
int shellJob(const CommandLine& commandLine);

} // namespace velmora
