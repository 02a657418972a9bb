/*
 * Keeps the messages of the process in one shared log and passes each on to a listener or, failing
 * that, the console. displayMessage enters through display(), where an installed hook takes the
 * message over; otherwise it goes to add(), which records and forwards it. One mutex guards the
 * entries, the callbacks and the echo flag, and callbacks run after it is released.
 */
#include <host/values/MessageLog.h>

#include <iostream>
#include <utility>

namespace host {

const char* messageKindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Info:
        return "info";
    case MessageKind::Warning:
        return "warning";
    case MessageKind::Error:
        return "error";
    }
    // Reached only by a value outside the enumerators.
    return "info";
}

std::string consoleText(const LogEntry& entry) {
    switch (entry.kind) {
    case MessageKind::Warning:
        return "// Warning: " + entry.text + " //";
    case MessageKind::Error:
        return "// Error: " + entry.text + " //";
    case MessageKind::Info:
        break;
    }
    return entry.text;
}

MessageLog& MessageLog::instance() {
    static MessageLog log;
    return log;
}

void MessageLog::add(MessageKind kind, const std::string& text) {
    LogEntry entry{kind, text};
    bool echo = false;
    MessageListener listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(entry);
        // The listener and flag are copied under the same lock as the append, so a concurrent
        // setter cannot change them halfway through this message.
        listener = listener_;
        echo = consoleEcho_;
    }
    // Outside the lock: a listener may itself display messages.
    if (listener) {
        // A listener replaces the console output, even when echo is on.
        listener(entry);
    } else if (echo) {
        std::ostream& out = kind == MessageKind::Info ? std::cout : std::cerr;
        out << consoleText(entry) << std::endl;
    }
}

void MessageLog::display(MessageKind kind, const std::string& text) {
    DisplayHook hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hook = displayHook_;
    }
    // With a hook installed nothing is recorded here: the message enters the log only if the hook
    // calls add(), which it can do because the lock is already released.
    if (hook) {
        hook(kind, text);
    } else {
        add(kind, text);
    }
}

// Returns a copy, so the caller can walk it while other threads add messages.
std::vector<LogEntry> MessageLog::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void MessageLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

void MessageLog::setListener(MessageListener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

void MessageLog::setConsoleEcho(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    consoleEcho_ = enabled;
}

bool MessageLog::consoleEcho() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return consoleEcho_;
}

void MessageLog::setDisplayHook(DisplayHook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    displayHook_ = std::move(hook);
}

void displayMessage(MessageKind kind, const std::string& text) {
    MessageLog::instance().display(kind, text);
}

} // namespace host
