// What every fuzz target does with the outcome of one input: an input that broke a rule of its reader
// stops the run (libFuzzer keeps it as a crash), with the rule and the host's log for the reason.
#pragma once

#include <host/application/Application.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzTarget {

// The host's messages are kept in its log, not printed for every input.
inline void quietHost() {
    host::Application::instance().setConsoleEcho(false);
}

inline void stopIfBroken(const std::string& problem) {
    if (problem.empty()) {
        return;
    }
    std::fprintf(stderr, "fuzz input broke a rule: %s\nhost log:\n", problem.c_str());
    for (const host::LogEntry& entry : host::Application::instance().logEntries()) {
        std::fprintf(stderr, "  %s\n", entry.text.c_str());
    }
    std::abort();
}

} // namespace fuzzTarget
