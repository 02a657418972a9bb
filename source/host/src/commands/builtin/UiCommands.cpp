// hotkeySet, inViewMessage and scriptHandler: the user interface commands a plug-in calls, kept as
// state (host/UiState.h) and, for script handlers, registered with the script bridge. None of them
// changes the scene, so none is undoable.

#include <host/commands/Commands.h>
#include <host/commands/UiState.h>
#include <host/script/ScriptBridge.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <string>

namespace {

// Checks the arguments of three interface commands and then reads or updates the shared UiState,
// which keeps what they set between calls. Each doIt parses with its own syntax, returns at once
// on a parse error, and reports a wrong combination of flags with displayError and
// kInvalidParameter before it changes any state. Hotkey sets are named by a positional object,
// fetched here as an empty string when there is none, while the other two commands take their text
// from flags. Script handlers are also passed to the ScriptBridge, so that command keeps two
// singletons in step.
std::string firstObject(const MArgDatabase& arguments) {
    MStringArray objects;
    arguments.getObjects(objects);
    return objects.length() > 0 ? objects[0].asChar() : std::string();
}

// hotkeySet NAME [-source SET] [-current]: makes a set. hotkeySet -e -current NAME: makes it the
// current set. hotkeySet -q -current: the current set's name. hotkeySet -exists NAME: whether it
// exists. hotkeySet -q -hotkeySetArray: every set.
class HotkeySetCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        // The flag takes no value, so in "-e -current NAME" the parser delivers NAME as the
        // object. This lets one flag serve create, edit and query alike.
        syntax.addFlag("-cu", "-current");
        syntax.addFlag("-ex", "-exists");
        syntax.addFlag("-src", "-source", MSyntax::kString);
        syntax.addFlag("-hsa", "-hotkeySetArray");
        // Between zero and one object: queries need no name, and two names in one call are a parse
        // error. The modes that do need a name test for it in doIt.
        syntax.setObjectType(MSyntax::kStringObjects, 0, 1);
        syntax.enableQuery(true);
        syntax.enableEdit(true);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        host::UiState& ui = host::UiState::instance();
        const std::string name = firstObject(arguments);
        // Tested before the query mode, so -exists gives the same answer with and without -q. Any
        // other flags in the call are then ignored.
        if (arguments.isFlagSet("-exists")) {
            if (name.empty()) {
                displayError("hotkeySet: -exists needs the set's name");
                return MStatus::kInvalidParameter;
            }
            setResult(ui.hasHotkeySet(name));
            return MStatus::kSuccess;
        }
        // Queries come before the test for an empty name because they ask about the whole
        // collection. With both flags given, -current wins.
        if (arguments.isQuery()) {
            if (arguments.isFlagSet("-current")) {
                setResult(MString(ui.currentHotkeySet().c_str()));
            } else if (arguments.isFlagSet("-hotkeySetArray")) {
                MStringArray names;
                for (const std::string& set : ui.hotkeySets()) {
                    names.append(MString(set.c_str()));
                }
                setResult(names);
            } else {
                displayError("hotkeySet: query -current or -hotkeySetArray");
                return MStatus::kInvalidParameter;
            }
            return MStatus::kSuccess;
        }
        if (name.empty()) {
            displayError("hotkeySet: name the hotkey set");
            return MStatus::kInvalidParameter;
        }
        if (arguments.isEdit()) {
            // setCurrentHotkeySet reports whether it succeeded, and a false result is taken to
            // mean an unknown set. An edit without -current changes nothing and just returns the
            // name.
            if (arguments.isFlagSet("-current") && !ui.setCurrentHotkeySet(name)) {
                displayError(MString("hotkeySet: hotkey set '") + name.c_str() + "' does not exist");
                return MStatus::kInvalidParameter;
            }
            setResult(MString(name.c_str()));
            return MStatus::kSuccess;
        }
        return create(arguments, name);
    }

private:
    static MStatus create(const MArgDatabase& arguments, const std::string& name) {
        host::UiState& ui = host::UiState::instance();
        // The source is checked before the set is added, so a wrong source name leaves no new set
        // behind.
        if (arguments.isFlagSet("-source")) {
            const std::string source = arguments.flagArgumentString("-source", 0).asChar();
            if (!ui.hasHotkeySet(source)) {
                displayError(MString("hotkeySet: source hotkey set '") + source.c_str() + "' does not exist");
                return MStatus::kInvalidParameter;
            }
        }
        // Adding doubles as the test for duplicates: a name already in use makes it return false,
        // and the command fails without changing the current set.
        if (!ui.addHotkeySet(name)) {
            displayError(MString("hotkeySet: hotkey set '") + name.c_str() + "' already exists");
            return MStatus::kInvalidParameter;
        }
        if (arguments.isFlagSet("-current")) {
            // This has to follow the add, since only an existing set can become current.
            ui.setCurrentHotkeySet(name);
        }
        setResult(MString(name.c_str()));
        return MStatus::kSuccess;
    }
};

