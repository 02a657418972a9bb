// Named host events and the callbacks registered for them through MEventMessage.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MMessage.h>
#include <maya/MTypes.h>

#include <string>
#include <vector>

namespace host {

// Calls every callback registered for the event, in registration order. A callback may add or
// remove callbacks; those take effect from the next event.
HOST_EXPORT void fireEvent(const std::string& eventName);
// Makes an event name known (the built-in ones are "SelectionChanged", "SceneOpened", "NewSceneOpened",
// "SceneSaved", "Undo", "Redo", "ToolChanged" and "idle").
HOST_EXPORT void addEventName(const std::string& eventName);
HOST_EXPORT std::vector<std::string> eventNames();
// Number of callbacks registered for an event.
HOST_EXPORT std::size_t callbackCount(const std::string& eventName);

struct EventCallback {
    MCallbackId id = 0;
    std::string eventName;
    MMessage::MBasicFunction function = nullptr;
};
// Every registered callback, in registration order (unloading a plug-in looks for callbacks whose
// function lives in its module).
HOST_EXPORT std::vector<EventCallback> eventCallbacks();

} // namespace host
