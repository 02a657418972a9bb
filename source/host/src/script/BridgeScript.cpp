/*
 * Parses script text into a list of calls with their arguments as text; it runs nothing.
 * parseScript has splitStatements cut the text, then gives each statement to a StatementReader,
 * which appends at most one call to the shared ParsedScript. Arguments are strings, numbers or
 * dotted names; nested calls and operators are errors. The first error ends the parse and leaves a
 * message and no calls.
 */
#include "BridgeScript.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

bool isIdentifierStart(char c) {
    // The cast matters: isalpha is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// Line ends are not listed because none gets this far: the splitter cuts at them, turns them into
// spaces inside parentheses, and rejects them inside quotes.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Cuts the text into statements at ';' and line ends that are outside quotes and parentheses,
// dropping '#' comments. Inside parentheses a line end is a continuation, as in the script
// language. Quotes and parentheses are checked for balance here so that the statement reader only
// ever sees complete strings.
bool splitStatements(const std::string& text, std::vector<std::string>& statements, std::string& error) {
    std::string current;
    char quote = 0;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Comes first, so that ';', '#' and parentheses inside a string are plain text.
        if (quote != 0) {
            if (c == '\n') {
                error = "unbalanced quotes (a string runs to the end of the line)";
                return false;
            }
            current += c;
            // Copies the escaped character along with its backslash, so that an escaped quote does
            // not close the string. A backslash before a line end is not paired, and the next
            // round reports the open string.
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
                current += text[++i];
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '#') {
            // Stops in front of the line end, which the next round then treats as a statement's
            // end or as a continuation.
            while (i + 1 < text.size() && text[i + 1] != '\n') {
                ++i;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) {
                error = "unbalanced parentheses";
                return false;
            }
        } else if ((c == ';' || c == '\n') && depth == 0) {
            statements.push_back(std::move(current));
            // A moved-from string has no specified content, so it is cleared before reuse.
            current.clear();
            continue;
        } else if (c == '\n') {
            current += ' ';
            continue;
        }
        current += c;
    }
    if (quote != 0) {
        error = "unbalanced quotes";
        return false;
    }
    if (depth != 0) {
        error = "unbalanced parentheses";
        return false;
    }
    // The last statement needs no terminator: "a(1); b(2)" gives "a(1)" and " b(2)". Empty
    // statements are kept too, and the reader accepts them as nothing.
    statements.push_back(std::move(current));
    return true;
}

// Reads one statement: nothing, an import, or one call.
class StatementReader {
public:
    // Keeps references only, so both the statement and the result must outlive the reader.
    StatementReader(const std::string& text, ParsedScript& out) : text_(text), out_(out) {}