// inViewMessage -message / -assistMessage / -statusMessage TEXT [-position P] [-dragKill] [-fade] ...:
// records the message and shows it in the log as information.
class InViewMessageCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-msg", "-message", MSyntax::kString);
        syntax.addFlag("-amg", "-assistMessage", MSyntax::kString);
        syntax.addFlag("-smg", "-statusMessage", MSyntax::kString);
        syntax.addFlag("-pos", "-position", MSyntax::kString);
        syntax.addFlag("-dk", "-dragKill");
        syntax.addFlag("-f", "-fade");
        // This and the other display options below, from the fade times to the font size, are
        // declared so that calls using them parse. The recorded message takes its position,
        // dragKill and fade from the flags and none of these.
        syntax.addFlag("-fit", "-fadeInTime", MSyntax::kLong);
        syntax.addFlag("-fst", "-fadeStayTime", MSyntax::kLong);
        syntax.addFlag("-fot", "-fadeOutTime", MSyntax::kLong);
        syntax.addFlag("-a", "-alpha", MSyntax::kDouble);
        syntax.addFlag("-bkc", "-backColor", MSyntax::kLong);
        syntax.addFlag("-fs", "-fontSize", MSyntax::kLong);
        syntax.addFlag("-clr", "-clear", MSyntax::kString);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        host::InViewMessage message;
        // The first kind present in this order wins, so with both -message and -statusMessage the
        // status text is dropped. The kind is stored without its dash, which is added only to look
        // up the flag.
        for (const char* kind : {"message", "assistMessage", "statusMessage"}) {
            const std::string flag = std::string("-") + kind;
            if (arguments.isFlagSet(flag.c_str())) {
                message.kind = kind;
                message.text = arguments.flagArgumentString(flag.c_str(), 0).asChar();
                break;
            }
        }
        // An empty kind means that no text flag was given; a text flag with an empty string still
        // counts as a message. A call with only -clear succeeds and records nothing.
        if (message.kind.empty()) {
            if (arguments.isFlagSet("-clear")) {
                return MStatus::kSuccess;
            }
            displayError("inViewMessage: give -message, -assistMessage or -statusMessage");
            return MStatus::kInvalidParameter;
        }
        if (arguments.isFlagSet("-position")) {
            message.position = arguments.flagArgumentString("-position", 0).asChar();
        }
        message.dragKill = arguments.isFlagSet("-dragKill");
        message.fade = arguments.isFlagSet("-fade");
        // The text must be shown before the next line, which moves the message into the state and
        // leaves this object's strings unspecified.
        displayInfo(MString(message.text.c_str()));
        host::UiState::instance().addInViewMessage(std::move(message));
        return MStatus::kSuccess;
    }
};

// scriptHandler -name FUNCTION -command TEXT: runs TEXT whenever the script bridge sees a call of
// FUNCTION; -result TEXT: what string-result calls of FUNCTION return. An empty text removes it.
// scriptHandler -q -name FUNCTION -command / -result: what is registered ("" when nothing).
class ScriptHandlerCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-n", "-name", MSyntax::kString);
        // Flags normally lose their values in query mode. This keeps the string after -name there,
        // and false makes it mandatory, so a query can say which function it asks about.
        syntax.makeFlagQueryWithFullArgs("-n", false);
        syntax.addFlag("-c", "-command", MSyntax::kString);
        syntax.addFlag("-r", "-result", MSyntax::kString);
        syntax.enableQuery(true);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        const std::string name =
            arguments.isFlagSet("-name") ? arguments.flagArgumentString("-name", 0).asChar() : std::string();
        if (name.empty()) {
            displayError("scriptHandler: -name FUNCTION is required");
            return MStatus::kInvalidParameter;
        }
        const bool command = arguments.isFlagSet("-command");
        const bool result = arguments.isFlagSet("-result");
        // Equal values mean that both flags are given or neither is, so this one test refuses both
        // cases and leaves exactly one of them set.
        if (command == result) {
            displayError("scriptHandler: give one of -command or -result");
            return MStatus::kInvalidParameter;
        }
        host::UiState& ui = host::UiState::instance();
        if (arguments.isQuery()) {
            // The answer comes from the UiState copy, not from the bridge.
            const std::string text = command ? ui.scriptHandlerCommand(name) : ui.scriptHandlerResult(name);
            setResult(MString(text.c_str()));
            return MStatus::kSuccess;
        }
        // Read only after the query branch, since in a query -command and -result carry no text.
        const std::string text = arguments.flagArgumentString(command ? "-command" : "-result", 0).asChar();
        host::ScriptBridge& bridge = host::ScriptBridge::instance();
        // The bridge gets the text to act on and UiState keeps it for queries. Both must be
        // updated together, or a query would report something other than what is registered. An
        // empty text takes the same path.
        if (command) {
            bridge.setHandler(name, text);
            ui.setScriptHandlerCommand(name, text);
        } else {
            bridge.setResult(name, text);
            ui.setScriptHandlerResult(name, text);
        }
        return MStatus::kSuccess;
    }
};

} // namespace

HOST_BUILTIN_COMMAND(hotkeySet, HotkeySetCommand);
HOST_BUILTIN_COMMAND(inViewMessage, InViewMessageCommand);
HOST_BUILTIN_COMMAND(scriptHandler, ScriptHandlerCommand);
