// The script bridge: the host has no script interpreter, so the calls a plug-in sends to the user
// interface's script module (MGlobal::executePythonCommand) come here. Each call is recorded as a callback
// event and handed to the listener; a handler registered for the function's name runs as host command
// language through the command runner, and a registered result text answers string-result calls.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace host {

// One call that the script bridge recognised, e.g. "pluginCallbacks.paintToolStarted()".
struct CallbackEvent {
    std::string name;              // the function name: "paintToolStarted"
    std::string module;            // the dotted path before it, empty for a bare call: "pluginCallbacks"
    std::vector<std::string> args; // each argument's text; strings unquoted and unescaped
};

inline bool operator==(const CallbackEvent& a, const CallbackEvent& b) {
    return a.name == b.name && a.module == b.module && a.args == b.args;
}

// "// Callback: name(arg1, arg2) //".
HOST_EXPORT std::string consoleText(const CallbackEvent& event);

// Runs text of the host command language; installed by the command engine.
using CommandRunner = std::function<MStatus(const MString&)>;
using CallbackListener = std::function<void(const CallbackEvent&)>;

class HOST_EXPORT ScriptBridge {
public:
    static ScriptBridge& instance();

    ScriptBridge(const ScriptBridge&) = delete;
    ScriptBridge& operator=(const ScriptBridge&) = delete;

    // Runs script text: every call in it is recorded as a callback event, forwarded to the listener
    // and handed to its handler. `result`, when given, receives the result text registered for the
    // last call. Text that is not a list of calls (and imports) is logged as an error and fails.
    MStatus runScript(const std::string& text, std::string* result = nullptr);

    std::vector<CallbackEvent> callbackEvents() const;
    void clearCallbackEvents();

    // Command text run through the command runner whenever `functionName` is called; an empty
    // text removes the handler. Without a runner the call is only recorded.
    void setHandler(const std::string& functionName, const std::string& commandText);
    // Text returned to string-result calls of `functionName`; an empty text removes it.
    void setResult(const std::string& functionName, const std::string& resultText);

    void setCommandRunner(CommandRunner runner);
    void setListener(CallbackListener listener);

    // Forgets events, handlers and results; the runner and listener are configuration and stay.
    void reset();

private:
    ScriptBridge() = default;

    MStatus runCall(const CallbackEvent& call, const CommandRunner& runner);

    mutable std::mutex mutex_;
    std::vector<CallbackEvent> events_;
    std::map<std::string, std::string> handlers_;
    std::map<std::string, std::string> results_;
    CallbackListener listener_;
    CommandRunner commandRunner_;
};

} // namespace host
