/*
 * Turns command text into running commands: the text is parsed into statements, each statement's
 * arguments are expanded to tokens, and an object made by a registered creator runs with them.
 * Each statement, backtick ones included, puts a Frame on the engine's frame stack, and each
 * running command puts a result slot on a second stack; messages, finalize calls and results find
 * their statement through these. A failed statement has its logged changes reverted and its held
 * undo entries dropped before its status is returned. A command must be in the registry before a
 * statement names it, and the last block hooks the engine to the message log and the script bridge
 * during static initialization.
 */
#include <host/commands/Commands.h>
#include <host/values/ArgToken.h>
#include <host/values/MessageLog.h>
#include <host/script/ScriptBridge.h>

#include <host/graph/Scene.h>
#include <host/script/ScriptParser.h>
#include <maya/MArgList.h>
#include <maya/MArgParser.h>
#include <maya/MPxToolCommand.h>

#include <exception>
#include <utility>

namespace host {

// ---- registry ----

CommandRegistry::CommandRegistry() = default;
CommandRegistry::~CommandRegistry() = default;

// Built on the first call, so static objects in other source files can register commands during
// start-up, whatever order those files are initialized in.
CommandRegistry& CommandRegistry::instance() {
    static CommandRegistry registry;
    return registry;
}

// Names are unique: a second registration is refused and leaves the first entry as it was. The
// syntax creator may be null, which makes the engine skip its own argument check for that command.
MStatus CommandRegistry::add(const std::string& name, MCreatorFunction creator,
                             MCreateSyntaxFunction syntaxCreator, const std::string& owner) {
    if (name.empty() || creator == nullptr) {
        return Scene::fail("Cannot register a command without a name or a creator",
                           MStatus::kInvalidParameter);
    }
    if (entries_.count(name) != 0) {
        return Scene::fail("Cannot register the command \"" + name + "\": that name is taken",
                           MStatus::kInvalidParameter);
    }
    entries_[name] = Entry{name, creator, syntaxCreator, owner};
    return MStatus::kSuccess;
}

MStatus CommandRegistry::remove(const std::string& name) {
    if (entries_.erase(name) == 0) {
        return Scene::fail("Cannot deregister the command \"" + name + "\": it is not registered",
                           MStatus::kNotFound);
    }
    return MStatus::kSuccess;
}

bool CommandRegistry::contains(const std::string& name) const {
    return entries_.count(name) != 0;
}

// Copies the entry out, so the caller's copy stays usable even if the registry changes while the
// command runs. When the name is unknown, the output is left untouched.
bool CommandRegistry::find(const std::string& name, Entry& entry) const {
    const auto found = entries_.find(name);
    if (found == entries_.end()) {
        return false;
    }
    entry = found->second;
    return true;
}

// Scans all entries, since the map is keyed by name and not by owner. The names are copies, so a
// caller can remove each one while walking the list.
std::vector<std::string> CommandRegistry::ownedBy(const std::string& owner) const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries_) {
        if (entry.owner == owner) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<std::string> CommandRegistry::names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& entry : entries_) {
        names.push_back(entry.first);
    }
    return names;
}

BuiltinCommandRegistration::BuiltinCommandRegistration(const char* name, MCreatorFunction creator,
                                                       MCreateSyntaxFunction syntaxCreator) {
    // The empty owner keeps these commands out of ownedBy() for any named owner.
    CommandRegistry::instance().add(name, creator, syntaxCreator, std::string());
}

// ---- engine ----

struct CommandEngine::Frame {
    // Empty for text run through execute(); a location then shows only the line number.
    std::string sourceName;
    script::Location at;
    // The first error displayed while the statement ran: why it failed.
    std::string firstError;
    // The command whose doIt runs, and whether it (a tool command) called doFinalize meanwhile.
    MPxCommand* running = nullptr;
    // Cleared just before doIt and read just after it, and only for tool commands; other commands
    // are asked isUndoable() instead.
    bool finalized = false;
};

