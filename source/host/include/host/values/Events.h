// Named host events and the callbacks registered for them through MEventMessage.
#pragma once

#include <maya/MMessage.h>
#include <maya/MTypes.h>

#include <string>
#include <vector>

namespace host {

// Calls every callback registered for the event, in registration order. A callback may add or
// remove callbacks; those take effect from the next event.
HOSTAPI_EXPORT void fireEvent(const std::string& eventName);
// Makes an event name known (the built-in ones are "SelectionChanged", "SceneOpened", "NewSceneOpened",
// "SceneSaved", "Undo", "Redo", "ToolChanged" and "idle").
HOSTAPI_EXPORT void addEventName(const std::string& eventName);
HOSTAPI_EXPORT std::vector<std::string> eventNames();
// Number of callbacks registered for an event.
HOSTAPI_EXPORT std::size_t callbackCount(const std::string& eventName);

struct EventCallback {
    MCallbackId id = 0;
    std::string eventName;
    MMessage::MBasicFunction function = nullptr;
};
// Every registered callback, in registration order (unloading a plug-in looks for callbacks whose
// function lives in its module).
HOSTAPI_EXPORT std::vector<EventCallback> eventCallbacks();

} // namespace host
