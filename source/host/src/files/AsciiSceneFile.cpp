// The ASCII scene file (.ma): statements of the host command language.
//
//   //Maya ASCII 2019 scene
//   //Name: rig.ma
//   requires maya "2019";
//   requires "velmora2" "2.0.0";                     plug-ins that own node or data types used
//   currentUnit -l centimeter -a degree -t film;
//   fileInfo "application" "velmora";
//   createNode transform -n "arm";                   each node, parents before children
//       setAttr ".t" -type "double3" 0 5 0;          values of the node just created
//   createNode mesh -n "armShape" -p "arm";
//       setAttr ".o" -type "mesh" 4 ...;
//   createNode skinCluster -n "skinCluster1";
//       setAttr -s 4 ".wl";                          vertices of the weight table
//       setAttr ".wl[0].w[0:1]" 0.75 0.25;           one run of consecutive influences of a vertex
//   connectAttr "arm.wm[0]" "skinCluster1.ma[0]";    connections last
//   // End of rig.ma
//
// Reading interprets these statements directly against the scene being loaded (not through the
// command engine); anything else is an error naming the file and line.
#include "SceneFileIO.h"

#include <host/ScriptParser.h>
#include <host/ValueText.h>

#include <sstream>

namespace host {
namespace files {

// ---- writing ----

namespace {

// Turns the callbacks of walkScene into statements and collects them in memory. Values and array
// sizes are written without a node name, so they belong to the createNode statement before them,
// and node must be called ahead of its values.
class AsciiSink : public SceneSink {
public:
    void node(const Node& node, const Node* dagParent) override {
        body_ << "createNode " << node.type().name << " -n " << quoteString(node.name());
        // The parent is referred to by name, so its own createNode has to come earlier in the
        // text.
        if (dagParent != nullptr) {
            body_ << " -p " << quoteString(dagParent->name());
        }
        body_ << ";\n";
        // Kept only to name the node in error messages. It is not owned, so the node must outlive
        // the calls that follow.
        current_ = &node;
    }

    void value(const PlugRun& plug, const Value& value) override {
        std::string text;
        std::string error;
        // A value that has no text form is noted and the walk goes on, so one save attempt lists
        // every such value.
        if (!formatSetAttrValue(*plug.path.attribute, value, text, error)) {
            errors_.push_back("cannot store '" + plugText(*current_, plug.path) + "': " + error);
            return;
        }
        body_ << "\tsetAttr " << quoteString(plugText(plug)) << ' ' << text << ";\n";
    }

    // Writes a run of neighbouring elements as one statement, with plug.count numbers after the
    // plug. values must hold at least that many. setAttr in the reader takes them back one per
    // element.
    void numbers(const PlugRun& plug, const double* values) override {
        body_ << "\tsetAttr " << quoteString(plugText(plug));
        std::string text;
        std::string error;
        for (unsigned int k = 0; k < plug.count; ++k) {
            formatSetAttrValue(*plug.path.attribute, values[k], text, error);
            body_ << ' ' << text;
        }
        body_ << ";\n";
    }

    // Nothing follows the plug here. The missing values are how the reader recognises a statement
    // that only sets the size.
    void arraySize(const PlugRun& plug, unsigned int size) override {
        body_ << "\tsetAttr -s " << size << ' ' << quoteString(plugText(plug)) << ";\n";
    }

    // Both ends carry their node name, because a connection does not depend on the node created
    // last.
    void connection(const Node& source, const PlugPath& sourcePath, const Node& destination,
                    const PlugPath& destinationPath) override {
        body_ << "connectAttr " << quoteString(plugText(source, sourcePath)) << ' '
              << quoteString(plugText(destination, destinationPath)) << ";\n";
    }

