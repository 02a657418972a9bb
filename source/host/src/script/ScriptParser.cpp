/*
 * Splits script text into statements with their commands, typed arguments and source positions.
 * Parser is a recursive descent over one text with a single position: parseStatement reads an
 * optional assignment target, then calls parseArgument until the statement ends, and lists and
 * backtick commands recurse from there. A failure stores a message with its line and column, and
 * false is passed up through the callers. parse handles a whole text and drops partial results on
 * failure, while parseStatementAt reads one statement and moves the caller's offset past it.
 */
#include <host/script/ScriptParser.h>

#include <host/values/NumberText.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <string_view>

namespace host {
namespace script {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The cast matters: std::isalpha is undefined for negative values other than EOF, and a byte above
// 127 is negative where char is signed.
bool isIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The number must span the whole text, so trailing characters, as in 12ab, make this false. Empty
// text fails the first test.
bool isNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    return first != last && numberTextEnd(first, last) == last;
}

// The declaration keywords that may precede a variable ("string $names[] = ...").
bool isTypeKeyword(const std::string& word) {
    return word == "string" || word == "int" || word == "float";
}

std::string describe(char c) {
    if (c == '\n') {
        return "the end of the line";
    }
    return std::string("'") + c + "'";
}

// Lists and backtick commands parse recursively: a text that nests them deeper than any script needs
// is refused before it could overflow the stack.
constexpr int kMaxNesting = 256;

class Parser {
public:
    // Parses from `offset`, which lies on line `line` of the text.
    Parser(std::string_view text, std::size_t offset, int line)
        : text_(text), pos_(offset), firstLine_(line), scannedTo_(offset) {
        // Finds the start of the line that holds the offset, so columns are right when parsing
        // begins mid-line. In "ab\ncdef" with offset 5, the search back from index 4 finds the
        // line end at 2; the line starts at 3 and the offset is column 3. Searching from offset -
        // 1 keeps a line end at the offset itself from counting.
        const std::size_t lineStart = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
        lineStarts_.push_back(lineStart == std::string_view::npos ? 0 : lineStart + 1);
    }

    bool parseOne(Statement& statement, ParseError& error) {
        if (!parseStatement(statement, '\0')) {
            error = error_;
            return false;
        }
        return true;
    }

    std::size_t position() const { return pos_; }

    bool parseAll(std::vector<Statement>& statements, ParseError& error) {
        while (true) {
            // Skipping separators first lets an empty text, or one that ends in ';' and blanks,
            // finish without an error; parseStatement would reject an empty statement.
            skipSeparators();
            if (atEnd()) {
                return true;
            }
            Statement statement;
            if (!parseStatement(statement, '\0')) {
                error = error_;
                return false;
            }
            statements.push_back(std::move(statement));
        }
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    // Past the end this gives '\0', so looking ahead needs no bounds check. A '\0' byte in the
    // text looks the same, so the real end has to be tested with atEnd.
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }

    // Line starts are found as the parser gets to them, so that parsing one statement of a large text
    // does not scan the whole text.
    Location locate(std::size_t offset) {
        for (; scannedTo_ < offset && scannedTo_ < text_.size(); ++scannedTo_) {
            if (text_[scannedTo_] == '\n') {
                lineStarts_.push_back(scannedTo_ + 1);
            }
        }
        // upper_bound finds the first line start beyond the offset, and one step back is the line
        // that holds it. With starts 0 and 3, offset 5 lands on the second entry: line firstLine_
        // + 1, column 3. The first entry is never beyond the offset where parsing began, so the
        // step back stays inside the vector.
        const auto line = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - 1;
        return Location{firstLine_ + static_cast<int>(line - lineStarts_.begin()),
                        static_cast<int>(offset - *line) + 1};
    }

    // Returns false so that callers can report and leave in one expression. A later call replaces
    // the stored error, which parseBacktick uses to give a clearer message.
    bool fail(std::size_t offset, const std::string& message) {
        error_ = ParseError{locate(offset), message};
        return false;
    }

    bool atComment() const { return peek() == '/' && peek(1) == '/'; }

    // The line end is left in place because it may still end the statement.
    void skipComment() {
        while (!atEnd() && peek() != '\n') {
            ++pos_;
        }
    }

    // A backslash before the line end joins the lines.
    bool atContinuation() const {
        return peek() == '\\' && (peek(1) == '\n' || (peek(1) == '\r' && peek(2) == '\n'));
    }

