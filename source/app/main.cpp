// The velmora program: runs scripts of the host command language against the host layer with the
// plug-in loaded (see usageText() for the jobs it does).
#include "Cli.h"
#include "Demo.h"
#include "Render.h"
#include "Run.h"
#include "Shell.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace velmora;
    const CommandLineParse parse = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parse.ok) {
        std::cerr << "velmora: " << parse.error << "\n" << usageText();
        return 2;
    }
    switch (parse.commandLine.job) {
    case Job::Help:
        std::cout << usageText();
        return 0;
    case Job::Version:
        std::cout << versionText() << "\n";
        return 0;
    case Job::Run:
        return runJob(parse.commandLine);
    case Job::Shell:
        return shellJob(parse.commandLine);
    case Job::Demo:
        return demoJob(parse.commandLine);
    case Job::Render:
        return renderJob(parse.commandLine);
    }
    return 2;
}
