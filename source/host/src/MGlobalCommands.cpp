// MGlobal::executeCommand and its typed forms, on the command engine.
#include <maya/MGlobal.h>

#include <host/Commands.h>

namespace {

// Shared by all the forms below. The engine takes the undo flag before the display flag, the
// reverse of the order here; both are bool, so a swap would compile without complaint.
MStatus run(const MString& command, host::CommandResult& result, bool display, bool undoable) {
    return host::CommandEngine::instance().execute(command.str(), &result, undoable, display);
}

// The first value of the result as a double; false when it has none that reads as a number.
bool firstNumber(const host::CommandResult& result, double& value) {
    using Kind = host::CommandResult::Kind;
    switch (result.kind) {
    case Kind::Bool:
        value = result.boolValue ? 1.0 : 0.0;
        return true;
    case Kind::Int:
        value = result.intValue;
        return true;
    case Kind::Double:
        value = result.doubleValue;
        return true;
    // An array counts by its first element: {4, 7} reads as 4. An empty one has no number, which
    // the int and double forms turn into kFailure.
    case Kind::IntArray:
        if (result.intValues.empty()) {
            return false;
        }
        value = result.intValues.front();
        return true;
    case Kind::DoubleArray:
        if (result.doubleValues.empty()) {
            return false;
        }
        value = result.doubleValues.front();
        return true;
    default:
        break;
    }
    // The remaining kinds are read through their text, so a string result "12.5" still gives 12.5.
    // Only the first text is looked at.
    const std::vector<std::string> texts = result.texts();
    if (texts.empty()) {
        return false;
    }
    MString text(texts.front());
    if (!text.isDouble()) {
        return false;
    }
    value = text.asDouble();
    return true;
}

} // namespace

MStatus MGlobal::executeCommand(const MString& command, bool displayEnabled, bool undoEnabled) {
    host::CommandResult result;
    return run(command, result, displayEnabled, undoEnabled);
}

MStatus MGlobal::executeCommand(const MString& command, MString& result, bool displayEnabled,
                                bool undoEnabled) {
    host::CommandResult value;
    const MStatus status = run(command, value, displayEnabled, undoEnabled);
    if (status) {
        const std::vector<std::string> texts = value.texts();
        // An array is joined into one string by text(). Other kinds give their first text, or an
        // empty string when the command returned no value. A failed command leaves the caller's
        // string as it was.
        result = value.isArray() ? MString(value.text()) : MString(texts.empty() ? "" : texts.front());
    }
    return status;
}

MStatus MGlobal::executeCommand(const MString& command, int& result, bool displayEnabled, bool undoEnabled) {
    host::CommandResult value;
    MStatus status = run(command, value, displayEnabled, undoEnabled);
    double number = 0.0;
    // The command has already run by this point. If it succeeded without giving a number, the call
    // still returns kFailure and result keeps its old value.
    if (status && !firstNumber(value, number)) {
        return MStatus::kFailure;
    }
    if (status) {
        // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
        result = static_cast<int>(number);
    }
    return status;
}

MStatus MGlobal::executeCommand(const MString& command, double& result, bool displayEnabled,
                                bool undoEnabled) {
    host::CommandResult value;
    MStatus status = run(command, value, displayEnabled, undoEnabled);
    double number = 0.0;
    // Same rule as the int form: success without a number becomes kFailure and result is not
    // written. Here the fraction is kept.
    if (status && !firstNumber(value, number)) {
        return MStatus::kFailure;
    }
    if (status) {
        result = number;
    }
    return status;
}

MStatus MGlobal::executeCommand(const MString& command, MIntArray& result, bool displayEnabled,
                                bool undoEnabled) {
    host::CommandResult value;
    const MStatus status = run(command, value, displayEnabled, undoEnabled);
    if (!status) {
        return status;
    }
    // Cleared only once the command has succeeded, so a failing command leaves the caller's array
    // alone.
    result.clear();
    if (value.kind == host::CommandResult::Kind::IntArray) {
        for (const int v : value.intValues) {
            result.append(v);
        }
        return status;
    }
    // Kinds other than IntArray go through their texts, each of which has to read as an integer. A
    // bad item stops the loop with the earlier ones already stored: "3", "x" returns kFailure and
    // leaves {3}.
    for (const std::string& text : value.texts()) {
        const MString item(text);
        if (!item.isInt()) {
            return MStatus::kFailure;
        }
        result.append(item.asInt());
    }
    return status;
}

MStatus MGlobal::executeCommand(const MString& command, MDoubleArray& result, bool displayEnabled,
                                bool undoEnabled) {
    host::CommandResult value;
    const MStatus status = run(command, value, displayEnabled, undoEnabled);
    if (!status) {
        return status;
    }
    result.clear();
    using Kind = host::CommandResult::Kind;
    // An int array is accepted too, since each int converts to double exactly. Both lists are
    // appended, doubles first, so this relies on the list that does not match the kind being
    // empty.
    if (value.kind == Kind::DoubleArray || value.kind == Kind::IntArray) {
        for (const double v : value.doubleValues) {
            result.append(v);
        }
        for (const int v : value.intValues) {
            result.append(v);
        }
        return status;
    }
    // A text that is not a number ends the call with kFailure, and the items read before it stay
    // in result.
    for (const std::string& text : value.texts()) {
        const MString item(text);
        if (!item.isDouble()) {
            return MStatus::kFailure;
        }
        result.append(item.asDouble());
    }
    return status;
}

MStatus MGlobal::executeCommand(const MString& command, MStringArray& result, bool displayEnabled,
                                bool undoEnabled) {
    host::CommandResult value;
    const MStatus status = run(command, value, displayEnabled, undoEnabled);
    if (!status) {
        return status;
    }
    result.clear();
    // Any kind of result is accepted here, as nothing has to be parsed; a command without texts
    // gives an empty array.
    for (const std::string& text : value.texts()) {
        result.append(MString(text));
    }
    return status;
}

MString MGlobal::executeCommandStringResult(const MString& command, bool displayEnabled, bool undoEnabled,
                                            MStatus* status) {
    host::CommandResult value;
    const MStatus result = run(command, value, displayEnabled, undoEnabled);
    if (status != nullptr) {
        *status = result;
    }
    // A failed command gives an empty string, which a successful one may give as well, so status
    // is the way to tell them apart.
    return result ? MString(value.text()) : MString();
}
