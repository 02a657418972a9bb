/*
 * Turns the argument list into a CommandLineParse without printing or exiting. parseCommandLine
 * takes the first argument as the job and hands the rest to one of two option loops: a shared one
 * for run, shell and demo, and a separate one for render. Both loops pull arguments through an
 * ArgumentReader, whose position is the only parsing state. The first problem ends parsing and
 * returns a result holding just an error, while ok becomes true only after the loop and its final
 * checks have passed. A help option met on the way also ends parsing at once, dropping what was
 * collected so far.
 */
#include "Cli.h"

#include <cstddef>
#include <string>
#include <utility>

#ifndef VELMORA_VERSION
// Must expand to a string, since versionText appends it; this value applies only when the build
// defines none.
#define VELMORA_VERSION "2.0.0"
#endif

namespace velmora {
namespace {

// Walks the arguments of one job. Long options also accept "--name=value".
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    // peek and take do no bounds check, so callers must see done() return false before using
    // either.
    bool done() const { return next_ >= arguments_.size(); }
    const std::string& peek() const { return arguments_[next_]; }
    const std::string& take() { return arguments_[next_++]; }

    // When the current argument is `name` (or "name=value" for a long option), consumes it and its
    // value. `error` is set when the value is missing.
    bool takeValueOption(const std::string& name, std::string& value, std::string& error) {
        // Needs a current argument. False means nothing was consumed and the caller may try
        // another option. True means the option was recognised, even when its value is missing, so
        // callers have to look at error before using value.
        const std::string& argument = peek();
        if (argument == name) {
            ++next_;
            if (done()) {
                error = "option " + name + " needs a value";
                return true;
            }
            // The next argument is taken whatever it looks like: "--plugin --json" makes "--json"
            // the value of --plugin.
            value = take();
            return true;
        }
        const bool isLong = name.compare(0, 2, "--") == 0;
        // Comparing one character past the name includes the "=", so "--out=dir" matches "--out"
        // but "--output" does not. "--out=" matches with an empty value and no error, which is why
        // callers test for emptiness themselves.
        if (isLong && argument.compare(0, name.size() + 1, name + "=") == 0) {
            ++next_;
            value = argument.substr(name.size() + 1);
            return true;
        }
        return false;
    }

private:
    // A reference, not a copy: the vector has to outlive the reader. In return, strings obtained
    // from peek or take stay valid after the position moves on.
    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
};

bool isHelpOption(const std::string& argument) {
    return argument == "--help" || argument == "-h";
}

bool isOption(const std::string& argument) {
    // A lone "-" is not an option, so run files it under its file arguments.
    return argument.size() > 1 && argument[0] == '-';
}

// Builds a fresh result, so options parsed before the error do not reach the caller; ok keeps its
// default of false.
CommandLineParse failure(std::string error) {
    CommandLineParse parse;
    parse.error = std::move(error);
    return parse;
}

// Handles run, shell and demo in one loop. Each branch tests the job before the option, so an
// option belonging to another job falls through to the unknown option error.
CommandLineParse parseJobOptions(Job job, ArgumentReader& reader) {
    CommandLineParse parse;
    CommandLine& line = parse.commandLine;
    line.job = job;
    const std::string jobName = job == Job::Run ? "run" : job == Job::Shell ? "shell" : "demo";
    bool optionsEnded = false;
    while (!reader.done()) {
        // After "--" each remaining argument counts as a file, even one starting with a dash: "run
        // -- -x.mel" runs the file "-x.mel".
        if (optionsEnded || !isOption(reader.peek())) {
            if (job != Job::Run) {
                return failure(jobName + " takes no file arguments: '" + reader.peek() + "'");
            }
            line.files.push_back(reader.take());
            continue;
        }
        std::string error;
        std::string value;
        // Refers into the caller's vector, so it still names this option after take has advanced
        // the reader.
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
            // An empty text is accepted here, and it also satisfies the check after the loop that
            // run has something to do.
            line.texts.push_back(value);
        } else if (job == Job::Demo && argument == "--arm") {
            reader.take();
            line.armDemo = true;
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
    // Can only be decided once all arguments are read, since files and -c texts may come in any
    // order among the options.
    if (job == Job::Run && line.files.empty() && line.texts.empty()) {
        return failure("run needs a FILE or -c TEXT");
    }
    parse.ok = true;
    return parse;
}

bool isDigits(const std::string& text) {
    // At most nine digits, so the largest accepted number is 999999999, which fits a 32-bit int
    // and keeps std::stoi in parseSize from throwing. Signs and spaces are refused as well.
    return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

// WIDTHxHEIGHT, each 16..8192.
bool parseSize(const std::string& text, int& width, int& height) {
    // Splits at the first "x": "800x600" gives 800 and 600, while "800x600x2" fails because
    // "600x2" is not all digits.
    const std::size_t x = text.find('x');
    if (x == std::string::npos || !isDigits(text.substr(0, x)) || !isDigits(text.substr(x + 1))) {
        return false;
    }
    // Both outputs are written before the range check, so they can hold out-of-range numbers when
    // this returns false; the caller then discards the whole request.
    width = std::stoi(text.substr(0, x));
    height = std::stoi(text.substr(x + 1));
    return width >= 16 && width <= 8192 && height >= 16 && height <= 8192;
}

// Reads the options of render: one scene file plus options that may stand before or after it.
// Unlike the loop for the other jobs, nearly all options here take a value, so they go through one
// table and share the checks for a missing or empty value.
CommandLineParse parseRenderOptions(ArgumentReader& reader) {
    CommandLineParse parse;
    CommandLine& line = parse.commandLine;
    line.job = Job::Render;
    RenderRequest& request = line.render;
    while (!reader.done()) {
        std::string error;
        std::string value;
        const std::string& argument = reader.peek();
        if (isHelpOption(argument)) {
            CommandLineParse help;
            help.ok = true;
            help.commandLine.job = Job::Help;
            return help;
        }
        if (!isOption(argument)) {
            if (!request.scene.empty()) {
                return failure("render takes one scene file: '" + argument + "'");
            }
            request.scene = reader.take();
            continue;
        }
        if (argument == "--json") {
            reader.take();
            line.json = true;
            continue;
        }
        std::string* target = nullptr;
        std::string name;
        // Pairs each option with the field that receives its text. A null field marks an option
        // whose text is converted further down; it is pointed at value itself, so the common
        // assignment below changes nothing.
        for (const auto& [option, field] : {std::pair<const char*, std::string*>{"--plugin", &line.pluginPath},
                                            {"--mesh", &request.mesh},
                                            {"--layer", &request.layer},
                                            {"--target", &request.target},
                                            {"--mode", nullptr},
                                            {"--size", nullptr},
                                            {"--out", &request.out}}) {
            if (reader.takeValueOption(option, value, error)) {
                target = field != nullptr ? field : &value;
                name = option;
                // takeValueOption has already advanced the reader, so trying the remaining options
                // would test the next argument or read past the end.
                break;
            }
        }
        if (name.empty()) {
            return failure("render: unknown option '" + argument + "'");
        }
        // Tested before the empty value, because a missing value also leaves value empty and would
        // otherwise get the less exact message.
        if (!error.empty()) {
            return failure(error);
        }
        if (value.empty()) {
            return failure("option " + name + " needs a value");
        }
        *target = value;
        // The id stays text in the request; only its form is checked here, not whether such a
        // layer exists.
        if (name == "--layer" && !isDigits(value)) {
            return failure("--layer takes a layer id (a number): '" + value + "'");
        }
        if (name == "--target" && !isDigits(value) && value != "mask" && value != "dq") {
            return failure("--target takes an influence index, mask or dq: '" + value + "'");
        }
        if (name == "--mode") {
            const char* const modes[] = {"allInfluences", "currentInfluence", "currentInfluenceColored"};
            // Reset first, so a repeated --mode with a bad value fails instead of keeping the
            // earlier choice. Either a name or its index is accepted: "currentInfluence" and "1"
            // both give 1. The order of the names therefore has to agree with the numbering of
            // RenderRequest::mode.
            request.mode = -1;
            for (int m = 0; m < 3; ++m) {
                if (value == modes[m] || value == std::to_string(m)) {
                    request.mode = m;
                }
            }
            if (request.mode < 0) {
                return failure("--mode takes allInfluences, currentInfluence or currentInfluenceColored: '" +
                               value + "'");
            }
        }
        if (name == "--size" && !parseSize(value, request.width, request.height)) {
            return failure("--size takes WIDTHxHEIGHT, each 16 to 8192: '" + value + "'");
        }
    }
    // These two checks wait until the end because the scene and --out may appear in either order.
    if (request.scene.empty()) {
        return failure("render needs a scene file");
    }
    if (request.out.empty()) {
        return failure("render needs --out FILE.png");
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
    // Anything after a help request is ignored, whereas --version refuses further arguments.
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
    if (first == "render") {
        return parseRenderOptions(reader);
    }
    return failure("unknown job '" + first + "'");
}

// Kept by hand beside the parsers: a new option, limit or default has to be changed here too, such
// as the 800x600 that repeats the defaults of RenderRequest.
std::string usageText() {
    return "usage: velmora run [--json] [--keep-going] [--plugin PATH] [-c TEXT] [FILE ...]\n"
           "       velmora shell [--json] [--plugin PATH]\n"
           "       velmora demo [--out DIR] [--arm]\n"
           "       velmora render SCENE --out FILE.png [--mesh NAME] [--layer ID] [--target T] [--mode M]\n"
           "                      [--size WxH] [--json] [--plugin PATH]\n"
           "       velmora --help | --version\n"
           "\n"
           "Runs scripts of the host command language in a headless host with the Velmora plug-in loaded.\n"
           "\n"
           "  run            run the statements of each FILE, then each -c TEXT, in one session\n"
           "  shell          read statements from standard input until its end\n"
           "  demo           run the demo in DIR (default: ./velmora-demo): on the rigged character of the\n"
           "                 assimp-testmodels package when it is installed (examples/demo_character.mel),\n"
           "                 on the built-in arm otherwise or with --arm (examples/demo.mel)\n"
           "  render         open SCENE and picture a layer of a mesh's layer stack (default: the first mesh\n"
           "                 with one, its current layer and paint target) as the paint tool colours it:\n"
           "                 --target an influence index, mask or dq; --mode allInfluences,\n"
           "                 currentInfluence or currentInfluenceColored; --size default 800x600\n"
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
