// Named host events and the callbacks registered for them through MEventMessage.
#pragma once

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

} // namespace host
