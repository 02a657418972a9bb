/*
 * Keeps changes as undo and redo pairs so that scene edits can be taken back and repeated. A
 * journal holds the changes of one owner in the order they were made, while the active statement
 * log notes what happens to changes from any journal. Code that edits the scene applies its change
 * first and then calls recordChange, which runs neither function itself. Both the active log and
 * the edit counter are global to the process, so all of this relies on a single scene thread.
 */
#include <host/graph/Journal.h>

#include "graph/SceneEditCount.h"

#include <cstdint>
#include <utility>

namespace host {

Change::~Change() = default;

namespace {
// Null while nothing is being recorded or while a Pause is in force.
StatementLog* activeLog = nullptr;
// Every change applied, undone or redone in any scene (scene work happens on one thread).
std::uint64_t editCounter = 0;
} // namespace

void noteSceneEdited() {
    ++editCounter;
}

std::uint64_t sceneEditCount() {
    return editCounter;
}

// The destructor puts back whatever log was active, so pauses may nest but must end in reverse
// order.
StatementLog::Pause::Pause() : paused_(activeLog) {
    activeLog = nullptr;
}

StatementLog::Pause::~Pause() {
    activeLog = paused_;
}

StatementLog* StatementLog::active() {
    return activeLog;
}

// A nested recording joins the log already active; only the outermost installs its own and removes
// it at the end.
StatementLog::Recording::Recording(StatementLog& log)
    : log_(activeLog != nullptr ? activeLog : &log), installed_(activeLog == nullptr) {
    if (installed_) {
        activeLog = &log;
    }
}

StatementLog::Recording::~Recording() {
    if (installed_) {
        activeLog = nullptr;
    }
}

void StatementLog::revertTo(std::size_t mark) {
    while (events_.size() > mark) {
        // The entry is taken out first, so it keeps the change alive while its function runs. With
        // Applied, Undone in the log, reverting to 0 redoes the change and then undoes it.
        const Entry entry = std::move(events_.back());
        events_.pop_back();
        ++editCounter;
        if (entry.event == Event::Undone) {
            entry.change->redo();
        } else {
            entry.change->undo();
        }
    }
}

namespace {

void noteEvent(StatementLog::Event event, const std::shared_ptr<Change>& change) {
    ++editCounter;
    if (activeLog != nullptr) {
        activeLog->note(event, change);
    }
}

} // namespace

void Journal::undo() {
    // Last change first, since a later one may rest on the state an earlier one left.
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        (*change)->undo();
        noteEvent(StatementLog::Event::Undone, *change);
    }
}

void Journal::redo() {
    for (auto& change : changes_) {
        change->redo();
        noteEvent(StatementLog::Event::Redone, change);
    }
}

void Journal::rollBackTo(std::size_t count) {
    while (changes_.size() > count) {
        changes_.back()->undo();
        // Must come before pop_back, which would destroy the pointer passed here.
        noteEvent(StatementLog::Event::Undone, changes_.back());
        changes_.pop_back();
    }
}

void Journal::append(Journal&& other) {
    for (auto& change : other.changes_) {
        changes_.push_back(std::move(change));
    }
    other.changes_.clear();
}

namespace {

class FunctionChange : public Change {
public:
    FunctionChange(std::function<void()> undo, std::function<void()> redo)
        : undo_(std::move(undo)), redo_(std::move(redo)) {}
    void undo() override { undo_(); }
    void redo() override { redo_(); }

private:
    std::function<void()> undo_;
    std::function<void()> redo_;
};

} // namespace

bool changeWanted(const Journal* journal) {
    return journal != nullptr || activeLog != nullptr;
}

void recordChange(Journal* journal, std::function<void()> undo, std::function<void()> redo) {
    // Raised even if nobody keeps the change. A kept one raises it again in noteEvent, so compare
    // counts for difference, not for the number of edits.
    ++editCounter;
    if (!changeWanted(journal)) {
        return;
    }
    const auto change = std::make_shared<FunctionChange>(std::move(undo), std::move(redo));
    if (journal != nullptr) {
        journal->add(change);
    }
    noteEvent(StatementLog::Event::Applied, change);
}

} // namespace host
