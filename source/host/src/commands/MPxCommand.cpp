/*
 * Gives commands their result handling, their undo defaults and, for tool commands, the handover
 * to the undo queue. The result is not kept in the command object: setters, appenders and readers
 * all work on the engine's current result, reached through current(). Setting replaces that
 * result, while appending turns it into an array and widens its type where needed, from int to
 * double to string. A tool command ends through finalize, which calls doFinalize to record the
 * command text and, if the command is undoable and not yet queued, pass ownership of the object to
 * the queue.
 */
#include <maya/MPxCommand.h>
#include <maya/MPxToolCommand.h>

#include <host/commands/Commands.h>
#include <host/commands/ToolContexts.h>
#include <maya/MArgList.h>
#include <maya/MGlobal.h>

namespace {

// Returned by reference on purpose: assigning to it replaces the engine's result, whereas a copy
// would lose the change.
host::CommandResult& current() {
    return host::CommandEngine::instance().currentResult();
}

template <typename Array> auto toVector(const Array& values) {
    // Indexing may yield a const reference, which a vector cannot hold; decay_t strips it down to
    // the plain element type.
    std::vector<std::decay_t<decltype(values[0])>> out(values.length());
    for (unsigned int i = 0; i < values.length(); ++i) {
        out[i] = values[i];
    }
    return out;
}

// Callers may pass a null status when they do not want the outcome.
void report(MStatus* status, bool ok) {
    if (status != nullptr) {
        *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    }
}

} // namespace

MPxCommand::MPxCommand() = default;
MPxCommand::~MPxCommand() = default;

// A command that reports itself undoable needs its own undoIt and redoIt, since these defaults do
// nothing but return kNotImplemented.
MStatus MPxCommand::undoIt() {
    return MStatus::kNotImplemented;
}

MStatus MPxCommand::redoIt() {
    return MStatus::kNotImplemented;
}

bool MPxCommand::isUndoable() const {
    return undoable_;
}

bool MPxCommand::hasSyntax() const {
    return true;
}

MSyntax MPxCommand::syntax() const {
    return syntax_;
}

MStatus MPxCommand::setUndoable(bool undoable) {
    undoable_ = undoable;
    return MStatus::kSuccess;
}

MString MPxCommand::commandString() const {
    return commandString_;
}

MStatus MPxCommand::setCommandString(const MString& text) {
    commandString_ = text;
    return MStatus::kSuccess;
}

// ---- results ----

void MPxCommand::setResult(bool value) {
    current() = host::CommandResult::ofBool(value);
}

void MPxCommand::setResult(int value) {
    current() = host::CommandResult::ofInt(value);
}

void MPxCommand::setResult(double value) {
    current() = host::CommandResult::ofDouble(value);
}

void MPxCommand::setResult(const MString& value) {
    current() = host::CommandResult::ofString(value.str());
}

// Without this overload a string literal would pick setResult(bool), because C++ prefers the
// built-in pointer-to-bool conversion to building an MString.
void MPxCommand::setResult(const char* value) {
    setResult(MString(value));
}

void MPxCommand::setResult(const MIntArray& values) {
    current() = host::CommandResult::ofInts(toVector(values));
}

void MPxCommand::setResult(const MDoubleArray& values) {
    current() = host::CommandResult::ofDoubles(toVector(values));
}

void MPxCommand::setResult(const MStringArray& values) {
    std::vector<std::string> texts(values.length());
    for (unsigned int i = 0; i < values.length(); ++i) {
        texts[i] = values[i].str();
    }
    current() = host::CommandResult::ofStrings(std::move(texts));
}

void MPxCommand::appendToResult(int value) {
    using Kind = host::CommandResult::Kind;
    host::CommandResult& result = current();
    switch (result.kind) {
    case Kind::Int:
        // The new array is built from the old value before the assignment overwrites it: 3
        // followed by 4 gives {3, 4}.
        result = host::CommandResult::ofInts({result.intValue, value});
        return;
    case Kind::IntArray:
        result.intValues.push_back(value);
        return;
    case Kind::Double:
    case Kind::DoubleArray:
        // The result is already floating point, so the int is widened to match: 2.5 followed by 3
        // gives {2.5, 3.0}.
        appendToResult(static_cast<double>(value));
        return;
    case Kind::String:
    case Kind::StringArray:
        // Once the result holds strings, numbers join it as text and the array keeps a single
        // element type.
        appendToResult(MString(std::to_string(value)));
        return;
    // An empty result starts a new array here. A bool also lands here and is replaced, not kept as
    // a first element.
    default:
        result = host::CommandResult::ofInts({value});
        return;
    }
}

void MPxCommand::appendToResult(double value) {
    using Kind = host::CommandResult::Kind;
    host::CommandResult& result = current();
    switch (result.kind) {
    case Kind::Double:
        result = host::CommandResult::ofDoubles({result.doubleValue, value});
        return;
    case Kind::Int:
        result = host::CommandResult::ofDoubles({static_cast<double>(result.intValue), value});
        return;
    case Kind::DoubleArray:
        result.doubleValues.push_back(value);
        return;
    // The whole array changes type to take a double: {1, 2} followed by 0.5 becomes {1.0, 2.0,
    // 0.5}.
    case Kind::IntArray: {
        std::vector<double> values(result.intValues.begin(), result.intValues.end());
        values.push_back(value);
        result = host::CommandResult::ofDoubles(std::move(values));
        return;
    }
    case Kind::String:
    case Kind::StringArray:
        appendToResult(MString(host::formatNumber(value)));
        return;
    default:
        result = host::CommandResult::ofDoubles({value});
        return;
    }
}

