// The change journal: every change to a scene is a Change that can be undone and redone. A Journal
// keeps the changes of one undoable command; the StatementLog keeps everything the running statement
// applied, undid and redid, so that a failed statement can be reverted. Both count every edit, which is
// how a scene knows whether it was modified since it was saved.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MTypes.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace host {

class HOST_EXPORT Change {
public:
    virtual ~Change();
    virtual void undo() = 0;
    virtual void redo() = 0;
};

// The changes the running statement applied, undid and redid, in order, whoever recorded them (a
// journal, or nobody: a plain MPlug::setValue). When the statement fails, revert() plays the events
// backwards so that the scene is exactly as it was before the statement.
class HOST_EXPORT StatementLog {
public:
    enum class Event { Applied, Undone, Redone };

    // The log of the running statement; null when no statement runs.
    static StatementLog* active();

    // Makes a log the active one for its lifetime, unless one is active already: a nested statement
    // records into its outer statement's log.
    class HOST_EXPORT Recording {
    public:
        explicit Recording(StatementLog& log);
        ~Recording();
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;
        // The log in use (the outer one when nested).
        StatementLog& log() const { return *log_; }

    private:
        StatementLog* log_;
        bool installed_;
    };

    // Stops recording for its lifetime (loading a file into a fresh scene: its changes are not the
    // running statement's to revert, and a large file must not be copied into the log).
    class HOST_EXPORT Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        StatementLog* paused_;
    };

    void note(Event event, const std::shared_ptr<Change>& change) { events_.push_back({event, change}); }
    std::size_t size() const { return events_.size(); }
    bool empty() const { return events_.empty(); }
    // Reverts and forgets the events after the first `mark` (applied or redone: undo; undone: redo).
    void revertTo(std::size_t mark);
    void revert() { revertTo(0); }
    // Forgets every event, keeping the changes applied.
    void clear() { events_.clear(); }

private:
    struct Entry {
        Event event;
        std::shared_ptr<Change> change;
    };
    std::vector<Entry> events_;
};

class HOST_EXPORT Journal {
public:
    void add(std::shared_ptr<Change> change) { changes_.push_back(std::move(change)); }
    bool empty() const { return changes_.empty(); }
    std::size_t size() const { return changes_.size(); }
    void undo();
    void redo();
    // Undoes and forgets the changes recorded after the first `count`.
    void rollBackTo(std::size_t count);
    // Moves the other journal's changes to the end of this one.
    void append(Journal&& other);

private:
    std::vector<std::shared_ptr<Change>> changes_;
};

// Records a change that was just applied: into the journal when there is one, and into the running
// statement's log. Does nothing (and builds nothing) when neither wants it.
HOST_EXPORT void recordChange(Journal* journal, std::function<void()> undo, std::function<void()> redo);
// Whether recordChange would keep a change: callers skip gathering undo data otherwise.
HOST_EXPORT bool changeWanted(const Journal* journal);
// Counts an edit of scene data that records no change (Scene::changeCount).
HOST_EXPORT void noteSceneEdited();

} // namespace host
