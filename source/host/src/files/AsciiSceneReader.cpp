// Reads the ASCII scene file (.ma) that AsciiSceneWriter.cpp describes and writes: statements of the host
// command language, interpreted directly against the scene being loaded (not through the command engine);
// anything else is an error naming the file and line.
#include "SceneFileIO.h"

#include <host/script/ScriptArguments.h>
#include <host/script/ScriptParser.h>
#include <host/commands/ValueText.h>

#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace host {
namespace files {

// ---- reading ----

namespace {

using script::Argument;
using script::Statement;

bool isText(const Argument& argument) {
    return argument.kind == Argument::Kind::String || argument.kind == Argument::Kind::Word;
}

bool isFlag(const Argument& argument, const char* shortName, const char* longName) {
    return argument.kind == Argument::Kind::Flag && (argument.text == shortName || argument.text == longName);
}

// Runs one statement of the file, as the script parser gives it.
class StatementRunner {
public:
    explicit StatementRunner(SceneBuilder& builder) : builder_(builder) {}

    bool run(const Statement& statement, std::string& error) {
        if (!statement.assignTo.empty()) {
            error = "unexpected assignment to $" + statement.assignTo;
            return false;
        }
        const std::string& command = statement.command;
        const auto& args = statement.args;
        if (command == "requires") {
            return requires_(args, error);
        }
        if (command == "createNode") {
            return createNode(args, error);
        }
        if (command == "setAttr") {
            return setAttr(args, error);
        }
        if (command == "connectAttr") {
            return connectAttr(args, error);
        }
        if (command == "currentUnit" || command == "fileInfo" || command == "select") {
            return true; // units are fixed in this host; file info and the selection are not kept
        }
        error = "unexpected statement '" + command + "'";
        return false;
    }

private:
    bool requires_(const std::vector<Argument>& args, std::string& error) {
        std::vector<std::string> words;
        for (std::size_t k = 0; k < args.size(); ++k) {
            if (args[k].kind == Argument::Kind::Flag) {
                ++k; // -nodeType / -dataType and their names: the plug-in's load registers them
                continue;
            }
            if (!isText(args[k]) && args[k].kind != Argument::Kind::Number) {
                error = "bad requires statement";
                return false;
            }
            words.push_back(args[k].text);
        }
        if (words.empty()) {
            error = "requires without a name";
            return false;
        }
        return builder_.require(words[0], words.size() > 1 ? words[1] : std::string(), error);
    }

    bool createNode(const std::vector<Argument>& args, std::string& error) {
        std::string type, name, parent;
        for (std::size_t k = 0; k < args.size(); ++k) {
            const Argument& arg = args[k];
            if (isFlag(arg, "-n", "-name") || isFlag(arg, "-p", "-parent")) {
                if (k + 1 >= args.size() || !isText(args[k + 1])) {
                    error = "createNode: " + arg.text + " needs a name";
                    return false;
                }
                (arg.text == "-n" || arg.text == "-name" ? name : parent) = args[++k].text;
            } else if (isFlag(arg, "-s", "-shared") || isFlag(arg, "-ss", "-skipSelect")) {
                continue;
            } else if (arg.kind == Argument::Kind::Word && type.empty()) {
                type = arg.text;
            } else {
                error = "createNode: unexpected argument '" + arg.text + "'";
                return false;
            }
        }
        if (type.empty() || name.empty()) {
            error = "createNode needs a type and -n";
            return false;
        }
        return builder_.createNode(type, name, parent, error);
    }

