/*
 * Runs script text as a series of callback calls and keeps a record of them. runScript parses the
 * text and hands the calls in order to runCall, which stores the event, tells the listener and
 * runs the command text registered for that name. One mutex guards the shared tables, events,
 * runner and listener; it is released before outside code is called, because that code may enter
 * the bridge again.
 */
#include <host/script/ScriptBridge.h>

#include <host/values/MessageLog.h>

#include "BridgeScript.h"

#include <exception>
#include <utility>

namespace host {

namespace {

// A handler's command text may call back into the bridge (a command that fires a callback whose
// handler runs the same command ...). This bounds the nesting so such a loop ends in an error.
constexpr int kMaxScriptDepth = 16;
// Counted per thread, so scripts on other threads do not use up this limit. Sixteen nested runs
// are allowed and the seventeenth is refused.
thread_local int scriptDepth = 0;

struct DepthGuard {
    DepthGuard() { ++scriptDepth; }
    ~DepthGuard() { --scriptDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

void logError(const std::string& text) {
    MessageLog::instance().add(MessageKind::Error, text);
}

} // namespace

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

ScriptBridge& ScriptBridge::instance() {
    static ScriptBridge bridge;
    return bridge;
}

MStatus ScriptBridge::runScript(const std::string& text, std::string* result) {
    if (result != nullptr) {
        result->clear();
    }
    if (scriptDepth >= kMaxScriptDepth) {
        logError("Script bridge: callbacks nested too deeply, not run: " + text);
        return MStatus::kFailure;
    }
    const DepthGuard depth;
    const ParsedScript parsed = parseScript(text);
    if (!parsed.ok()) {
        logError("Script bridge: cannot run (" + parsed.error + "): " + text);
        return MStatus::kFailure;
    }
    // One copy serves the whole script: a runner set while the calls run takes effect with the
    // next runScript call.
    CommandRunner runner;
    {
        std::lock_guard<std::mutex> lock(mutex_);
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
        const auto found = results_.find(parsed.calls.back().name);
        if (found != results_.end()) {
            *result = found->second;
        }
    }
    return MStatus::kSuccess;
}

MStatus ScriptBridge::runCall(const CallbackEvent& call, const CommandRunner& runner) {
    std::string handler;
    CallbackListener listener;
    {
        // What the call needs is copied out under the lock. Holding the lock while the listener or
        // runner works could deadlock when either calls back into the bridge on this thread.
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(call);
        listener = listener_;
        const auto found = handlers_.find(call.name);
        if (found != handlers_.end()) {
            handler = found->second;
        }
    }
    if (listener) {
        listener(call);
    }
    // A call without a handler still succeeds; it has been recorded and shown to the listener by
    // now.
    if (handler.empty() || !runner) {
        return MStatus::kSuccess;
    }
    // An exception from the command becomes a logged failure, which makes runScript stop. A
    // failing status from the runner is passed on without a log entry here.
    try {
        return runner(MString(handler));
    } catch (const std::exception& e) {
        logError("Script bridge: handler of " + call.name + " failed: " + e.what());
    } catch (...) {
        logError("Script bridge: handler of " + call.name + " failed");
    }
    return MStatus::kFailure;
}

std::vector<CallbackEvent> ScriptBridge::callbackEvents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

void ScriptBridge::clearCallbackEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

// Empty command text removes the handler, which is why runCall can read an empty string as no
// handler.
void ScriptBridge::setHandler(const std::string& functionName, const std::string& commandText) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (commandText.empty()) {
        handlers_.erase(functionName);
    } else {
        handlers_[functionName] = commandText;
    }
}

void ScriptBridge::setResult(const std::string& functionName, const std::string& resultText) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (resultText.empty()) {
        results_.erase(functionName);
    } else {
        results_[functionName] = resultText;
    }
}

void ScriptBridge::setCommandRunner(CommandRunner runner) {
    std::lock_guard<std::mutex> lock(mutex_);
    commandRunner_ = std::move(runner);
}

void ScriptBridge::setListener(CallbackListener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

// The command runner and the listener stay installed.
void ScriptBridge::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    handlers_.clear();
    results_.clear();
}

} // namespace host
