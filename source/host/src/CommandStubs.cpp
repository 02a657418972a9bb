// Temporary: linked stubs of the command API until the implementation lands.
#include <host/Commands.h>
#include <host/ScriptParser.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MGlobal.h>
#include <maya/MPxToolCommand.h>

// Counts the stored tokens. The adding methods below return the list unchanged, so they never
// raise this number. The status argument is ignored, and a status passed in keeps its earlier
// value.
unsigned int MArgList::length(MStatus*) const {
    return static_cast<unsigned int>(tokens_.size());
}
// Does not look at the index: the answer is false and a given status becomes kNotImplemented.
// Without a status the caller cannot tell this from a stored false. The other typed readers below
// work the same way with 0 or an empty value.
bool MArgList::asBool(unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return false;
}
int MArgList::asInt(unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return 0;
}
unsigned int MArgList::asUnsigned(unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return 0;
}
double MArgList::asDouble(unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return 0;
}
MString MArgList::asString(unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return MString();
}
// The index comes by reference but is not advanced, so it still has its old value after the call.
MStringArray MArgList::asStringArray(unsigned int&, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return {};
}
// Chosen when the index is a constant or a temporary, which cannot bind to the overload above.
MStringArray MArgList::asStringArray(const unsigned int&, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return {};
}
MIntArray MArgList::asIntArray(unsigned int&, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return {};
}
MIntArray MArgList::asIntArray(const unsigned int&, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return {};
}
MDoubleArray MArgList::asDoubleArray(unsigned int&, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return {};
}
MDoubleArray MArgList::asDoubleArray(const unsigned int&, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return {};
}
// The get overloads do not write their output, so a variable the caller left uninitialised stays
// so; check the status before reading it.
MStatus MArgList::get(unsigned int, bool&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgList::get(unsigned int, int&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgList::get(unsigned int, double&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgList::get(unsigned int, MString&) const {
    return MStatus::kNotImplemented;
}
// Returns one past the last index, so a caller that compares the answer with length() sees the
// flag as absent.
unsigned int MArgList::flagIndex(const char*, const char*) const {
    return length();
}
// Returns the list itself so that calls can be chained; the value is dropped and length() stays
// the same.
MArgList& MArgList::addArg(bool) {
    return *this;
}
MArgList& MArgList::addArg(int) {
    return *this;
}
MArgList& MArgList::addArg(double) {
    return *this;
}
MArgList& MArgList::addArg(const MString&) {
    return *this;
}
MArgList& MArgList::addArg(const MStringArray&) {
    return *this;
}
MArgList& MArgList::addArg(const MIntArray&) {
    return *this;
}
MArgList& MArgList::addArg(const MDoubleArray&) {
    return *this;
}
// Null for any index, so the result must be tested before it is dereferenced.
const MArgList::Token* MArgList::token(unsigned int) const {
    return nullptr;
}
// Gives Word even for an index past the end, so the kind does not prove that a token exists;
// compare with length() for that.
MArgList::Kind MArgList::kind(unsigned int) const {
    return Kind::Word;
}
bool MArgList::isFlag(unsigned int) const {
    return false;
}
// The token is passed by value and goes away when the call returns.
MArgList& MArgList::addToken(Token) {
    return *this;
}
MArgList& MArgList::addFlag(const MString&) {
    return *this;
}
// The list returned is empty whatever range is asked for.
MArgList MArgList::slice(unsigned int, unsigned int) const {
    return {};
}
std::string MArgList::text() const {
    return {};
}
// This reader and the three after it answer false and leave the output as it was, so false means
// there is no value to use.
bool MArgList::readBool(const Token&, bool&) {
    return false;
}
bool MArgList::readInt(const Token&, int&) {
    return false;
}
bool MArgList::readDouble(const Token&, double&) {
    return false;
}
bool MArgList::readString(const Token&, std::string&) {
    return false;
}

// Takes a short and a long name and up to six argument types but records none of them, so findFlag
// still returns null for that flag afterwards.
MStatus MSyntax::addFlag(const char*, const char*, MArgType, MArgType, MArgType, MArgType, MArgType,
                         MArgType) {
    return MStatus::kNotImplemented;
}
MStatus MSyntax::makeFlagMultiUse(const char*) {
    return MStatus::kNotImplemented;
}
MStatus MSyntax::makeFlagQueryWithFullArgs(const char*, bool) {
    return MStatus::kNotImplemented;
}
// Returns nothing, so unlike setMinObjects and setMaxObjects it gives the caller no sign that the
// setting was not kept.
void MSyntax::setObjectType(MObjectFormat, unsigned int, unsigned int) {}
MStatus MSyntax::setMinObjects(unsigned int) {
    return MStatus::kNotImplemented;
}
MStatus MSyntax::setMaxObjects(unsigned int) {
    return MStatus::kNotImplemented;
}
void MSyntax::useSelectionAsDefault(bool) {}
void MSyntax::enableQuery(bool) {}
void MSyntax::enableEdit(bool) {}
MStatus MSyntax::addArg(MArgType) {
    return MStatus::kNotImplemented;
}
// Null stands for an unknown flag, and callers have to test for it.
const MSyntax::Flag* MSyntax::findFlag(const std::string&) const {
    return nullptr;
}
// Hands the name back exactly as it came, so a name passed without a dash is returned without one.
std::string MSyntax::withDash(const std::string& name) {
    return name;
}
// An empty text and not null, so the result can be joined into a message without a test.
const char* MSyntax::typeName(MArgType) {
    return "";
}

// Keeps neither the syntax nor the arguments. The outcome is reported only through the status
// pointer, so a caller that passes null learns nothing from construction.
MArgParser::MArgParser(const MSyntax&, const MArgList&, MStatus* s) {
    if (s)
        *s = MStatus::kNotImplemented;
}
// False for any flag. The status is not written here, unlike in the flagArgument readers below, so
// it must not be taken as fresh after this call.
bool MArgParser::isFlagSet(const char*, MStatus*) const {
    return false;
}
// Agrees with isFlagSet: with 0 uses, a loop over the uses of a flag does not run at all.
unsigned int MArgParser::numberOfFlagUses(const char*) const {
    return 0;
}
// A false answer is no proof that the flag was given as false; the status tells the two apart.
bool MArgParser::flagArgumentBool(const char*, unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return false;
}
int MArgParser::flagArgumentInt(const char*, unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return 0;
}
double MArgParser::flagArgumentDouble(const char*, unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return 0;
}
MString MArgParser::flagArgumentString(const char*, unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return {};
}
// The type of the last argument selects the overload. None of these overloads writes to it, so a
// default the caller stored beforehand survives the failed call.
MStatus MArgParser::getFlagArgument(const char*, unsigned int, bool&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgParser::getFlagArgument(const char*, unsigned int, int&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgParser::getFlagArgument(const char*, unsigned int, unsigned int&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgParser::getFlagArgument(const char*, unsigned int, double&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgParser::getFlagArgument(const char*, unsigned int, MString&) const {
    return MStatus::kNotImplemented;
}
// The list passed in keeps the tokens it had; it is not emptied first.
MStatus MArgParser::getFlagArgumentList(const char*, unsigned int, MArgList&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgParser::getObjects(MStringArray&) const {
    return MStatus::kNotImplemented;
}
// The commandArgument readers mirror the flagArgument ones, with a neutral value and
// kNotImplemented in the status if one is given.
bool MArgParser::commandArgumentBool(unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return false;
}
int MArgParser::commandArgumentInt(unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return 0;
}
double MArgParser::commandArgumentDouble(unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return 0;
}
MString MArgParser::commandArgumentString(unsigned int, MStatus* s) const {
    if (s)
        *s = MStatus::kNotImplemented;
    return {};
}
// As with the flag versions, the output keeps its value and only the returned status says so.
MStatus MArgParser::getCommandArgument(unsigned int, bool&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgParser::getCommandArgument(unsigned int, int&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgParser::getCommandArgument(unsigned int, double&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgParser::getCommandArgument(unsigned int, MString&) const {
    return MStatus::kNotImplemented;
}

// Leaves all the work to the base constructor, which is also where the status is set.
MArgDatabase::MArgDatabase(const MSyntax& syntax, const MArgList& args, MStatus* s)
    : MArgParser(syntax, args, s) {}
// The selection list is neither cleared nor filled, so entries from earlier use remain in it.
MStatus MArgDatabase::getFlagArgument(const char*, unsigned int, MSelectionList&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgDatabase::getObjects(MSelectionList&) const {
    return MStatus::kNotImplemented;
}
MStatus MArgDatabase::getCommandArgument(unsigned int, MSelectionList&) const {
    return MStatus::kNotImplemented;
}

MPxCommand::MPxCommand() = default;
MPxCommand::~MPxCommand() = default;
// A command that can be undone supplies its own undoIt and redoIt; these base versions change
// nothing and report kNotImplemented.
MStatus MPxCommand::undoIt() {
    return MStatus::kNotImplemented;
}
MStatus MPxCommand::redoIt() {
    return MStatus::kNotImplemented;
}
// Answers with the flag last stored by setUndoable; nothing else in this class's code here changes
// it.
bool MPxCommand::isUndoable() const {
    return undoable_;
}
// Answers true without looking at syntax_, so it does not show whether the syntax has any flags.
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
// Only stores the text for commandString() to return; the text is neither parsed nor run.
MStatus MPxCommand::setCommandString(const MString& text) {
    commandString_ = text;
    return MStatus::kSuccess;
}
// The setResult and appendToResult overloads drop their value, so the current result methods below
// answer the same before and after them.
void MPxCommand::setResult(bool) {}
void MPxCommand::setResult(int) {}
void MPxCommand::setResult(double) {}
void MPxCommand::setResult(const MString&) {}
void MPxCommand::setResult(const char*) {}
void MPxCommand::setResult(const MIntArray&) {}
void MPxCommand::setResult(const MDoubleArray&) {}
void MPxCommand::setResult(const MStringArray&) {}
void MPxCommand::appendToResult(int) {}
void MPxCommand::appendToResult(double) {}
void MPxCommand::appendToResult(const MString&) {}
void MPxCommand::appendToResult(const char*) {}
void MPxCommand::clearResult() {}
bool MPxCommand::isCurrentResultArray() {
    return false;
}
// kNoArg fits isCurrentResultArray() answering false: by both answers there is no result to read.
MPxCommand::MResultType MPxCommand::currentResultType() {
    return kNoArg;
}
// 0 may look like a proper result, so pass a status to tell the difference.
int MPxCommand::currentIntResult(MStatus* s) {
    if (s)
        *s = MStatus::kNotImplemented;
    return 0;
}
double MPxCommand::currentDoubleResult(MStatus* s) {
    if (s)
        *s = MStatus::kNotImplemented;
    return 0;
}
MString MPxCommand::currentStringResult(MStatus* s) {
    if (s)
        *s = MStatus::kNotImplemented;
    return {};
}
// The array is left with its old contents, so callers that reuse one must go by the status.
MStatus MPxCommand::getCurrentResult(MIntArray&) {
    return MStatus::kNotImplemented;
}
MStatus MPxCommand::getCurrentResult(MDoubleArray&) {
    return MStatus::kNotImplemented;
}
MStatus MPxCommand::getCurrentResult(MStringArray&) {
    return MStatus::kNotImplemented;
}
void MPxCommand::displayInfo(const MString& m) {
    MGlobal::displayInfo(m);
}
// The second argument is ignored, so the warning is shown in the same way for either value.
void MPxCommand::displayWarning(const MString& m, bool) {
    MGlobal::displayWarning(m);
}
void MPxCommand::displayError(const MString& m, bool) {
    MGlobal::displayError(m);
}

MPxToolCommand::MPxToolCommand() = default;
MPxToolCommand::~MPxToolCommand() = default;
MStatus MPxToolCommand::cancel() {
    return MStatus::kNotImplemented;
}
// Succeeds without doing anything, while cancel and doFinalize report kNotImplemented.
MStatus MPxToolCommand::finalize() {
    return MStatus::kSuccess;
}
MStatus MPxToolCommand::doFinalize(MArgList&) {
    return MStatus::kNotImplemented;
}

// No command text is run and both switches are ignored. The overloads with a result argument leave
// that argument unchanged.
MStatus MGlobal::executeCommand(const MString&, bool, bool) {
    return MStatus::kNotImplemented;
}
MStatus MGlobal::executeCommand(const MString&, MString&, bool, bool) {
    return MStatus::kNotImplemented;
}
MStatus MGlobal::executeCommand(const MString&, int&, bool, bool) {
    return MStatus::kNotImplemented;
}
MStatus MGlobal::executeCommand(const MString&, double&, bool, bool) {
    return MStatus::kNotImplemented;
}
MStatus MGlobal::executeCommand(const MString&, MIntArray&, bool, bool) {
    return MStatus::kNotImplemented;
}
MStatus MGlobal::executeCommand(const MString&, MDoubleArray&, bool, bool) {
    return MStatus::kNotImplemented;
}
MStatus MGlobal::executeCommand(const MString&, MStringArray&, bool, bool) {
    return MStatus::kNotImplemented;
}
// The text itself is the return value here, so the status pointer is the only way to tell a
// failure from a command with an empty result.
MString MGlobal::executeCommandStringResult(const MString&, bool, bool, MStatus* s) {
    if (s)
        *s = MStatus::kNotImplemented;
    return {};
}