    bool setAttr(const std::vector<Argument>& args, std::string& error) {
        std::string typeName;
        std::string plug;
        bool sizeGiven = false;
        double size = 0.0;
        std::size_t k = 0;
        // Flags may come before the plug, and -type right after it.
        for (; k < args.size(); ++k) {
            const Argument& arg = args[k];
            if (!plug.empty() && !isFlag(arg, "-type", "-typ")) {
                break;
            }
            if (isFlag(arg, "-type", "-typ")) {
                if (k + 1 >= args.size() || !isText(args[k + 1])) {
                    error = "setAttr: -type needs a type name";
                    return false;
                }
                typeName = args[++k].text;
            } else if (isFlag(arg, "-s", "-size")) {
                if (k + 1 >= args.size() || !parseNumberText(args[k + 1].text, size) || !(size >= 0.0) ||
                    size > 4294967295.0 ||
                    size != static_cast<double>(static_cast<unsigned long long>(size))) {
                    error = "setAttr: -s needs a size";
                    return false;
                }
                sizeGiven = true;
                ++k;
            } else if (isFlag(arg, "-k", "-keyable") || isFlag(arg, "-l", "-lock") ||
                       isFlag(arg, "-cb", "-channelBox")) {
                ++k; // interface state this host does not keep
            } else if (isText(arg) && plug.empty()) {
                plug = arg.text;
            } else {
                error = "setAttr: unexpected argument '" + arg.text + "'";
                return false;
            }
        }
        if (plug.empty()) {
            error = "setAttr without a plug";
            return false;
        }
        PlugRun run;
        if (k == args.size() && sizeGiven) {
            // A size alone: the plug is an array.
            if (builder_.currentNode() == nullptr) {
                error = "a value before the first node";
                return false;
            }
            if (!parsePlugText(builder_.currentNode()->type(), plug, run, error)) {
                return false;
            }
            return builder_.setArraySize(run.path, static_cast<unsigned int>(size), error);
        }
        if (!builder_.resolvePlug(plug, run, error)) {
            return false;
        }
        MArgList values;
        if (!toArgList(args, k, values, error)) {
            return false;
        }
        unsigned int position = 0;
        PlugPath path = run.path;
        for (unsigned int element = 0; element < run.count; ++element) {
            Value value;
            if (!parseValueAt(*run.path.attribute, typeName, values, position, value, error)) {
                error = "setAttr " + plug + ": " + error;
                return false;
            }
            if (run.count > 1) {
                path.indices.back() = run.path.indices.back() + element;
            }
            if (!builder_.setValue(path, value, error)) {
                return false;
            }
        }
        if (position != values.length()) {
            error =
                "setAttr " + plug + ": " + std::to_string(values.length() - position) + " values too many";
            return false;
        }
        return true;
    }

    bool connectAttr(const std::vector<Argument>& args, std::string& error) {
        std::vector<std::string> plugs;
        for (const Argument& arg : args) {
            if (isFlag(arg, "-f", "-force") || isFlag(arg, "-na", "-nextAvailable")) {
                continue;
            }
            if (!isText(arg)) {
                error = "connectAttr: unexpected argument '" + arg.text + "'";
                return false;
            }
            plugs.push_back(arg.text);
        }
        if (plugs.size() != 2) {
            error = "connectAttr needs two plugs";
            return false;
        }
        return builder_.connect(plugs[0], plugs[1], error);
    }

    SceneBuilder& builder_;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool isIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Reads a .ma text a statement at a time. The setAttr statements that make up nearly all of a large
// file (runs of numbers, meshes) are read straight from the text into their values, with no token
// objects. Any statement not exactly in the form the writer gives, and every other statement, goes
// through the script parser and the statement runner; so does a fast-read statement that turns out
// bad, before anything of it is applied. The accepted language and the error messages are thereby
// those of the general path.
class AsciiFileReader {
public:
    AsciiFileReader(std::string_view text, SceneBuilder& builder)
        : text_(text), p_(text.data()), end_(text.data() + text.size()), builder_(builder), runner_(builder) {
    }

