/*
 * Keeps the live tool contexts under generated names, remembers which one is current and passes
 * pointer and draw calls on to it. An empty current_ stands for the select tool, which has no
 * context object, so those calls then do nothing and succeed. An entry owns its context, but its
 * tool commands may pass to the undo queue, so they are deleted here only while the queue does not
 * own them. A context command must be registered with its tool command before newToolCommand can
 * serve its contexts.
 */
#include <host/commands/ToolContexts.h>

#include <host/commands/CommandRegistry.h>
#include <host/values/MessageLog.h>

#include <maya/MEvent.h>
#include <maya/MPxContext.h>
#include <maya/MPxToolCommand.h>

#include <algorithm>

namespace host {

const char* const ToolContexts::SELECT_TOOL = "selectSuperContext";

ToolContexts& ToolContexts::instance() {
    static ToolContexts contexts;
    return contexts;
}

ToolContexts::ToolContexts() = default;

ToolContexts::~ToolContexts() = default;

void ToolContexts::registerContextCommand(const std::string& contextCommand, const std::string& toolCommand) {
    toolCommandOf_[contextCommand] = toolCommand;
}

void ToolContexts::deregisterContextCommand(const std::string& contextCommand) {
    // The tool is switched off while its context still exists, because toolOffCleanup is called on
    // it; after the loop below it would be gone.
    if (MPxContext* context = current(); context != nullptr && commandOf(*context) == contextCommand) {
        turnOffCurrent();
    }
    for (auto it = contexts_.begin(); it != contexts_.end();) {
        if (it->second.command == contextCommand) {
            releaseToolCommands(it->second);
            it = contexts_.erase(it);
        } else {
            ++it;
        }
    }
    toolCommandOf_.erase(contextCommand);
    counters_.erase(contextCommand);
}

std::string ToolContexts::add(const std::string& contextCommand, std::unique_ptr<MPxContext> context) {
    std::string name;
    // The counter is raised before use, so the first context of "a" is "a1". Different commands
    // can still arrive at one name: the eleventh of "a" and the first of "a1" are both "a11", and
    // the loop then tries the next number.
    do {
        name = contextCommand + std::to_string(++counters_[contextCommand]);
    } while (contexts_.count(name) != 0);
    Entry& entry = contexts_[name];
    entry.command = contextCommand;
    entry.context = std::move(context);
    return name;
}

MPxContext* ToolContexts::find(const std::string& name) const {
    const auto it = contexts_.find(name);
    return it == contexts_.end() ? nullptr : it->second.context.get();
}

std::string ToolContexts::commandOf(const MPxContext& context) const {
    for (const auto& [name, entry] : contexts_) {
        (void)name;
        if (entry.context.get() == &context) {
            return entry.command;
        }
    }
    return std::string();
}

ToolContexts::Entry* ToolContexts::entryOf(const MPxContext& context) {
    for (auto& [name, entry] : contexts_) {
        (void)name;
        if (entry.context.get() == &context) {
            return &entry;
        }
    }
    return nullptr;
}

MStatus ToolContexts::setCurrent(const std::string& name) {
    if (name == SELECT_TOOL) {
        turnOffCurrent();
        return MStatus::kSuccess;
    }
    MPxContext* context = find(name);
    // The lookup comes before the switch, so an unknown name leaves the current tool running.
    if (context == nullptr) {
        const std::string text = "setToolTo: no tool context named '" + name + "'";
        MessageLog::instance().add(MessageKind::Error, text);
        return MStatus(MStatus::kInvalidParameter, MString(text.c_str()));
    }
    if (name == current_) {
        return MStatus::kSuccess;
    }
    turnOffCurrent();
    current_ = name;
    MEvent event;
    context->toolOnSetup(event);
    return MStatus::kSuccess;
}

void ToolContexts::turnOffCurrent() {
    MPxContext* context = current();
    // The name is cleared before the cleanup runs, so that a call back into this class from
    // toolOffCleanup sees the select tool and cannot start the same cleanup twice.
    current_.clear();
    if (context != nullptr) {
        context->toolOffCleanup();
    }
}

MPxContext* ToolContexts::current() const {
    return current_.empty() ? nullptr : find(current_);
}

std::string ToolContexts::currentName() const {
    return current_.empty() ? std::string(SELECT_TOOL) : current_;
}

void ToolContexts::releaseToolCommands(Entry& entry) {
    for (MPxToolCommand* command : entry.toolCommands) {
        if (!command->ownedByUndoQueue()) {
            delete command;
        }
    }
    entry.toolCommands.clear();
}

// Drops the pointer from the entries without deleting it. A command destroyed elsewhere has to be
// dropped this way, or releaseToolCommands would later call into a dead object.
void ToolContexts::forgetToolCommand(const MPxToolCommand* command) {
    for (auto& named : contexts_) {
        std::vector<MPxToolCommand*>& commands = named.second.toolCommands;
        commands.erase(std::remove(commands.begin(), commands.end(), command), commands.end());
    }
}

MPxToolCommand* ToolContexts::newToolCommand(const MPxContext& context, MStatus* status) {
    Entry* entry = entryOf(context);
    // A context that is not held here yields end() too, so the check below also guarantees that
    // entry is non-null after it.
    const auto tool = entry != nullptr ? toolCommandOf_.find(entry->command) : toolCommandOf_.end();
    CommandRegistry::Entry registered;
    if (tool == toolCommandOf_.end() || tool->second.empty() ||
        !CommandRegistry::instance().find(tool->second, registered)) {
        if (status != nullptr) {
            *status = MStatus(MStatus::kFailure, "the context's command registered no tool command");
        }
        return nullptr;
    }
    // The context's earlier commands that the undo queue did not take are freed first, so the list
    // holds just the new command afterwards.
    releaseToolCommands(*entry);
    // The downcast is unchecked: the creator registered under this name must make an
    // MPxToolCommand.
    auto* command = static_cast<MPxToolCommand*>(static_cast<MPxCommand*>(registered.creator()));
    command->setCommandString(MString(tool->second.c_str()));
    entry->toolCommands.push_back(command);
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
    return command;
}

MStatus ToolContexts::press(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                            const MHWRender::MFrameContext& frame) {
    MPxContext* context = current();
    return context != nullptr ? context->doPress(event, drawManager, frame) : MStatus(MStatus::kSuccess);
}

MStatus ToolContexts::drag(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                           const MHWRender::MFrameContext& frame) {
    MPxContext* context = current();
    return context != nullptr ? context->doDrag(event, drawManager, frame) : MStatus(MStatus::kSuccess);
}

MStatus ToolContexts::release(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                              const MHWRender::MFrameContext& frame) {
    MPxContext* context = current();
    return context != nullptr ? context->doRelease(event, drawManager, frame) : MStatus(MStatus::kSuccess);
}

MStatus ToolContexts::move(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                           const MHWRender::MFrameContext& frame) {
    MPxContext* context = current();
    return context != nullptr ? context->doPtrMoved(event, drawManager, frame) : MStatus(MStatus::kSuccess);
}

MStatus ToolContexts::drawFeedback(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frame) {
    MPxContext* context = current();
    return context != nullptr ? context->drawFeedback(drawManager, frame) : MStatus(MStatus::kSuccess);
}

// The registrations in toolCommandOf_ stay, so new contexts can be added at once; their numbering
// starts again at 1.
void ToolContexts::reset() {
    turnOffCurrent();
    for (auto& [name, entry] : contexts_) {
        (void)name;
        releaseToolCommands(entry);
    }
    contexts_.clear();
    counters_.clear();
}

} // namespace host
