// `velmora run`: the statements of each file, then of each -c text, in one session.
#pragma once

#include "Cli.h"

namespace velmora {

// 0 when every statement succeeded; 1 when the plug-in could not be loaded, a file could not be read
// or a statement failed (the rest is skipped unless keepGoing).
int runJob(const CommandLine& commandLine);

} // namespace velmora
