/*
 * Runs a demo script inside an output directory. demoJob picks the character or arm script, makes
 * the output directory the process's working directory, then loads the plug-in and runs the script
 * in one Session. Each step depends on the one before, and the first failure returns 1.
 */
#include "Demo.h"

#include "Output.h"
#include "Session.h"

#include <host/values/NumberText.h>

#include <filesystem>
#include <iostream>

namespace velmora {

namespace fs = std::filesystem;

std::string findDemoScript(const std::string& name) {
    // Candidates are tried in order, so a script in the source tree wins over one beside the
    // program.
    std::vector<fs::path> candidates;
#ifdef VELMORA_SOURCE_DIR
    candidates.push_back(fs::path(VELMORA_SOURCE_DIR) / "examples" / name);
#endif
    const std::string programDir = programDirectory();
    if (!programDir.empty()) {
        candidates.push_back(fs::path(programDir) / "examples" / name);
        candidates.push_back(fs::path(programDir) / name);
    }
    for (const fs::path& candidate : candidates) {
        // With an error code the check does not throw; a path that cannot be examined counts as
        // not found.
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            return candidate.string();
        }
    }
    return std::string();
}

std::string findTestCharacter() {
    // Where Debian's assimp-testmodels package puts its DirectX models.
    const fs::path character("/usr/share/assimp/models/X/Testwuson.X");
    std::error_code error;
    return fs::is_regular_file(character, error) ? character.string() : std::string();
}

int demoJob(const CommandLine& commandLine) {
    // An empty path stands for the arm demo from here on: it selects demo.mel and skips setting
    // $model.
    const std::string character = commandLine.armDemo ? std::string() : findTestCharacter();
    const std::string scriptName = character.empty() ? "demo.mel" : "demo_character.mel";
    const std::string script = findDemoScript(scriptName);
    if (script.empty()) {
        std::cerr << "// Error: cannot find examples/" << scriptName
                  << " (looked in the source tree and beside the program) //\n";
        return 1;
    }
    const fs::path directory =
        commandLine.outDirectory.empty() ? fs::path("velmora-demo") : fs::path(commandLine.outDirectory);
    std::error_code error;
    fs::create_directories(directory, error);
    // Entered only if creation worked, so error keeps the first cause. A directory that already
    // exists is not an error.
    if (!error) {
        fs::current_path(directory, error);
    }
    if (error) {
        std::cerr << "// Error: cannot use the directory " << directory.string() << ": " << error.message()
                  << " //\n";
        return 1;
    }
    // Read back after the change, which turns a relative directory into a full path for the
    // closing message.
    const fs::path absoluteDirectory = fs::current_path(error);

    Output output(false, std::cout, std::cerr, standardErrorIsTerminal());
    Session session(output);
    if (!session.loadPlugin(std::string())) {
        return 1;
    }
    if (!character.empty()) {
        std::cout << "The demo imports the rigged character " << character << " (velmora demo --arm for the arm)\n";
        // The path goes into the script as a quoted string: nothing in it can change what runs.
        if (!session.runText("$model = " + host::quoteString(character) + ";", "demo", false)) {
            return 1;
        }
    }
    if (!session.runFile(script, false)) {
        std::cerr << "// Error: the demo stopped at the error above //\n";
        return 1;
    }
    std::cout << "Demo finished; its scene files and pictures are in " << absoluteDirectory.string() << "\n";
    return 0;
}

} // namespace velmora
