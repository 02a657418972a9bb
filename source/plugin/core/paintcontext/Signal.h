// A change notification without arguments: listeners connect a callable and get an id back, which
// disconnects them again. Used on the host's main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

class Signal {
public:
    using Listener = std::function<void()>;

    std::unordered_map<uint64_t, Listener> listeners;
    // The last id handed out; ids start at 1 and are never reused.
    uint64_t lastId = 0;

    uint64_t connect(Listener listener) {
        listeners[++lastId] = std::move(listener);
        return lastId;
    }

    // An id that is not connected (any more) is ignored.
    void disconnect(uint64_t id) { listeners.erase(id); }

    // Calls every listener once, in no particular order. It walks a copy, so that a listener may
    // connect or disconnect (itself included) while it is called.
    void notify() const {
        const std::unordered_map<uint64_t, Listener> called = listeners;
        for (const auto& entry : called) {
            entry.second();
        }
    }
};
