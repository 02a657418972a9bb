// `velmora demo`: runs examples/demo.mel in an output directory, where it writes its scene files.
#pragma once

#include "Cli.h"

#include <string>

namespace velmora {

// The demo script: in the source tree the program was built from, or else beside the program
// (PROGRAM_DIR/examples/demo.mel or PROGRAM_DIR/demo.mel). "" when there is none.
std::string findDemoScript();

// 0 when the demo ran through; 1 when it failed or its script or directory is missing.
int demoJob(const CommandLine& commandLine);

} // namespace velmora
