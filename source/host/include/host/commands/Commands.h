// The host's command machinery: the registry of command names, the undo queue, and the engine that
// runs host command language text statement by statement.
#pragma once

#include <host/values/MessageLog.h>
#include <host/values/CommandResult.h>
#include <maya/MPxCommand.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>
#include <maya/MTypes.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

// ---- registry ----

class HOSTAPI_EXPORT CommandRegistry {
public:
    struct Entry {
        std::string name;
        // Makes the command object (an MPxCommand, as the plug-in API's creators return void*).
        MCreatorFunction creator = nullptr;
        // Null for a command without a syntax.
        MCreateSyntaxFunction syntaxCreator = nullptr;
        // "" for built-in commands, otherwise the plug-in's name.
        std::string owner;
    };

    static CommandRegistry& instance();

    CommandRegistry(const CommandRegistry&) = delete;
    CommandRegistry& operator=(const CommandRegistry&) = delete;

    // Fails (with the error logged) for an empty name, a null creator or a name already registered.
    MStatus add(const std::string& name, MCreatorFunction creator, MCreateSyntaxFunction syntaxCreator,
                const std::string& owner);
    MStatus remove(const std::string& name);
    bool contains(const std::string& name) const;
    // A copy of the entry; false when there is none.
    bool find(const std::string& name, Entry& entry) const;
    std::vector<std::string> ownedBy(const std::string& owner) const;
    // Every registered name, sorted.
    std::vector<std::string> names() const;

private:
    CommandRegistry();
    ~CommandRegistry();

    std::map<std::string, Entry> entries_;
};

// Registers a built-in command class while the host library loads. The class has a public default
// constructor and a static `MSyntax newSyntax()` (or use HOST_BUILTIN_COMMAND_WITHOUT_SYNTAX for a
// command that reads its MArgList itself).
struct HOSTAPI_EXPORT BuiltinCommandRegistration {
    BuiltinCommandRegistration(const char* name, MCreatorFunction creator,
                               MCreateSyntaxFunction syntaxCreator);
};

#define HOST_BUILTIN_COMMAND(name, Class)                                                                    \
    static const ::host::BuiltinCommandRegistration hostBuiltinCommand_##name(                               \
        #name, []() -> void* { return static_cast<MPxCommand*>(new Class); }, &Class::newSyntax)

#define HOST_BUILTIN_COMMAND_WITHOUT_SYNTAX(name, Class)                                                     \
    static const ::host::BuiltinCommandRegistration hostBuiltinCommand_##name(                               \
        #name, []() -> void* { return static_cast<MPxCommand*>(new Class); }, nullptr)

// ---- undo queue ----

// Undo steps in order; each step is one undoable command, or every command pushed while a chunk was
// open. undo() undoes the last step (its commands in reverse order) and moves it to the redo list;
// redo() redoes the step undone last. Pushing a new step clears the redo list. A command object lives
// as long as its step.
class HOSTAPI_EXPORT UndoQueue {
public:
    static UndoQueue& instance();

    UndoQueue(const UndoQueue&) = delete;
    UndoQueue& operator=(const UndoQueue&) = delete;

    // Takes the command (its doIt has succeeded). With the queue off the command is destroyed and
    // nothing is queued.
    MStatus push(std::unique_ptr<MPxCommand> command, const std::string& name);
    // Fail with "There are no more commands to undo." / "... to redo." when there is nothing.
    MStatus undo();
    MStatus redo();
    // The name of the step undo / redo would take; "" when none.
    std::string undoName() const;
    std::string redoName() const;

    // The undoInfo -state: off flushes the queue and keeps nothing until it is on again.
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }

    // Everything pushed between openChunk and the matching closeChunk is one step (chunks nest; the
    // outermost names the step, or else its first command). closeChunk without an open chunk fails.
    MStatus openChunk(const std::string& name = std::string());
    MStatus closeChunk();
    bool chunkOpen() const { return chunkDepth_ > 0; }

    // Destroys every step, undo and redo (and the commands held for the running statement).
    void flush();
    // flush, no open chunk, and the queue on: the state of a new session.
    void reset();

    // ---- host side, for the command engine ----
    // While a statement runs, pushed commands are held; when the outermost statement ends they go on
    // the queue (it succeeded) or are destroyed (it failed, and its changes were reverted).
    void beginHold();
    // Ends one level of holding; `keepFrom` commands held at that level's start stay, the rest are
    // destroyed unless `keep`.
    void endHold(bool keep, std::size_t keepFrom);
    std::size_t heldCount() const { return held_.size(); }
    // Steps that can be undone.
    std::size_t size() const { return undoSteps_.size(); }
    std::size_t redoSize() const { return redoSteps_.size(); }

