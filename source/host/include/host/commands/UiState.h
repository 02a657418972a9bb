// User interface state that this host keeps without a user interface: the hotkey sets and the
// current one (hotkeySet), the in-view messages shown so far (inViewMessage) and the script-bridge
// handlers registered by command (scriptHandler), so that scripts and tests can see what a plug-in
// asked the interface to do.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MTypes.h>

#include <map>
#include <string>
#include <vector>

namespace host {

// One inViewMessage call.
struct InViewMessage {
    std::string text;     // the message, with its kind's text joined as the host shows them
    std::string kind;     // "message", "assistMessage" or "statusMessage"
    std::string position; // "topCenter", "midCenter", ... as given; empty when not given
    bool dragKill = false;
    bool fade = false;
};

class HOST_EXPORT UiState {
public:
    static UiState& instance();

    UiState(const UiState&) = delete;
    UiState& operator=(const UiState&) = delete;

    // ---- hotkey sets ----
    // Initially one set, "Maya_Default", which is current.
    const std::vector<std::string>& hotkeySets() const { return hotkeySets_; }
    bool hasHotkeySet(const std::string& name) const;
    // Adds a set (false when one of that name exists).
    bool addHotkeySet(const std::string& name);
    const std::string& currentHotkeySet() const { return currentHotkeySet_; }
    // False when there is no set of that name.
    bool setCurrentHotkeySet(const std::string& name);

    // ---- in-view messages ----
    const std::vector<InViewMessage>& inViewMessages() const { return messages_; }
    void addInViewMessage(InViewMessage message);
    void clearInViewMessages() { messages_.clear(); }

    // ---- script bridge handlers ----
    // The command and result texts registered through scriptHandler (the script bridge keeps its own
    // copy, which it runs); "" when none.
    std::string scriptHandlerCommand(const std::string& functionName) const;
    std::string scriptHandlerResult(const std::string& functionName) const;
    void setScriptHandlerCommand(const std::string& functionName, const std::string& commandText);
    void setScriptHandlerResult(const std::string& functionName, const std::string& resultText);

    // The state of a new session.
    void reset();

private:
    UiState();
    ~UiState();

    std::vector<std::string> hotkeySets_;
    std::string currentHotkeySet_;
    std::vector<InViewMessage> messages_;
    std::map<std::string, std::string> handlerCommands_;
    std::map<std::string, std::string> handlerResults_;
};

} // namespace host
