// Reads the ASCII scene file (.ma) that AsciiSceneWriter.cpp describes and writes, and the files the host
// application writes: statements of the host command language, interpreted directly against the scene
// being loaded (not through the command engine, so a file is read as data and never runs commands).
// A statement ends at its ';' and may run over several lines. Every statement is also kept, as read, in
// the file's document (KeptDocument.h): nodes of types this host lacks (opaque nodes, with a warning),
// attributes their types lack, uuids, plug-in requirements, file information, relationships and the
// statements under select -ne are kept there only. addAttr statements are kept and also make the
// dynamic attribute on the node (DynamicAttributes.h) when it is of a kind this host models. A
// statement of an unknown command or a damaged value is an error naming the file and line.
#include "SceneFileIO.h"
#include "HostValues.h"
#include "KeptDocument.h"
#include "DynamicAttributes.h"

#include <host/graph/NodeRegistry.h>
#include <host/skinning/SkinClusterNode.h>
#include <host/values/MessageLog.h>
#include <host/values/Progress.h>

#include <host/script/ScriptArguments.h>
#include <host/script/ScriptParser.h>
#include <host/commands/ValueText.h>

#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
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

// parent with -add (-addObject): how the host writes an instanced DAG node.
bool isInstancing(const std::vector<script::Argument>& args) {
    return std::any_of(args.begin(), args.end(), [](const script::Argument& arg) {
        return arg.kind == script::Argument::Kind::Flag && (arg.text == "-add" || arg.text == "-addObject");
    });
}

// Commands whose statements a file may hold besides createNode, setAttr, connectAttr and those under a
// node: kept as read and written back.
bool isKeptCommand(const std::string& command) {
    return command == "currentUnit" || command == "fileInfo" || command == "relationship" ||
           command == "select" || command == "lockNode" || command == "instanceable" ||
           command == "dataStructure";
}

// "name[3]" or "name[3:7]" parts of a plug's text, as written.
struct PlugPart {
    std::string name;
    bool indexed = false;
    unsigned long long first = 0;
    unsigned long long last = 0;
};

bool splitPlugParts(const std::string& text, std::vector<PlugPart>& parts) {
    parts.clear();
    if (text.size() < 2 || text[0] != '.') {
        return false;
    }
    std::size_t at = 1;
    while (at <= text.size()) {
        std::size_t end = text.find('.', at);
        end = end == std::string::npos ? text.size() : end;
        const std::string part = text.substr(at, end - at);
        PlugPart parsed;
        const std::size_t open = part.find('[');
        parsed.name = part.substr(0, open);
        if (parsed.name.empty()) {
            return false;
        }
        if (open != std::string::npos) {
            if (part.back() != ']') {
                return false;
            }
            const std::string inside = part.substr(open + 1, part.size() - open - 2);
            const std::size_t colon = inside.find(':');
            const std::string first = inside.substr(0, colon);
            const std::string last = colon == std::string::npos ? first : inside.substr(colon + 1);
            const auto readIndex = [](const std::string& digits, unsigned long long& value) {
                const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
                return !digits.empty() && result.ec == std::errc() && result.ptr == digits.data() + digits.size();
            };
            if (!readIndex(first, parsed.first) || !readIndex(last, parsed.last) || parsed.last < parsed.first) {
                return false;
            }
            parsed.indexed = true;
        }
        parts.push_back(parsed);
        at = end + 1;
    }
    return true;
}

// The number of elements a plug's last range names (1 without a range).
unsigned int elementCountOf(const std::string& plug) {
    std::vector<PlugPart> parts;
    if (!splitPlugParts(plug, parts) || !parts.back().indexed) {
        return 1;
    }
    const unsigned long long count = parts.back().last - parts.back().first + 1;
    return count > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(count);
}

// A plug of the parts the host writes a mesh in, and the elements (vertices, edges, faces, UVs) it names.
struct MeshPartPlug {
    enum class Kind { None, Points, Tweaks, Edges, Faces, UvSetName, UvSetPoints };
    Kind kind = Kind::None;
    unsigned long long first = 0;
    unsigned long long last = 0;
    unsigned int uvSet = 0;

    unsigned long long count() const { return last - first + 1; }
    // The numbers each element takes: a point, a tweak, or an edge's two vertices and its smoothing
    // flag; a UV.
    std::size_t numbersPerElement() const { return kind == Kind::UvSetPoints ? 2 : 3; }
};

// Points or tweaks: the parts the scene writes again when the mesh's points moved.
bool isPointsPart(const MeshPartPlug& part) {
    return part.kind == MeshPartPlug::Kind::Points || part.kind == MeshPartPlug::Kind::Tweaks;
}

// What part of a mesh `plug` names: .vt/.pt/.ed/.fc[a:b], .uvst[k].uvsn or .uvst[k].uvsp[a:b], by short
// or long names. Kind::None for anything else (other UV set data is kept as written).
MeshPartPlug meshPartPlug(const std::string& plug) {
    MeshPartPlug part;
    std::vector<PlugPart> parts;
    if (!splitPlugParts(plug, parts) || !parts[0].indexed) {
        return part;
    }
    const PlugPart& head = parts[0];
    const PlugPart& last = parts.back();
    using Kind = MeshPartPlug::Kind;
    if (head.name == "uvst" || head.name == "uvSet") {
        if (parts.size() != 2 || head.first != head.last) {
            return part;
        }
        part.uvSet = static_cast<unsigned int>(std::min<unsigned long long>(head.first, 0xFFFFFFFEull));
        if (last.name == "uvsn" || last.name == "uvSetName") {
            part.kind = Kind::UvSetName;
        } else if ((last.name == "uvsp" || last.name == "uvSetPoints") && last.indexed) {
            part.kind = Kind::UvSetPoints;
        }
    } else if (parts.size() == 1) {
        if (head.name == "vt" || head.name == "vrts") {
            part.kind = Kind::Points;
        } else if (head.name == "pt" || head.name == "pnts") {
            part.kind = Kind::Tweaks;
        } else if (head.name == "ed" || head.name == "edge") {
            part.kind = Kind::Edges;
        } else if (head.name == "fc" || head.name == "face") {
            part.kind = Kind::Faces;
        }
    }
    if (last.indexed) {
        part.first = last.first;
        part.last = last.last;
    }
    return part;
}

// Runs one statement of the file, as the script parser gives it, against the builder and the kept
// document.
class StatementRunner {
public:
    // `file` is the file's text, which the kept nodes' texts are views of.
    StatementRunner(SceneBuilder& builder, KeptDocument& document, std::shared_ptr<const std::string> file)
        : builder_(builder), document_(document), file_(std::move(file)),
          indexLimit_(std::max<std::size_t>(file_->size(), 1)) {}

    // `raw` is the statement's text as read, `at` where it starts in the file; `indented` whether its
    // line started with a blank.
    bool run(const Statement& statement, std::string_view raw, const char* at, bool indented,
             std::string& error) {
        if (!statement.assignTo.empty()) {
            error = "unexpected assignment to $" + statement.assignTo;
            return false;
        }
        const std::string& command = statement.command;
        const auto& args = statement.args;
        if (command == "setAttr") {
            return setAttr(args, raw, error);
        }
        if (command == "createNode") {
            return createNode(args, raw, at, error);
        }
        if (command == "connectAttr") {
            return connectAttr(args, raw, error);
        }
        if (command == "requires") {
            return requires_(args, raw, error);
        }
        if (command == "rename") {
            return rename(args, raw, error);
        }
        if (command == "addAttr") {
            return addAttr(args, raw, error);
        }
        if ((command == "lockNode" || command == "instanceable") && indented && target_ != Target::None) {
            addChild(raw, false, false);
            return true;
        }
        if (isKeptCommand(command)) {
            return keptStatement(command, args, raw, error);
        }
        if (command == "parent" && isInstancing(args)) {
            // Another parent for a DAG node (parent -s -nc -r -add CHILD PARENT): an instance. A node of
            // this host has one parent, so the instance is not made.
            return keepWithWarning(
                raw, warnedInstances_,
                "the file instances DAG nodes (parent -add); instances are not made here, the "
                "statements are kept as they are");
        }
        if (command == "file" && isReference(args)) {
            // A reference to another scene file: never followed (a file is read as data).
            return keepWithWarning(
                raw, warnedReferences_,
                "the file refers to other scene files; they are not loaded and the references "
                "are kept as they are");
        }
        error = "unexpected statement '" + command + "'";
        return false;
    }

