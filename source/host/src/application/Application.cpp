/*
 * Puts one front on the host's shared parts: messages go to MessageLog, scripts and callbacks to
 * ScriptBridge, scene and selection to their own functions. The forwarding methods keep no copy,
 * so a change made directly on one of those parts shows here too. Only reset has an order to keep,
 * since tools and overrides can refer to nodes of the scene it empties.
 */
#include <host/application/Application.h>

#include <host/commands/Commands.h>
#include <host/commands/ToolContexts.h>
#include <host/commands/UiState.h>
#include <host/files/SceneFile.h>
#include <host/graph/Scene.h>
#include <host/selection/Selection.h>
#include <host/viewport/GeometryOverrides.h>
#include <host/viewport/View.h>

#include <utility>

namespace host {

Application& Application::instance() {
    static Application application;
    return application;
}

// ---- log ----

void Application::addMessage(MessageKind kind, const std::string& text) {
    MessageLog::instance().add(kind, text);
}

std::vector<LogEntry> Application::logEntries() const {
    return MessageLog::instance().entries();
}

void Application::clearLog() {
    MessageLog::instance().clear();
}

// One listener is split between two owners: onMessage goes to the log, onCallback to the script
// bridge. Both are handed over on each call, so setting just one also passes on the other as it
// stands, even if empty.
void Application::setOutputListener(OutputListener listener) {
    MessageLog::instance().setListener(std::move(listener.onMessage));
    ScriptBridge::instance().setListener(std::move(listener.onCallback));
}

void Application::setConsoleEcho(bool enabled) {
    MessageLog::instance().setConsoleEcho(enabled);
}

bool Application::consoleEcho() const {
    return MessageLog::instance().consoleEcho();
}

// ---- script bridge ----

MStatus Application::runScript(const std::string& text, std::string* result) {
    return ScriptBridge::instance().runScript(text, result);
}

std::vector<CallbackEvent> Application::callbackEvents() const {
    return ScriptBridge::instance().callbackEvents();
}

void Application::clearCallbackEvents() {
    ScriptBridge::instance().clearCallbackEvents();
}

void Application::setHandler(const std::string& functionName, const std::string& commandText) {
    ScriptBridge::instance().setHandler(functionName, commandText);
}

void Application::setResult(const std::string& functionName, const std::string& resultText) {
    ScriptBridge::instance().setResult(functionName, resultText);
}

void Application::setCommandRunner(CommandRunner runner) {
    ScriptBridge::instance().setCommandRunner(std::move(runner));
}

// ---- scene and selection ----

Scene& Application::scene() {
    return currentScene();
}

// Ownership passes both ways: the caller gives up the new scene and owns the returned one, which
// is destroyed if the result is ignored.
std::unique_ptr<Scene> Application::replaceScene(std::unique_ptr<Scene> scene) {
    return replaceCurrentScene(std::move(scene));
}

SelectionState& Application::selection() {
    return currentSelection();
}

void Application::reset() {
    // The current tool is turned off while the scene it may hold nodes of still exists.
    ToolContexts::instance().reset();
    // Overrides belong to nodes of the scene that goes.
    GeometryOverrides::instance().clear();
    // Empties the current scene object in place, where replaceScene would hand it back to the
    // caller.
    currentScene().clear();
    // Variables and queued commands refer to the scene that is going away.
    CommandEngine::instance().reset();
    UiState::instance().reset();
    SceneFileState::instance().reset();
    resetSelection();
    // The view's port, camera, refresh count and drawables.
    View::instance().reset();
    // Cleared this late so that messages logged by the steps above go too.
    MessageLog::instance().clear();
    ScriptBridge::instance().reset();
}

} // namespace host
