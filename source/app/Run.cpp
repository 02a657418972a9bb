/*
 * Runs the script files and then the command texts through one Session, so later ones see the
 * scene and variables left by earlier ones.
 */
#include "Run.h"

#include "Output.h"
#include "Session.h"

#include <iostream>

namespace velmora {

int runJob(const CommandLine& commandLine) {
    Output output(commandLine.json, std::cout, std::cerr, standardErrorIsTerminal());
    Session session(output);
    if (!session.loadPlugin(commandLine.pluginPath)) {
        return 1;
    }
    bool allSucceeded = true;
    for (const std::string& file : commandLine.files) {
        // The run stands left of &&, so with keepGoing a file still runs after an earlier failure,
        // while the result stays false.
        allSucceeded = session.runFile(file, commandLine.keepGoing) && allSucceeded;
        if (!allSucceeded && !commandLine.keepGoing) {
            return 1;
        }
    }
    for (const std::string& text : commandLine.texts) {
        allSucceeded = session.runText(text, std::string(), commandLine.keepGoing) && allSucceeded;
        if (!allSucceeded && !commandLine.keepGoing) {
            return 1;
        }
    }
    return allSucceeded ? 0 : 1;
}

} // namespace velmora