    // The blanks and line ends the statement about to be run or applied had before its ';' in the file
    // ("0 2 0 ;", as the host writes typed values; a ';' on a line of its own): kept with its text.
    void setStatementTail(std::string_view tail) { tail_ = tail; }

    // Keeps a top-level statement as read, warning the first time (`warned`) that its kind is only kept.
    bool keepWithWarning(std::string_view raw, bool& warned, const char* warning) {
        if (!warned) {
            warned = true;
            displayMessage(MessageKind::Warning, warning);
        }
        addStatement(raw);
        return true;
    }

    // A setAttr that the fast reader applied to the current node; `meshPart` when it gave a part of a
    // mesh (kept with the node's statements if the mesh is not put together from its parts).
    void applied(std::string_view raw, bool meshPart, bool points) {
        if (meshPart) {
            rememberMeshStatement(raw, points);
        }
        addChild(raw, true, false);
    }

    // The current node when the statements under it are a mesh's, for its parts to be stored.
    Node* currentMesh() const {
        Node* node = builder_.currentNode();
        return target_ == Target::Node && node != nullptr && node->type().isA("mesh") ? node : nullptr;
    }

    // Stores numbers of a mesh part (points, tweaks, edges, UVs) into the mesh's parts: `numbers` holds
    // part.count() * part.numbersPerElement() of them. The one place that checks them and their indices.
    bool storeMeshNumbers(Node& mesh, const MeshPartPlug& part, const std::vector<double>& numbers,
                          std::string& error) {
        meshNode_ = &mesh;
        if (!checkIndex(part.last, error)) {
            return false;
        }
        if (part.kind == MeshPartPlug::Kind::Edges) {
            return storeEdges(part, numbers, error);
        }
        std::vector<float>& target = part.kind == MeshPartPlug::Kind::Points ? mesh_.points
                                     : part.kind == MeshPartPlug::Kind::Tweaks
                                         ? mesh_.tweaks
                                         : mesh_.uvSetPoints[part.uvSet];
        const std::size_t width = part.numbersPerElement();
        if (target.size() < (part.last + 1) * width) {
            target.resize((part.last + 1) * width, 0.0f);
        }
        std::transform(numbers.begin(), numbers.end(), target.begin() + static_cast<long>(part.first * width),
                       [](double number) { return static_cast<float>(number); });
        if (part.kind == MeshPartPlug::Kind::Points) {
            if (mesh_.pointGiven.size() < part.last + 1) {
                mesh_.pointGiven.resize(part.last + 1, 0);
            }
            std::fill(mesh_.pointGiven.begin() + static_cast<long>(part.first),
                      mesh_.pointGiven.begin() + static_cast<long>(part.last + 1), 1);
        }
        return true;
    }

    // Stores faces of a mesh (`faces` holds part.count() of them; they are moved from).
    bool storeFaces(Node& mesh, const MeshPartPlug& part, HostFaceList& faces, std::string& error) {
        meshNode_ = &mesh;
        // Every face up to the last one must be given, each in "f N e1 ... eN" ("f 1 0" at least).
        if (!checkIndex(part.last, error, 6)) {
            return false;
        }
        mesh_.faceCount = std::max<std::size_t>(mesh_.faceCount, part.last + 1);
        mesh_.faceRuns.emplace_back(part.first, std::move(faces));
        faces = HostFaceList();
        return true;
    }

    bool finish(std::string& error) {
        dynamicAttributes_.endNode();
        return flushMesh(error);
    }

private:
    enum class Target { None, Node, Statement };

    // ---- where the statements under a node go ----

    void addChild(std::string_view raw, bool applied, bool keepAnyway) {
        if (target_ == Target::Statement) {
            KeptStatement& statement = document_.statements[targetIndex_];
            statement.lines.push_back("\t" + std::string(raw) + std::string(tail_));
            // A line with interface flags too: the writer keeps its flags (interfaceFlagsOnly).
            statement.heldByScene.push_back(applied ? 1 : 0);
            return;
        }
        KeptNode& record = document_.nodes[targetIndex_];
        if (!record.opaque && (!applied || keepAnyway)) {
            record.kept.push_back("\t" + std::string(raw) + std::string(tail_));
        }
        record.block.append("\t");
        record.block.append(raw);
        record.block.append(tail_);
        record.block.append(";\n");
    }

    // A mesh statement's text goes into the node's block next (addChild): where it lands there is
    // remembered, not a copy. A mesh put together from its parts keeps them there for saving (KeptMesh);
    // one that is not keeps them as statements the scene does not hold (see flushMesh).
    void rememberMeshStatement(std::string_view raw, bool points) {
        const std::size_t at = document_.nodes[targetIndex_].block.size();
        // Its tab, text, blanks before the ';', ";\n".
        meshStatements_.push_back(KeptMesh::Span{at, raw.size() + tail_.size() + 3, points});
    }

    void addItem(KeptItem::Kind kind, std::size_t index) { document_.items.push_back(KeptItem{kind, index}); }

    std::size_t addStatement(std::string_view raw) {
        document_.statements.emplace_back();
        document_.statements.back().lines.push_back(std::string(raw) + std::string(tail_));
        addItem(KeptItem::Kind::Statement, document_.statements.size() - 1);
        return document_.statements.size() - 1;
    }

    bool setTarget(Target target, std::size_t index, Node* node, std::string& error) {
        dynamicAttributes_.endNode();
        if (!flushMesh(error)) {
            return false;
        }
        target_ = target;
        targetIndex_ = index;
        return builder_.setCurrentNode(node, error);
    }

    // ---- statements ----

