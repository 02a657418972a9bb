// The host application object: the one place that owns the host's process-wide state.
// It keeps the message log, the script bridge (calls from plug-ins to the user interface's script
// module, which this host does not have) and the hooks through which the velmora program observes
// and drives them.
#pragma once

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class Scene;
struct SelectionState;

enum class MessageKind { Info, Warning, Error };

// One message shown with MGlobal::displayInfo / displayWarning / displayError.
struct LogEntry {
    MessageKind kind = MessageKind::Info;
    std::string text;
};

// One call that the script bridge recognised, e.g. "pluginCallbacks.paintToolStarted()".
struct CallbackEvent {
    std::string name;              // the function name: "paintToolStarted"
    std::string module;            // the dotted path before it, empty for a bare call: "pluginCallbacks"
    std::vector<std::string> args; // each argument's text; strings unquoted and unescaped
};

inline bool operator==(const LogEntry& a, const LogEntry& b) {
    return a.kind == b.kind && a.text == b.text;
}
inline bool operator==(const CallbackEvent& a, const CallbackEvent& b) {
    return a.name == b.name && a.module == b.module && a.args == b.args;
}

// Receives messages and callback events as they happen (the velmora program prints them).
struct OutputListener {
    std::function<void(const LogEntry&)> onMessage;
    std::function<void(const CallbackEvent&)> onCallback;
};

// Runs text of the host command language; installed by the command engine.
using CommandRunner = std::function<MStatus(const MString&)>;

// "info", "warning", "error".
HOSTAPI_EXPORT const char* messageKindName(MessageKind kind);
// The host's console form: "// Warning: TEXT //", "// Error: TEXT //", info as the plain text.
HOSTAPI_EXPORT std::string consoleText(const LogEntry& entry);
// "// Callback: name(arg1, arg2) //".
HOSTAPI_EXPORT std::string consoleText(const CallbackEvent& event);

class HOSTAPI_EXPORT Application {
public:
    static Application& instance();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // ---- log ----
    // Appends to the log and forwards to the listener. Without a listener the message goes to the
    // console (warnings and errors to standard error, info to standard output) unless console echo
    // is off. Safe to call from any thread.
    void addMessage(MessageKind kind, const std::string& text);
    std::vector<LogEntry> logEntries() const;
    void clearLog();

    // An empty listener (the default) means "print to the console".
    void setOutputListener(OutputListener listener);
    void setConsoleEcho(bool enabled);
    bool consoleEcho() const;

    // ---- script bridge ----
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

    // ---- scene ----
    // The one scene of the application (made on first use). Scene work happens on one thread.
    Scene& scene();
    // Makes `scene` the application's scene and hands back the one it replaces (scene files load into
    // a fresh scene and keep it only when the whole file was read).
    std::unique_ptr<Scene> replaceScene(std::unique_ptr<Scene> scene);
    // Active and hilite lists, soft selection and symmetry settings (made on first use).
    SelectionState& selection();

    // Clears the scene, the selection, the log, events, handlers and results. The listener, console
    // echo and command runner are configuration of the program and stay.
    void reset();

private:
    Application();
    ~Application();

    MStatus runCall(const CallbackEvent& call, const CommandRunner& runner);

    mutable std::mutex mutex_;
    std::vector<LogEntry> log_;
    std::vector<CallbackEvent> events_;
    std::map<std::string, std::string> handlers_;
    std::map<std::string, std::string> results_;
    OutputListener listener_;
    CommandRunner commandRunner_;
    bool consoleEcho_ = true;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<SelectionState> selection_;
};

} // namespace host