    bool read(std::string& error) {
        while (true) {
            skipSeparators();
            if (p_ == end_) {
                return true;
            }
            const int line = line_;
            const char* start = p_;
            std::string message;
            Outcome outcome = readFastSetAttr(message);
            if (outcome == Outcome::NotFast) {
                p_ = start;
                Statement statement;
                script::ParseError parseError;
                if (!parseStatement(statement, parseError)) {
                    error = "line " + std::to_string(parseError.at.line) + ": " + parseError.message;
                    return false;
                }
                outcome = runner_.run(statement, message) ? Outcome::Done : Outcome::Failed;
            }
            if (outcome == Outcome::Failed) {
                error = "line " + std::to_string(line) + ": " + message;
                // A syntax error anywhere in the file comes first, as when the whole text was parsed
                // before any statement ran.
                findSyntaxError(error);
                return false;
            }
        }
    }

private:
    enum class Outcome { Done, Failed, NotFast };

    // Blanks, line ends, comments, continuations and empty statements between statements.
    void skipSeparators() {
        while (p_ != end_) {
            const char c = *p_;
            if (isBlank(c) || c == ';') {
                ++p_;
            } else if (c == '\n') {
                ++p_;
                ++line_;
            } else if (c == '\\' && end_ - p_ >= 2 && p_[1] == '\n') {
                p_ += 2;
                ++line_;
            } else if (c == '\\' && end_ - p_ >= 3 && p_[1] == '\r' && p_[2] == '\n') {
                p_ += 3;
                ++line_;
            } else if (c == '/' && end_ - p_ >= 2 && p_[1] == '/') {
                p_ = std::find(p_, end_, '\n');
            } else {
                return;
            }
        }
    }

    const char* skipBlanks(const char* p) const {
        while (p != end_ && isBlank(*p)) {
            ++p;
        }
        return p;
    }

    bool atStatementEnd(const char* p) const { return p == end_ || *p == ';' || *p == '\n'; }

    // After a number: a blank or the end of the statement.
    bool atTokenEnd(const char* p) const { return p == end_ || isBlank(*p) || *p == ';' || *p == '\n'; }

    // A quoted string without escapes or line ends.
    bool readPlainString(const char*& p, std::string_view& text) const {
        if (p == end_ || *p != '"') {
            return false;
        }
        const char* first = p + 1;
        const char* last = first;
        while (last != end_ && *last != '"' && *last != '\\' && *last != '\n') {
            ++last;
        }
        if (last == end_ || *last != '"') {
            return false;
        }
        text = std::string_view(first, static_cast<std::size_t>(last - first));
        p = last + 1;
        return true;
    }

    bool readFlag(const char*& p, const char* flag) const {
        const std::size_t length = std::strlen(flag);
        if (static_cast<std::size_t>(end_ - p) <= length || std::memcmp(p, flag, length) != 0 ||
            !isBlank(p[length])) {
            return false;
        }
        p = skipBlanks(p + length);
        return true;
    }

    void finishStatement(const char* p) { p_ = p != end_ && *p == ';' ? p + 1 : p; }

    // setAttr "plug" [-type "name"] values, as the writer gives it.
    Outcome readFastSetAttr(std::string& message) {
        const char* p = p_;
        if (!readFlag(p, "setAttr") || builder_.currentNode() == nullptr) {
            return Outcome::NotFast;
        }
        std::string_view plug;
        std::string_view typeName;
        if (!readPlainString(p, plug)) {
            return Outcome::NotFast;
        }
        p = skipBlanks(p);
        if ((readFlag(p, "-type") || readFlag(p, "-typ")) && !readPlainString(p, typeName)) {
            return Outcome::NotFast;
        }
        p = skipBlanks(p);
        std::string ignored;
        if (!builder_.resolvePlug(plug, run_, ignored)) {
            return Outcome::NotFast;
        }
        const Attribute& attribute = *run_.path.attribute;
        if (attribute.kind == AttributeKind::Message || attribute.isCompound()) {
            return Outcome::NotFast;
        }
        if (typeName.empty() && attribute.isNumberLeaf()) {
            return readNumberRun(p, message);
        }
        const bool holdsMesh = !attribute.isNumberLeaf() && !attribute.holdsMatrix() &&
                               !attribute.holdsString() &&
                               (attribute.dataType == MFnData::kMesh || attribute.dataType == MFnData::kAny);
        if (typeName == "mesh" && holdsMesh && run_.count == 1) {
            return readMeshValue(p, message);
        }
        return Outcome::NotFast;
    }

