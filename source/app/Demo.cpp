#include "Demo.h"

#include "Output.h"
#include "Session.h"

#include <filesystem>
#include <iostream>

namespace velmora {

namespace fs = std::filesystem;

std::string findDemoScript() {
    std::vector<fs::path> candidates;
#ifdef VELMORA_SOURCE_DIR
    candidates.push_back(fs::path(VELMORA_SOURCE_DIR) / "examples" / "demo.mel");
#endif
    const std::string programDir = programDirectory();
    if (!programDir.empty()) {
        candidates.push_back(fs::path(programDir) / "examples" / "demo.mel");
        candidates.push_back(fs::path(programDir) / "demo.mel");
    }
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            return candidate.string();
        }
    }
    return std::string();
}

int demoJob(const CommandLine& commandLine) {
    const std::string script = findDemoScript();
    if (script.empty()) {
        std::cerr << "// Error: cannot find examples/demo.mel (looked in the source tree and beside the "
                     "program) //\n";
        return 1;
    }
    const fs::path directory =
        commandLine.outDirectory.empty() ? fs::path("velmora-demo") : fs::path(commandLine.outDirectory);
    std::error_code error;
    fs::create_directories(directory, error);
    if (!error) {
        fs::current_path(directory, error);
    }
    if (error) {
        std::cerr << "// Error: cannot use the directory " << directory.string() << ": " << error.message()
                  << " //\n";
        return 1;
    }
    const fs::path absoluteDirectory = fs::current_path(error);

    Output output(false, std::cout, std::cerr, standardErrorIsTerminal());
    Session session(output);
    if (!session.loadPlugin(std::string())) {
        return 1;
    }
    if (!session.runFile(script, false)) {
        std::cerr << "// Error: the demo stopped at the error above //\n";
        return 1;
    }
    std::cout << "Demo finished; its scene files and pictures are in " << absoluteDirectory.string() << "\n";
    return 0;
}

} // namespace velmora