    // Blanks, comments and continuations inside a statement; line ends too when `lineEnds`.
    void skipBlanks(bool lineEnds) {
        while (!atEnd()) {
            const char c = peek();
            if (isBlank(c) || (lineEnds && c == '\n')) {
                ++pos_;
            } else if (atContinuation()) {
                pos_ += peek(1) == '\r' ? 3 : 2;
            } else if (atComment()) {
                skipComment();
            } else {
                return;
            }
        }
    }

    // Empty statements between statements.
    void skipSeparators() {
        while (true) {
            skipBlanks(true);
            if (peek() == ';') {
                ++pos_;
            } else {
                return;
            }
        }
    }

    // Whether the statement ends here: ';', a line end, the end of the text, or the closing backtick
    // of an enclosing command.
    bool atStatementEnd(char closer) const {
        const char c = peek();
        // Inside backticks a line end is a blank like any other.
        return atEnd() || c == ';' || (closer == '\0' && c == '\n') || (closer != '\0' && c == closer);
    }

    // closer is '\0' for a statement of the text itself and a backtick for one inside backticks,
    // where line ends only separate arguments. An ending ';' is consumed, but a line end or the
    // closing backtick is left for the caller.
    bool parseStatement(Statement& statement, char closer) {
        const std::size_t start = pos_;
        statement.at = locate(start);
        std::vector<Argument> tokens;
        bool assignment = false;
        const bool lineEndsAreBlanks = closer != '\0';
        skipBlanks(lineEndsAreBlanks);
        if (!parseDeclaration(statement, assignment, closer)) {
            return false;
        }
        const std::size_t valueStart = pos_;
        std::size_t lastTokenEnd = pos_;
        while (true) {
            skipBlanks(lineEndsAreBlanks);
            if (atStatementEnd(closer)) {
                break;
            }
            Argument argument;
            if (!parseArgument(argument, false)) {
                return false;
            }
            tokens.push_back(std::move(argument));
            lastTokenEnd = pos_;
        }
        // The text ends with the last token: blanks and a trailing comment are not part of it.
        statement.text = std::string(text_.substr(start, lastTokenEnd - start));
        if (peek() == ';') {
            ++pos_;
        }
        if (assignment) {
            return finishAssignment(statement, tokens, valueStart);
        }
        if (!statement.assignTo.empty()) {
            // A declaration without a value ("string $name;").
            return tokens.empty() || fail(valueStart, "expected '=' after $" + statement.assignTo);
        }
        if (tokens.empty()) {
            return fail(start, "expected a command");
        }
        if (tokens.front().kind != Argument::Kind::Word) {
            return fail(start, "expected a command name at the start of the statement");
        }
        statement.command = tokens.front().text;
        statement.args.assign(std::make_move_iterator(tokens.begin() + 1),
                              std::make_move_iterator(tokens.end()));
        return true;
    }

    // "[type] $name[[]] [= ...]" at the start of a statement; leaves the position after '=' for an
    // assignment, and untouched when the statement is a command.
    bool parseDeclaration(Statement& statement, bool& assignment, char closer) {
        const std::size_t start = pos_;
        bool declared = false;
        if (isIdentifierStart(peek())) {
            std::size_t end = pos_;
            while (end < text_.size() && isIdentifierChar(text_[end])) {
                ++end;
            }
            // A type keyword counts only when a '$' follows it after blanks. Otherwise the
            // position has not moved and the word is read as a command name.
            if (isTypeKeyword(std::string(text_.substr(pos_, end - pos_)))) {
                std::size_t next = end;
                while (next < text_.size() && isBlank(text_[next])) {
                    ++next;
                }
                if (next < text_.size() && text_[next] == '$') {
                    pos_ = next;
                    declared = true;
                }
            }
        }
        if (peek() != '$') {
            return true;
        }
        std::string name;
        if (!parseVariableName(name)) {
            return false;
        }
        if (declared && peek() == '[' && peek(1) == ']') {
            pos_ += 2;
        }
        skipBlanks(closer != '\0');
        // '==' is not taken as an assignment: "$a == 1" goes back to its start, and parseStatement
        // then refuses it because the first token is a variable.
        if (peek() == '=' && peek(1) != '=') {
            ++pos_;
            statement.assignTo = name;
            assignment = true;
            return true;
        }
        if (declared && atStatementEnd(closer)) {
            statement.assignTo = name;
            return true;
        }
        // Not an assignment: the statement starts with a variable, which is not a command.
        pos_ = start;
        return true;
    }

