#include "Cli.h"

#include <cstddef>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "2.0.0"
#endif

namespace velmora {
namespace {

// Walks the arguments of one job. Long options also accept "--name=value".
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    bool done() const { return next_ >= arguments_.size(); }
    const std::string& peek() const { return arguments_[next_]; }
    const std::string& take() { return arguments_[next_++]; }

    // When the current argument is `name` (or "name=value" for a long option), consumes it and its
    // value. `error` is set when the value is missing.
    bool takeValueOption(const std::string& name, std::string& value, std::string& error) {
        const std::string& argument = peek();
        if (argument == name) {
            ++next_;
            if (done()) {
                error = "option " + name + " needs a value";
                return true;
            }
            value = take();
            return true;
        }
        const bool isLong = name.compare(0, 2, "--") == 0;
        if (isLong && argument.compare(0, name.size() + 1, name + "=") == 0) {
            ++next_;
            value = argument.substr(name.size() + 1);
            return true;
        }
        return false;
    }

private:
    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
};

bool isHelpOption(const std::string& argument) {
    return argument == "--help" || argument == "-h";
}

bool isOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

CommandLineParse failure(std::string error) {
    CommandLineParse parse;
    parse.error = std::move(error);
    return parse;
}

CommandLineParse parseJobOptions(Job job, ArgumentReader& reader) {
    CommandLineParse parse;
    CommandLine& line = parse.commandLine;
    line.job = job;
    const std::string jobName = job == Job::Run ? "run" : job == Job::Shell ? "shell" : "demo";
    bool optionsEnded = false;
    while (!reader.done()) {
        if (optionsEnded || !isOption(reader.peek())) {
            if (job != Job::Run) {
                return failure(jobName + " takes no file arguments: '" + reader.peek() + "'");
            }
            line.files.push_back(reader.take());
            continue;
        }
        std::string error;
        std::string value;
        const std::string& argument = reader.peek();
        if (argument == "--") {
            reader.take();
            optionsEnded = true;
        } else if (isHelpOption(argument)) {
            CommandLineParse help;
            help.ok = true;
            help.commandLine.job = Job::Help;
            return help;
        } else if (job != Job::Demo && argument == "--json") {
            reader.take();
            line.json = true;
        } else if (job == Job::Run && argument == "--keep-going") {
            reader.take();
            line.keepGoing = true;
        } else if (job != Job::Demo && reader.takeValueOption("--plugin", value, error)) {
            if (!error.empty()) {
                return failure(error);
            }
            if (value.empty()) {
                return failure("option --plugin needs a module path");
            }
            line.pluginPath = value;
        } else if (job == Job::Run && reader.takeValueOption("-c", value, error)) {
            if (!error.empty()) {
                return failure(error);
            }
            line.texts.push_back(value);
        } else if (job == Job::Demo && reader.takeValueOption("--out", value, error)) {
            if (!error.empty()) {
                return failure(error);
            }
            if (value.empty()) {
                return failure("option --out needs a directory");
            }
            line.outDirectory = value;
        } else {
            return failure(jobName + ": unknown option '" + argument + "'");
        }
    }
    if (job == Job::Run && line.files.empty() && line.texts.empty()) {
        return failure("run needs a FILE or -c TEXT");
    }
    parse.ok = true;
    return parse;
}

} // namespace

CommandLineParse parseCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return failure("no job given");
    }
    ArgumentReader reader(arguments);
    const std::string first = reader.take();
    if (isHelpOption(first) || first == "help") {
        CommandLineParse parse;
        parse.ok = true;
        parse.commandLine.job = Job::Help;
        return parse;
    }
    if (first == "--version") {
        if (!reader.done()) {
            return failure("--version takes no arguments");
        }
        CommandLineParse parse;
        parse.ok = true;
        parse.commandLine.job = Job::Version;
        return parse;
    }
    if (first == "run") {
        return parseJobOptions(Job::Run, reader);
    }
    if (first == "shell") {
        return parseJobOptions(Job::Shell, reader);
    }
    if (first == "demo") {
        return parseJobOptions(Job::Demo, reader);
    }
    return failure("unknown job '" + first + "'");
}

std::string usageText() {
    return "usage: velmora run [--json] [--keep-going] [--plugin PATH] [-c TEXT] [FILE ...]\n"
           "       velmora shell [--json] [--plugin PATH]\n"
           "       velmora demo [--out DIR]\n"
           "       velmora --help | --version\n"
           "\n"
           "Runs scripts of the host command language in a headless host with the Velmora plug-in loaded.\n"
           "\n"
           "  run            run the statements of each FILE, then each -c TEXT, in one session\n"
           "  shell          read statements from standard input until its end\n"
           "  demo           run examples/demo.mel in DIR (default: ./velmora-demo)\n"
           "  --json         one JSON object a line on standard output: statements, messages, callbacks\n"
           "  --keep-going   run the statements after a failing one as well\n"
           "  --plugin PATH  load this plug-in module instead of velmora2.so beside the program\n"
           "  -c TEXT        statements to run after the files (may be repeated)\n"
           "\n"
           "Exit codes: 0 every statement succeeded, 1 a statement failed or a file could not be read,\n"
           "2 usage error.\n";
}

std::string versionText() {
    return std::string("velmora ") + VELMORA_VERSION;
}

} // namespace velmora
