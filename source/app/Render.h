// velmora render: a picture of one layer of a scene's layer stack, as the paint tool shows it.
#pragma once

#include "Cli.h"

namespace velmora {

// Opens the scene, shows the layer's paint target in the colouring mode through the paint tool's display
// mesh, frames it and writes the picture. Returns the exit code (0 written, 1 failed).
int renderJob(const CommandLine& commandLine);

} // namespace velmora
