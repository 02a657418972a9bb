// The host's message log: every message shown with MGlobal::displayInfo / displayWarning / displayError,
// kept in order and handed to a listener (the velmora program prints them) or else echoed to the console.
//
// Code anywhere in the host reports through displayMessage(). While the command engine runs a statement it
// is installed as the display hook: it puts the statement's location before warnings and errors and
// remembers the statement's first error, then adds the message to the log. Safe to call from any thread.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MTypes.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace host {

enum class MessageKind { Info, Warning, Error };

// One message shown with MGlobal::displayInfo / displayWarning / displayError.
struct LogEntry {
    MessageKind kind = MessageKind::Info;
    std::string text;
};

inline bool operator==(const LogEntry& a, const LogEntry& b) {
    return a.kind == b.kind && a.text == b.text;
}

// "info", "warning", "error".
HOST_EXPORT const char* messageKindName(MessageKind kind);
// The host's console form: "// Warning: TEXT //", "// Error: TEXT //", info as the plain text.
HOST_EXPORT std::string consoleText(const LogEntry& entry);

using MessageListener = std::function<void(const LogEntry&)>;
using DisplayHook = std::function<void(MessageKind, const std::string&)>;

class HOST_EXPORT MessageLog {
public:
    static MessageLog& instance();

    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // Appends to the log as it is and forwards to the listener. Without a listener the message goes to
    // the console (warnings and errors to standard error, info to standard output) unless echo is off.
    void add(MessageKind kind, const std::string& text);
    // Shows a message to the user: through the display hook when one is installed, else add().
    void display(MessageKind kind, const std::string& text);

    std::vector<LogEntry> entries() const;
    void clear();

    // An empty listener (the default) means "print to the console".
    void setListener(MessageListener listener);
    void setConsoleEcho(bool enabled);
    bool consoleEcho() const;
    // An empty hook (the default) means display() adds the message unchanged.
    void setDisplayHook(DisplayHook hook);

private:
    MessageLog() = default;

    mutable std::mutex mutex_;
    std::vector<LogEntry> log_;
    MessageListener listener_;
    DisplayHook displayHook_;
    bool consoleEcho_ = true;
};

// MessageLog::instance().display(kind, text).
HOST_EXPORT void displayMessage(MessageKind kind, const std::string& text);

} // namespace host