    bool read() {
        skipBlanks();
        if (atEnd()) {
            return true;
        }
        std::string path = readDottedName();
        if (path.empty()) {
            return fail("expected a call");
        }
        // Imports are accepted without looking at the rest of the statement and leave no call. The
        // blank is required, so "import(1)" goes on to be read as a call.
        if ((path == "import" || path == "from") && (atEnd() || isBlank(peek()))) {
            return true;
        }
        CallbackEvent call;
        // Splits at the last dot: "a.b.c" gives module "a.b" and name "c".
        const std::size_t dot = path.rfind('.');
        if (dot == std::string::npos) {
            call.name = std::move(path);
        } else {
            call.module = path.substr(0, dot);
            call.name = path.substr(dot + 1);
        }
        skipBlanks();
        if (!consume('(')) {
            return fail("expected '(' after \"" + path + "\"");
        }
        if (!readArguments(call.args)) {
            return false;
        }
        skipBlanks();
        if (!atEnd()) {
            return fail("unexpected text after the call");
        }
        out_.calls.push_back(std::move(call));
        return true;
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    char peekAt(std::size_t offset) const {
        return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0';
    }
    bool consume(char c) {
        // peek returns a null character at the end, so the atEnd test keeps that from matching a
        // null asked for and moving past the text.
        if (peek() != c || atEnd()) {
            return false;
        }
        ++pos_;
        return true;
    }
    void skipBlanks() {
        while (!atEnd() && isBlank(text_[pos_])) {
            ++pos_;
        }
    }
    bool fail(const std::string& why) {
        out_.error = why;
        return false;
    }
    // The offset counts within the statement, after comments were dropped. In "a(1); b(?)" the '?'
    // is reported at offset 3, because the second statement is " b(?)".
    bool failHere() { return fail("unexpected character at offset " + std::to_string(pos_)); }

    std::string readIdentifier() {
        const std::size_t start = pos_;
        if (!isIdentifierStart(peek())) {
            return std::string();
        }
        while (!atEnd() && isIdentifierChar(text_[pos_])) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    // "a", "a.b.c"; empty when the text does not start with a name or a part after a dot is missing.
    std::string readDottedName() {
        std::string name = readIdentifier();
        while (!name.empty() && peek() == '.') {
            ++pos_;
            const std::string part = readIdentifier();
            if (part.empty()) {
                return std::string();
            }
            name += '.';
            name += part;
        }
        return name;
    }

    // After '(' up to and including ')'. A trailing comma is allowed, as in the script language.
    bool readArguments(std::vector<std::string>& args) {
        skipBlanks();
        if (consume(')')) {
            return true;
        }
        // Each round reads one value and then needs ')' or ','. "(1, 2,)" gives two values and
        // ends at the ')' after the last comma, while "(,)" fails because a value must come first.
        for (;;) {
            std::string value;
            if (!readLiteral(value)) {
                return false;
            }
            args.push_back(std::move(value));
            skipBlanks();
            if (consume(')')) {
                return true;
            }
            if (!consume(',')) {
                return failHere();
            }
            skipBlanks();
            if (consume(')')) {
                return true;
            }
        }
    }

    bool readLiteral(std::string& value) {
        const char c = peek();
        if (c == '"' || c == '\'') {
            return readString(value);
        }
        // A sign or point starts a number only if a digit or point follows, so "-.5" goes to
        // readNumber and "-x" is refused.
        if (isDigit(c) || ((c == '.' || c == '-' || c == '+') && (isDigit(peekAt(1)) || peekAt(1) == '.'))) {
            return readNumber(value);
        }
        if (isIdentifierStart(c)) {
            // Names are stored as text like the other values, so a bare True and a quoted "True"
            // look the same to the caller.
            value = readDottedName();
            return !value.empty() || failHere();
        }
        return failHere();
    }

    // The splitter guarantees that the closing quote is there.
    bool readString(std::string& value) {
        const char quote = text_[pos_++];
        while (!atEnd() && text_[pos_] != quote) {
            char c = text_[pos_++];
            if (c == '\\' && !atEnd()) {
                c = text_[pos_++];
                switch (c) {
                case 'n':
                    value += '\n';
                    break;
                case 't':
                    value += '\t';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case '0':
                    value += '\0';
                    break;
                case '\\':
                case '\'':
                case '"':
                    value += c;
                    break;
                default: // unknown escapes keep their backslash, as in the script language
                    value += '\\';
                    value += c;
                    break;
                }
                continue;
            }
            value += c;
        }
        if (!consume(quote)) {
            return fail("unbalanced quotes");
        }
        return true;
    }

    // [+-] digits [. digits] [e [+-] digits], recorded as written.
    bool readNumber(std::string& value) {
        const std::size_t start = pos_;
        if (peek() == '+' || peek() == '-') {
            ++pos_;
        }
        // Counts digits on both sides of the point, so "5." and ".5" pass while a lone "." does
        // not.
        std::size_t digits = 0;
        while (isDigit(peek())) {
            ++pos_;
            ++digits;
        }
        if (consume('.')) {
            while (isDigit(peek())) {
                ++pos_;
                ++digits;
            }
        }
        if (digits == 0) {
            return failHere();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            if (peek() == '+' || peek() == '-') {
                ++pos_;
            }
            if (!isDigit(peek())) {
                return failHere();
            }
            while (isDigit(peek())) {
                ++pos_;
            }
        }
        // A number must end cleanly: "12ab", "0x10" and "1.2.3" are refused instead of being read
        // in part.
        if (isIdentifierChar(peek()) || peek() == '.') {
            return failHere();
        }
        value = text_.substr(start, pos_ - start);
        return true;
    }

    const std::string& text_;
    ParsedScript& out_;
    std::size_t pos_ = 0;
};

} // namespace

ParsedScript parseScript(const std::string& text) {
    ParsedScript parsed;
    std::vector<std::string> statements;
    if (!splitStatements(text, statements, parsed.error)) {
        return parsed;
    }
    for (const std::string& statement : statements) {
        if (!StatementReader(statement, parsed).read()) {
            // Drops the calls of earlier statements too, so a caller never gets part of a script.
            parsed.calls.clear();
            return parsed;
        }
    }
    // Empty text, or text with only comments and imports, is reported as an error as well.
    if (parsed.calls.empty()) {
        parsed.error = "no call";
    }
    return parsed;
}

} // namespace host