    // Gives two shapes. For $a = `ls -l` the inner command is lifted into the statement, so the
    // command is ls with the argument -l; for $a = "x" the command stays empty and the value is
    // the only argument. The statement's text remains that of the whole assignment.
    bool finishAssignment(Statement& statement, std::vector<Argument>& tokens, std::size_t valueStart) {
        if (tokens.size() != 1) {
            return fail(valueStart,
                        "expected one value after '=' in the assignment to $" + statement.assignTo);
        }
        Argument& value = tokens.front();
        if (value.kind == Argument::Kind::Command) {
            Statement inner = std::move(*value.command);
            statement.command = std::move(inner.command);
            statement.args = std::move(inner.args);
        } else {
            statement.args.push_back(std::move(value));
        }
        return true;
    }

    bool parseVariableName(std::string& name) {
        const std::size_t start = pos_;
        ++pos_; // '$'
        if (!isIdentifierStart(peek())) {
            return fail(start, "'$' must be followed by a variable name");
        }
        while (isIdentifierChar(peek())) {
            ++pos_;
        }
        name = std::string(text_.substr(start + 1, pos_ - start - 1));
        return true;
    }

    // The first character picks the kind. inBraces makes ',' end a word, so {a,b} has two items
    // while a,b outside braces is one word. A backtick command inside a list is read through
    // parseStatement, which passes false, so commas belong to words again there.
    bool parseArgument(Argument& argument, bool inBraces) {
        argument.at = locate(pos_);
        const char c = peek();
        if (c == '"') {
            argument.kind = Argument::Kind::String;
            return parseString(argument.text);
        }
        if (c == '`') {
            return parseBacktick(argument);
        }
        if (c == '{') {
            return parseArray(argument);
        }
        if (c == '}') {
            return fail(pos_, "unexpected '}'");
        }
        if (c == '$') {
            argument.kind = Argument::Kind::Variable;
            return parseVariableName(argument.text);
        }
        const std::size_t start = pos_;
        // Comments are not looked for inside a word, so a//b is one word; "//" starts a comment
        // only where a token could begin.
        while (!atEnd()) {
            const char d = peek();
            if (isBlank(d) || d == '\n' || d == ';' || d == '"' || d == '`' || d == '{' || d == '}' ||
                (inBraces && d == ',') || atContinuation()) {
                break;
            }
            ++pos_;
        }
        if (pos_ == start) {
            return fail(pos_, "unexpected " + describe(c));
        }
        argument.text = std::string(text_.substr(start, pos_ - start));
        // A flag needs a letter after the '-': -n is a flag, while a lone '-' is a word.
        if (isNumber(argument.text)) {
            argument.kind = Argument::Kind::Number;
        } else if (argument.text.size() > 1 && argument.text[0] == '-' &&
                   std::isalpha(static_cast<unsigned char>(argument.text[1])) != 0) {
            argument.kind = Argument::Kind::Flag;
        } else {
            argument.kind = Argument::Kind::Word;
        }
        return true;
    }

    bool parseString(std::string& value) {
        const std::size_t start = pos_;
        ++pos_; // opening quote
        while (!atEnd()) {
            // Plain characters up to the next quote or escape are taken in one piece: a string can hold
            // a number for every vertex of a mesh.
            const std::size_t quote = std::min(text_.find('"', pos_), text_.size());
            // The backslash search stops at the quote just found. For "a\"b" that quote is the
            // escaped one, and the backslash before it is nearer, so only a is copied; the escape
            // then adds the quote, and the next round copies b and ends at the last quote.
            const void* escape = std::memchr(text_.data() + pos_, '\\', quote - pos_);
            const std::size_t stop =
                escape == nullptr ? quote : static_cast<std::size_t>(static_cast<const char*>(escape) - text_.data());
            value.append(text_, pos_, stop - pos_);
            pos_ = stop;
            if (atEnd()) {
                break;
            }
            const char c = text_[pos_++];
            if (c == '"') {
                return true;
            }
            if (atEnd()) {
                break;
            }
            const char escaped = text_[pos_++];
            switch (escaped) {
            case 'n':
                value += '\n';
                break;
            case 't':
                value += '\t';
                break;
            case 'r':
                value += '\r';
                break;
            case '\n':
                break; // a continued line inside a string
            default:
                value += escaped; // \" \\ and anything else stand for themselves
                break;
            }
        }
        return fail(start, "unterminated string");
    }

