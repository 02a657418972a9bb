#include "Shell.h"

#include <unistd.h>

#include <iostream>

namespace velmora {

bool statementComplete(const std::string& text) {
    bool inString = false;
    bool inBackticks = false;
    int braceDepth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // A comment runs to the end of its line.
            while (i + 1 < text.size() && text[i + 1] != '\n') {
                ++i;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '`') {
            inBackticks = !inBackticks;
        } else if (c == '{') {
            ++braceDepth;
        } else if (c == '}') {
            // An unmatched '}' is the parser's error to report, not a reason to wait for more.
            braceDepth = braceDepth > 0 ? braceDepth - 1 : 0;
        }
    }
    if (inString || inBackticks || braceDepth > 0) {
        return false;
    }
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ' ||
                       text[end - 1] == '\t')) {
        --end;
    }
    return end == 0 || text[end - 1] != '\\';
}

void runShell(Session& session, std::istream& in, std::ostream* promptStream) {
    std::string pending;
    int firstLine = 1;
    int lineNumber = 0;
    std::string line;
    while (true) {
        if (promptStream != nullptr) {
            *promptStream << (pending.empty() ? "velmora> " : "....> ") << std::flush;
        }
        if (!std::getline(in, line)) {
            break;
        }
        ++lineNumber;
        if (pending.empty()) {
            firstLine = lineNumber;
        }
        pending += line;
        pending += '\n';
        if (statementComplete(pending)) {
            // Blank lines in front keep the statement's own line number in messages.
            session.runText(std::string(static_cast<std::size_t>(firstLine - 1), '\n') + pending, "stdin",
                            true);
            pending.clear();
        }
    }
    if (promptStream != nullptr) {
        *promptStream << '\n' << std::flush;
    }
    // An unfinished statement at the end of input still runs, so that its error is shown.
    if (!pending.empty()) {
        session.runText(std::string(static_cast<std::size_t>(firstLine - 1), '\n') + pending, "stdin", true);
    }
}

int shellJob(const CommandLine& commandLine) {
    Output output(commandLine.json, std::cout, std::cerr, standardErrorIsTerminal());
    Session session(output);
    if (!session.loadPlugin(commandLine.pluginPath)) {
        return 1;
    }
    const bool interactive = !commandLine.json && isatty(STDIN_FILENO) != 0;
    runShell(session, std::cin, interactive ? &std::cerr : nullptr);
    return 0;
}

} // namespace velmora