private:
    struct Step {
        std::string name;
        std::vector<std::unique_ptr<MPxCommand>> commands;
    };

    UndoQueue();
    ~UndoQueue();

    struct Held {
        std::unique_ptr<MPxCommand> command;
        std::string name;
    };

    void commit(std::unique_ptr<MPxCommand> command, const std::string& name);

    std::vector<std::unique_ptr<Step>> undoSteps_;
    std::vector<std::unique_ptr<Step>> redoSteps_;
    bool enabled_ = true;
    int chunkDepth_ = 0;
    std::string chunkName_;
    // The step of the open chunk once it has a command.
    Step* chunkStep_ = nullptr;
    int holding_ = 0;
    std::vector<Held> held_;
};

// ---- engine ----

struct RunOptions {
    // Run the statements after a failing one as well.
    bool keepGoing = false;
    // Undoable commands go on the undo queue.
    bool undoable = true;
    // Log each statement and its result as info.
    bool display = false;
};

struct StatementOutcome {
    std::string sourceName;
    int line = 0;
    int column = 0;
    std::string text;
    bool ok = true;
    CommandResult result;
    // Why the statement failed (the first error it reported); empty when it succeeded.
    std::string message;
};

using StatementObserver = std::function<void(const StatementOutcome&)>;

class HOSTAPI_EXPORT CommandEngine {
public:
    static CommandEngine& instance();

    CommandEngine(const CommandEngine&) = delete;
    CommandEngine& operator=(const CommandEngine&) = delete;

    // Runs every statement of the text until one fails; `result` gets the last statement's result.
    // A parse error fails the text before anything runs.
    MStatus execute(const std::string& text, CommandResult* result = nullptr, bool undoable = false,
                    bool display = false);
    // The velmora program's entry: runs the statements one by one and tells the observer the outcome
    // of each. Stops at the first failing statement unless options.keepGoing; fails if any failed.
    // A parse error is reported to the observer (at its line and column, ok false) and runs nothing.
    MStatus runScript(const std::string& text, const std::string& sourceName, const RunOptions& options,
                      const StatementObserver& observer);

    // ---- script variables ----
    bool hasVariable(const std::string& name) const;
    // Null when the variable is not set.
    const CommandResult* variable(const std::string& name) const;
    void setVariable(const std::string& name, CommandResult value);
    void clearVariables();

    // Clears the variables and flushes the undo queue (for a new scene or a new run).
    void reset();

    // ---- while a command runs ----
    // The result of the command that is running (MPxCommand::setResult writes it).
    CommandResult& currentResult();
    // Whether a statement is running, and where it is (for messages).
    bool running() const { return !frames_.empty(); }
    // "demo.mel line 12: " for the outermost statement running, "" when none runs.
    std::string locationPrefix() const;
    // Logs a message the way commands display them: errors and warnings carry the location of the
    // running statement, and the statement remembers its first error as its failure message.
    void display(MessageKind kind, const std::string& text);

    // A tool command calls this from doFinalize: true when it is the command whose doIt the engine
    // is running (the engine then queues it when doIt succeeds); false when a tool context holds it.
    bool finalizeRunning(MPxCommand* command);

    // Makes this engine the script bridge's command runner and the message log's display hook (done
    // when the host library loads: the bridge then runs handlers through it, and displayed messages
    // carry the running statement's location).
    void install();

private:
    struct Frame;
    struct Runner;
    friend struct Runner;

    CommandEngine();
    ~CommandEngine();

    std::map<std::string, CommandResult> variables_;
    // The statements running, outermost first.
    std::vector<Frame*> frames_;
    // The result slots of the commands running, innermost last; orphanResult_ serves calls made
    // outside any command.
    std::vector<CommandResult*> results_;
    CommandResult orphanResult_;
};

} // namespace host
