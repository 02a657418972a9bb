// MGlobal::executeCommand and its typed forms, on the command engine.
#include <maya/MGlobal.h>

#include <host/commands/Commands.h>

namespace {

// The engine takes undoable before display, the reverse of the order used in this file. Both are
// bools, so a swap here would compile without complaint.
MStatus run(const MString& command, host::CommandResult& result, bool display, bool undoable) {
    return host::CommandEngine::instance().execute(command.str(), &result, undoable, display);
}

// The first value of the result as a double; false when it has none that reads as a number.
bool firstNumber(const host::CommandResult& result, double& value) {
    using Kind = host::CommandResult::Kind;
    // Arrays give only their first element, so {4, 5} reads as 4. An empty array returns false and
    // leaves value untouched.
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
    // Results without a number of their own, such as strings, go on to be judged by their first
    // text.
    default:
        break;
    }
    const std::vector<std::string> texts = result.texts();
    if (texts.empty()) {
        return false;
    }
    MString text(texts.front());
    // The check comes before the conversion so that text which is not a number is reported as a
    // failure instead of being passed on as some value.
    if (!text.isDouble()) {
        return false;
    }
    value = text.asDouble();
    return true;
}

// Runs the command and, when it succeeded, hands its result to `convert`, which may still fail.
template <typename Convert>
MStatus runAndConvert(const MString& command, bool display, bool undoable, Convert convert) {
    host::CommandResult value;
    // A failed command returns before convert runs, so the caller's result keeps its old contents,
    // arrays included.
    const MStatus status = run(command, value, display, undoable);
    if (!status) {
        return status;
    }
    const MStatus converted = convert(value);
    // On success the engine's own status is returned; the conversion's status replaces it only
    // when the conversion failed.
    return converted ? status : converted;
}

// The first value as a number, converted to the result's type.
template <typename Number> MStatus firstNumberInto(const host::CommandResult& value, Number& result) {
    double number = 0.0;
    if (!firstNumber(value, number)) {
        return MStatus::kFailure;
    }
    // For an int result the cast cuts off the fraction: a command returning 2.7 gives 2, and -2.7
    // gives -2.
    result = static_cast<Number>(number);
    return MStatus::kSuccess;
}

// Each text of the result read as an item of the array; fails at the first one that does not read.
template <typename Array, typename Reads, typename Read>
MStatus textsInto(const host::CommandResult& value, Array& result, Reads reads, Read read) {
    // Items are appended as they are read, so a failure keeps the earlier ones: with "3", "x", "5"
    // read as ints, result ends as {3} and the status is a failure.
    for (const std::string& text : value.texts()) {
        const MString item(text);
        if (!reads(item)) {
            return MStatus::kFailure;
        }
        result.append(read(item));
    }
    return MStatus::kSuccess;
}

} // namespace

MStatus MGlobal::executeCommand(const MString& command, bool displayEnabled, bool undoEnabled) {
    host::CommandResult result;
    // The engine still gets a place to write its result, which is dropped here; only the status
    // reaches the caller.
    return run(command, result, displayEnabled, undoEnabled);
}

MStatus MGlobal::executeCommand(const MString& command, MString& result, bool displayEnabled,
                                bool undoEnabled) {
    return runAndConvert(command, displayEnabled, undoEnabled, [&](const host::CommandResult& value) {
        const std::vector<std::string> texts = value.texts();
        // An array is given as one joined text, a single value as its first text. A result with no
        // texts yields an empty string and still counts as success.
        result = value.isArray() ? MString(value.text()) : MString(texts.empty() ? "" : texts.front());
        return MStatus(MStatus::kSuccess);
    });
}

// Accepts more than int results: true gives 1, the array {2.7, 9.0} gives 2, and a string is taken
// if it reads as a number. An empty array is a failure and leaves result as it was.
MStatus MGlobal::executeCommand(const MString& command, int& result, bool displayEnabled, bool undoEnabled) {
    return runAndConvert(command, displayEnabled, undoEnabled,
                         [&](const host::CommandResult& value) { return firstNumberInto(value, result); });
}

MStatus MGlobal::executeCommand(const MString& command, double& result, bool displayEnabled,
                                bool undoEnabled) {
    return runAndConvert(command, displayEnabled, undoEnabled,
                         [&](const host::CommandResult& value) { return firstNumberInto(value, result); });
}

MStatus MGlobal::executeCommand(const MString& command, MIntArray& result, bool displayEnabled,
                                bool undoEnabled) {
    return runAndConvert(command, displayEnabled, undoEnabled, [&](const host::CommandResult& value) {
        // Clearing happens inside the conversion, after the command has succeeded, so the array is
        // emptied only when new values are about to be read.
        result.clear();
        if (value.kind == host::CommandResult::Kind::IntArray) {
            for (const int v : value.intValues) {
                result.append(v);
            }
            return MStatus(MStatus::kSuccess);
        }
        // Results of other kinds, double arrays among them, go through their texts, and each text
        // must read as an int.
        return textsInto(
            value, result, [](const MString& item) { return item.isInt(); },
            [](const MString& item) { return item.asInt(); });
    });
}

MStatus MGlobal::executeCommand(const MString& command, MDoubleArray& result, bool displayEnabled,
                                bool undoEnabled) {
    return runAndConvert(command, displayEnabled, undoEnabled, [&](const host::CommandResult& value) {
        result.clear();
        using Kind = host::CommandResult::Kind;
        // Integers widen to double without loss, so both array kinds are copied directly. The two
        // loops run one after the other, which relies on the vector that does not match the kind
        // being empty.
        if (value.kind == Kind::DoubleArray || value.kind == Kind::IntArray) {
            for (const double v : value.doubleValues) {
                result.append(v);
            }
            for (const int v : value.intValues) {
                result.append(v);
            }
            return MStatus(MStatus::kSuccess);
        }
        return textsInto(
            value, result, [](const MString& item) { return item.isDouble(); },
            [](const MString& item) { return item.asDouble(); });
    });
}

MStatus MGlobal::executeCommand(const MString& command, MStringArray& result, bool displayEnabled,
                                bool undoEnabled) {
    return runAndConvert(command, displayEnabled, undoEnabled, [&](const host::CommandResult& value) {
        result.clear();
        // No text is rejected here, so once the command has succeeded this form succeeds too.
        for (const std::string& text : value.texts()) {
            result.append(MString(text));
        }
        return MStatus(MStatus::kSuccess);
    });
}

MString MGlobal::executeCommandStringResult(const MString& command, bool displayEnabled, bool undoEnabled,
                                            MStatus* status) {
    host::CommandResult value;
    const MStatus result = run(command, value, displayEnabled, undoEnabled);
    if (status != nullptr) {
        *status = result;
    }
    // A failed command gives an empty string, just as an empty result may. A caller that must tell
    // them apart has to pass status.
    return result ? MString(value.text()) : MString();
}