    std::string body() const { return body_.str(); }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    std::ostringstream body_;
    const Node* current_ = nullptr;
    std::vector<std::string> errors_;
};

} // namespace

// Collects the whole text before handing it over: if any value could not be stored, it returns
// false and leaves contents as it was. errors is replaced, not added to.
bool writeAscii(Scene& scene, const std::string& fileName, std::string& contents,
                std::vector<std::string>& errors, std::vector<std::string>& warnings) {
    AsciiSink sink;
    // The plug-ins needed are known only after the walk, yet their requires lines must stand
    // before the nodes. That is why the sink keeps the body apart from the header.
    const std::vector<Requirement> requirements = walkScene(scene, sink, warnings);
    errors = sink.errors();
    if (!errors.empty()) {
        return false;
    }
    std::ostringstream out;
    out << "//Maya ASCII " << kHostVersion << " scene\n";
    out << "//Name: " << fileName << "\n";
    out << "//Codeset: UTF-8\n";
    out << "requires maya " << quoteString(kHostVersion) << ";\n";
    for (const Requirement& requirement : requirements) {
        out << "requires " << quoteString(requirement.plugin) << ' ' << quoteString(requirement.version)
            << ";\n";
    }
    out << "currentUnit -l centimeter -a degree -t film;\n";
    out << "fileInfo \"application\" " << quoteString(kApplicationName) << ";\n";
    out << sink.body();
    out << "// End of " << fileName << "\n";
    contents = out.str();
    return true;
}

// ---- reading ----

namespace {

using script::Argument;
using script::Statement;

// Names and plugs may be quoted or bare words; both count as text.
bool isText(const Argument& argument) {
    return argument.kind == Argument::Kind::String || argument.kind == Argument::Kind::Word;
}

bool isFlag(const Argument& argument, const char* shortName, const char* longName) {
    return argument.kind == Argument::Kind::Flag && (argument.text == shortName || argument.text == longName);
}

// Runs one statement at a time against the builder. Each method returns false and fills error when
// it fails; readAscii adds the line number.
class AsciiReader {
public:
    explicit AsciiReader(SceneBuilder& builder) : builder_(builder) {}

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
    // The trailing underscore keeps the name apart from the C++20 keyword requires. The words left
    // over after the flags are the name and an optional version, which may also be a plain number.
    bool requires_(const std::vector<Argument>& args, std::string& error) {
        std::vector<std::string> words;
        for (std::size_t k = 0; k < args.size(); ++k) {
            // Each flag takes the argument after it along, so -nodeType "a" "plug" "1.0" leaves
            // only plug and 1.0.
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
        // Words after the second are ignored, and a missing version is passed on as an empty
        // string.
        return builder_.require(words[0], words.size() > 1 ? words[1] : std::string(), error);
    }

    bool createNode(const std::vector<Argument>& args, std::string& error) {
        std::string type, name, parent;
        for (std::size_t k = 0; k < args.size(); ++k) {
            const Argument& arg = args[k];
            if (isFlag(arg, "-n", "-name") || isFlag(arg, "-p", "-parent")) {
                // Makes sure that a name follows before ++k consumes it, so a flag at the end of
                // the statement is an error and not a read past the list.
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
        // The name is required here, while the parent may stay empty for a node at the top level.
        // The type has to be a bare word: a quoted one is refused by the loop above.
        if (type.empty() || name.empty()) {
            error = "createNode needs a type and -n";
            return false;
        }
        return builder_.createNode(type, name, parent, error);
    }

    // Works in three steps: the loop reads the flags and the plug and leaves k at the first value,
    // then a size on its own is handled, and otherwise the remaining arguments are read as values
    // for each element of the run.
    bool setAttr(const std::vector<Argument>& args, std::string& error) {
        std::string typeName;
        std::string plug;
        bool sizeGiven = false;
        double size = 0.0;
        std::size_t k = 0;
        // Flags may come before the plug, and -type right after it.
        for (; k < args.size(); ++k) {
            const Argument& arg = args[k];
            // Once the plug is known, only -type still belongs to the head of the statement;
            // anything else is the first value.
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
                // Accepts whole numbers from 0 to 4294967295, the largest 32-bit unsigned value.
                // The test !(size >= 0.0) also refuses NaN, and the range is checked before the
                // cast, which is undefined for a double that does not fit. A size of 2.5 casts to
                // 2, differs from the original and is refused.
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
        // When values follow as well, the size is not used and the statement is treated like any
        // other.
        if (k == args.size() && sizeGiven) {
            // A size alone: the plug is an array.
            if (builder_.currentNode() == nullptr) {
                error = "a value before the first node";
                return false;
            }
            // The plug is read against the type of the current node, which is why the check for a
            // node comes first.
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
        // Shared by all elements of the run: each parseValueAt call carries on where the last one
        // stopped.
        unsigned int position = 0;
        PlugPath path = run.path;
        for (unsigned int element = 0; element < run.count; ++element) {
            Value value;
            if (!parseValueAt(*run.path.attribute, typeName, values, position, value, error)) {
                error = "setAttr " + plug + ": " + error;
                return false;
            }
            // Only a run is sure to have a last index to change; a single plug may have none, and
            // back() on an empty list is undefined. For ".w[2:4]" the last index becomes 2, 3 and
            // 4 in turn.
            if (run.count > 1) {
                path.indices.back() = run.path.indices.back() + element;
            }
            if (!builder_.setValue(path, value, error)) {
                return false;
            }
        }
        // Leftover values are an error, so a plug and values that do not match are noticed: four
        // numbers for a run of three report one too many.
        if (position != values.length()) {
            error =
                "setAttr " + plug + ": " + std::to_string(values.length() - position) + " values too many";
            return false;
        }
        return true;
    }

    // The flags are accepted but change nothing. What remains must be exactly two plugs, the
    // source first and the destination second.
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

    // Not owned; the builder must outlive the reader.
    SceneBuilder& builder_;
};

} // namespace

// Parses the whole text before running anything, so a syntax error leaves the builder untouched.
// An error in a statement stops the reading there, with the earlier statements already applied to
// the builder.
bool readAscii(const std::string& contents, SceneBuilder& builder, std::string& error) {
    std::vector<Statement> statements;
    script::ParseError parseError;
    if (!script::parse(contents, statements, parseError)) {
        error = "line " + std::to_string(parseError.at.line) + ": " + parseError.message;
        return false;
    }
    AsciiReader reader(builder);
    for (const Statement& statement : statements) {
        std::string message;
        if (!reader.run(statement, message)) {
            error = "line " + std::to_string(statement.at.line) + ": " + message;
            return false;
        }
    }
    std::string message;
    // Called only after every statement has succeeded. A failure here belongs to no single line,
    // so the message names the end of the file.
    if (!builder.finish(message)) {
        error = "end of file: " + message;
        return false;
    }
    return true;
}

} // namespace files
} // namespace host