    Outcome readNumberRun(const char* p, std::string& message) {
        numbers_.clear();
        while (!atStatementEnd(p)) {
            double value = 0.0;
            const char* next = scanNumber(p, end_, value);
            if (next == p || !atTokenEnd(next)) {
                return Outcome::NotFast;
            }
            numbers_.push_back(value);
            p = skipBlanks(next);
        }
        if (numbers_.size() != run_.count) {
            return Outcome::NotFast;
        }
        finishStatement(p);
        PlugPath& path = run_.path;
        const unsigned int first = run_.count > 1 ? path.indices.back() : 0;
        for (unsigned int k = 0; k < run_.count; ++k) {
            if (run_.count > 1) {
                path.indices.back() = first + k;
            }
            if (!builder_.setValue(path, numbers_[k], message)) {
                return Outcome::Failed;
            }
        }
        return Outcome::Done;
    }

    bool readNumber(const char*& p, double& value) const {
        const char* next = scanNumber(p, end_, value);
        if (next == p || !atTokenEnd(next)) {
            return false;
        }
        p = skipBlanks(next);
        return true;
    }

    bool readFloats(const char*& p, std::size_t count, std::vector<float>& values) const {
        values.resize(count);
        double number = 0.0;
        for (float& value : values) {
            if (!readNumber(p, number)) {
                return false;
            }
            value = static_cast<float>(number);
        }
        return true;
    }

    bool readInt(const char*& p, int& value) const {
        // Plain digits directly; any other spelling of a whole number ("1e3", "+2") through a double.
        const auto result = std::from_chars(p, end_, value);
        if (result.ec == std::errc() && result.ptr != p && atTokenEnd(result.ptr)) {
            p = skipBlanks(result.ptr);
            return true;
        }
        double number = 0.0;
        if (!readNumber(p, number) || number != std::floor(number) ||
            number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            return false;
        }
        value = static_cast<int>(number);
        return true;
    }

    bool readInts(const char*& p, std::size_t count, std::vector<int>& values) const {
        values.resize(count);
        for (int& value : values) {
            if (!readInt(p, value)) {
                return false;
            }
        }
        return true;
    }

    // A count of items of `numbersPerItem` numbers each: a whole number no larger than the rest of the
    // text could hold (a number and its blank take two characters at least), so that a damaged count
    // allocates nothing large.
    bool readCount(const char*& p, std::size_t numbersPerItem, std::size_t& count) const {
        double number = 0.0;
        if (!readNumber(p, number) || !(number >= 0.0) || number != std::floor(number) ||
            number * static_cast<double>(numbersPerItem) > static_cast<double>(end_ - p) / 2.0 + 1.0) {
            return false;
        }
        count = static_cast<std::size_t>(number);
        return true;
    }

    // The mesh form of ValueText.h, read into the mesh's arrays.
    bool readMeshArrays(const char*& p, MeshArrays& arrays) const {
        std::size_t vertexCount = 0;
        std::size_t faceCount = 0;
        std::size_t uvCount = 0;
        if (!readCount(p, 3, vertexCount) || !readFloats(p, 3 * vertexCount, arrays.points) ||
            !readCount(p, 1, faceCount) || !readInts(p, faceCount, arrays.polygonCounts)) {
            return false;
        }
        std::size_t faceVertexCount = 0;
        for (const int size : arrays.polygonCounts) {
            if (size < 0) {
                return false;
            }
            faceVertexCount += static_cast<std::size_t>(size);
        }
        if (static_cast<double>(faceVertexCount) > static_cast<double>(end_ - p) / 2.0 + 1.0 ||
            !readInts(p, faceVertexCount, arrays.polygonConnects) || !readCount(p, 2, uvCount)) {
            return false;
        }
        arrays.u.resize(uvCount);
        arrays.v.resize(uvCount);
        double u = 0.0;
        double v = 0.0;
        for (std::size_t k = 0; k < uvCount; ++k) {
            if (!readNumber(p, u) || !readNumber(p, v)) {
                return false;
            }
            arrays.u[k] = static_cast<float>(u);
            arrays.v[k] = static_cast<float>(v);
        }
        int hasIds = 0;
        if (!readInt(p, hasIds) || (hasIds != 0 && hasIds != 1)) {
            return false;
        }
        if (hasIds == 1 && !readInts(p, faceVertexCount, arrays.uvIds)) {
            return false;
        }
        std::string_view name;
        if (!readPlainString(p, name)) {
            return false;
        }
        arrays.uvSetName.assign(name.data(), name.size());
        p = skipBlanks(p);
        return atStatementEnd(p);
    }

