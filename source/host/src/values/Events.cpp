/*
 * Keeps one process-wide registry of event names and the callbacks attached to them, and calls
 * those callbacks when an event fires. The host functions and the Maya message classes work on the
 * same registry and take its mutex for each access. Callbacks run with the mutex released, so they
 * may themselves register, remove or fire.
 */
#include <host/values/Events.h>

#include <maya/MEventMessage.h>
#include <maya/MMessage.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <mutex>

namespace host {

namespace {

// One registration. clientData is passed back as it came and never freed here, so its owner must
// keep it valid while the callback can still run.
struct Callback {
    MCallbackId id;
    std::string eventName;
    MMessage::MBasicFunction function;
    void* clientData;
};

// The mutex guards all the other members. Ids count up from 1 and are not reused, which leaves 0
// free to signal a failed registration.
struct Registry {
    std::mutex mutex;
    std::vector<std::string> names = {"SelectionChanged", "SceneOpened", "NewSceneOpened",
                                      "SceneSaved",       "Undo",        "Redo",
                                      "ToolChanged",      "idle"};
    std::vector<Callback> callbacks;
    MCallbackId nextId = 1;
};

Registry& registry() {
    // Created on first use, so it also works when called from the initialisation of other static
    // objects.
    static Registry instance;
    return instance;
}

} // namespace

// Works on a copy of the matching callbacks, because the shared list may change while they run.
// They are called in order of registration; one added during the round has to wait for the next
// firing.
void fireEvent(const std::string& eventName) {
    std::vector<Callback> matching;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (const Callback& callback : r.callbacks) {
            if (callback.eventName == eventName) {
                matching.push_back(callback);
            }
        }
    }
    for (const Callback& callback : matching) {
        // A callback removed by an earlier one in this round is not called.
        bool stillRegistered = false;
        {
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mutex);
            // Looked up by id, since positions may have shifted after a removal. The lock ends
            // with this block: std::mutex is not recursive, and a callback that registers or
            // removes another would block on it.
            stillRegistered = std::any_of(r.callbacks.begin(), r.callbacks.end(),
                                          [&](const Callback& c) { return c.id == callback.id; });
        }
        if (stillRegistered) {
            callback.function(callback.clientData);
        }
    }
}

// Makes a name available to addEventCallback; adding a known name again changes nothing.
void addEventName(const std::string& eventName) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (std::find(r.names.begin(), r.names.end(), eventName) == r.names.end()) {
        r.names.push_back(eventName);
    }
}

std::vector<std::string> eventNames() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.names;
}

std::size_t callbackCount(const std::string& eventName) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return static_cast<std::size_t>(std::count_if(
        r.callbacks.begin(), r.callbacks.end(), [&](const Callback& c) { return c.eventName == eventName; }));
}

// A snapshot in registration order, without the client data. Later changes to the registry do not
// show in it.
std::vector<EventCallback> eventCallbacks() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<EventCallback> callbacks;
    callbacks.reserve(r.callbacks.size());
    for (const Callback& callback : r.callbacks) {
        callbacks.push_back(EventCallback{callback.id, callback.eventName, callback.function});
    }
    return callbacks;
}

} // namespace host

// The name must already be in the registry, spelled exactly the same, and the function must not be
// null; otherwise the id is 0. The names are searched directly because eventNames() would lock the
// mutex a second time.
MCallbackId MEventMessage::addEventCallback(const MString& eventName, MBasicFunction function,
                                            void* clientData, MStatus* status) {
    host::Registry& r = host::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (function == nullptr || std::find(r.names.begin(), r.names.end(), eventName.str()) == r.names.end()) {
        if (status != nullptr) {
            *status = MStatus::kInvalidParameter;
        }
        return 0;
    }
    const MCallbackId id = r.nextId++;
    r.callbacks.push_back(host::Callback{id, eventName.str(), function, clientData});
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
    return id;
}

void MEventMessage::getEventNames(MStringArray& names) {
    names.clear();
    // Iterates over a copy, so the registry is not locked while the names are appended.
    for (const std::string& name : host::eventNames()) {
        names.append(MString(name));
    }
}

// An id that is unknown or was already removed gives kInvalidParameter. Removal during a firing
// takes effect at once for callbacks whose turn has not come.
MStatus MMessage::removeCallback(MCallbackId id) {
    host::Registry& r = host::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = std::find_if(r.callbacks.begin(), r.callbacks.end(),
                                    [&](const host::Callback& c) { return c.id == id; });
    if (found == r.callbacks.end()) {
        return MStatus::kInvalidParameter;
    }
    r.callbacks.erase(found);
    return MStatus::kSuccess;
}
