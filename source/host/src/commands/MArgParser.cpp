/*
 * Checks a command's argument tokens against its declared syntax and then answers questions about
 * them. The constructor does all the parsing: a first pass finds the query or edit mode, a second
 * splits the tokens into flag uses and positional tokens, and the positional ones are then shared
 * out between command arguments and objects. The getters read the stored tokens again as the type
 * asked for and report trouble through a status. A flag use names its flag by position in the
 * syntax's flag list, so that list must keep its order while the parser lives. MArgDatabase adds
 * getters that turn names into selection lists.
 */
#include <maya/MArgDatabase.h>
#include <maya/MArgParser.h>

#include <host/values/ArgToken.h>
#include <host/graph/Scene.h>
#include <maya/MGlobal.h>

#include <cmath>

namespace {

// Status pointers are optional throughout the class, so the null test is kept in one place.
void report(MStatus* status, const MStatus& result) {
    if (status != nullptr) {
        *status = result;
    }
}

// Only tests whether the token can be read; the value is thrown away and read again by the
// getters.
bool readsAs(const MArgList::Token& token, MSyntax::MArgType type) {
    switch (type) {
    case MSyntax::kBoolean: {
        bool value = false;
        return MArgList::readBool(token, value);
    }
    case MSyntax::kLong: {
        int value = 0;
        return MArgList::readInt(token, value);
    }
    case MSyntax::kUnsigned: {
        int value = 0;
        // Read as a signed int first so that -1 can be refused instead of wrapping to a large
        // value.
        return MArgList::readInt(token, value) && value >= 0;
    }
    case MSyntax::kDouble:
    case MSyntax::kDistance:
    case MSyntax::kAngle:
    case MSyntax::kTime: {
        double value = 0.0;
        return MArgList::readDouble(token, value);
    }
    case MSyntax::kString:
    // Only the text is tested here. Whether an item of that name exists shows later, when
    // addByName() resolves it.
    case MSyntax::kSelectionItem: {
        std::string value;
        return MArgList::readString(token, value);
    }
    case MSyntax::kNoArg:
    case MSyntax::kLastArgType:
        break;
    }
    return false;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// None means the token is no mode switch: either it is not a flag, or it is one of the command's
// own.
enum class Mode { None, Query, Edit };

// Whether the flag token at `index` switches the command's mode (see the header for the "-e" rule).
Mode modeAt(const MSyntax& syntax, const MArgList& args, unsigned int index) {
    const MArgList::Token* token = args.token(index);
    if (token == nullptr || token->kind != MArgList::Kind::Flag) {
        return Mode::None;
    }
    const std::string& name = token->text;
    // The long spellings switch the mode without looking at the command's own flags; only the
    // short ones can be ambiguous.
    if (name == "-query") {
        return Mode::Query;
    }
    if (name == "-edit") {
        return Mode::Edit;
    }
    if (name != "-q" && name != "-e") {
        return Mode::None;
    }
    const Mode mode = name == "-q" ? Mode::Query : Mode::Edit;
    const MSyntax::Flag* own = syntax.findFlag(name);
    // The command has no short flag of this name, so the token can only mean the mode. Whether
    // that mode is enabled is left to parse(), which has an error message for it.
    if (own == nullptr || own->shortName != name) {
        return mode;
    }
    const bool modeEnabled = mode == Mode::Query ? syntax.queryEnabled() : syntax.editEnabled();
    // With the mode disabled there is no ambiguity, and the token is the command's own flag.
    if (!modeEnabled) {
        return Mode::None;
    }
    // A flag without arguments gives nothing to tell the two meanings apart, so the mode wins.
    if (own->argTypes.empty()) {
        return mode;
    }
    // The next token decides. If the command's own "-e" takes a double, "-e 0.5" is that flag,
    // while "-e" as the last token switches to edit mode.
    const MArgList::Token* next = args.token(index + 1);
    return next != nullptr && readsAs(*next, own->argTypes.front()) ? Mode::None : mode;
}

MStatus parseError(const std::string& message) {
    return host::Scene::fail(message, MStatus::kInvalidParameter);
}

std::string argumentTypes(const MSyntax::Flag& flag) {
    std::string text;
    for (std::size_t i = 0; i < flag.argTypes.size(); ++i) {
        text += (i > 0 ? ", " : "") + std::string(MSyntax::typeName(flag.argTypes[i]));
    }
    return text;
}

// Objects given as a brace list count one by one.
void addObject(MArgList& objects, const MArgList::Token& token) {
    // Recursion flattens nested lists, so {a, {b, c}} counts as three objects against the limits
    // checked in parse().
    if (token.kind == MArgList::Kind::Array) {
        for (const MArgList::Token& element : token.elements) {
            addObject(objects, element);
        }
    } else {
        objects.addToken(token);
    }
}

} // namespace

MArgParser::MArgParser(const MSyntax& syntax, const MArgList& args, MStatus* status) : syntax_(syntax) {
    // Parsing stops at the first error and what was stored up to then remains, so check the status
    // before using the getters.
    report(status, parse(args));
}

MStatus MArgParser::parse(const MArgList& args) {
    const unsigned int count = args.length();
    // The mode needs a pass of its own because it may follow the flags it affects: in "-width
    // -query", the second pass must already know at "-width" that no argument is due.
    for (unsigned int i = 0; i < count; ++i) {
        const Mode mode = modeAt(syntax_, args, i);
        const std::string& name = args.token(i)->text;
        if (mode == Mode::Query) {
            if (!syntax_.queryEnabled()) {
                return parseError("Invalid flag " + quoted(name) + ": the command has no query mode");
            }
            query_ = true;
        } else if (mode == Mode::Edit) {
            if (!syntax_.editEnabled()) {
                return parseError("Invalid flag " + quoted(name) + ": the command has no edit mode");
            }
            edit_ = true;
        }
    }
    if (query_ && edit_) {
        return parseError("The query and edit modes cannot be used together");
    }

    // Positional tokens are collected first and given their roles later, since they may stand
    // before, between or after the flags.
    std::vector<MArgList::Token> positional;
    unsigned int i = 0;
    while (i < count) {
        const MArgList::Token& token = *args.token(i);
        if (token.kind != MArgList::Kind::Flag) {
            positional.push_back(token);
            ++i;
            continue;
        }
        // The first pass has already recorded the mode. Both passes ask modeAt(), so they agree on
        // which tokens are mode switches.
        if (modeAt(syntax_, args, i) != Mode::None) {
            ++i;
            continue;
        }
        const MSyntax::Flag* flag = syntax_.findFlag(token.text);
        if (flag == nullptr) {
            return parseError("Invalid flag " + quoted(token.text));
        }
        // findFlag() returns a pointer into the syntax's flag list, so the distance from its start
        // is the flag's index. It is the same for the short and the long name, which lets the
        // check below catch a repeat under the other spelling.
        const std::size_t flagIndex = static_cast<std::size_t>(flag - syntax_.flags().data());
        if (!flag->multiUse) {
            for (const FlagUse& use : uses_) {
                if (use.flag == flagIndex) {
                    return parseError("Flag " + quoted(flag->longName) + " can be used only once");
                }
            }
        }
        const unsigned int wanted = static_cast<unsigned int>(flag->argTypes.size());
        // How many arguments to take depends on the mode. For a flag with two declared arguments,
        // that is two outside query mode and none in a plain query. With queryWithFullArgs a query
        // needs both, unless they are optional too; then it takes both or none.
        unsigned int taken = wanted;
        if (query_ && !flag->queryWithFullArgs) {
            taken = 0;
        } else if (query_ && flag->queryArgsOptional) {
            for (unsigned int k = 0; k < wanted; ++k) {
                const MArgList::Token* argument = args.token(i + 1 + k);
                if (argument == nullptr || !readsAs(*argument, flag->argTypes[k])) {
                    // All or nothing: if one argument does not fit, none is taken, and the tokens
                    // after the flag are then handled as positional tokens or flags of their own.
                    taken = 0;
                    break;
                }
            }
        }
        for (unsigned int k = 0; k < taken; ++k) {
            const MArgList::Token* argument = args.token(i + 1 + k);
            if (argument == nullptr) {
                return parseError("Flag " + quoted(token.text) + " needs " + std::to_string(wanted) +
                                  (wanted == 1 ? " argument (" : " arguments (") + argumentTypes(*flag) +
                                  ")");
            }
            if (!readsAs(*argument, flag->argTypes[k])) {
                // A list token carries its content in its elements and not in its text, so it is
                // described by a word.
                const std::string given =
                    argument->kind == MArgList::Kind::Array ? "a list" : quoted(argument->text);
                return parseError("Flag " + quoted(token.text) + ": argument " + std::to_string(k + 1) +
                                  " must be " + MSyntax::typeName(flag->argTypes[k]) + ", not " + given);
            }
        }
        // The slice leaves out its end index. With the flag at 2 and two arguments taken, tokens 3
        // and 4 are stored and parsing goes on at 5. A use without arguments is stored as well,
        // with an empty slice, so isFlagSet() can see it.
        uses_.push_back(FlagUse{flagIndex, args.slice(i + 1, i + 1 + taken)});
        i += 1 + taken;
    }

    const std::vector<MSyntax::MArgType>& commandTypes = syntax_.commandArgs();
    std::size_t next = 0;
    // Declared command arguments are filled first, in order; next then stays at the first token
    // left over for the objects.
    for (; next < positional.size() && next < commandTypes.size(); ++next) {
        // A brace list is let through for a string argument, whatever readString() makes of it.
        if (!readsAs(positional[next], commandTypes[next]) &&
            !(positional[next].kind == MArgList::Kind::Array && commandTypes[next] == MSyntax::kString)) {
            return parseError("Argument " + std::to_string(next + 1) + " must be " +
                              MSyntax::typeName(commandTypes[next]) + ", not " +
                              quoted(positional[next].text));
        }
        commandArgs_.addToken(positional[next]);
    }
    // A query may leave out command arguments, so in that mode getters can meet an index with no
    // token.
    if (next < commandTypes.size() && !query_) {
        return parseError("Too few arguments: the command takes " + std::to_string(commandTypes.size()));
    }
    for (; next < positional.size(); ++next) {
        // Without an object format, any positional token beyond the declared arguments is an
        // error.
        if (syntax_.objectFormat() == MSyntax::kNone) {
            return parseError("Unexpected argument " + quoted(positional[next].text));
        }
        addObject(objects_, positional[next]);
    }
    const unsigned int objectCount = objects_.length();
    if (objectCount > syntax_.maxObjects()) {
        return parseError("Too many objects: the command takes at most " +
                          std::to_string(syntax_.maxObjects()));
    }
    // No objects at all is accepted when the selection stands in for them. One object where two
    // are needed is still an error, even with that option.
    if (objectCount < syntax_.minObjects() && !(objectCount == 0 && syntax_.selectionAsDefault())) {
        return parseError("Too few objects: the command needs at least " +
                          std::to_string(syntax_.minObjects()));
    }
    return MStatus::kSuccess;
}

// ---- flags ----

const MSyntax::Flag* MArgParser::lookUp(const char* flag, MStatus* status) const {
    const MSyntax::Flag* found = syntax_.findFlag(flag != nullptr ? flag : "");
    report(status, found != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return found;
}

// Three outcomes: an undeclared name gives false and kInvalidParameter, a declared but unused flag
// gives false with success, and a used one gives true. The name may come without its dash.
bool MArgParser::isFlagSet(const char* flag, MStatus* status) const {
    const std::string name = MSyntax::withDash(flag != nullptr ? flag : "");
    const MSyntax::Flag* declared = syntax_.findFlag(name);
    if (declared == nullptr) {
        // The mode flags are not declared; asking for them asks for the mode.
        if (name == "-q" || name == "-query" || name == "-e" || name == "-edit") {
            report(status, MStatus::kSuccess);
            // The character after the dash tells the modes apart for both spellings, "-q" and
            // "-query". This is reached only if the command declares no flag of that name; a
            // declared one is answered by its uses below.
            return name[1] == 'q' ? query_ : edit_;
        }
        report(status, MStatus::kInvalidParameter);
        return false;
    }
    report(status, MStatus::kSuccess);
    return numberOfFlagUses(flag) > 0;
}

// An undeclared flag counts as zero uses, the same as a declared one that was not given.
unsigned int MArgParser::numberOfFlagUses(const char* flag) const {
    const MSyntax::Flag* declared = lookUp(flag, nullptr);
    if (declared == nullptr) {
        return 0;
    }
    const std::size_t index = static_cast<std::size_t>(declared - syntax_.flags().data());
    unsigned int uses = 0;
    for (const FlagUse& use : uses_) {
        uses += use.flag == index ? 1 : 0;
    }
    return uses;
}

const MArgParser::FlagUse* MArgParser::firstUse(const char* flag, MStatus* status) const {
    const MSyntax::Flag* declared = lookUp(flag, status);
    if (declared == nullptr) {
        return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(declared - syntax_.flags().data());
    for (const FlagUse& use : uses_) {
        if (use.flag == index) {
            return &use;
        }
    }
    // Replaces the success that lookUp() reported, so callers can tell a declared flag that was
    // not given (kFailure) from an undeclared one (kInvalidParameter).
    report(status, MStatus::kFailure);
    return nullptr;
}

// Looks only at the flag's first use; for later uses of a multi-use flag, go through
// getFlagArgumentList().
const MArgList::Token* MArgParser::flagToken(const char* flag, unsigned int index, MStatus* status) const {
    const FlagUse* use = firstUse(flag, status);
    if (use == nullptr) {
        return nullptr;
    }
    const MArgList::Token* token = use->args.token(index);
    // A flag that is set may still have no token at this index, for example when a query took no
    // arguments for it.
    report(status, token != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return token;
}

namespace {

// Shared by the typed getters: without a token it passes on the lookup's status and leaves the
// result alone, otherwise the given reader decides between success and kInvalidParameter.
template <typename T, typename Read>
MStatus readToken(const MArgList::Token* token, MStatus lookedUp, T& result, Read read) {
    if (token == nullptr) {
        return lookedUp;
    }
    return read(*token, result) ? MStatus::kSuccess : MStatus::kInvalidParameter;
}

// Writes the value only on success, so a token of -1 leaves the caller's number unchanged.
bool readUnsigned(const MArgList::Token& token, unsigned int& value) {
    int number = 0;
    if (!MArgList::readInt(token, number) || number < 0) {
        return false;
    }
    value = static_cast<unsigned int>(number);
    return true;
}

bool readMString(const MArgList::Token& token, MString& value) {
    std::string text;
    if (!MArgList::readString(token, text)) {
        return false;
    }
    value = MString(text);
    return true;
}

} // namespace

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, bool& result) const {
    MStatus status;
    // The lookup is a statement of its own, so status is filled in before readToken() receives a
    // copy of it.
    const MArgList::Token* token = flagToken(flag, index, &status);
    return readToken(token, status, result, &MArgList::readBool);
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, int& result) const {
    MStatus status;
    const MArgList::Token* token = flagToken(flag, index, &status);
    return readToken(token, status, result, &MArgList::readInt);
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, unsigned int& result) const {
    MStatus status;
    const MArgList::Token* token = flagToken(flag, index, &status);
    return readToken(token, status, result, &readUnsigned);
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, double& result) const {
    MStatus status;
    const MArgList::Token* token = flagToken(flag, index, &status);
    return readToken(token, status, result, &MArgList::readDouble);
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, MString& result) const {
    MStatus status;
    const MArgList::Token* token = flagToken(flag, index, &status);
    return readToken(token, status, result, &readMString);
}

// Returns false both for an argument given as false and for one that was not found; pass a status
// to tell them apart. The int and double versions do the same with zero.
bool MArgParser::flagArgumentBool(const char* flag, unsigned int index, MStatus* status) const {
    bool value = false;
    report(status, getFlagArgument(flag, index, value));
    return value;
}

int MArgParser::flagArgumentInt(const char* flag, unsigned int index, MStatus* status) const {
    int value = 0;
    report(status, getFlagArgument(flag, index, value));
    return value;
}

double MArgParser::flagArgumentDouble(const char* flag, unsigned int index, MStatus* status) const {
    double value = 0.0;
    report(status, getFlagArgument(flag, index, value));
    return value;
}

// When the flag is not set or has no such argument, the string comes back as it was
// default-constructed, and only the status shows the difference.
MString MArgParser::flagArgumentString(const char* flag, unsigned int index, MStatus* status) const {
    MString value;
    report(status, getFlagArgument(flag, index, value));
    return value;
}

MStatus MArgParser::getFlagArgumentList(const char* flag, unsigned int use, MArgList& result) const {
    MStatus status;
    const MSyntax::Flag* declared = lookUp(flag, &status);
    if (declared == nullptr) {
        return status;
    }
    const std::size_t index = static_cast<std::size_t>(declared - syntax_.flags().data());
    unsigned int seen = 0;
    for (const FlagUse& each : uses_) {
        // The counter moves only on uses of this flag, since the second test runs only when the
        // first holds. If flags A, B, A were given, use 1 of A is the third entry; use counts from
        // zero.
        if (each.flag == index && seen++ == use) {
            result = each.args;
            return MStatus::kSuccess;
        }
    }
    return MStatus::kInvalidParameter;
}

// ---- objects and command arguments ----

MStatus MArgParser::getObjects(MStringArray& result) const {
    // Gives the names as they were typed, without checking that such objects exist and without
    // falling back to the selection.
    result.clear();
    for (const MArgList::Token& token : objects_.tokens()) {
        result.append(MString(token.text));
    }
    return MStatus::kSuccess;
}

// The index counts only declared command arguments; flags and objects are not part of it.
const MArgList::Token* MArgParser::commandToken(unsigned int index, MStatus* status) const {
    const MArgList::Token* token = commandArgs_.token(index);
    report(status, token != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return token;
}

MStatus MArgParser::getCommandArgument(unsigned int index, bool& result) const {
    MStatus status;
    return readToken(commandToken(index, &status), status, result, &MArgList::readBool);
}

MStatus MArgParser::getCommandArgument(unsigned int index, int& result) const {
    MStatus status;
    return readToken(commandToken(index, &status), status, result, &MArgList::readInt);
}

MStatus MArgParser::getCommandArgument(unsigned int index, double& result) const {
    MStatus status;
    return readToken(commandToken(index, &status), status, result, &MArgList::readDouble);
}

MStatus MArgParser::getCommandArgument(unsigned int index, MString& result) const {
    MStatus status;
    return readToken(commandToken(index, &status), status, result, &readMString);
}

bool MArgParser::commandArgumentBool(unsigned int index, MStatus* status) const {
    bool value = false;
    report(status, getCommandArgument(index, value));
    return value;
}

int MArgParser::commandArgumentInt(unsigned int index, MStatus* status) const {
    int value = 0;
    report(status, getCommandArgument(index, value));
    return value;
}

double MArgParser::commandArgumentDouble(unsigned int index, MStatus* status) const {
    double value = 0.0;
    report(status, getCommandArgument(index, value));
    return value;
}

MString MArgParser::commandArgumentString(unsigned int index, MStatus* status) const {
    MString value;
    report(status, getCommandArgument(index, value));
    return value;
}

// ---- MArgDatabase ----

MArgDatabase::MArgDatabase(const MSyntax& syntax, const MArgList& args, MStatus* status)
    : MArgParser(syntax, args, status) {}

namespace {

MStatus addByName(const std::string& name, MSelectionList& list) {
    // MSelectionList::add explains a failure in its status without logging it.
    MSelectionList found;
    // The name is resolved into a separate list first, so one that cannot be found leaves the
    // caller's list unchanged.
    const MStatus status = found.add(MString(name));
    if (!status) {
        return host::Scene::fail(status.errorString().str(), MStatus::kInvalidParameter);
    }
    return list.merge(found);
}

} // namespace

// Adds to the result without clearing it, so a caller can gather the items of several flags in one
// list.
MStatus MArgDatabase::getFlagArgument(const char* flag, unsigned int index, MSelectionList& result) const {
    MStatus status;
    const MArgList::Token* token = flagToken(flag, index, &status);
    if (token == nullptr) {
        return status;
    }
    return addByName(token->text, result);
}

// The active selection is used only when no object was given and the syntax allows it; a single
// named object is enough to ignore the selection.
MStatus MArgDatabase::getObjects(MSelectionList& result) const {
    if (objects_.length() == 0 && syntax_.selectionAsDefault()) {
        return MGlobal::getActiveSelectionList(result);
    }
    result.clear();
    for (const MArgList::Token& token : objects_.tokens()) {
        // Names are resolved in the order given and the first failure ends the loop, which leaves
        // the objects before it in the result.
        const MStatus status = addByName(token.text, result);
        if (!status) {
            return status;
        }
    }
    return MStatus::kSuccess;
}

// Like the flag version, this adds to the result and does not clear it first.
MStatus MArgDatabase::getCommandArgument(unsigned int index, MSelectionList& result) const {
    MStatus status;
    const MArgList::Token* token = commandToken(index, &status);
    if (token == nullptr) {
        return status;
    }
    return addByName(token->text, result);
}
