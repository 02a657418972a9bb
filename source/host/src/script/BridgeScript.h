// Reading script text for the script bridge. The host has no script interpreter; plug-ins only
// send it short statements such as
//     from Velmora2 import pluginCallbacks; pluginCallbacks.display_node_created("mesh1")
// so the bridge understands exactly that: statements separated by ';' or line ends, import
// statements (ignored) and calls `name(args)` / `a.b.name(args)` whose arguments are literals
// (strings, numbers, True/False/None) or bare names.
#pragma once

#include <host/script/ScriptBridge.h>

#include <string>
#include <vector>

namespace host {

struct ParsedScript {
    std::vector<CallbackEvent> calls; // in order of appearance
    std::string error;                // why the text cannot be run; empty when it can

    bool ok() const { return error.empty(); }
};

// One pass over the text; never throws for any input (beyond std::bad_alloc).
ParsedScript parseScript(const std::string& text);

} // namespace host
