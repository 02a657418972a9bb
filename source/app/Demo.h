// `velmora demo`: runs a demo script in an output directory, where it writes its scene files and pictures:
// examples/demo_character.mel on the rigged character of Debian's assimp-testmodels package when that is
// installed, examples/demo.mel (the built-in arm) otherwise or when asked for.
#pragma once

#include "Cli.h"

#include <string>

namespace velmora {

// A demo script by file name: in the source tree the program was built from, or else beside the program
// (PROGRAM_DIR/examples/NAME or PROGRAM_DIR/NAME). "" when there is none.
std::string findDemoScript(const std::string& name = "demo.mel");

// The test character the character demo imports ("" when the package is not installed).
std::string findTestCharacter();

// 0 when the demo ran through; 1 when it failed or its script or directory is missing.
int demoJob(const CommandLine& commandLine);

} // namespace velmora
