/*
 * Records executed commands as named steps and moves the steps between an undo and a redo stack. A
 * pushed command is either parked while a hold is active or committed at once; committing adds it
 * to the open chunk's step, or makes a step of its own. Undo and redo run a whole step and put it
 * back as it was if one of its commands fails. Holds and chunks nest by counting, so each begin or
 * open needs its matching end or close.
 */
#include <host/commands/Commands.h>

#include <host/graph/Scene.h>

#include <exception>
#include <utility>

namespace host {

UndoQueue::UndoQueue() = default;
UndoQueue::~UndoQueue() = default;

UndoQueue& UndoQueue::instance() {
    static UndoQueue queue;
    return queue;
}

MStatus UndoQueue::push(std::unique_ptr<MPxCommand> command, const std::string& name) {
    if (command == nullptr) {
        return MStatus::kInvalidParameter;
    }
    // While the queue is disabled the command is accepted and destroyed on return, so the caller
    // must not use it after the push.
    if (!enabled_) {
        return MStatus::kSuccess;
    }
    if (holding_ > 0) {
        held_.push_back(Held{std::move(command), name});
    } else {
        commit(std::move(command), name);
    }
    return MStatus::kSuccess;
}

void UndoQueue::commit(std::unique_ptr<MPxCommand> command, const std::string& name) {
    // A new command starts a new history, so the steps undone before it can no longer be redone.
    redoSteps_.clear();
    if (chunkDepth_ > 0) {
        // The chunk's step is made with its first command, so an empty chunk leaves no step
        // behind. The raw pointer stays valid when undoSteps_ grows, since the steps are held by
        // unique_ptr. An unnamed chunk takes the name of that first command.
        if (chunkStep_ == nullptr) {
            undoSteps_.push_back(std::make_unique<Step>());
            chunkStep_ = undoSteps_.back().get();
            chunkStep_->name = chunkName_.empty() ? name : chunkName_;
        }
        chunkStep_->commands.push_back(std::move(command));
        return;
    }
    auto step = std::make_unique<Step>();
    step->name = name;
    step->commands.push_back(std::move(command));
    undoSteps_.push_back(std::move(step));
}

void UndoQueue::beginHold() {
    ++holding_;
}

// With keep false, the commands held from index keepFrom on are destroyed: with five held and
// keepFrom 3, the last two go. What remains is committed in push order, but only when the
// outermost hold ends.
void UndoQueue::endHold(bool keep, std::size_t keepFrom) {
    if (!keep && keepFrom < held_.size()) {
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(keepFrom), held_.end());
    }
    if (holding_ > 0 && --holding_ == 0) {
        std::vector<Held> ready = std::move(held_);
        held_.clear();
        for (Held& each : ready) {
            commit(std::move(each.command), each.name);
        }
    }
}

namespace {

// Calls undoIt / redoIt, turning an exception into a failure.
MStatus call(MPxCommand& command, bool undo) {
    try {
        return undo ? command.undoIt() : command.redoIt();
    } catch (const std::exception& e) {
        return Scene::fail(std::string(undo ? "Undo" : "Redo") + " failed: " + e.what());
    } catch (...) {
        return Scene::fail(undo ? "Undo failed" : "Redo failed");
    }
}

} // namespace

MStatus UndoQueue::undo() {
    if (chunkDepth_ > 0) {
        return Scene::fail("Cannot undo while an undo chunk is open.");
    }
    if (undoSteps_.empty()) {
        return Scene::fail("There are no more commands to undo.");
    }
    Step& step = *undoSteps_.back();
    // Commands are undone in reverse order. If, of three, index 2 succeeds and index 1 fails,
    // index 2 is redone and the step stays on the undo stack.
    for (std::size_t i = step.commands.size(); i-- > 0;) {
        const MStatus status = call(*step.commands[i], true);
        if (!status) {
            // The step stays as it was: what was undone of it is redone.
            for (std::size_t k = i + 1; k < step.commands.size(); ++k) {
                call(*step.commands[k], false);
            }
            // An error string equal to the bare code name carries no detail, so a message naming
            // the step replaces it.
            if (status.errorString() == MStatus::codeName(status.statusCode())) {
                return Scene::fail("Undo of \"" + step.name + "\" failed.");
            }
            return status;
        }
    }
    redoSteps_.push_back(std::move(undoSteps_.back()));
    undoSteps_.pop_back();
    return MStatus::kSuccess;
}

MStatus UndoQueue::redo() {
    if (chunkDepth_ > 0) {
        return Scene::fail("Cannot redo while an undo chunk is open.");
    }
    if (redoSteps_.empty()) {
        return Scene::fail("There are no more commands to redo.");
    }
    Step& step = *redoSteps_.back();
    for (std::size_t i = 0; i < step.commands.size(); ++i) {
        const MStatus status = call(*step.commands[i], false);
        if (!status) {
            // The commands before the failed one are undone again, newest first, and the step
            // stays on the redo stack.
            for (std::size_t k = i; k-- > 0;) {
                call(*step.commands[k], true);
            }
            if (status.errorString() == MStatus::codeName(status.statusCode())) {
                return Scene::fail("Redo of \"" + step.name + "\" failed.");
            }
            return status;
        }
    }
    undoSteps_.push_back(std::move(redoSteps_.back()));
    redoSteps_.pop_back();
    return MStatus::kSuccess;
}

std::string UndoQueue::undoName() const {
    return undoSteps_.empty() ? std::string() : undoSteps_.back()->name;
}

std::string UndoQueue::redoName() const {
    return redoSteps_.empty() ? std::string() : redoSteps_.back()->name;
}

void UndoQueue::setEnabled(bool enabled) {
    // History is dropped on disabling, because commands run from then on are not recorded and the
    // old steps would no longer match the scene.
    if (!enabled) {
        flush();
    }
    enabled_ = enabled;
}

MStatus UndoQueue::openChunk(const std::string& name) {
    // Only the outermost open sets the name; names given to nested chunks are ignored.
    if (chunkDepth_++ == 0) {
        chunkName_ = name;
        chunkStep_ = nullptr;
    }
    return MStatus::kSuccess;
}

MStatus UndoQueue::closeChunk() {
    if (chunkDepth_ == 0) {
        return Scene::fail("There is no open undo chunk to close.");
    }
    if (--chunkDepth_ == 0) {
        chunkStep_ = nullptr;
        chunkName_.clear();
    }
    return MStatus::kSuccess;
}

void UndoQueue::flush() {
    // Commands are destroyed newest first: a later command may refer to what an earlier one made.
    while (!redoSteps_.empty()) {
        redoSteps_.pop_back();
    }
    while (!undoSteps_.empty()) {
        undoSteps_.pop_back();
    }
    held_.clear();
    // The step it pointed to has just been destroyed. If a chunk is still open, its next command
    // makes a new step.
    chunkStep_ = nullptr;
}

void UndoQueue::reset() {
    flush();
    chunkDepth_ = 0;
    chunkName_.clear();
    enabled_ = true;
}

} // namespace host