namespace {

std::string locationText(const std::string& sourceName, int line) {
    return (sourceName.empty() ? "line " : sourceName + " line ") + std::to_string(line);
}

// The nested element list starts empty; only Array tokens get theirs filled, in expand().
MArgList::Token tokenOfText(MArgList::Kind kind, std::string text) {
    return MArgList::Token{kind, std::move(text), {}};
}

// A value of a result (or a variable) as the argument tokens it stands for.
void appendResult(const CommandResult& value, std::vector<MArgList::Token>& out) {
    using Kind = CommandResult::Kind;
    // A value without content adds no token, so a backtick command that returns nothing vanishes
    // from the argument list. The int array 1, 2, 3 adds three Number tokens. Strings keep the
    // String kind, so a string value "-x" is not taken for a flag by the argument parser, which
    // looks at the kind.
    switch (value.kind) {
    case Kind::None:
        return;
    case Kind::Bool:
        out.push_back(tokenOfText(MArgList::Kind::Word, value.boolValue ? "true" : "false"));
        return;
    case Kind::Int:
    case Kind::Double:
    case Kind::IntArray:
    case Kind::DoubleArray:
        for (std::string& text : value.texts()) {
            out.push_back(tokenOfText(MArgList::Kind::Number, std::move(text)));
        }
        return;
    case Kind::String:
        out.push_back(tokenOfText(MArgList::Kind::String, value.stringValue));
        return;
    case Kind::StringArray:
        for (const std::string& text : value.stringValues) {
            out.push_back(tokenOfText(MArgList::Kind::String, text));
        }
        return;
    }
}

// Number text as an int when it is written as one and fits.
bool integerText(const std::string& text, int& value) {
    // The spelling decides the type: "3" can be an int, while "3.0" and "1e3" stay doubles even
    // though their values are whole.
    if (text.find_first_of(".eE") != std::string::npos) {
        return false;
    }
    MArgList::Token token = tokenOfText(MArgList::Kind::Number, text);
    return MArgList::readInt(token, value);
}

// The value of a literal token (an assignment's right side).
CommandResult resultOfToken(const MArgList::Token& token) {
    // "$a = 3" stores an int and "$a = 3.5" a double. A number that integerText() refuses falls
    // through to the double reading.
    if (token.kind == MArgList::Kind::Number) {
        int integer = 0;
        if (integerText(token.text, integer)) {
            return CommandResult::ofInt(integer);
        }
        double number = 0.0;
        MArgList::readDouble(token, number);
        return CommandResult::ofDouble(number);
    }
    // Words and flags are stored as plain strings too, so the word true becomes the string "true"
    // and not a bool.
    if (token.kind != MArgList::Kind::Array) {
        return CommandResult::ofString(token.text);
    }
    // One element decides the type of the whole list, as a result holds values of one type: {1, 2}
    // gives ints, {1, 2.5} gives doubles 1.0 and 2.5, and {1, "a"} gives the strings "1" and "a".
    bool allNumbers = true;
    bool allIntegers = true;
    for (const MArgList::Token& element : token.elements) {
        int integer = 0;
        allNumbers = allNumbers && element.kind == MArgList::Kind::Number;
        allIntegers =
            allIntegers && element.kind == MArgList::Kind::Number && integerText(element.text, integer);
    }
    // An empty list leaves both flags true, so it is tested here by itself; it ends up as an empty
    // string array.
    if (allNumbers && !token.elements.empty()) {
        if (allIntegers) {
            std::vector<int> values;
            for (const MArgList::Token& element : token.elements) {
                // The first pass only tested the elements, so they are read again here; that pass
                // already showed that each reading succeeds.
                int integer = 0;
                integerText(element.text, integer);
                values.push_back(integer);
            }
            return CommandResult::ofInts(std::move(values));
        }
        std::vector<double> values;
        for (const MArgList::Token& element : token.elements) {
            double number = 0.0;
            MArgList::readDouble(element, number);
            values.push_back(number);
        }
        return CommandResult::ofDoubles(std::move(values));
    }
    std::vector<std::string> values;
    for (const MArgList::Token& element : token.elements) {
        values.push_back(element.text);
    }
    return CommandResult::ofStrings(std::move(values));
}

// Call this only from inside a catch block: it rethrows the current exception to find its type,
// and a bare throw with no exception being handled ends the program.
std::string exceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// The source line around a location, for a parse error's outcome.
std::string lineOf(const std::string& text, int line) {
    std::size_t start = 0;
    for (int l = 1; l < line && start != std::string::npos; ++l) {
        start = text.find('\n', start);
        start = start == std::string::npos ? start : start + 1;
    }
    // A start equal to the text's size is allowed: it is the empty line after a final newline,
    // where a parse error at the end of the text may point.
    if (start == std::string::npos || start > text.size()) {
        return std::string();
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

// Runs statements for the engine; every member works on the engine's state.
struct CommandEngine::Runner {
    CommandEngine& engine;
    // When false, commands still run and are still reverted on failure, but none is pushed onto
    // the undo queue.
    bool undoable;

    MStatus fail(Frame& frame, const std::string& message) {
        (void)frame;
        // Displaying also stores the text as the first error of every open frame that has none
        // yet, which keeps statement() from reporting the same failure a second time.
        engine.display(MessageKind::Error, message);
        return MStatus(MStatus::kFailure, MString(message));
    }

    // One statement, with everything it changed reverted when it fails.
    MStatus statement(const script::Statement& statement, const std::string& sourceName,
                      CommandResult& result, std::string* message) {
        // The engine keeps only a pointer to this local frame, so it has to be popped before
        // returning. That is one reason why everything run() throws is caught below.
        Frame frame;
        frame.sourceName = sourceName;
        frame.at = statement.at;
        engine.frames_.push_back(&frame);
        StatementLog ownLog;
        const StatementLog::Recording recording(ownLog);
        // Use the log that the recording hands back and not ownLog directly. The mark is taken
        // because that log may already hold entries: a failure reverts only what was added after
        // this point.
        StatementLog& log = recording.log();
        const std::size_t logMark = log.size();
        UndoQueue& queue = UndoQueue::instance();
        queue.beginHold();
        // Counted after the hold begins, so that a failing backtick statement can drop its own
        // queued commands and leave those already held for the statement around it.
        const std::size_t heldMark = queue.heldCount();

        MStatus status;
        try {
            status = run(statement, frame, result);
        } catch (...) {
            // A statement without a command name can only be an assignment, hence the substitute
            // word in the message.
            status = fail(frame, (statement.command.empty() ? std::string("Assignment") : statement.command) +
                                     ": " + exceptionText());
        }
        if (!status) {
            // An empty firstError means nothing has been displayed yet, so the failure would go
            // unexplained. The status text is used unless it merely repeats the code's name. This
            // has to happen while the frame is still on the stack, because display() then fills
            // firstError, which is handed to the caller below.
            if (frame.firstError.empty()) {
                const std::string why = status.errorString().str();
                const bool described = !why.empty() && why != MStatus::codeName(status.statusCode());
                engine.display(MessageKind::Error,
                               described ? why : "Command \"" + statement.command + "\" failed.");
            }
            // Undo every change the statement applied, newest first, then drop the commands it queued.
            log.revertTo(logMark);
            // The command may have set a result before it failed, and callers should not see it.
            result.clear();
        }
        queue.endHold(static_cast<bool>(status), heldMark);
        engine.frames_.pop_back();
        if (message != nullptr) {
            *message = status ? std::string() : frame.firstError;
        }
        return status;
    }

    // Handles three forms: a command with or without an assignment, a copy of one variable, and a
    // literal value. Arguments are expanded first, left to right, so backtick commands run before
    // the outer command is even looked up. Expansion also refuses an undeclared variable, which is
    // why the copy branch can use the pointer from variable() without a null test.
    MStatus run(const script::Statement& statement, Frame& frame, CommandResult& result) {
        std::vector<MArgList::Token> tokens;
        for (const script::Argument& argument : statement.args) {
            const MStatus status = expand(argument, frame, tokens);
            if (!status) {
                return status;
            }
        }
        MStatus status;
        if (!statement.command.empty()) {
            MArgList args;
            for (MArgList::Token& token : tokens) {
                args.addToken(std::move(token));
            }
            status = command(statement.command, args, frame, result);
        } else if (statement.args.size() == 1 &&
                   statement.args.front().kind == script::Argument::Kind::Variable) {
            // "$a = $b" copies the value whole, arrays included.
            result = *engine.variable(statement.args.front().text);
        } else if (!tokens.empty()) {
            result = resultOfToken(tokens.front());
        } else {
            result.clear();
        }
        // Assigned only on success, so a failing command leaves the variable with its earlier
        // value.
        if (status && !statement.assignTo.empty()) {
            engine.setVariable(statement.assignTo, result);
        }
        return status;
    }

    // An argument as the tokens it stands for: a variable or a backtick command gives one token per
    // value of an array.
    MStatus expand(const script::Argument& argument, Frame& frame, std::vector<MArgList::Token>& out) {
        using Kind = script::Argument::Kind;
        switch (argument.kind) {
        case Kind::Word:
            out.push_back(tokenOfText(MArgList::Kind::Word, argument.text));
            return MStatus::kSuccess;
        case Kind::Flag:
            out.push_back(tokenOfText(MArgList::Kind::Flag, argument.text));
            return MStatus::kSuccess;
        case Kind::String:
            out.push_back(tokenOfText(MArgList::Kind::String, argument.text));
            return MStatus::kSuccess;
        case Kind::Number:
            out.push_back(tokenOfText(MArgList::Kind::Number, argument.text));
            return MStatus::kSuccess;
        case Kind::Variable: {
            // The pointer leads into the engine's variable map, so the value is turned into tokens
            // at once and the pointer is not kept.
            const CommandResult* value = engine.variable(argument.text);
            if (value == nullptr) {
                return fail(frame, "\"$" + argument.text + "\" is an undeclared variable.");
            }
            appendResult(*value, out);
            return MStatus::kSuccess;
        }
        case Kind::Command: {
            CommandResult value;
            std::string ignored;
            // Recursion gives the nested command its own frame, log mark and undo hold. Its error
            // text is not needed here, because display() has already recorded it in the outer
            // frames as well.
            const MStatus status = statement(*argument.command, frame.sourceName, value, &ignored);
            if (!status) {
                return status;
            }
            appendResult(value, out);
            return MStatus::kSuccess;
        }
        case Kind::Array: {
            MArgList::Token array = tokenOfText(MArgList::Kind::Array, std::string());
            // Elements are expanded straight into the list, so variables are flattened: with $v
            // holding 1 and 2, {$v, 3} becomes one Array token with the elements 1, 2 and 3.
            for (const script::Argument& element : argument.elements) {
                const MStatus status = expand(element, frame, array.elements);
                if (!status) {
                    return status;
                }
            }
            out.push_back(std::move(array));
            return MStatus::kSuccess;
        }
        }
        return MStatus::kFailure;
    }

    // Creates the object, checks its arguments, runs doIt, and then either hands the object to the
    // undo queue or lets it be destroyed on return.
    MStatus command(const std::string& name, const MArgList& args, Frame& frame, CommandResult& result) {
        CommandRegistry::Entry entry;
        if (!CommandRegistry::instance().find(name, entry)) {
            return fail(frame, "Cannot find procedure \"" + name + "\".");
        }
        // The creator's pointer is cast straight to MPxCommand and owned from here on, so a
        // creator must return a fresh object on each call and never a shared one.
        std::unique_ptr<MPxCommand> object(static_cast<MPxCommand*>(entry.creator()));
        if (object == nullptr) {
            return fail(frame, "The command \"" + name + "\" could not be created.");
        }
        // The same text names the command on the object and in the undo queue; testing the length
        // avoids a trailing space when there are no arguments.
        const std::string commandText = args.length() > 0 ? name + " " + args.text() : name;
        object->setCommandString(MString(commandText));
        if (entry.syntaxCreator != nullptr) {
            object->setSyntax(entry.syntaxCreator());
            if (object->hasSyntax()) {
                // Flags and objects are checked before doIt, so that a bad flag fails the same way
                // for every command.
                MStatus parsed;
                // Only the status of this parser counts; the object itself is dropped. Returning
                // here means doIt has not run and no result slot has been pushed.
                const MArgParser check(object->syntax(), args, &parsed);
                if (!parsed) {
                    return parsed;
                }
            }
        }

        CommandResult slot;
        // Commands write through currentResult(), which is the top slot. A command started from
        // inside another one's doIt therefore fills its own slot and leaves the outer result
        // alone.
        engine.results_.push_back(&slot);
        MPxCommand* outerRunning = frame.running;
        // finalizeRunning() finds the frame by comparing this pointer, so it must be set before
        // doIt starts.
        frame.running = object.get();
        frame.finalized = false;
        MStatus status;
        // Caught here, and not just in statement(), so that the running pointer and the result
        // stack are restored before the failure travels on.
        try {
            status = object->doIt(args);
        } catch (...) {
            status = fail(frame, name + ": " + exceptionText());
        }
        frame.running = outerRunning;
        engine.results_.pop_back();
        result = std::move(slot);
        if (!status) {
            return status;
        }
        // Tool commands enter the undo queue only if they called doFinalize; the rest are asked
        // isUndoable(), and only after doIt, which may have settled the answer.
        const bool tool = dynamic_cast<MPxToolCommand*>(object.get()) != nullptr;
        const bool keep = tool ? frame.finalized : object->isUndoable();
        if (keep && undoable) {
            // Ownership moves to the queue, which still holds entries back at this point: if the
            // statement around this one fails, the entry is dropped.
            UndoQueue::instance().push(std::move(object), commandText);
        }
        return MStatus::kSuccess;
    }
};

CommandEngine::CommandEngine() = default;
CommandEngine::~CommandEngine() = default;

CommandEngine& CommandEngine::instance() {
    static CommandEngine engine;
    return engine;
}

// Stops at the first failing statement, while earlier ones stay applied. Only the last statement's
// result is returned, and after a failure the caller's result stays cleared. Errors are shown even
// when display is false; that flag governs only the echo of statements and results.
MStatus CommandEngine::execute(const std::string& text, CommandResult* result, bool undoable, bool display) {
    if (result != nullptr) {
        result->clear();
    }
    std::vector<script::Statement> statements;
    script::ParseError error;
    // The whole text is parsed before anything runs, so a syntax error on the last line keeps the
    // first line from running too.
    if (!script::parse(text, statements, error)) {
        const std::string message = "line " + std::to_string(error.at.line) + ", column " +
                                    std::to_string(error.at.column) + ": " + error.message;
        // The parameter named display hides the member function, hence the explicit this.
        this->display(MessageKind::Error, message);
        return MStatus(MStatus::kFailure, MString(message));
    }
    Runner runner{*this, undoable};
    CommandResult last;
    for (const script::Statement& statement : statements) {
        if (display) {
            MessageLog::instance().add(MessageKind::Info, statement.text);
        }
        last.clear();
        const MStatus status = runner.statement(statement, std::string(), last, nullptr);
        if (!status) {
            return status;
        }
        if (display && !last.empty()) {
            MessageLog::instance().add(MessageKind::Info, "// Result: " + last.text() + " //");
        }
    }
    if (result != nullptr) {
        *result = std::move(last);
    }
    return MStatus::kSuccess;
}

// Unlike execute(), this reports each statement's outcome to the observer and can carry on after a
// failure. With keepGoing set, the status is still a failure if any statement failed.
MStatus CommandEngine::runScript(const std::string& text, const std::string& sourceName,
                                 const RunOptions& options, const StatementObserver& observer) {
    std::vector<script::Statement> statements;
    script::ParseError error;
    if (!script::parse(text, statements, error)) {
        StatementOutcome outcome;
        outcome.sourceName = sourceName;
        outcome.line = error.at.line;
        outcome.column = error.at.column;
        outcome.text = lineOf(text, error.at.line);
        outcome.ok = false;
        outcome.message = error.message;
        MessageLog::instance().add(MessageKind::Error,
                                           locationText(sourceName, error.at.line) + ", column " +
                                               std::to_string(error.at.column) + ": " + error.message);
        if (observer) {
            observer(outcome);
        }
        return MStatus(MStatus::kFailure, MString(error.message));
    }
    Runner runner{*this, options.undoable};
    bool anyFailed = false;
    for (const script::Statement& statement : statements) {
        StatementOutcome outcome;
        outcome.sourceName = sourceName;
        outcome.line = statement.at.line;
        outcome.column = statement.at.column;
        outcome.text = statement.text;
        if (options.display) {
            MessageLog::instance().add(MessageKind::Info, statement.text);
        }
        const MStatus status = runner.statement(statement, sourceName, outcome.result, &outcome.message);
        outcome.ok = static_cast<bool>(status);
        if (options.display && outcome.ok && !outcome.result.empty()) {
            MessageLog::instance().add(MessageKind::Info,
                                               "// Result: " + outcome.result.text() + " //");
        }
        if (observer) {
            // Called before the loop can stop, so the observer also hears about the statement that
            // ends the run.
            observer(outcome);
        }
        if (!outcome.ok) {
            anyFailed = true;
            if (!options.keepGoing) {
                break;
            }
        }
    }
    return anyFailed ? MStatus::kFailure : MStatus::kSuccess;
}

bool CommandEngine::hasVariable(const std::string& name) const {
    return variables_.count(name) != 0;
}

// Null means undeclared, which differs from a declared variable with an empty value. The pointer
// leads into the map, so use it before the variables change.
const CommandResult* CommandEngine::variable(const std::string& name) const {
    const auto found = variables_.find(name);
    return found != variables_.end() ? &found->second : nullptr;
}

// Creates the variable or replaces its value; the new value may be of another type.
void CommandEngine::setVariable(const std::string& name, CommandResult value) {
    variables_[name] = std::move(value);
}

void CommandEngine::clearVariables() {
    variables_.clear();
}

void CommandEngine::reset() {
    clearVariables();
    UndoQueue::instance().reset();
}

// Outside any running command there is no slot, so writes land in a spare result and callers still
// get a valid reference.
CommandResult& CommandEngine::currentResult() {
    return results_.empty() ? orphanResult_ : *results_.back();
}

std::string CommandEngine::locationPrefix() const {
    if (frames_.empty()) {
        return std::string();
    }
    // The outermost frame is used so that an error deep inside nested commands points at the line
    // of the script that was started first.
    const Frame& outermost = *frames_.front();
    return locationText(outermost.sourceName, outermost.at.line) + ": ";
}

void CommandEngine::display(MessageKind kind, const std::string& text) {
    if (kind == MessageKind::Error) {
        // Each frame keeps its earliest error, so a follow-up message cannot replace the cause.
        // The text is stored without the location prefix.
        for (Frame* frame : frames_) {
            if (frame->firstError.empty()) {
                frame->firstError = text;
            }
        }
    }
    const bool located = kind != MessageKind::Info;
    MessageLog::instance().add(kind, located ? locationPrefix() + text : text);
}

// Searches all open frames, as the tool command may not be the innermost one running. False means
// no frame is running that object, so the engine has noted nothing.
bool CommandEngine::finalizeRunning(MPxCommand* command) {
    for (Frame* frame : frames_) {
        if (frame->running == command) {
            frame->finalized = true;
            return true;
        }
    }
    return false;
}

void CommandEngine::install() {
    // Messages displayed anywhere in the host carry the location of the statement that caused them.
    MessageLog::instance().setDisplayHook(
        [](MessageKind kind, const std::string& text) { CommandEngine::instance().display(kind, text); });
    // Text from the bridge runs without undo entries and without echo; its errors are still
    // displayed.
    ScriptBridge::instance().setCommandRunner([](const MString& text) {
        return CommandEngine::instance().execute(text.str(), nullptr, false, false);
    });
}

namespace {

// The script bridge runs handlers through the engine from the start.
[[maybe_unused]] const bool engineInstalled = [] {
    // The constant exists only for the side effect of its initializer, hence maybe_unused.
    CommandEngine::instance().install();
    return true;
}();

} // namespace

} // namespace host
