/*
 * Holds the command registry, the undo queue and the command engine, each reached as one shared
 * object. The registry ties a command name to its creator, syntax creator and owner, and reports
 * refused changes through Scene::fail. The queue and the engine are stubs: running, undoing and
 * redoing answer kNotImplemented, while variables are really stored and looked up. Resetting the
 * engine clears those variables and also flushes the undo queue.
 */
#include <host/Commands.h>

#include <host/Scene.h>
#include <host/ScriptParser.h>

namespace host {

// ---- registry ----

CommandRegistry::CommandRegistry() = default;
CommandRegistry::~CommandRegistry() = default;

CommandRegistry& CommandRegistry::instance() {
    // Built on the first call, so registrations made during static initialisation find it ready
    // whatever the order of the source files.
    static CommandRegistry registry;
    return registry;
}

MStatus CommandRegistry::add(const std::string& name, MCreatorFunction creator,
                             MCreateSyntaxFunction syntaxCreator, const std::string& owner) {
    // Only the name and the creator are required; a null syntax creator is stored as it is.
    if (name.empty() || creator == nullptr) {
        return Scene::fail("Cannot register a command without a name or a creator",
                           MStatus::kInvalidParameter);
    }
    // A taken name is refused and not overwritten, so the first owner keeps its command until
    // remove is called.
    if (entries_.count(name) != 0) {
        return Scene::fail("Cannot register the command \"" + name + "\": that name is taken",
                           MStatus::kInvalidParameter);
    }
    entries_[name] = Entry{name, creator, syntaxCreator, owner};
    return MStatus::kSuccess;
}

MStatus CommandRegistry::remove(const std::string& name) {
    // erase returns the number of entries removed, so 0 means the name was unknown.
    if (entries_.erase(name) == 0) {
        return Scene::fail("Cannot deregister the command \"" + name + "\": it is not registered",
                           MStatus::kNotFound);
    }
    return MStatus::kSuccess;
}

bool CommandRegistry::contains(const std::string& name) const {
    return entries_.count(name) != 0;
}

bool CommandRegistry::find(const std::string& name, Entry& entry) const {
    const auto found = entries_.find(name);
    if (found == entries_.end()) {
        return false;
    }
    // The caller gets its own copy, which stays usable after the command is removed. When the name
    // is unknown, entry is left untouched.
    entry = found->second;
    return true;
}

// Returns copies of the names, so a caller can remove each command while walking the list.
std::vector<std::string> CommandRegistry::ownedBy(const std::string& owner) const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries_) {
        if (entry.owner == owner) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<std::string> CommandRegistry::names() const {
    std::vector<std::string> names;
    for (const auto& entry : entries_) {
        names.push_back(entry.first);
    }
    return names;
}

// Constructing such an object is enough to register a command, with a blank owner.
BuiltinCommandRegistration::BuiltinCommandRegistration(const char* name, MCreatorFunction creator,
                                                       MCreateSyntaxFunction syntaxCreator) {
    CommandRegistry::instance().add(name, creator, syntaxCreator, std::string());
}

// ---- undo queue (stub) ----

UndoQueue::UndoQueue() = default;
UndoQueue::~UndoQueue() = default;

UndoQueue& UndoQueue::instance() {
    static UndoQueue queue;
    return queue;
}

// The command is taken over but not kept, so it is destroyed when the call ends.
MStatus UndoQueue::push(std::unique_ptr<MPxCommand>, const std::string&) {
    return MStatus::kNotImplemented;
}
MStatus UndoQueue::undo() {
    return MStatus::kNotImplemented;
}
MStatus UndoQueue::redo() {
    return MStatus::kNotImplemented;
}
std::string UndoQueue::undoName() const {
    return std::string();
}
std::string UndoQueue::redoName() const {
    return std::string();
}
void UndoQueue::setEnabled(bool enabled) {
    enabled_ = enabled;
}
MStatus UndoQueue::openChunk(const std::string&) {
    return MStatus::kNotImplemented;
}
MStatus UndoQueue::closeChunk() {
    return MStatus::kNotImplemented;
}
void UndoQueue::flush() {
    undoSteps_.clear();
    redoSteps_.clear();
}

// ---- engine (stub) ----

struct CommandEngine::Frame {};

CommandEngine::CommandEngine() = default;
CommandEngine::~CommandEngine() = default;

CommandEngine& CommandEngine::instance() {
    static CommandEngine engine;
    return engine;
}

MStatus CommandEngine::execute(const std::string&, CommandResult* result, bool, bool) {
    // The result is emptied although nothing runs, so no value of an earlier command shows
    // through.
    if (result != nullptr) {
        result->clear();
    }
    return MStatus::kNotImplemented;
}

MStatus CommandEngine::runScript(const std::string&, const std::string&, const RunOptions&,
                                 const StatementObserver&) {
    return MStatus::kNotImplemented;
}

bool CommandEngine::hasVariable(const std::string& name) const {
    return variables_.count(name) != 0;
}

// Points into the variable table, so clearVariables and reset end its validity; null means there
// is no such variable.
const CommandResult* CommandEngine::variable(const std::string& name) const {
    const auto found = variables_.find(name);
    return found != variables_.end() ? &found->second : nullptr;
}

void CommandEngine::setVariable(const std::string& name, CommandResult value) {
    variables_[name] = std::move(value);
}

void CommandEngine::clearVariables() {
    variables_.clear();
}

void CommandEngine::reset() {
    clearVariables();
    UndoQueue::instance().flush();
}

CommandResult& CommandEngine::currentResult() {
    // With no result on the stack the fallback member is used, so the caller gets an object to
    // write to in either case.
    return results_.empty() ? orphanResult_ : *results_.back();
}

std::string CommandEngine::locationPrefix() const {
    return std::string();
}

void CommandEngine::display(MessageKind kind, const std::string& text) {
    Application::instance().addMessage(kind, text);
}

void CommandEngine::install() {}

} // namespace host
