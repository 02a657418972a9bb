#include "Session.h"

#include <host/application/Application.h>
#include <host/commands/Commands.h>
#include <host/plugins/Plugins.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmora {
namespace {

const char* const kDefaultPlugin = "velmora2.so";

void displayError(const std::string& text) {
    host::Application::instance().addMessage(host::MessageKind::Error, text);
}

} // namespace

std::string programDirectory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

Session::Session(Output& output) : output_(output), connection_(output) {}

Session::~Session() {
    // Scene, undo queue and variables go now, while the plug-in's code and the output are still there.
    host::CommandEngine::instance().reset();
    host::Application::instance().reset();
}

bool Session::loadPlugin(const std::string& pluginPath) {
    const std::string directory = programDirectory();
    if (!directory.empty()) {
        // Plug-ins built beside the program load by name ("loadPlugin velmora2") after those of the path.
        host::PluginManager& plugins = host::PluginManager::instance();
        std::vector<std::string> searchPath = plugins.searchPath();
        if (std::find(searchPath.begin(), searchPath.end(), directory) == searchPath.end()) {
            searchPath.push_back(directory);
            plugins.setSearchPath(std::move(searchPath));
        }
    }
    std::string path = pluginPath;
    if (path.empty()) {
        if (directory.empty()) {
            return true;
        }
        path = directory + "/" + kDefaultPlugin;
        // Until the plug-in module is built, a program without it runs the host alone.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            return true;
        }
    } else if (path.find('/') == std::string::npos) {
        // A bare file name means the file in the current directory, not a plug-in path search.
        path = "./" + path;
    }
    const MStatus status = host::PluginManager::instance().load(path);
    if (!status) {
        displayError("Cannot load the plug-in " + path);
        return false;
    }
    return true;
}

bool Session::runText(const std::string& text, const std::string& sourceName, bool keepGoing) {
    host::RunOptions options;
    options.keepGoing = keepGoing;
    const MStatus status = host::CommandEngine::instance().runScript(
        text, sourceName, options,
        [this](const host::StatementOutcome& outcome) { output_.statement(outcome); });
    return static_cast<bool>(status);
}

bool Session::runFile(const std::string& path, bool keepGoing) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        displayError("Cannot read the script file " + path + ": it is a directory");
        return false;
    }
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const int why = errno;
        displayError("Cannot read the script file " + path +
                     (why != 0 ? ": " + std::string(std::strerror(why)) : std::string()));
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        displayError("Cannot read the script file " + path);
        return false;
    }
    // Messages name the file without its directory, so that they read the same wherever it lives.
    return runText(text.str(), std::filesystem::path(path).filename().string(), keepGoing);
}

} // namespace velmora
