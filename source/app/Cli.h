// The velmora program's command line: which job to do and with which options.
#pragma once

#include <string>
#include <vector>

namespace velmora {

enum class Job { Run, Shell, Demo, Render, Help, Version };

// render: what to picture. Values are checked by the parser (numbers are numbers, the target an influence
// index, "mask" or "dq").
struct RenderRequest {
    std::string scene;
    // The mesh's transform; empty: the first mesh with a layer stack.
    std::string mesh;
    // Layer id; empty: the stack's current layer.
    std::string layer;
    // Influence index, "mask" or "dq"; empty: the layer's current paint target.
    std::string target;
    // 0 all influences, 1 the target in grey, 2 the target in colours.
    int mode = 0;
    int width = 800;
    int height = 600;
    std::string out;
};

struct CommandLine {
    Job job = Job::Help;
    // run and shell: one JSON object a line instead of the host's console text.
    bool json = false;
    // run: keep running the statements after a failing one.
    bool keepGoing = false;
    // run and shell: the plug-in module to load instead of the one beside the program.
    std::string pluginPath;
    // run: script files, run in order before the -c texts.
    std::vector<std::string> files;
    // run: the texts of -c, in order.
    std::vector<std::string> texts;
    // demo: where the demo writes its scene files; empty for the default.
    std::string outDirectory;
    // demo: the built-in arm even when the test character is installed.
    bool armDemo = false;
    // render: the picture asked for.
    RenderRequest render;
};

struct CommandLineParse {
    bool ok = false;
    CommandLine commandLine;
    // Why the arguments are not usable (ok is false).
    std::string error;
};

// Reads the arguments after the program name. Never exits or prints: the caller reports errors with
// the usage text and exit code 2.
CommandLineParse parseCommandLine(const std::vector<std::string>& arguments);

// The program's synopsis and options, for --help and after a usage error.
std::string usageText();

// "velmora 2.0.0".
std::string versionText();

} // namespace velmora
