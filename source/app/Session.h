// One run of the program against the host: the output connected to the application, the plug-in
// loaded, and statements run from texts and files, all in one scene and one set of variables.
#pragma once

#include "Output.h"

#include <string>

namespace velmora {

// The directory of the running program ("" when it cannot be found).
std::string programDirectory();

class Session {
public:
    // Connects `output` to the application's messages and callbacks until the session ends.
    explicit Session(Output& output);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Puts the program's directory on the plug-in path, then loads `pluginPath`, or without one the
    // velmora2.so beside the program when there is one. False (with the error displayed) when the
    // module could not be loaded.
    bool loadPlugin(const std::string& pluginPath);

    // Runs the statements of the text. Errors are reported with `sourceName` and the line. False when
    // a statement failed.
    bool runText(const std::string& text, const std::string& sourceName, bool keepGoing);
    // Runs a script file, named by its file name in messages. False when it cannot be read or a
    // statement failed.
    bool runFile(const std::string& path, bool keepGoing);

private:
    Output& output_;
    OutputConnection connection_;
};

} // namespace velmora
