/*
 * Holds interface state in memory for the whole process: hotkey sets, in-view messages, and the
 * command and result texts of script handlers. The current hotkey set is one of the known sets,
 * because a name must be added before it can be made current. The constructor and reset share one
 * path, so a reset state equals a fresh one.
 */
#include <host/commands/UiState.h>

#include <algorithm>
#include <utility>

namespace host {

namespace {
const char* const defaultHotkeySet = "Maya_Default";
}

UiState& UiState::instance() {
    static UiState state;
    return state;
}

UiState::UiState() {
    reset();
}

UiState::~UiState() = default;

bool UiState::hasHotkeySet(const std::string& name) const {
    return std::find(hotkeySets_.begin(), hotkeySets_.end(), name) != hotkeySets_.end();
}

// An empty or already known name is refused, which keeps the names in the list unique.
bool UiState::addHotkeySet(const std::string& name) {
    if (name.empty() || hasHotkeySet(name)) {
        return false;
    }
    hotkeySets_.push_back(name);
    return true;
}

bool UiState::setCurrentHotkeySet(const std::string& name) {
    if (!hasHotkeySet(name)) {
        return false;
    }
    currentHotkeySet_ = name;
    return true;
}

void UiState::addInViewMessage(InViewMessage message) {
    messages_.push_back(std::move(message));
}

namespace {

std::string lookUp(const std::map<std::string, std::string>& texts, const std::string& key) {
    const auto found = texts.find(key);
    return found != texts.end() ? found->second : std::string();
}

// An empty text removes the entry. Nothing is lost by that, since lookUp returns an empty string
// for a missing key as well.
void store(std::map<std::string, std::string>& texts, const std::string& key, const std::string& text) {
    if (text.empty()) {
        texts.erase(key);
    } else {
        texts[key] = text;
    }
}

} // namespace

std::string UiState::scriptHandlerCommand(const std::string& functionName) const {
    return lookUp(handlerCommands_, functionName);
}

std::string UiState::scriptHandlerResult(const std::string& functionName) const {
    return lookUp(handlerResults_, functionName);
}

void UiState::setScriptHandlerCommand(const std::string& functionName, const std::string& commandText) {
    store(handlerCommands_, functionName, commandText);
}

void UiState::setScriptHandlerResult(const std::string& functionName, const std::string& resultText) {
    store(handlerResults_, functionName, resultText);
}

void UiState::reset() {
    handlerCommands_.clear();
    handlerResults_.clear();
    // The default set is put back as the sole entry, so the current name set next is a known one.
    hotkeySets_.assign(1, defaultHotkeySet);
    currentHotkeySet_ = defaultHotkeySet;
    messages_.clear();
}

} // namespace host
