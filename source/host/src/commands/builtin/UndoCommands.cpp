// undo, redo, undoInfo and flushUndo: the script side of the undo queue. None of them is undoable.
#include <host/commands/Commands.h>
#include <maya/MArgDatabase.h>
#include <maya/MGlobal.h>

namespace {

// Gives scripts access to the one UndoQueue of the host. Undo and redo step the queue and pass its
// status on, with a message in the log only on success; flushing calls the queue and reports
// success. undoInfo reads the queue in query mode and otherwise switches recording or opens and
// closes chunks. The commands hold no state of their own, so whatever one call changes in the
// queue is what the next one sees.
class UndoCommand : public MPxCommand {
public:
    static MSyntax newSyntax() { return MSyntax(); }

    MStatus doIt(const MArgList&) override {
        host::UndoQueue& queue = host::UndoQueue::instance();
        // The name is taken before the step, because afterwards the queue names a different entry,
        // or none.
        const std::string name = queue.undoName();
        const MStatus status = queue.undo();
        if (status) {
            MGlobal::displayInfo(MString("Undo: " + name));
        }
        return status;
    }
};

class RedoCommand : public MPxCommand {
public:
    static MSyntax newSyntax() { return MSyntax(); }

    MStatus doIt(const MArgList&) override {
        host::UndoQueue& queue = host::UndoQueue::instance();
        // As with undo, the name has to be read first: once the redo has run, its entry is no
        // longer the next one to redo.
        const std::string name = queue.redoName();
        const MStatus status = queue.redo();
        if (status) {
            MGlobal::displayInfo(MString("Redo: " + name));
        }
        return status;
    }
};

class FlushUndoCommand : public MPxCommand {
public:
    static MSyntax newSyntax() { return MSyntax(); }

    MStatus doIt(const MArgList&) override {
        host::UndoQueue::instance().flush();
        return MStatus::kSuccess;
    }
};

// undoInfo -q -undoName | -redoName | -state | -undoQueueEmpty | -redoQueueEmpty
// undoInfo -state BOOL | -openChunk [-chunkName NAME] | -closeChunk
class UndoInfoCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.enableQuery();
        syntax.addFlag("-un", "-undoName");
        syntax.addFlag("-rn", "-redoName");
        // The value belongs to the setting form; in a query the flag stands alone.
        syntax.addFlag("-st", "-state", MSyntax::kBoolean);
        syntax.addFlag("-uqe", "-undoQueueEmpty");
        syntax.addFlag("-rqe", "-redoQueueEmpty");
        syntax.addFlag("-ock", "-openChunk");
        syntax.addFlag("-cck", "-closeChunk");
        syntax.addFlag("-cn", "-chunkName", MSyntax::kString);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase db(syntax(), args, &status);
        if (!status) {
            return status;
        }
        host::UndoQueue& queue = host::UndoQueue::instance();
        if (db.isQuery()) {
            return query(db, queue);
        }
        // Checked before -state is applied, so a refused call leaves the queue as it was.
        if (db.isFlagSet("-openChunk") && db.isFlagSet("-closeChunk")) {
            displayError("undoInfo: -openChunk and -closeChunk cannot be used together");
            return MStatus::kInvalidParameter;
        }
        if (db.isFlagSet("-state")) {
            // -state is handled first and does not end the call, so "-state true -openChunk" opens
            // its chunk with the new setting already in place.
            queue.setEnabled(db.flagArgumentBool("-state", 0));
        }
        if (db.isFlagSet("-openChunk")) {
            // Without -chunkName the chunk is opened with an empty name. The flag is looked at
            // only here, so it has no effect without -openChunk.
            MString name;
            if (db.isFlagSet("-chunkName")) {
                db.getFlagArgument("-chunkName", 0, name);
            }
            return queue.openChunk(name.str());
        }
        if (db.isFlagSet("-closeChunk")) {
            return queue.closeChunk();
        }
        return MStatus::kSuccess;
    }

private:
    // Returns one value per call: with several flags the first in the order of these tests wins. A
    // query that names none of them is an error, not an empty result.
    static MStatus query(const MArgDatabase& db, const host::UndoQueue& queue) {
        if (db.isFlagSet("-undoName")) {
            setResult(MString(queue.undoName()));
        } else if (db.isFlagSet("-redoName")) {
            setResult(MString(queue.redoName()));
        } else if (db.isFlagSet("-state")) {
            setResult(queue.enabled());
        } else if (db.isFlagSet("-undoQueueEmpty")) {
            // Emptiness is worked out from the entry count, so a queue with 1 entry answers false
            // and one with 0 answers true.
            setResult(queue.size() == 0);
        } else if (db.isFlagSet("-redoQueueEmpty")) {
            setResult(queue.redoSize() == 0);
        } else {
            displayError("undoInfo: say what to query (-undoName, -redoName, -state, -undoQueueEmpty, "
                         "-redoQueueEmpty)");
            return MStatus::kInvalidParameter;
        }
        return MStatus::kSuccess;
    }
};

} // namespace

HOST_BUILTIN_COMMAND(undo, UndoCommand);
HOST_BUILTIN_COMMAND(redo, RedoCommand);
HOST_BUILTIN_COMMAND(flushUndo, FlushUndoCommand);
HOST_BUILTIN_COMMAND(undoInfo, UndoInfoCommand);