    bool parseBacktick(Argument& argument) {
        const std::size_t start = pos_;
        // The guard lowers the depth again on every way out, errors included. With 256 levels
        // open, one more is refused.
        const Nesting nesting(depth_);
        if (depth_ > kMaxNesting) {
            return fail(start, "lists and backtick commands are nested too deeply");
        }
        ++pos_; // opening backtick
        argument.kind = Argument::Kind::Command;
        skipBlanks(true);
        if (peek() == '`') {
            return fail(start, "empty backtick command");
        }
        auto statement = std::make_shared<Statement>();
        if (!parseStatement(*statement, '`')) {
            // When the text ends right after the opening backtick, the inner parse reports
            // "expected a command"; this puts the real cause in its place and points to the
            // opening backtick. Other inner errors pass unchanged. The test depends on the exact
            // wording used in parseStatement.
            if (atEnd() && error_.message == "expected a command") {
                return fail(start, "unterminated backtick command");
            }
            return false;
        }
        skipBlanks(true);
        if (atEnd()) {
            return fail(start, "unterminated backtick command");
        }
        // parseStatement has already consumed a ';' after the command, so `ls;` is accepted, while
        // in `ls; pwd` the position is now at pwd and the text is refused.
        if (peek() != '`') {
            return fail(pos_, "a backtick command holds one statement");
        }
        ++pos_;
        if (!statement->assignTo.empty()) {
            return fail(start, "an assignment cannot be a backtick command");
        }
        argument.text = statement->text;
        argument.command = std::move(statement);
        return true;
    }

    bool parseArray(Argument& argument) {
        const std::size_t start = pos_;
        const Nesting nesting(depth_);
        if (depth_ > kMaxNesting) {
            return fail(start, "lists and backtick commands are nested too deeply");
        }
        ++pos_; // '{'
        argument.kind = Argument::Kind::Array;
        // True at the start and after a comma. It lets {} through as an empty list but refuses
        // {1,} and {,1}; once an item has made it false, {1 2} is an error.
        bool expectItem = true;
        while (true) {
            skipBlanks(true);
            if (atEnd()) {
                return fail(start, "missing '}' to close the list");
            }
            const char c = peek();
            if (c == '}') {
                if (expectItem && !argument.elements.empty()) {
                    return fail(pos_, "expected an item after ','");
                }
                ++pos_;
                break;
            }
            if (c == ',') {
                if (expectItem) {
                    return fail(pos_, "expected an item before ','");
                }
                ++pos_;
                expectItem = true;
                continue;
            }
            if (c == ';') {
                return fail(pos_, "unexpected ';' inside a list");
            }
            if (!expectItem) {
                return fail(pos_, "expected ',' between the items of a list");
            }
            Argument item;
            if (!parseArgument(item, true)) {
                return false;
            }
            argument.elements.push_back(std::move(item));
            expectItem = false;
        }
        argument.text = std::string(text_.substr(start, pos_ - start));
        return true;
    }

    // Counts the lists and backtick commands open around the one being parsed.
    class Nesting {
    public:
        explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
        ~Nesting() { --depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        int& depth_;
    };

    // A view, not a copy: the text has to outlive the parser. Statements copy what they keep into
    // their own strings.
    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    int firstLine_ = 1;
    // Offsets of the starts of line firstLine_ and of the lines after it up to scannedTo_.
    std::vector<std::size_t> lineStarts_;
    std::size_t scannedTo_ = 0;
    ParseError error_;
};

} // namespace

// Both outputs are reset first, and the statements are cleared again on failure, so the caller
// never gets part of a script.
bool parse(const std::string& text, std::vector<Statement>& statements, ParseError& error) {
    statements.clear();
    error = ParseError();
    Parser parser(text, 0, 1);
    if (!parser.parseAll(statements, error)) {
        statements.clear();
        return false;
    }
    return true;
}

// The offset moves only on success: past an ending ';', or onto the line end or text end that
// stopped the statement. Separators are not skipped first, so starting at a ';' or line end fails
// with "expected a command". The line passed in must be the one the offset lies on, because error
// positions count from it.
bool parseStatementAt(std::string_view text, std::size_t& offset, int line, Statement& statement,
                      ParseError& error) {
    statement = Statement();
    error = ParseError();
    Parser parser(text, offset, line);
    if (!parser.parseOne(statement, error)) {
        return false;
    }
    offset = parser.position();
    return true;
}

std::string quote(const std::string& text) {
    return quoteString(text);
}

} // namespace script
} // namespace host
