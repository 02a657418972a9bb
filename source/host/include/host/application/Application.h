// The host application object, on top of every other floor: it ties the process-wide state of the floors
// below (the message log, the script bridge, the scene, the selection, the command engine, the user
// interface state and scene file state) together for the velmora program and the tests, and resets it all
// for a new session. Code inside the host uses the floors' own entry points, not this class.
#pragma once

#include <host/values/HostExport.h>

#include <host/script/ScriptBridge.h>
#include <host/values/MessageLog.h>

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

class Scene;
struct SelectionState;

// Receives messages and callback events as they happen (the velmora program prints them).
struct OutputListener {
    std::function<void(const LogEntry&)> onMessage;
    std::function<void(const CallbackEvent&)> onCallback;
};

class HOST_EXPORT Application {
public:
    static Application& instance();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // ---- log (MessageLog) ----
    void addMessage(MessageKind kind, const std::string& text);
    std::vector<LogEntry> logEntries() const;
    void clearLog();

    // An empty listener (the default) means "print to the console".
    void setOutputListener(OutputListener listener);
    void setConsoleEcho(bool enabled);
    bool consoleEcho() const;

    // ---- script bridge (ScriptBridge) ----
    MStatus runScript(const std::string& text, std::string* result = nullptr);
    std::vector<CallbackEvent> callbackEvents() const;
    void clearCallbackEvents();
    void setHandler(const std::string& functionName, const std::string& commandText);
    void setResult(const std::string& functionName, const std::string& resultText);
    void setCommandRunner(CommandRunner runner);

    // ---- scene and selection ----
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
    Application() = default;
};

} // namespace host