void MPxCommand::appendToResult(const MString& value) {
    using Kind = host::CommandResult::Kind;
    host::CommandResult& result = current();
    // A string array grows in place; the general path below would rebuild it on each append.
    if (result.kind == Kind::StringArray) {
        result.stringValues.push_back(value.str());
        return;
    }
    // Whatever the result held becomes the first strings of the array.
    std::vector<std::string> values = result.texts();
    values.push_back(value.str());
    result = host::CommandResult::ofStrings(std::move(values));
}

void MPxCommand::appendToResult(const char* value) {
    appendToResult(MString(value));
}

void MPxCommand::clearResult() {
    current().clear();
}

bool MPxCommand::isCurrentResultArray() {
    return current().isArray();
}

// A single value and an array of the same type report the same result type; isCurrentResultArray
// tells them apart. A bool counts as kLong.
MPxCommand::MResultType MPxCommand::currentResultType() {
    using Kind = host::CommandResult::Kind;
    switch (current().kind) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::IntArray:
        return kLong;
    case Kind::Double:
    case Kind::DoubleArray:
        return kDouble;
    case Kind::String:
    case Kind::StringArray:
        return kString;
    case Kind::None:
        break;
    }
    return kNoArg;
}

int MPxCommand::currentIntResult(MStatus* status) {
    const host::CommandResult& result = current();
    using Kind = host::CommandResult::Kind;
    // On a mismatch the stored intValue is still returned, so only status shows whether the number
    // is meaningful.
    report(status, result.kind == Kind::Int || result.kind == Kind::Bool);
    return result.kind == Kind::Bool ? (result.boolValue ? 1 : 0) : result.intValue;
}

double MPxCommand::currentDoubleResult(MStatus* status) {
    const host::CommandResult& result = current();
    // The kind must match exactly: an int result is reported as a failure here, not widened.
    report(status, result.kind == host::CommandResult::Kind::Double);
    return result.doubleValue;
}

MString MPxCommand::currentStringResult(MStatus* status) {
    const host::CommandResult& result = current();
    report(status, result.kind == host::CommandResult::Kind::String);
    return MString(result.stringValue);
}

MStatus MPxCommand::getCurrentResult(MIntArray& values) {
    const host::CommandResult& result = current();
    // A single int is not wrapped into an array. On failure the caller's values stay unchanged.
    if (result.kind != host::CommandResult::Kind::IntArray) {
        return MStatus::kFailure;
    }
    values = MIntArray(result.intValues.data(), static_cast<unsigned int>(result.intValues.size()));
    return MStatus::kSuccess;
}

MStatus MPxCommand::getCurrentResult(MDoubleArray& values) {
    const host::CommandResult& result = current();
    if (result.kind != host::CommandResult::Kind::DoubleArray) {
        return MStatus::kFailure;
    }
    values = MDoubleArray(result.doubleValues.data(), static_cast<unsigned int>(result.doubleValues.size()));
    return MStatus::kSuccess;
}

MStatus MPxCommand::getCurrentResult(MStringArray& values) {
    const host::CommandResult& result = current();
    if (result.kind != host::CommandResult::Kind::StringArray) {
        return MStatus::kFailure;
    }
    values.clear();
    for (const std::string& text : result.stringValues) {
        values.append(MString(text));
    }
    return MStatus::kSuccess;
}

void MPxCommand::displayInfo(const MString& message) {
    MGlobal::displayInfo(message);
}

void MPxCommand::displayWarning(const MString& message, bool) {
    MGlobal::displayWarning(message);
}

void MPxCommand::displayError(const MString& message, bool) {
    MGlobal::displayError(message);
}

// ---- tool command ----

MPxToolCommand::MPxToolCommand() = default;
MPxToolCommand::~MPxToolCommand() = default;

// Cancelling relies on the tool's own undoIt; a tool that does not override it gets
// kNotImplemented back.
MStatus MPxToolCommand::cancel() {
    return undoIt();
}

MStatus MPxToolCommand::finalize() {
    // The empty list makes doFinalize keep whatever command string was set before.
    MArgList command;
    return doFinalize(command);
}

MStatus MPxToolCommand::doFinalize(MArgList& command) {
    if (command.length() > 0) {
        setCommandString(MString(command.text()));
    }
    // queued_ stops a second finalize from wrapping the same object in another unique_ptr, which
    // would delete it twice. The engine is asked next, and if it takes over the finalizing,
    // nothing is pushed here.
    if (queued_ || host::CommandEngine::instance().finalizeRunning(this)) {
        return MStatus::kSuccess;
    }
    host::UndoQueue& queue = host::UndoQueue::instance();
    // Leaving here keeps ownership as it was, because the tool contexts have not been told to
    // forget the object.
    if (!isUndoable() || !queue.enabled()) {
        return MStatus::kSuccess;
    }
    // The tool's context made this object; from here on the queue owns it (and may delete it).
    queued_ = true;
    // The contexts must let go before the push, or two owners would hold the object. Since the
    // queue may delete it during push, no member may be touched afterwards; queued_ is set and the
    // command string read beforehand.
    host::ToolContexts::instance().forgetToolCommand(this);
    return queue.push(std::unique_ptr<MPxCommand>(this), commandString().str());
}
