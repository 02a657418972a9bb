/*
 * Stores command arguments as a list of typed tokens and converts them on request. The static read
 * functions decide what a token may be read as and leave their output alone on failure; the
 * indexed accessors add the bounds check, the status and a fallback value. Building goes through
 * addToken, which keeps an array as one token with nested elements, and text() writes the list
 * back out.
 */
#include <maya/MArgList.h>

#include <host/values/ArgToken.h>

#include <host/values/CommandResult.h>
#include <host/values/NumberText.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Callers may pass a null status when they do not care about the outcome.
void report(MStatus* status, bool ok) {
    if (status != nullptr) {
        *status = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
    }
}

bool isSingleValue(const MArgList::Token& token) {
    return token.kind != MArgList::Kind::Array && token.kind != MArgList::Kind::Flag;
}

// The language's boolean words; numbers read as booleans elsewhere.
bool readBoolWord(const std::string& text, bool& value) {
    if (text == "true" || text == "on" || text == "yes") {
        value = true;
        return true;
    }
    if (text == "false" || text == "off" || text == "no") {
        value = false;
        return true;
    }
    return false;
}

// The whole text as a finite number.
bool readNumberText(const std::string& text, double& value) {
    // strtod skips leading white space, so that is refused by hand. The empty text needs its own
    // check too: strtod would stop where it began, which is also the end, and it would pass as 0.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0) {
        return false;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno only on an error, so an old value has to be cleared before the test below.
    errno = 0;
    const double parsed = std::strtod(begin, &end);
    // Refuses trailing characters as in "12abc", overflow as in "1e999", and the spellings of
    // infinity and NaN that strtod accepts.
    if (end != begin + text.size() || errno == ERANGE || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

// formatNumber writes enough digits for a finite value to read back as an equal double.
MArgList::Token numberToken(double value) {
    return MArgList::Token{MArgList::Kind::Number, host::formatNumber(value), {}};
}

// Reports the status for the lookup itself, so the array accessors need to report again only when
// an element fails.
const MArgList::Token* arrayAt(const MArgList& list, unsigned int index, MStatus* status) {
    const MArgList::Token* token = list.token(index);
    const bool ok = token != nullptr && token->kind == MArgList::Kind::Array;
    report(status, ok);
    return ok ? token : nullptr;
}

} // namespace

// ---- conversions ----

MArgList::MArgList() = default;
MArgList::~MArgList() = default;
MArgList::MArgList(const MArgList& other) = default;
MArgList::MArgList(MArgList&& other) noexcept = default;
MArgList& MArgList::operator=(const MArgList& other) = default;
MArgList& MArgList::operator=(MArgList&& other) noexcept = default;

const std::vector<MArgList::Token>& MArgList::tokens() const {
    return tokens_;
}

// Boolean words count for any single token, quoted strings included. Numbers count unless the
// token is a Word: the string "2" reads as true, while a Word with the text 2 is refused.
bool MArgList::readBool(const Token& token, bool& value) {
    if (!isSingleValue(token)) {
        return false;
    }
    if (readBoolWord(token.text, value)) {
        return true;
    }
    double number = 0.0;
    if (token.kind != Kind::Word && readNumberText(token.text, number)) {
        value = number != 0.0;
        return true;
    }
    return false;
}

// Here the boolean words count only as Words: the word on reads as 1, the string "on" fails. A
// string holding a number, such as "2.5", is accepted.
bool MArgList::readDouble(const Token& token, double& value) {
    if (!isSingleValue(token)) {
        return false;
    }
    bool flag = false;
    if (token.kind == Kind::Word && readBoolWord(token.text, flag)) {
        value = flag ? 1.0 : 0.0;
        return true;
    }
    return token.kind != Kind::Word && readNumberText(token.text, value);
}

// Goes through readDouble, so 3.0 and the word true are accepted and 3.5 is not. The range is
// tested before the cast because converting an out-of-range double to int is undefined.
bool MArgList::readInt(const Token& token, int& value) {
    double number = 0.0;
    if (!readDouble(token, number) || number != std::floor(number) || number < INT_MIN || number > INT_MAX) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

bool MArgList::readString(const Token& token, std::string& value) {
    if (!isSingleValue(token)) {
        return false;
    }
    value = token.text;
    return true;
}

// ---- access ----

unsigned int MArgList::length(MStatus* status) const {
    report(status, true);
    return static_cast<unsigned int>(tokens_.size());
}

// Null past the end. The pointer leads into tokens_, so adding an argument afterwards may
// invalidate it.
const MArgList::Token* MArgList::token(unsigned int index) const {
    return index < tokens_.size() ? &tokens_[index] : nullptr;
}

// An index past the end also reads as Word; use token() where the two must be told apart.
MArgList::Kind MArgList::kind(unsigned int index) const {
    const Token* t = token(index);
    return t != nullptr ? t->kind : Kind::Word;
}

bool MArgList::isFlag(unsigned int index) const {
    const Token* t = token(index);
    return t != nullptr && t->kind == Kind::Flag;
}

// value keeps its initial false when the token is missing or unreadable, because readBool writes
// only on success. asInt and asDouble depend on the same rule.
bool MArgList::asBool(unsigned int index, MStatus* status) const {
    bool value = false;
    const Token* t = token(index);
    report(status, t != nullptr && readBool(*t, value));
    return value;
}

int MArgList::asInt(unsigned int index, MStatus* status) const {
    int value = 0;
    const Token* t = token(index);
    report(status, t != nullptr && readInt(*t, value));
    return value;
}

unsigned int MArgList::asUnsigned(unsigned int index, MStatus* status) const {
    // Read as a double because values above INT_MAX would not pass readInt; a double holds every
    // 32-bit unsigned exactly, so 4294967295 survives.
    double value = 0.0;
    const Token* t = token(index);
    const bool ok = t != nullptr && readDouble(*t, value) && value == std::floor(value) && value >= 0.0 &&
                    value <= static_cast<double>(UINT_MAX);
    report(status, ok);
    // value may hold a number that was read but refused, such as -1 or 2.5, so the fallback has to
    // be chosen here.
    return ok ? static_cast<unsigned int>(value) : 0u;
}

double MArgList::asDouble(unsigned int index, MStatus* status) const {
    double value = 0.0;
    const Token* t = token(index);
    report(status, t != nullptr && readDouble(*t, value));
    return value;
}

MString MArgList::asString(unsigned int index, MStatus* status) const {
    std::string value;
    const Token* t = token(index);
    // A flag reads as its text here: commands that parse their own arguments look at flags this way.
    const bool ok = t != nullptr && (t->kind == Kind::Flag || readString(*t, value));
    report(status, ok);
    return ok ? MString(t->kind == Kind::Flag ? t->text : value) : MString();
}

// All or nothing: one element that is not a single value discards those already read, and the
// success that arrayAt reported is replaced by a failure.
MStringArray MArgList::asStringArray(const unsigned int& index, MStatus* status) const {
    MStringArray values;
    if (const Token* t = arrayAt(*this, index, status)) {
        for (const Token& element : t->elements) {
            std::string text;
            if (!readString(element, text)) {
                report(status, false);
                return MStringArray();
            }
            values.append(MString(text));
        }
    }
    return values;
}

// Called with a modifiable index, this overload works as a cursor: it moves past the array on
// success and stays put on failure. An array is one token whatever its length, so the step is 1.
MStringArray MArgList::asStringArray(unsigned int& index, MStatus* status) const {
    MStatus result;
    // The cast selects the const overload; without it this function would call itself without end.
    MStringArray values = asStringArray(static_cast<const unsigned int&>(index), &result);
    if (result) {
        ++index;
    }
    report(status, static_cast<bool>(result));
    return values;
}

// Elements follow readInt, so {1, 2.0} is accepted and a single 2.5 makes the whole array fail.
MIntArray MArgList::asIntArray(const unsigned int& index, MStatus* status) const {
    MIntArray values;
    if (const Token* t = arrayAt(*this, index, status)) {
        for (const Token& element : t->elements) {
            int value = 0;
            if (!readInt(element, value)) {
                report(status, false);
                return MIntArray();
            }
            values.append(value);
        }
    }
    return values;
}

MIntArray MArgList::asIntArray(unsigned int& index, MStatus* status) const {
    // A local status decides whether to advance, since the caller's pointer may be null.
    MStatus result;
    MIntArray values = asIntArray(static_cast<const unsigned int&>(index), &result);
    if (result) {
        ++index;
    }
    report(status, static_cast<bool>(result));
    return values;
}

// Elements follow readDouble: boolean words count as 1 and 0, and strings holding numbers are
// converted.
MDoubleArray MArgList::asDoubleArray(const unsigned int& index, MStatus* status) const {
    MDoubleArray values;
    if (const Token* t = arrayAt(*this, index, status)) {
        for (const Token& element : t->elements) {
            double value = 0.0;
            if (!readDouble(element, value)) {
                report(status, false);
                return MDoubleArray();
            }
            values.append(value);
        }
    }
    return values;
}

MDoubleArray MArgList::asDoubleArray(unsigned int& index, MStatus* status) const {
    MStatus result;
    MDoubleArray values = asDoubleArray(static_cast<const unsigned int&>(index), &result);
    if (result) {
        ++index;
    }
    report(status, static_cast<bool>(result));
    return values;
}

// On failure the target is still overwritten, with the fallback of the matching accessor. A caller
// that wants to keep a default must check the status before using the result.
MStatus MArgList::get(unsigned int index, bool& value) const {
    MStatus status;
    value = asBool(index, &status);
    return status;
}

MStatus MArgList::get(unsigned int index, int& value) const {
    MStatus status;
    value = asInt(index, &status);
    return status;
}

MStatus MArgList::get(unsigned int index, double& value) const {
    MStatus status;
    value = asDouble(index, &status);
    return status;
}

MStatus MArgList::get(unsigned int index, MString& value) const {
    MStatus status;
    value = asString(index, &status);
    return status;
}

// Returns the position of the first token matching either name, or length() when there is none, so
// the result must be compared with length() before it is used as an index.
unsigned int MArgList::flagIndex(const char* shortFlag, const char* longFlag) const {
    const auto matches = [](const std::string& text, const char* name) {
        // Null or empty names match nothing, which lets a caller pass only one of the two.
        if (name == nullptr || *name == '\0') {
            return false;
        }
        // The dash is optional in the name: both "r" and "-r" find the token -r.
        return text == name || (name[0] != '-' && text == std::string("-") + name);
    };
    for (unsigned int i = 0; i < tokens_.size(); ++i) {
        // Only Flag tokens are considered, so a string argument whose text happens to be "-r" is
        // not mistaken for the flag.
        if (tokens_[i].kind == Kind::Flag &&
            (matches(tokens_[i].text, shortFlag) || matches(tokens_[i].text, longFlag))) {
            return i;
        }
    }
    return length();
}

// ---- building ----

MArgList& MArgList::addArg(bool value) {
    // Stored as a Word because readDouble and readInt accept true and false only from that kind.
    return addToken(Token{Kind::Word, value ? "true" : "false", {}});
}

MArgList& MArgList::addArg(int value) {
    return addToken(Token{Kind::Number, std::to_string(value), {}});
}

MArgList& MArgList::addArg(double value) {
    return addToken(numberToken(value));
}

MArgList& MArgList::addArg(const MString& value) {
    return addToken(Token{Kind::String, value.str(), {}});
}

MArgList& MArgList::addArg(const MStringArray& values) {
    // The values become elements of a single token, so the list grows by one even for an empty
    // array.
    Token array{Kind::Array, std::string(), {}};
    for (unsigned int i = 0; i < values.length(); ++i) {
        array.elements.push_back(Token{Kind::String, values[i].str(), {}});
    }
    return addToken(std::move(array));
}

MArgList& MArgList::addArg(const MIntArray& values) {
    Token array{Kind::Array, std::string(), {}};
    for (unsigned int i = 0; i < values.length(); ++i) {
        array.elements.push_back(Token{Kind::Number, std::to_string(values[i]), {}});
    }
    return addToken(std::move(array));
}

MArgList& MArgList::addArg(const MDoubleArray& values) {
    Token array{Kind::Array, std::string(), {}};
    for (unsigned int i = 0; i < values.length(); ++i) {
        array.elements.push_back(numberToken(values[i]));
    }
    return addToken(std::move(array));
}

// The other building functions end here; returning the list itself allows calls to be chained.
MArgList& MArgList::addToken(Token token) {
    tokens_.push_back(std::move(token));
    return *this;
}

MArgList& MArgList::addFlag(const MString& flag) {
    std::string text = flag.str();
    // Flag tokens carry their dash, which flagIndex expects: "r" is stored as "-r", and "-r" stays
    // as it is.
    if (text.empty() || text[0] != '-') {
        text = "-" + text;
    }
    return addToken(Token{Kind::Flag, text, {}});
}

// Copies the tokens from begin up to but not including end, and stops at the end of the list. Of
// five tokens, slice(3, 9) takes the last two; begin at or after end gives an empty list.
MArgList MArgList::slice(unsigned int begin, unsigned int end) const {
    MArgList part;
    for (unsigned int i = begin; i < end && i < tokens_.size(); ++i) {
        part.tokens_.push_back(tokens_[i]);
    }
    return part;
}

namespace {

// Strings are quoted so that spaces in them do not look like argument boundaries. Arrays recurse
// into their elements and read as {1, 2}; an empty one gives {}.
std::string tokenText(const MArgList::Token& token) {
    switch (token.kind) {
    case MArgList::Kind::String:
        return host::quoteString(token.text);
    case MArgList::Kind::Array: {
        std::string text = "{";
        for (std::size_t i = 0; i < token.elements.size(); ++i) {
            text += (i > 0 ? ", " : "") + tokenText(token.elements[i]);
        }
        return text + "}";
    }
    default:
        return token.text;
    }
}

} // namespace

// A flag -n followed by the number 3 and an array of 1 and 2 comes out as -n 3 {1, 2}.
std::string MArgList::text() const {
    std::string text;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += tokenText(tokens_[i]);
    }
    return text;
}
