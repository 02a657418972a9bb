// The engine that runs host command language text statement by statement.
#pragma once

#include <host/values/HostExport.h>

#include <host/values/CommandResult.h>
#include <host/values/MessageLog.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace host {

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

class HOST_EXPORT CommandEngine {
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
