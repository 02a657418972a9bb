/*
 * Keeps the host's process-wide state: the message log, the recorded callback events, the handler
 * and result texts of script functions, the current scene and the selection. A message goes into
 * the log and then to a listener or the console. runScript turns text into calls, and runCall
 * records each one and hands its handler text to the command runner. One mutex guards the log, the
 * callback tables, the listener and the runner; it is released before a listener or the runner is
 * called, because either may call back in. Scene and selection are created on first use.
 */
#include <host/Application.h>
#include <host/Commands.h>

#include <host/Scene.h>
#include <host/SceneFile.h>
#include <host/Selection.h>
#include <host/UiState.h>

#include "ScriptBridge.h"

#include <exception>
#include <iostream>
#include <utility>

namespace host {
namespace {

// A handler's command text may call back into the bridge (a command that fires a callback whose
// handler runs the same command ...). This bounds the nesting so such a loop ends in an error.
constexpr int kMaxScriptDepth = 16;
// Counted per thread, so scripts running on one thread do not use up the limit of another.
thread_local int scriptDepth = 0;

// Raises the depth for one runScript call and lowers it on every way out, early returns and
// exceptions included. Copying is deleted because a copy would lower the count a second time.
struct DepthGuard {
    DepthGuard() { ++scriptDepth; }
    ~DepthGuard() { --scriptDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

} // namespace

const char* messageKindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Info:
        return "info";
    case MessageKind::Warning:
        return "warning";
    case MessageKind::Error:
        return "error";
    }
    // Reached only by a value outside the enumerators, which is then named like plain information.
    return "info";
}

// Frames warnings and errors with slashes and a label, in the form of a script comment;
// information passes unchanged.
std::string consoleText(const LogEntry& entry) {
    switch (entry.kind) {
    case MessageKind::Warning:
        return "// Warning: " + entry.text + " //";
    case MessageKind::Error:
        return "// Error: " + entry.text + " //";
    case MessageKind::Info:
        break;
    }
    return entry.text;
}

// An event f with arguments 1 and 2 is shown as f(1, 2), and one without arguments as f().
std::string consoleText(const CallbackEvent& event) {
    std::string text = "// Callback: " + event.name + "(";
    for (std::size_t i = 0; i < event.args.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += event.args[i];
    }
    return text + ") //";
}

Application::Application() = default;

Application::~Application() = default;

Application& Application::instance() {
    static Application application;
    return application;
}

// ---- log ----

void Application::addMessage(MessageKind kind, const std::string& text) {
    LogEntry entry{kind, text};
    bool echo = false;
    OutputListener listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(entry);
        // Copied in the same locked step as the append, so a listener replaced meanwhile cannot
        // change under the call below.
        listener = listener_;
        echo = consoleEcho_;
    }
    // Outside the lock: a listener may itself display messages.
    if (listener.onMessage) {
        // A listener takes the place of the console, even when echo is on.
        listener.onMessage(entry);
    } else if (echo) {
        std::ostream& out = kind == MessageKind::Info ? std::cout : std::cerr;
        out << consoleText(entry) << std::endl;
    }
}

std::vector<LogEntry> Application::logEntries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void Application::clearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

void Application::setOutputListener(OutputListener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

void Application::setConsoleEcho(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    consoleEcho_ = enabled;
}

bool Application::consoleEcho() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return consoleEcho_;
}

// ---- script bridge ----

MStatus Application::runScript(const std::string& text, std::string* result) {
    // Cleared before any check, so a failed run leaves an empty text and not an old result.
    if (result != nullptr) {
        result->clear();
    }
    // The first call on a thread sees depth 0 and the sixteenth sees 15, so both run; a
    // seventeenth nested call sees 16 and is refused.
    if (scriptDepth >= kMaxScriptDepth) {
        addMessage(MessageKind::Error, "Script bridge: callbacks nested too deeply, not run: " + text);
        return MStatus::kFailure;
    }
    const DepthGuard depth;

    const ParsedScript parsed = parseScript(text);
    if (!parsed.ok()) {
        addMessage(MessageKind::Error, "Script bridge: cannot run (" + parsed.error + "): " + text);
        return MStatus::kFailure;
    }
    CommandRunner runner;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // One copy serves all calls of this script, even if a handler installs another runner on
        // the way.
        runner = commandRunner_;
    }
    for (const CallbackEvent& call : parsed.calls) {
        const MStatus status = runCall(call, runner);
        if (status.error()) {
            // Like a script that raised: the statements after it do not run and there is no result.
            return status;
        }
    }
    if (result != nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the last call gives the result. It is looked up after the handlers have run, so a
        // text they set with setResult counts.
        const auto found = results_.find(parsed.calls.back().name);
        if (found != results_.end()) {
            *result = found->second;
        }
    }
    return MStatus::kSuccess;
}

MStatus Application::runCall(const CallbackEvent& call, const CommandRunner& runner) {
    std::string handler;
    OutputListener listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the handler is looked up, so calls without a handler or with a failing
        // one appear among the events too.
        events_.push_back(call);
        listener = listener_;
        const auto found = handlers_.find(call.name);
        if (found != handlers_.end()) {
            handler = found->second;
        }
    }
    if (listener.onCallback) {
        listener.onCallback(call);
    }
    // A call with nothing to run counts as a success, so the script goes on to its next call.
    if (handler.empty() || !runner) {
        return MStatus::kSuccess;
    }
    try {
        // An error status from the runner is passed on as it is; only exceptions are logged here
        // and turned into kFailure.
        return runner(MString(handler));
    } catch (const std::exception& e) {
        addMessage(MessageKind::Error, "Script bridge: handler of " + call.name + " failed: " + e.what());
    } catch (...) {
        addMessage(MessageKind::Error, "Script bridge: handler of " + call.name + " failed");
    }
    return MStatus::kFailure;
}

std::vector<CallbackEvent> Application::callbackEvents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

void Application::clearCallbackEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

void Application::setHandler(const std::string& functionName, const std::string& commandText) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty text removes the entry, so the table holds no empty handlers.
    if (commandText.empty()) {
        handlers_.erase(functionName);
    } else {
        handlers_[functionName] = commandText;
    }
}

void Application::setResult(const std::string& functionName, const std::string& resultText) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (resultText.empty()) {
        results_.erase(functionName);
    } else {
        results_[functionName] = resultText;
    }
}

void Application::setCommandRunner(CommandRunner runner) {
    std::lock_guard<std::mutex> lock(mutex_);
    commandRunner_ = std::move(runner);
}

Scene& Application::scene() {
    if (scene_ == nullptr) {
        scene_ = std::make_unique<Scene>();
    }
    return *scene_;
}

std::unique_ptr<Scene> Application::replaceScene(std::unique_ptr<Scene> scene) {
    // The caller receives the former scene, or null if none existed. After passing in null, the
    // next call of scene() creates a new one.
    std::swap(scene_, scene);
    return scene;
}

SelectionState& Application::selection() {
    if (selection_ == nullptr) {
        selection_ = std::make_unique<SelectionState>();
    }
    return *selection_;
}

void Application::reset() {
    if (scene_ != nullptr) {
        scene_->clear();
    }
    // Variables and queued commands refer to the scene that is going away.
    CommandEngine::instance().reset();
    UiState::instance().reset();
    SceneFileState::instance().reset();
    selection_.reset();
    // Taken only after the resets above, so that messages they may log can still lock this mutex,
    // which is not recursive. Listener, echo setting and runner are kept.
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
    events_.clear();
    handlers_.clear();
    results_.clear();
}

} // namespace host
