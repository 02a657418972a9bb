// The host's one undo queue.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace host {

// Undo steps in order; each step is one undoable command, or every command pushed while a chunk was
// open. undo() undoes the last step (its commands in reverse order) and moves it to the redo list;
// redo() redoes the step undone last. Pushing a new step clears the redo list. A command object lives
// as long as its step.
class HOST_EXPORT UndoQueue {
public:
    static UndoQueue& instance();

    UndoQueue(const UndoQueue&) = delete;
    UndoQueue& operator=(const UndoQueue&) = delete;

    // Takes the command (its doIt has succeeded). With the queue off the command is destroyed and
    // nothing is queued.
    MStatus push(std::unique_ptr<MPxCommand> command, const std::string& name);
    // Fail with "There are no more commands to undo." / "... to redo." when there is nothing.
    MStatus undo();
    MStatus redo();
    // The name of the step undo / redo would take; "" when none.
    std::string undoName() const;
    std::string redoName() const;

    // The undoInfo -state: off flushes the queue and keeps nothing until it is on again.
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }

    // Everything pushed between openChunk and the matching closeChunk is one step (chunks nest; the
    // outermost names the step, or else its first command). closeChunk without an open chunk fails.
    MStatus openChunk(const std::string& name = std::string());
    MStatus closeChunk();
    bool chunkOpen() const { return chunkDepth_ > 0; }

    // Destroys every step, undo and redo (and the commands held for the running statement).
    void flush();
    // flush, no open chunk, and the queue on: the state of a new session.
    void reset();

    // ---- host side, for the command engine ----
    // While a statement runs, pushed commands are held; when the outermost statement ends they go on
    // the queue (it succeeded) or are destroyed (it failed, and its changes were reverted).
    void beginHold();
    // Ends one level of holding; `keepFrom` commands held at that level's start stay, the rest are
    // destroyed unless `keep`.
    void endHold(bool keep, std::size_t keepFrom);
    std::size_t heldCount() const { return held_.size(); }
    // Steps that can be undone.
    std::size_t size() const { return undoSteps_.size(); }
    std::size_t redoSize() const { return redoSteps_.size(); }

private:
    struct Step {
        std::string name;
        std::vector<std::unique_ptr<MPxCommand>> commands;
    };

    UndoQueue();
    ~UndoQueue();

    struct Held {
        std::unique_ptr<MPxCommand> command;
        std::string name;
    };

    void commit(std::unique_ptr<MPxCommand> command, const std::string& name);

    std::vector<std::unique_ptr<Step>> undoSteps_;
    std::vector<std::unique_ptr<Step>> redoSteps_;
    bool enabled_ = true;
    int chunkDepth_ = 0;
    std::string chunkName_;
    // The step of the open chunk once it has a command.
    Step* chunkStep_ = nullptr;
    int holding_ = 0;
    std::vector<Held> held_;
};

} // namespace host