    Outcome readMeshValue(const char* p, std::string& message) {
        MeshArrays arrays;
        if (!readMeshArrays(p, arrays)) {
            return Outcome::NotFast;
        }
        std::string problem;
        auto geometry = MeshGeometry::create(std::move(arrays), &problem);
        if (geometry == nullptr) {
            return Outcome::NotFast;
        }
        finishStatement(p);
        const Value value = MObject(std::make_shared<MeshDataObject>(std::move(geometry)));
        return builder_.setValue(run_.path, value, message) ? Outcome::Done : Outcome::Failed;
    }

    // The statement at p_ through the script parser; moves past it.
    bool parseStatement(Statement& statement, script::ParseError& error) {
        std::size_t offset = static_cast<std::size_t>(p_ - text_.data());
        if (!script::parseStatementAt(text_, offset, line_, statement, error)) {
            return false;
        }
        const char* next = text_.data() + offset;
        line_ += static_cast<int>(std::count(p_, next, '\n'));
        p_ = next;
        return true;
    }

    // Replaces `error` with the first syntax error in the rest of the text, if there is one.
    void findSyntaxError(std::string& error) {
        while (true) {
            skipSeparators();
            if (p_ == end_) {
                return;
            }
            if (skipPlainStatement()) {
                continue;
            }
            Statement statement;
            script::ParseError parseError;
            if (!parseStatement(statement, parseError)) {
                error = "line " + std::to_string(parseError.at.line) + ": " + parseError.message;
                return;
            }
        }
    }

    // Moves past a statement of a command name and words, flags, numbers and strings, which parses
    // whatever those are; false (not moving) for anything else.
    bool skipPlainStatement() {
        const char* p = p_;
        int lines = 0;
        if (!isIdentifierStart(*p)) {
            return false;
        }
        while (!atStatementEnd(p)) {
            const char c = *p;
            if (isBlank(c)) {
                ++p;
            } else if (c == '"') {
                for (++p; p != end_ && *p != '"'; ++p) {
                    if (*p == '\\' && p + 1 != end_) {
                        ++p;
                    }
                    lines += *p == '\n' ? 1 : 0;
                }
                if (p == end_) {
                    return false;
                }
                ++p;
            } else if (c == '`' || c == '{' || c == '}' || c == '$' || c == '\\' ||
                       (c == '/' && p + 1 != end_ && p[1] == '/')) {
                return false;
            } else {
                while (!atTokenEnd(p) && *p != '"' && *p != '`' && *p != '{' && *p != '}' && *p != '\\') {
                    ++p;
                }
            }
        }
        finishStatement(p);
        line_ += lines;
        return true;
    }

    std::string_view text_;
    const char* p_;
    const char* end_;
    int line_ = 1;
    SceneBuilder& builder_;
    StatementRunner runner_;
    PlugRun run_;
    std::vector<double> numbers_;
};

} // namespace

bool readAscii(std::string_view contents, SceneBuilder& builder, std::string& error) {
    AsciiFileReader reader(contents, builder);
    if (!reader.read(error)) {
        return false;
    }
    std::string message;
    if (!builder.finish(message)) {
        error = "end of file: " + message;
        return false;
    }
    return true;
}

} // namespace files
} // namespace host