    bool requires_(const std::vector<Argument>& args, std::string_view raw, std::string& error) {
        std::vector<std::string> words;
        std::vector<std::string> nodeTypes;
        for (std::size_t k = 0; k < args.size(); ++k) {
            if (args[k].kind == Argument::Kind::Flag) {
                if (k + 1 < args.size() && (args[k].text == "-nodeType" || args[k].text == "-nt")) {
                    nodeTypes.push_back(args[k + 1].text);
                }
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
        for (const std::string& nodeType : nodeTypes) {
            document_.pluginOfNodeType.emplace(nodeType, words[0]);
        }
        document_.requiredPlugins.push_back(words[0]);
        addStatement(raw);
        return builder_.require(words[0], words.size() > 1 ? words[1] : std::string(), error);
    }

    bool keptStatement(const std::string& command, const std::vector<Argument>& args, std::string_view raw,
                       std::string& error) {
        const std::size_t index = addStatement(raw);
        if (command == "currentUnit") {
            return currentUnit(args, error);
        }
        if (command != "select" || args.empty() || !isFlag(args[0], "-ne", "-noExpand")) {
            return true;
        }
        // select -ne NODE: the statements under it are that node's (a node every scene has, as a rule).
        if (args.size() != 2 || !isText(args[1])) {
            error = "select -ne needs one node";
            return false;
        }
        return setTarget(Target::Statement, index, resolveNode(args[1].text), error);
    }

    // currentUnit -l LINEAR -a ANGLE -t TIME: lengths and angles that follow are read in these units.
    bool currentUnit(const std::vector<Argument>& args, std::string& error) {
        FileUnits& units = document_.units;
        for (std::size_t k = 0; k < args.size(); ++k) {
            if (args[k].kind != Argument::Kind::Flag || k + 1 >= args.size() || !isText(args[k + 1])) {
                error = "currentUnit: unexpected argument '" + args[k].text + "'";
                return false;
            }
            const std::string& unit = args[++k].text;
            const std::string& flag = args[k - 1].text;
            if ((flag == "-l" || flag == "-linear") && !linearUnitSize(unit, units.centimetersPerUnit)) {
                error = "currentUnit: unknown linear unit '" + unit + "'";
                return false;
            }
            if ((flag == "-a" || flag == "-angle") && !angleUnitSize(unit, units.degreesPerUnit)) {
                error = "currentUnit: unknown angle unit '" + unit + "'";
                return false;
            }
        }
        builder_.setUnits(units);
        return true;
    }

    bool createNode(const std::vector<Argument>& args, std::string_view raw, const char* at,
                    std::string& error) {
        KeptNode record;
        for (std::size_t k = 0; k < args.size(); ++k) {
            const Argument& arg = args[k];
            if (isFlag(arg, "-n", "-name") || isFlag(arg, "-p", "-parent")) {
                if (k + 1 >= args.size() || !isText(args[k + 1])) {
                    error = "createNode: " + arg.text + " needs a name";
                    return false;
                }
                (arg.text == "-n" || arg.text == "-name" ? record.name : record.parentText) = args[++k].text;
            } else if (isFlag(arg, "-s", "-shared")) {
                record.shared = true;
            } else if (isFlag(arg, "-ss", "-skipSelect")) {
                record.skipSelect = true;
            } else if (arg.kind == Argument::Kind::Word && record.typeName.empty()) {
                record.typeName = arg.text;
            } else {
                error = "createNode: unexpected argument '" + arg.text + "'";
                return false;
            }
        }
        if (record.typeName.empty() || record.name.empty()) {
            error = "createNode needs a type and -n";
            return false;
        }
        record.name = SceneBuilder::leafName(record.name);
        dynamicAttributes_.endNode();
        if (!flushMesh(error)) {
            return false;
        }
        std::string parentName;
        if (!record.parentText.empty()) {
            record.parentRecord = findRecord(record.parentText);
            if (record.parentRecord < 0) {
                error = "unknown parent '" + record.parentText + "' of node '" + record.name + "'";
                return false;
            }
            const KeptNode& parent = document_.nodes[static_cast<std::size_t>(record.parentRecord)];
            if (const std::shared_ptr<Node> parentNode = parent.node.lock()) {
                parentName = parentNode->name();
            }
        }
        // Names are unique among the children of a parent; DAG nodes under different parents may share
        // one ("|left|ctrl", "|right|ctrl"): the scene then holds the later one under a name of its own.
        const auto sameName = recordsByName_.find(record.name);
        if (sameName != recordsByName_.end()) {
            for (const std::size_t other : sameName->second) {
                if (document_.nodes[other].parentRecord == record.parentRecord) {
                    error = "a node named '" + record.name + "' exists already";
                    return false;
                }
            }
        }
        const bool nameShared = sameName != recordsByName_.end();
        const auto type = NodeRegistry::instance().find(record.typeName);
        Node* node = nullptr;
        Node* existing = nameShared ? nullptr : builder_.findNode(record.name);
        if (record.shared && existing != nullptr && &existing->type().registered() == type.get()) {
            // A shared node the scene has already: the statements under it are for that node.
            if (!builder_.setCurrentNode(existing, error)) {
                return false;
            }
            node = existing;
            record.node = node->pointer();
        } else if (type != nullptr && !type->abstract) {
            if (!builder_.createNode(record.typeName, record.name, parentName, error, nameShared)) {
                return false;
            }
            node = builder_.currentNode();
            record.node = node->pointer();
        } else {
            if (!nameShared && builder_.findNode(record.name) != nullptr) {
                error = "a node named '" + record.name + "' exists already";
                return false;
            }
            record.opaque = true;
            warnOpaqueType(record.typeName);
        }
        record.block.start(file_, at, raw);
        record.block.append(";\n");
        record.headerLength = record.block.size();
        document_.nodes.push_back(std::move(record));
        const std::size_t index = document_.nodes.size() - 1;
        recordsByName_[document_.nodes.back().name].push_back(index);
        addItem(KeptItem::Kind::Node, index);
        target_ = Target::Node;
        targetIndex_ = index;
        return builder_.setCurrentNode(node, error);
    }

    static bool isReference(const std::vector<Argument>& args) {
        return std::any_of(args.begin(), args.end(), [](const Argument& arg) {
            return isFlag(arg, "-r", "-reference") || isFlag(arg, "-rdi", "-referenceDepthInfo");
        });
    }

    // The record of the node a file names by a name or a DAG path ("arm", "grp|arm", "|grp|arm", with
    // ":" for the root namespace); the first of the nodes it may name, -1 for none.
    int findRecord(const std::string& text) const { return findKeptRecord(document_, recordsByName_, text); }

    // The scene's node a file names; null for an opaque node or a name the file did not create.
    Node* resolveNode(const std::string& text) const {
        const int record = findRecord(text);
        if (record >= 0) {
            return document_.nodes[static_cast<std::size_t>(record)].node.lock().get();
        }
        return builder_.findNode(text);
    }

    void warnOpaqueType(const std::string& typeName) {
        if (!warnedTypes_.insert(typeName).second) {
            return;
        }
        const auto plugin = document_.pluginOfNodeType.find(typeName);
        displayMessage(MessageKind::Warning,
                       "unknown node type '" + typeName + "'" +
                           (plugin != document_.pluginOfNodeType.end()
                                ? " (of the plug-in '" + plugin->second + "')"
                                : std::string()) +
                           ": its nodes are kept as they are read");
    }

    bool rename(const std::vector<Argument>& args, std::string_view raw, std::string& error) {
        if (args.size() != 2 || !isFlag(args[0], "-uid", "-uuid") || !isText(args[1])) {
            error = "rename: only rename -uid is read from files";
            return false;
        }
        if (target_ == Target::None) {
            error = "rename -uid before the first node";
            return false;
        }
        if (target_ == Target::Node) {
            document_.nodes[targetIndex_].uuid = args[1].text;
        }
        addChild(raw, true, false);
        return true;
    }

    // An attribute added to the node the statements are under: made on the scene's node (kinds this
    // host models) and kept as read, to be written back once.
    bool addAttr(const std::vector<Argument>& args, std::string_view raw, std::string& error) {
        if (target_ == Target::None) {
            error = "addAttr before the first node";
            return false;
        }
        Node* node = builder_.currentNode();
        if (target_ == Target::Node && node != nullptr) {
            DynamicAttributeReader::Outcome outcome = DynamicAttributeReader::Outcome::Kept;
            std::string made;
            if (!dynamicAttributes_.read(*node, args, outcome, made, error)) {
                error = "addAttr: " + error;
                return false;
            }
            if (outcome == DynamicAttributeReader::Outcome::Made) {
                document_.nodes[targetIndex_].addedAttributes.push_back(made);
            }
        }
        addChild(raw, false, false);
        return true;
    }

    bool setAttr(const std::vector<Argument>& args, std::string_view raw, std::string& error) {
        std::string typeName;
        std::string plug;
        bool sizeGiven = false;
        double size = 0.0;
        bool interfaceFlags = false;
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
                       isFlag(arg, "-cb", "-channelBox") || isFlag(arg, "-ca", "-caching")) {
                // Interface state the scene does not hold: the statement is kept.
                double ignored = 0.0;
                if (k + 1 >= args.size() || !parseNumberText(args[k + 1].text, ignored)) {
                    error = "setAttr: " + arg.text + " needs on or off";
                    return false;
                }
                interfaceFlags = true;
                ++k;
            } else if (isFlag(arg, "-ch", "-capacityHint")) {
                double ignored = 0.0;
                if (k + 1 >= args.size() || !parseNumberText(args[k + 1].text, ignored)) {
                    error = "setAttr: -ch needs a number";
                    return false;
                }
                ++k;
            } else if (isFlag(arg, "-av", "-alteredValue") || isFlag(arg, "-c", "-clamp")) {
                interfaceFlags = true;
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
        if (target_ == Target::None) {
            error = "a value before the first node";
            return false;
        }
        bool applied = false;
        Node* node = builder_.currentNode();
        if (node != nullptr) {
            if (!applySetAttr(*node, args, k, plug, typeName, sizeGiven, size, applied, error)) {
                error = "setAttr " + plug + ": " + error;
                return false;
            }
            if (applied && isMeshStatement_) {
                rememberMeshStatement(raw, isPointsPart(meshPartPlug(plug)));
            }
        } else {
            std::vector<PlugPart> parts;
            if (!splitPlugParts(plug, parts)) {
                error = "setAttr: bad plug '" + plug + "'";
                return false;
            }
            if (!checkValueShape(typeName, args, k, elementCountOf(plug), error)) {
                error = "setAttr " + plug + ": " + error;
                return false;
            }
        }
        // A mesh part is kept with the mesh's statements (KeptMesh, or flushMesh when the mesh is not put
        // together), interface flags and all: kept here too it would be written twice.
        addChild(raw, applied, interfaceFlags && !(applied && isMeshStatement_));
        return true;
    }

    // Applies a setAttr to a node of the scene. `applied` is false for what the scene does not hold
    // (an attribute its type lacks, a size alone, flags alone): that statement is only kept.
    bool applySetAttr(Node& node, const std::vector<Argument>& args, std::size_t first, const std::string& plug,
                      const std::string& typeName, bool sizeGiven, double size, bool& applied,
                      std::string& error) {
        isMeshStatement_ = false;
        if (target_ == Target::Node && node.type().isA("mesh")) {
            bool handled = false;
            if (!meshStatement(node, args, first, plug, typeName, handled, error)) {
                return false;
            }
            if (handled) {
                applied = isMeshStatement_ = true;
                return true;
            }
        }
        if (skinWeightsOf(node) != nullptr && first < args.size()) {
            bool handled = false;
            if (!weightRows(args, first, plug, handled, error)) {
                return false;
            }
            if (handled) {
                applied = true;
                return true;
            }
        }
        PlugRun run;
        std::string unresolved;
        if (!parsePlugText(node.type(), plug, run, unresolved)) {
            if (unresolved.find("no attribute '") == std::string::npos) {
                error = unresolved;
                return false;
            }
            std::vector<PlugPart> parts;
            if (!splitPlugParts(plug, parts)) {
                error = "bad plug '" + plug + "'";
                return false;
            }
            // An attribute this host's type lacks: kept as written, once its value has the right shape.
            return checkValueShape(typeName, args, first, elementCountOf(plug), error);
        }
        if (first == args.size()) {
            if (sizeGiven) {
                applied = run.path.attribute == skinClusterAttributes().weightList;
                return builder_.setArraySize(run.path, static_cast<unsigned int>(size), error);
            }
            return true; // flags alone
        }
        if (!run.path.ancestorsResolved() || run.path.isArray()) {
            error = "plug '" + plug + "' needs an index for each array";
            return false;
        }
        if (typeName == "matrix" && isText(args[first]) && args[first].text == "xform") {
            // A matrix in the host's transformation form: kept as written.
            return checkValueShape(typeName, args, first, run.count, error);
        }
        if (isKeptDataType(*run.path.attribute, typeName)) {
            // Data this host stores on the attribute without evaluating it (a group's component list):
            // the statement is kept as written, once its value has the right shape.
            return checkValueShape(typeName, args, first, run.count, error);
        }
        if (!holdsValuesOfType(*run.path.attribute, typeName)) {
            // The host application holds this attribute as another kind of value than this host does:
            // the statement is kept as written, once its value has the right shape.
            warnKeptAttribute(node, *run.path.attribute, typeName);
            return checkValueShape(typeName, args, first, run.count, error);
        }
        MArgList values;
        if (!toArgList(args, first, values, error)) {
            return false;
        }
        unsigned int position = 0;
        PlugPath path = run.path;
        for (unsigned int element = 0; element < run.count; ++element) {
            Value value;
            if (!parseValueAt(*run.path.attribute, typeName, values, position, value, error)) {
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
            error = std::to_string(values.length() - position) + " values too many";
            return false;
        }
        applied = true;
        return true;
    }

    // A typed attribute of data the value parser does not model, given as that very type: nothing to
    // warn about, and nothing to evaluate either.
    static bool isKeptDataType(const Attribute& attribute, const std::string& typeName) {
        return attribute.kind == AttributeKind::Typed && attribute.dataType == MFnData::kComponentList &&
               typeName == "componentList";
    }

    // Whether values given with -type `typeName` ("" for none) are of the kind the attribute holds.
    static bool holdsValuesOfType(const Attribute& attribute, const std::string& typeName) {
        if (attribute.kind == AttributeKind::Message) {
            return false;
        }
        if (attribute.kind == AttributeKind::Numeric && attribute.isCompound() && !attribute.children.empty()) {
            return typeName.empty() || (typeName.size() > 1 && std::isdigit(static_cast<unsigned char>(typeName.back())) &&
                                        typeName.find("Array") == std::string::npos);
        }
        if (attribute.isCompound()) {
            return false;
        }
        if (attribute.isNumberLeaf()) {
            return typeName.empty();
        }
        if (attribute.holdsMatrix()) {
            return typeName == "matrix";
        }
        if (attribute.holdsString()) {
            return typeName == "string";
        }
        if (attribute.kind == AttributeKind::Typed && attribute.dataType == MFnData::kMesh) {
            return typeName.empty() || typeName == "mesh";
        }
        return !typeName.empty(); // plug-in data: its type's reader judges the value
    }

    void warnKeptAttribute(const Node& node, const Attribute& attribute, const std::string& typeName) {
        if (!warnedAttributes_.insert(node.type().name + "." + attribute.longName).second) {
            return;
        }
        displayMessage(MessageKind::Warning,
                       "'" + attribute.longName + "' of " + node.type().name + " nodes is given as " +
                           (typeName.empty() ? std::string("plain numbers") : "\"" + typeName + "\" values") +
                           ", which this host holds as " + describeValueType(attribute) +
                           " values: those statements are kept as they are read");
    }

    // ---- skin weights in rows: setAttr ".wl[0:499].w" then, per vertex, the number of weights and
    // each influence index with its weight ----

    bool weightRows(const std::vector<Argument>& args, std::size_t first, const std::string& plug, bool& handled,
                    std::string& error) {
        std::vector<PlugPart> parts;
        if (!splitPlugParts(plug, parts) || parts.size() != 2 || !parts[0].indexed || parts[1].indexed ||
            (parts[0].name != "wl" && parts[0].name != "weightList") ||
            (parts[1].name != "w" && parts[1].name != "weights")) {
            return true;
        }
        handled = true;
        if (parts[0].last >= indexLimit_ + kMaxSkinVertices) {
            error = "vertex " + std::to_string(parts[0].last) + " is out of range";
            return false;
        }
        const Attribute* weights = skinClusterAttributes().weights;
        std::size_t at = first;
        const auto integerAt = [&](std::size_t position, unsigned long long& value) {
            double number = 0.0;
            return position < args.size() && args[position].kind == Argument::Kind::Number &&
                   parseNumberText(args[position].text, number) && number >= 0.0 && number < 4294967295.0 &&
                   number == std::floor(number) && ((value = static_cast<unsigned long long>(number)), true);
        };
        for (unsigned long long vertex = parts[0].first; vertex <= parts[0].last; ++vertex) {
            unsigned long long count = 0;
            if (!integerAt(at, count)) {
                error = at < args.size() ? "bad weight count '" + args[at].text + "' of vertex " + std::to_string(vertex)
                                         : "the weight rows end before vertex " + std::to_string(vertex);
                return false;
            }
            ++at;
            if (count * 2 > args.size() - at) {
                error = "vertex " + std::to_string(vertex) + " has fewer weights than its count " +
                        std::to_string(count);
                return false;
            }
            for (unsigned long long pair = 0; pair < count; ++pair, at += 2) {
                unsigned long long influence = 0;
                double weight = 0.0;
                if (!integerAt(at, influence)) {
                    error = "bad influence index '" + args[at].text + "' of vertex " + std::to_string(vertex);
                    return false;
                }
                if (args[at + 1].kind != Argument::Kind::Number || !parseNumberText(args[at + 1].text, weight)) {
                    error = "expected a number, got '" + args[at + 1].text + "'";
                    return false;
                }
                const PlugPath path(weights, {static_cast<unsigned int>(vertex), static_cast<unsigned int>(influence)});
                if (!builder_.setValue(path, weight, error)) {
                    return false;
                }
            }
        }
        if (at != args.size()) {
            error = std::to_string(args.size() - at) + " values after the last weight row";
            return false;
        }
        return true;
    }

    // ---- meshes as the host writes them ----

    bool numbersAt(const std::vector<Argument>& args, std::size_t first, std::size_t count,
                   std::vector<double>& numbers, std::string& error) const {
        if (args.size() - first != count) {
            error = std::to_string(args.size() - first) + " values given for " + std::to_string(count);
            return false;
        }
        numbers.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            const Argument& arg = args[first + k];
            if (arg.kind != Argument::Kind::Number || !parseNumberText(arg.text, numbers[k]) ||
                !std::isfinite(numbers[k])) {
                error = "expected a number, got '" + arg.text + "'";
                return false;
            }
        }
        return true;
    }

    // Element `index` of an array the mesh's parts grow, within what the file's size allows: `bytesEach`
    // is the least text an element of that array takes (so that a large index in a small file grows no
    // large array).
    bool checkIndex(unsigned long long last, std::string& error, std::size_t bytesEach = 1) const {
        if (last >= std::max<std::size_t>(indexLimit_ / bytesEach, 1)) {
            error = "index " + std::to_string(last) + " is out of range";
            return false;
        }
        return true;
    }

    bool meshStatement(Node& node, const std::vector<Argument>& args, std::size_t first, const std::string& plug,
                       const std::string& typeName, bool& handled, std::string& error) {
        const MeshPartPlug part = meshPartPlug(plug);
        if (part.kind == MeshPartPlug::Kind::None || first == args.size()) {
            return true;
        }
        handled = true;
        // A damaged range is refused before its values are converted (the store checks the index too,
        // for the values the fast reader gives it).
        if (part.kind == MeshPartPlug::Kind::UvSetName) {
            meshNode_ = &node;
            if (args.size() - first != 1 || !isText(args[first])) {
                error = "a UV set name needs one string";
                return false;
            }
            mesh_.uvSetNames[part.uvSet] = args[first].text;
            return true;
        }
        if (part.kind == MeshPartPlug::Kind::Faces) {
            if (typeName != "polyFaces") {
                error = "faces need -type \"polyFaces\"";
                return false;
            }
            HostFaceList read;
            return checkIndex(part.last, error) &&
                   parsePolyFaces(args, first, static_cast<unsigned int>(part.count()), read, error) &&
                   storeFaces(node, part, read, error);
        }
        std::vector<double> numbers;
        return checkIndex(part.last, error) &&
               numbersAt(args, first, part.count() * part.numbersPerElement(), numbers, error) &&
               storeMeshNumbers(node, part, numbers, error);
    }

    // Two vertices and a smoothing flag per edge; the vertices are indices.
    bool storeEdges(const MeshPartPlug& part, const std::vector<double>& numbers, std::string& error) {
        if (mesh_.edges.size() < (part.last + 1) * 2) {
            mesh_.edges.resize((part.last + 1) * 2, 0);
            mesh_.edgeGiven.resize(part.last + 1, 0);
        }
        for (unsigned long long k = 0; k < part.count(); ++k) {
            const double a = numbers[3 * k];
            const double b = numbers[3 * k + 1];
            if (a != std::floor(a) || b != std::floor(b) || a < 0 || b < 0 || a > 2147483647.0 ||
                b > 2147483647.0) {
                error = "bad edge vertices '" + formatDouble(a) + " " + formatDouble(b) + "'";
                return false;
            }
            mesh_.edges[2 * (part.first + k)] = static_cast<int>(a);
            mesh_.edges[2 * (part.first + k) + 1] = static_cast<int>(b);
            mesh_.edgeGiven[part.first + k] = 1;
        }
        return true;
    }

    // Puts the mesh of the node whose block ended together from its parts; a mesh with no points (its
    // shape comes from a construction node) keeps its statements as written.
    bool flushMesh(std::string& error) {
        if (meshNode_ == nullptr) {
            return true;
        }
        Node& node = *meshNode_;
        meshNode_ = nullptr;
        HostMeshParts parts = std::move(mesh_);
        mesh_ = HostMeshParts();
        std::vector<KeptMesh::Span> statements = std::move(meshStatements_);
        meshStatements_.clear();
        KeptNode& record = document_.nodes[targetIndex_];
        if (parts.points.empty() || parts.faceRuns.empty()) {
            for (const KeptMesh::Span& statement : statements) {
                // Without its ";\n".
                record.kept.emplace_back(record.block.view().substr(statement.offset, statement.length - 2));
            }
            return true;
        }
        MeshArrays arrays;
        std::string warning;
        if (!assembleHostMesh(std::move(parts), arrays, warning, error)) {
            error = "mesh '" + node.name() + "': " + error;
            return false;
        }
        if (!warning.empty()) {
            displayMessage(MessageKind::Warning, "mesh '" + node.name() + "': " + warning);
        }
        std::string problem;
        auto geometry = MeshGeometry::create(std::move(arrays), &problem);
        if (geometry == nullptr) {
            error = "mesh '" + node.name() + "': " + problem;
            return false;
        }
        const Attribute* outMesh = node.findAttribute("outMesh");
        Node* current = builder_.currentNode();
        record.mesh.statements = std::move(statements);
        const Value value = MObject(std::make_shared<MeshDataObject>(std::move(geometry)));
        return builder_.setCurrentNode(&node, error) && builder_.setValue(PlugPath(outMesh), value, error) &&
               builder_.setCurrentNode(current, error);
    }

    // ---- connections ----

    // Splits "node.attr[0]" (the node may be a DAG path) into the node's name and the rest.
    static bool splitConnectionPlug(const std::string& text, std::string& node, std::string& rest) {
        const std::size_t bar = text.find_last_of('|');
        const std::size_t dot = text.find('.', bar == std::string::npos ? 0 : bar);
        if (dot == std::string::npos || dot == 0) {
            return false;
        }
        node = text.substr(0, dot);
        rest = text.substr(dot);
        return true;
    }

    bool connectAttr(const std::vector<Argument>& args, std::string_view raw, std::string& error) {
        if (!flushMesh(error)) {
            return false;
        }
        KeptConnection kept;
        kept.statement = std::string(raw) + std::string(tail_);
        std::vector<std::string> plugs;
        bool nextAvailable = false;
        for (std::size_t k = 0; k < args.size(); ++k) {
            const Argument& arg = args[k];
            if (isFlag(arg, "-f", "-force") || isFlag(arg, "-na", "-nextAvailable")) {
                nextAvailable = nextAvailable || arg.text == "-na" || arg.text == "-nextAvailable";
                kept.flags += " " + arg.text;
                continue;
            }
            if (isFlag(arg, "-l", "-lock")) {
                kept.flags += " " + arg.text;
                double ignored = 0.0;
                if (k + 1 < args.size() && args[k + 1].kind != Argument::Kind::String &&
                    parseNumberText(args[k + 1].text, ignored)) {
                    kept.flags += " " + args[++k].text;
                }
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
        if (!splitConnectionPlug(plugs[0], kept.sourceNode, kept.sourceRest) ||
            !splitConnectionPlug(plugs[1], kept.destinationNode, kept.destinationRest)) {
            error = "bad plug in connectAttr: expected node.attribute";
            return false;
        }
        Node* source = resolveNode(kept.sourceNode);
        Node* destination = resolveNode(kept.destinationNode);
        if (source != nullptr && destination != nullptr) {
            Connection made;
            std::string why;
            if (builder_.connect(*source, kept.sourceRest, *destination, kept.destinationRest, nextAvailable, made,
                                 why)) {
                kept.applied = true;
                kept.sourcePath = made.sourcePath;
                kept.destinationPath = made.destinationPath;
            } else if (why.find("no attribute '") == std::string::npos) {
                displayMessage(MessageKind::Warning, "the connection from '" + plugs[0] + "' to '" + plugs[1] +
                                                         "' is kept but not made: " + why);
            }
        }
        for (const auto& [name, node] : {std::pair{&kept.sourceNode, source}, std::pair{&kept.destinationNode, destination}}) {
            if (node == nullptr && (*name)[0] != ':' && findRecord(*name) < 0) {
                displayMessage(MessageKind::Warning, "connectAttr names '" + *name +
                                                         "', which the file does not create; the connection is kept");
            }
        }
        if (source != nullptr) {
            kept.sourceKnown = true;
            kept.source = source->pointer();
        }
        if (destination != nullptr) {
            kept.destinationKnown = true;
            kept.destination = destination->pointer();
        }
        document_.connections.push_back(std::move(kept));
        addItem(KeptItem::Kind::Connection, document_.connections.size() - 1);
        return true;
    }

    SceneBuilder& builder_;
    KeptDocument& document_;
    std::shared_ptr<const std::string> file_;
    std::string_view tail_;
    std::size_t indexLimit_;
    Target target_ = Target::None;
    DynamicAttributeReader dynamicAttributes_;
    std::size_t targetIndex_ = 0;
    // The records of the file's nodes by name (several DAG nodes may share one).
    std::map<std::string, std::vector<std::size_t>> recordsByName_;
    std::set<std::string> warnedTypes_;
    std::set<std::string> warnedAttributes_;
    bool warnedInstances_ = false;
    bool warnedReferences_ = false;
    // The mesh whose host statements are being gathered.
    Node* meshNode_ = nullptr;
    HostMeshParts mesh_;
    // Its statements, in the node's block.
    std::vector<KeptMesh::Span> meshStatements_;
    bool isMeshStatement_ = false;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The number of line ends in [first, last), eight bytes a step: every statement's text is counted, so
// this runs over the whole file.
int countLineEnds(const char* first, const char* last) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t lowSeven = 0x7f7f7f7f7f7f7f7full;
    std::uint64_t count = 0;
    for (; last - first >= 8; first += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, first, 8);
        const std::uint64_t x = word ^ (ones * '\n'); // a zero byte where a line end was
        // The high bit of each byte set where it is zero (exact: no carry crosses a byte).
        const std::uint64_t zero = ~(((x & lowSeven) + lowSeven) | x) & (ones << 7);
        count += ((zero >> 7) * ones) >> 56;
    }
    for (; first != last; ++first) {
        count += *first == '\n' ? 1 : 0;
    }
    return static_cast<int>(count);
}

// Reads a .ma text a statement at a time. The setAttr statements that make up nearly all of a large
// file (runs of numbers, meshes) are read straight from the text into their values, with no token
// objects. Any statement not exactly in the form the writer gives, and every other statement, goes
// through the script parser and the statement runner; so does a fast-read statement that turns out
// bad, before anything of it is applied. The accepted language and the error messages are thereby
// those of the general path.
class AsciiFileReader {
public:
    AsciiFileReader(const std::shared_ptr<const std::string>& text, SceneBuilder& builder,
                    KeptDocument& document)
        : text_(*text), p_(text_.data()), end_(text_.data() + text_.size()), builder_(builder),
          document_(document), runner_(builder, document, text) {}

    bool read(std::string& error) {
        readHeaderComments();
        // A big file shows how far it has been read (by bytes; only when it takes a while).
        ProgressTask progress("Reading the scene file", text_.size());
        while (true) {
            skipSeparators();
            progress.setDone(static_cast<std::uint64_t>(p_ - text_.data()));
            if (p_ == end_) {
                std::string message;
                if (!runner_.finish(message)) {
                    error = "line " + std::to_string(line_) + ": " + message;
                    return false;
                }
                return true;
            }
            const int line = line_;
            const char* start = p_;
            const bool indented = start != text_.data() && isBlank(start[-1]);
            std::string message;
            Outcome outcome = readFastSetAttr(message);
            if (outcome == Outcome::Done || outcome == Outcome::DoneMeshPart) {
                line_ += countLineEnds(start, p_);
                runner_.setStatementTail(blanksBeforeEnd(start, p_));
                runner_.applied(statementText(start, p_), outcome == Outcome::DoneMeshPart,
                                meshPartIsPoints_);
                outcome = Outcome::Done;
            } else if (outcome == Outcome::NotFast) {
                p_ = start;
                Statement statement;
                script::ParseError parseError;
                std::string raw;
                if (!parseStatement(statement, raw, parseError)) {
                    error = "line " + std::to_string(parseError.at.line) + ": " + parseError.message;
                    return false;
                }
                runner_.setStatementTail(blanksBeforeEnd(start, p_));
                outcome =
                    runner_.run(statement, raw, start, indented, message) ? Outcome::Done : Outcome::Failed;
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
    // DoneMeshPart: done, and the statement gave a part of a mesh.
    enum class Outcome { Done, DoneMeshPart, Failed, NotFast };

    // The comment lines the file starts with (not the trailer of a file without statements).
    void readHeaderComments() {
        constexpr std::string_view trailer = "// End of ";
        while (end_ - p_ >= 2 && p_[0] == '/' && p_[1] == '/' &&
               std::string_view(p_, static_cast<std::size_t>(end_ - p_)).compare(0, trailer.size(), trailer) != 0) {
            const char* lineEnd = std::find(p_, end_, '\n');
            std::string_view comment(p_, static_cast<std::size_t>(lineEnd - p_));
            if (!comment.empty() && comment.back() == '\r') {
                comment.remove_suffix(1);
            }
            document_.headerComments.emplace_back(comment);
            p_ = lineEnd == end_ ? end_ : lineEnd + 1;
            line_ += lineEnd == end_ ? 0 : 1;
        }
    }

    // The blanks and line ends right before the ';' that ends the statement [start, end): what
    // statementText leaves out there.
    static std::string_view blanksBeforeEnd(const char* start, const char* end) {
        if (end == start || end[-1] != ';') {
            return std::string_view();
        }
        const char* semicolon = end - 1;
        const char* first = semicolon;
        while (first != start && (isBlank(first[-1]) || first[-1] == '\n')) {
            --first;
        }
        return std::string_view(first, static_cast<std::size_t>(semicolon - first));
    }

    // A statement's text from its start to before its ';' and the blanks before that.
    static std::string_view statementText(const char* start, const char* end) {
        if (end != start && end[-1] == ';') {
            --end;
        }
        while (end != start && (isBlank(end[-1]) || end[-1] == '\n')) {
            --end;
        }
        return std::string_view(start, static_cast<std::size_t>(end - start));
    }

    // Where the statement at p ends: its ';' outside strings, or the end of the text. A statement of a
    // scene file may run over several lines (long values continue on the lines after).
    const char* statementEnd(const char* p) const {
        while (p != end_ && *p != ';') {
            if (*p == '"') {
                for (++p; p != end_ && *p != '"'; ++p) {
                    if (*p == '\\' && p + 1 != end_) {
                        ++p;
                    }
                }
                if (p == end_) {
                    return end_;
                }
            } else if (*p == '/' && p + 1 != end_ && p[1] == '/') {
                p = std::find(p, end_, '\n');
                continue;
            }
            ++p;
        }
        return p;
    }

    // The text without the comments in it (a comment kept at the end of a statement would hide the ';'
    // written after it).
    static std::string withoutComments(std::string_view raw) {
        std::string text;
        text.reserve(raw.size());
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '"') {
                const std::size_t start = k;
                for (++k; k < raw.size() && raw[k] != '"'; ++k) {
                    if (raw[k] == '\\' && k + 1 < raw.size()) {
                        ++k;
                    }
                }
                text.append(raw.substr(start, std::min(k + 1, raw.size()) - start));
            } else if (raw[k] == '/' && k + 1 < raw.size() && raw[k + 1] == '/') {
                while (k < raw.size() && raw[k] != '\n') {
                    ++k;
                }
                if (k < raw.size()) {
                    text += '\n';
                }
            } else {
                text += raw[k];
            }
        }
        while (!text.empty() && (isBlank(text.back()) || text.back() == '\n')) {
            text.pop_back();
        }
        return text;
    }

    // The statement's text as one line for the script parser: line ends and comments outside strings
    // become blanks (a line end inside a string stays, for the parser to refuse).
    static std::string asOneLine(std::string_view raw) {
        std::string text(raw);
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '"') {
                for (++k; k < text.size() && text[k] != '"'; ++k) {
                    if (text[k] == '\\' && k + 1 < text.size()) {
                        ++k;
                    }
                }
            } else if (text[k] == '/' && k + 1 < text.size() && text[k + 1] == '/') {
                for (; k < text.size() && text[k] != '\n'; ++k) {
                    text[k] = ' ';
                }
                if (k < text.size()) {
                    text[k] = ' ';
                }
            } else if (text[k] == '\n' || text[k] == '\r') {
                text[k] = ' ';
            } else if (text[k] == '\\' && k + 1 < text.size() && text[k + 1] == '\n') {
                text[k] = ' ';
            }
        }
        return text;
    }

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

    // Blanks and line ends within a statement.
    const char* skipBlanks(const char* p) const {
        while (p != end_ && (isBlank(*p) || *p == '\n')) {
            ++p;
        }
        return p;
    }

    bool atStatementEnd(const char* p) const { return p == end_ || *p == ';'; }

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
        // The size of a run given with its values (the host writes one per vertex's weights and mesh
        // part) and the capacity hint before faces say nothing the values do not; they are only checked.
        double size = 0.0;
        if (readFlag(p, "-s") &&
            (!readNumber(p, size) || !(size >= 0.0) || size > 4294967295.0 || size != std::floor(size))) {
            return Outcome::NotFast;
        }
        double ignoredHint = 0.0;
        if (readFlag(p, "-ch") && !readNumber(p, ignoredHint)) {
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
        if (Node* mesh = runner_.currentMesh(); mesh != nullptr && plug.size() > 1 && plug[0] == '.') {
            const MeshPartPlug part = meshPartPlug(std::string(plug));
            if (part.kind != MeshPartPlug::Kind::None && part.kind != MeshPartPlug::Kind::UvSetName) {
                meshPartIsPoints_ = isPointsPart(part);
                return readMeshPart(p, *mesh, part, typeName, message);
            }
        }
        unsigned int firstVertex = 0;
        unsigned int lastVertex = 0;
        if (typeName.empty() && isWeightRowsPlug(plug, firstVertex, lastVertex) &&
            skinWeightsOf(*builder_.currentNode()) != nullptr) {
            return readWeightRows(p, firstVertex, lastVertex, message);
        }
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

    // ".wl[a:b].w", as the host writes a block of weight rows.
    static bool isWeightRowsPlug(std::string_view plug, unsigned int& first, unsigned int& last) {
        constexpr std::string_view head = ".wl[";
        constexpr std::string_view tail = "].w";
        if (plug.size() <= head.size() + tail.size() || plug.substr(0, head.size()) != head ||
            plug.substr(plug.size() - tail.size()) != tail) {
            return false;
        }
        const char* p = plug.data() + head.size();
        const char* end = plug.data() + plug.size() - tail.size();
        auto result = std::from_chars(p, end, first);
        if (result.ec != std::errc() || result.ptr == end || *result.ptr != ':') {
            return false;
        }
        result = std::from_chars(result.ptr + 1, end, last);
        return result.ec == std::errc() && result.ptr == end && last >= first && last != kNoIndex;
    }

    // Rows of weights read straight from the text: per vertex the number of weights, then each
    // influence index and weight. Anything not in that form goes to the statement parser, which
    // gives the error.
    Outcome readWeightRows(const char* p, unsigned int firstVertex, unsigned int lastVertex,
                           std::string& message) {
        rowInfluences_.clear();
        rowWeights_.clear();
        rowCounts_.clear();
        for (unsigned long long vertex = firstVertex; vertex <= lastVertex; ++vertex) {
            int count = 0;
            if (atStatementEnd(p) || !readInt(p, count) || count < 0) {
                return Outcome::NotFast;
            }
            rowCounts_.push_back(count);
            for (int pair = 0; pair < count; ++pair) {
                int influence = 0;
                double weight = 0.0;
                if (atStatementEnd(p) || !readInt(p, influence) || influence < 0 || atStatementEnd(p) ||
                    !readNumber(p, weight)) {
                    return Outcome::NotFast;
                }
                rowInfluences_.push_back(static_cast<unsigned int>(influence));
                rowWeights_.push_back(weight);
            }
        }
        if (!atStatementEnd(p) || lastVertex >= text_.size() + kMaxSkinVertices) {
            return Outcome::NotFast;
        }
        finishStatement(p);
        return builder_.setSkinWeightRows(firstVertex, rowCounts_, rowInfluences_, rowWeights_, message)
                   ? Outcome::Done
                   : Outcome::Failed;
    }

    // Points, tweaks, edges, UVs or faces of a mesh, read straight into the mesh's parts. Anything not in
    // the form the host writes, and any value the parts refuse, goes to the statement parser, which
    // gives the error.
    Outcome readMeshPart(const char* p, Node& mesh, const MeshPartPlug& part, std::string_view typeName,
                         std::string& message) {
        if (part.kind == MeshPartPlug::Kind::Faces) {
            if (typeName != "polyFaces" || !readPolyFaces(p, part.count()) ||
                !runner_.storeFaces(mesh, part, faces_, message)) {
                return Outcome::NotFast;
            }
        } else if (!isMeshNumbersType(part, typeName) ||
                   !readNumbers(p, part.count() * part.numbersPerElement(),
                                part.kind == MeshPartPlug::Kind::Edges) ||
                   !runner_.storeMeshNumbers(mesh, part, numbers_, message)) {
            return Outcome::NotFast;
        }
        finishStatement(p);
        return Outcome::DoneMeshPart;
    }

    // The host gives points and tweaks with no type or as "float3", UVs as "float2", edges with no type.
    static bool isMeshNumbersType(const MeshPartPlug& part, std::string_view typeName) {
        if (typeName.empty()) {
            return true;
        }
        switch (part.kind) {
        case MeshPartPlug::Kind::UvSetPoints:
            return typeName == "float2";
        case MeshPartPlug::Kind::Points:
        case MeshPartPlug::Kind::Tweaks:
            return typeName == "float3";
        default:
            return false;
        }
    }

    // Exactly `count` numbers up to the statement's end, into numbers_; `whole` when they are whole
    // numbers as a rule (an edge's vertices and flag), which read faster as such.
    bool readNumbers(const char*& p, unsigned long long count, bool whole) {
        numbers_.clear();
        double value = 0.0;
        int wholeValue = 0;
        while (!atStatementEnd(p)) {
            if (numbers_.size() == count) {
                return false;
            }
            const char* start = p;
            if (whole && readInt(p, wholeValue)) {
                value = wholeValue;
            } else {
                p = start; // readInt may have moved past a number it refused
                if (!readNumber(p, value)) {
                    return false;
                }
            }
            numbers_.push_back(value);
        }
        return numbers_.size() == count;
    }

    // A polyFaces value of `count` faces into faces_: per face "f" and its edges, then optionally "h"
    // and a hole's edges, "mu" a UV set and UVs, "mc" a colour set and colours, "mf" / "mh" face data.
    bool readPolyFaces(const char*& p, unsigned long long count) {
        faces_ = HostFaceList();
        while (!atStatementEnd(p)) {
            const char* tagEnd = p;
            while (!atTokenEnd(tagEnd)) {
                ++tagEnd;
            }
            const std::string_view tag(p, static_cast<std::size_t>(tagEnd - p));
            p = skipBlanks(tagEnd);
            if (tag == "f") {
                if (faces_.size() == count) {
                    return false;
                }
                if (!readIndexList(p, indexList_)) {
                    return false;
                }
                faces_.addFace(indexList_);
                continue;
            }
            int set = 0;
            if (faces_.size() == 0) {
                return false;
            }
            if (tag == "h") {
                if (!faces_.addHole() || !readIndexList(p, indexList_)) {
                    return false;
                }
            } else if (tag == "mu") {
                if (!readInt(p, set) || !readIndexList(p, indexList_) || !faces_.addUVs(set, indexList_)) {
                    return false;
                }
            } else if (tag == "mc") {
                // Colours are not kept.
                if (!readInt(p, set) || !readIndexList(p, indexList_)) {
                    return false;
                }
            } else if (tag != "mf" && tag != "mh") {
                return false;
            } else if (!readIndexList(p, indexList_)) {
                return false;
            }
        }
        return faces_.size() == count;
    }

    // A count and that many whole numbers (no more than the rest of the text could hold).
    bool readIndexList(const char*& p, std::vector<int>& values) const {
        std::size_t count = 0;
        return !atStatementEnd(p) && readCount(p, 1, count) && readInts(p, count, values);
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
        // Up to nine plain digits (what faces, edges and weight rows hold) by hand, longer ones by
        // from_chars, any other spelling of a whole number ("1e3", "+2") through a double.
        const char* q = p != end_ && *p == '-' ? p + 1 : p;
        const char* digitsEnd = q;
        unsigned int magnitude = 0;
        for (; digitsEnd != end_ && digitsEnd - q < 9 && *digitsEnd >= '0' && *digitsEnd <= '9';
             ++digitsEnd) {
            magnitude = magnitude * 10 + static_cast<unsigned int>(*digitsEnd - '0');
        }
        if (digitsEnd != q && atTokenEnd(digitsEnd)) {
            value = q != p ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
            p = skipBlanks(digitsEnd);
            return true;
        }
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
    // `raw` receives its text as read, without comments.
    bool parseStatement(Statement& statement, std::string& raw, script::ParseError& error) {
        const char* end = statementEnd(p_);
        raw = withoutComments(statementText(p_, end));
        const std::string text = asOneLine(raw);
        const int line = line_;
        line_ += countLineEnds(p_, end);
        p_ = end == end_ ? end_ : end + 1;
        std::size_t offset = 0;
        if (!script::parseStatementAt(text, offset, line, statement, error)) {
            error.at.line = line; // the statement's first line (a string may run past it)
            return false;
        }
        while (offset < text.size() && (isBlank(text[offset]) || text[offset] == ';')) {
            ++offset;
        }
        if (offset != text.size()) {
            error.at.line = line;
            error.message = "unexpected text after a statement";
            return false;
        }
        return true;
    }

    // Replaces `error` with the first syntax error in the rest of the text, if there is one.
    void findSyntaxError(std::string& error) {
        while (true) {
            skipSeparators();
            if (p_ == end_) {
                return;
            }
            Statement statement;
            std::string raw;
            script::ParseError parseError;
            if (!parseStatement(statement, raw, parseError)) {
                error = "line " + std::to_string(parseError.at.line) + ": " + parseError.message;
                return;
            }
        }
    }

    std::string_view text_;
    const char* p_;
    const char* end_;
    int line_ = 1;
    SceneBuilder& builder_;
    KeptDocument& document_;
    StatementRunner runner_;
    PlugRun run_;
    // Whether the mesh part the fast reader last took is the mesh's points or tweaks.
    bool meshPartIsPoints_ = false;
    std::vector<double> numbers_;
    HostFaceList faces_;
    std::vector<int> indexList_;
    std::vector<int> rowCounts_;
    std::vector<unsigned int> rowInfluences_;
    std::vector<double> rowWeights_;
};

// A mesh fed by modelling history velmora cannot evaluate keeps the shape the file gave it; it says so
// as the file opens, once, naming the node. History of a type this host lacks is known from the file's
// kept connections; a construction node it has (a primitive with options it does not build) is
// evaluated alone, and only when it gives nothing is the mesh read, to report it as it would be at
// its first evaluation.
void warnUnevaluableHistory(const KeptDocument& document) {
    std::set<const Node*> reported;
    for (const KeptConnection& connection : document.connections) {
        const std::shared_ptr<Node> mesh = connection.destination.lock();
        if (mesh == nullptr || !mesh->type().isA("mesh") || reported.count(mesh.get()) != 0 ||
            (connection.destinationRest != ".i" && connection.destinationRest != ".inMesh")) {
            continue;
        }
        const Attribute* outMesh = mesh->findAttribute("outMesh");
        if (!connection.applied && !connection.sourceKnown) {
            reported.insert(mesh.get());
            const Value saved = mesh->storedValue(PlugPath(outMesh));
            const MObject* data = std::get_if<MObject>(&saved);
            displayMessage(MessageKind::Warning,
                           "mesh " + mesh->name() + ": its input comes from " + connection.sourceNode +
                               ", which velmora cannot evaluate; the mesh keeps its saved shape" +
                               (data != nullptr && !data->isNull() ? "" : " (it has none)"));
            continue;
        }
        const std::shared_ptr<Node> source = connection.source.lock();
        if (!connection.applied || source == nullptr || !source->type().isA("polyPrimitive")) {
            continue;
        }
        const Value output = source->readValue(connection.sourcePath);
        const MObject* data = std::get_if<MObject>(&output);
        if (data == nullptr || data->isNull()) {
            reported.insert(mesh.get());
            mesh->readValue(PlugPath(outMesh));
        }
    }
}

} // namespace

bool readAscii(const std::shared_ptr<const std::string>& contents, SceneBuilder& builder,
               KeptDocument& document, std::string& error) {
    AsciiFileReader reader(contents, builder, document);
    if (!reader.read(error)) {
        return false;
    }
    std::string message;
    if (!builder.finish(message)) {
        error = "end of file: " + message;
        return false;
    }
    warnUnevaluableHistory(document);
    return true;
}

} // namespace files
} // namespace host
