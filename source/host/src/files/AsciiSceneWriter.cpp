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
// Writing walks the scene (SceneWalk) and prints each node, value and connection as its statement;
// AsciiSceneReader.cpp reads them back.
#include "SceneFileIO.h"
#include "KeptDocument.h"
#include "DynamicAttributes.h"

#include <host/script/ScriptArguments.h>
#include <host/script/ScriptParser.h>
#include <host/commands/ValueText.h>

#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <string_view>

namespace host {
namespace files {

// ---- writing ----

namespace {

template <typename Item, typename Allocator>
std::uint64_t hashArray(std::uint64_t hash, const std::vector<Item, Allocator>& items) {
    const std::uint64_t size = items.size();
    hash = hashBytes(hash, &size, sizeof size);
    return hashBytes(hash, items.data(), items.size() * sizeof(Item));
}

// A mesh's faces and UVs, which the file's face, edge and UV statements describe.
std::uint64_t meshShapeHash(const MeshGeometry& mesh) {
    const MeshTopology& topology = mesh.topology();
    const MeshUVSet& uvs = mesh.uvSet();
    const std::uint64_t vertexCount = static_cast<std::uint64_t>(topology.vertexCount);
    std::uint64_t hash = hashBytes(kHashStart, &vertexCount, sizeof vertexCount);
    hash = hashArray(hash, topology.faceOffsets);
    hash = hashArray(hash, topology.connects);
    hash = hashArray(hash, std::vector<char>(uvs.name.begin(), uvs.name.end()));
    hash = hashArray(hash, uvs.u);
    hash = hashArray(hash, uvs.v);
    return hashArray(hash, uvs.faceVertexIds);
}

std::uint64_t meshPointsHash(const MeshGeometry& mesh) { return hashArray(kHashStart, mesh.pointArray()); }

// Whether the host's form of a mesh (.vt, .uvst) holds it: its reader takes finite numbers only, where
// velmora's own form of the value keeps any.
bool hostFormHolds(const MeshGeometry& mesh) {
    const auto finite = [](const std::vector<float>& numbers) {
        return std::all_of(numbers.begin(), numbers.end(),
                           [](float number) { return std::isfinite(number); });
    };
    return finite(mesh.pointArray()) && finite(mesh.uvSet().u) && finite(mesh.uvSet().v);
}

// The geometry of a mesh node's own mesh (outMesh) when `value` is it; null otherwise.
std::shared_ptr<const MeshGeometry> ownMeshOf(const Node* node, const PlugRun& plug, const Value& value) {
    const Attribute& attribute = *plug.path.attribute;
    const MObject* data = std::get_if<MObject>(&value);
    if (attribute.longName != "outMesh" || attribute.parent != nullptr || data == nullptr || data->isNull() ||
        node == nullptr || !node->type().isA("mesh")) {
        return nullptr;
    }
    auto* meshData = dynamic_cast<MeshDataObject*>(data->object().get());
    return meshData != nullptr ? meshData->meshGeometry() : nullptr;
}

// Writes the text in blocks of about a megabyte with to_chars and no string per value: the file of a
// million-vertex mesh holds tens of millions of numbers, and one text grown to its size would be
// copied over and over.
class AsciiSink : public SceneSink {
public:
    void node(const Node& node, const Node* dagParent) override {
        std::string& out = text();
        out += "createNode ";
        out += node.type().name;
        out += " -n ";
        appendQuoted(out, node.name());
        if (dagParent != nullptr) {
            out += " -p ";
            appendQuoted(out, dagParent->name());
        }
        out += ";\n";
        current_ = &node;
        dynamicAttributes(node, {});
    }

    // addAttr statements for the node's dynamic attributes, but those named in `written`.
    void dynamicAttributes(const Node& node, const std::vector<std::string>& written) {
        for (const Attribute* attribute : node.dynamicAttributes()) {
            if (std::find(written.begin(), written.end(), attribute->longName) == written.end()) {
                text() += addAttrStatements(*attribute);
            }
        }
    }

    void value(const PlugRun& plug, const Value& value) override {
        if (std::shared_ptr<const MeshGeometry> mesh = ownMeshOf(current_, plug, value)) {
            if (hostMeshes_ && hostFormHolds(*mesh)) {
                writeHostMesh(*mesh);
                return;
            }
            meshInOwnForm_ = hostMeshes_;
        }
        std::string& out = text();
        const std::size_t start = out.size();
        startSetAttr(out, plug);
        out += ' ';
        std::string error;
        if (!appendSetAttrValue(out, *plug.path.attribute, value, error)) {
            out.resize(start);
            errors_.push_back("cannot store '" + plugText(*current_, plug.path) + "': " + error);
            return;
        }
        out += ";\n";
    }

    void numbers(const PlugRun& plug, const double* values) override {
        std::string& out = text();
        startSetAttr(out, plug);
        for (unsigned int k = 0; k < plug.count; ++k) {
            out += ' ';
            appendNumberValue(out, *plug.path.attribute, values[k]);
        }
        out += ";\n";
    }

    void arraySize(const PlugRun& plug, unsigned int size) override {
        std::string& out = text();
        out += "\tsetAttr -s ";
        out += std::to_string(size);
        out += ' ';
        appendQuotedPlug(out, plug);
        out += ";\n";
    }

    void connection(const Node& source, const PlugPath& sourcePath, const Node& destination,
                    const PlugPath& destinationPath) override {
        std::string& out = text();
        out += "connectAttr ";
        appendQuoted(out, plugText(source, sourcePath));
        out += ' ';
        appendQuoted(out, plugText(destination, destinationPath));
        out += ";\n";
    }

    // createNode with the flags and parent text a file gave the node.
    void nodeStatement(const Node& node, const std::string& parentText, bool shared, bool skipSelect) {
        std::string& out = text();
        out += "createNode ";
        out += node.type().name;
        if (shared) {
            out += " -s";
        }
        out += " -n ";
        appendQuoted(out, node.name());
        if (!parentText.empty()) {
            out += " -p ";
            appendQuoted(out, parentText);
        }
        if (skipSelect) {
            out += " -ss";
        }
        out += ";\n";
        current_ = &node;
    }

    // A statement as it was read (or made), with its ';'.
    void statement(const std::string& statement) {
        std::string& out = text();
        out += statement;
        out += ";\n";
    }

    void append(std::string_view text) { this->text() += text; }

    // The node that following values belong to (for messages).
    void setCurrent(const Node& node) { current_ = &node; }

    // Meshes in the statements the host application writes (.vt, .ed, .fc, .uvst) rather than as one
    // mesh value.
    void writeMeshesAsHost() { hostMeshes_ = true; }

    // With the mesh statements a file gave the node: the mesh is written as those statements (with
    // the scene's points instead of the file's when `pointsAsRead` is false). Only while the scene's
    // faces and UVs are those the file gave.
    void keepMeshStatements(const KeptNode& record, bool pointsAsRead) {
        keptMesh_ = &record;
        keptPointsAsRead_ = pointsAsRead;
    }

    // An empty block kept in place, to be filled when what it holds is known; returns its index.
    std::size_t placeholder() {
        blocks_.emplace_back();
        const std::size_t index = blocks_.size() - 1;
        blocks_.emplace_back();
        return index;
    }

    std::vector<std::string>& blocks() { return blocks_; }
    const std::vector<std::string>& errors() const { return errors_; }
    // Whether a mesh asked for in the host's form was written in velmora's (see hostFormHolds).
    bool meshInOwnForm() const { return meshInOwnForm_; }

private:
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;

    // The block to write to: a new one once the last has grown to the block size (a large value, a
    // mesh, stays whole in one block).
    std::string& text() {
        if (blocks_.empty() || blocks_.back().size() >= kBlockSize) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlockSize + kBlockSize / 8);
        }
        return blocks_.back();
    }

    static void startSetAttr(std::string& out, const PlugRun& plug) {
        out += "\tsetAttr ";
        appendQuotedPlug(out, plug);
    }

    static void appendQuotedPlug(std::string& out, const PlugRun& plug) {
        const std::size_t start = out.size();
        appendPlugText(out, plug);
        // Attribute names rarely need escapes: quote through a copy only when one does.
        if (out.find_first_of("\"\\\n\t\r", start) != std::string::npos) {
            const std::string plain = out.substr(start);
            out.resize(start);
            appendQuoted(out, plain);
            return;
        }
        out.insert(start, 1, '"');
        out += '"';
    }

    // A mesh node's own mesh (outMesh) as the host writes it: its UV set, points, edges (with a hard
    // smoothing flag) and faces as edge lists, an edge walked against its direction as -edge-1; or the
    // file's own statements for it (keepMeshStatements).
    void writeHostMesh(const MeshGeometry& geometry) {
        if (keptMesh_ != nullptr) {
            writeKeptMesh(geometry);
            return;
        }
        const MeshGeometry* mesh = &geometry;
        std::string& out = text();
        const MeshUVSet& uvs = mesh->uvSet();
        out += "\tsetAttr \".uvst[0].uvsn\" -type \"string\" ";
        appendQuoted(out, uvs.name);
        out += ";\n";
        if (mesh->uvCount() > 0) {
            appendRange(out, ".uvst[0].uvsp", mesh->uvCount(), "float2");
            for (int k = 0; k < mesh->uvCount(); ++k) {
                out += ' ';
                appendFloat(out, uvs.u[static_cast<std::size_t>(k)]);
                out += ' ';
                appendFloat(out, uvs.v[static_cast<std::size_t>(k)]);
            }
            out += ";\n";
        }
        writeHostPoints(geometry);
        if (mesh->edgeCount() > 0) {
            appendRange(out, ".ed", mesh->edgeCount(), nullptr);
            for (int edge = 0; edge < mesh->edgeCount(); ++edge) {
                const std::array<int, 2>& ends = mesh->edgeVertices(edge);
                out += ' ' + std::to_string(ends[0]) + ' ' + std::to_string(ends[1]) + " 0";
            }
            out += ";\n";
        }
        if (mesh->faceCount() > 0) {
            appendRange(out, ".fc", mesh->faceCount(), "polyFaces");
            const MeshTopology& topology = mesh->topology();
            for (int face = 0; face < mesh->faceCount(); ++face) {
                const int first = mesh->faceOffset(face);
                const int size = mesh->faceSize(face);
                out += "\n\t\tf " + std::to_string(size);
                for (int k = 0; k < size; ++k) {
                    const int edge = topology.faceVertexEdges[static_cast<std::size_t>(first + k)];
                    const bool forward =
                        mesh->edgeVertices(edge)[0] == topology.connects[static_cast<std::size_t>(first + k)];
                    out += ' ' + std::to_string(forward ? edge : -edge - 1);
                }
                if (mesh->faceHasUVs(face)) {
                    out += "\n\t\tmu 0 " + std::to_string(size);
                    for (int k = 0; k < size; ++k) {
                        out += ' ' + std::to_string(mesh->faceVertexUV(first + k));
                    }
                }
            }
            out += ";\n";
        }
    }

    // setAttr -s N "name[0:N-1]" [-type "type"]
    static void appendRange(std::string& out, const char* name, int count, const char* type) {
        out += "\tsetAttr -s " + std::to_string(count) + " \"" + name + "[0:" + std::to_string(count - 1) + "]\"";
        if (type != nullptr) {
            out += " -type \"";
            out += type;
            out += '"';
        }
    }

    void writeHostPoints(const MeshGeometry& mesh) {
        if (mesh.vertexCount() == 0) {
            return;
        }
        std::string& out = text();
        appendRange(out, ".vt", mesh.vertexCount(), nullptr);
        for (int k = 0; k < 3 * mesh.vertexCount(); ++k) {
            out += ' ';
            appendFloat(out, mesh.points()[k]);
        }
        out += ";\n";
    }

    // The file's mesh statements in its order; the scene's points in place of the file's (.vt and
    // .pt: the tweaks are in the scene's points) when they moved.
    void writeKeptMesh(const MeshGeometry& mesh) {
        bool pointsWritten = false;
        for (const KeptMesh::Span& span : keptMesh_->mesh.statements) {
            if (!span.points || keptPointsAsRead_) {
                text() += keptMesh_->block.view().substr(span.offset, span.length);
            } else if (!pointsWritten) {
                writeHostPoints(mesh);
                pointsWritten = true;
            }
        }
    }

    std::vector<std::string> blocks_;
    const Node* current_ = nullptr;
    std::vector<std::string> errors_;
    bool hostMeshes_ = false;
    bool meshInOwnForm_ = false;
    const KeptNode* keptMesh_ = nullptr;
    bool keptPointsAsRead_ = false;
};

} // namespace

namespace {

// A scene written from scratch.
bool writeAscii(Scene& scene, const std::string& fileName, std::vector<std::string>& blocks,
                std::vector<std::string>& errors, std::vector<std::string>& warnings) {
    AsciiSink sink;
    const std::vector<Requirement> requirements = walkScene(scene, sink, warnings);
    errors = sink.errors();
    if (!errors.empty()) {
        return false;
    }
    std::string header;
    header += "//Maya ASCII ";
    header += kHostVersion;
    header += " scene\n//Name: " + fileName + "\n//Codeset: UTF-8\nrequires maya ";
    appendQuoted(header, kHostVersion);
    header += ";\n";
    for (const Requirement& requirement : requirements) {
        header += "requires ";
        appendQuoted(header, requirement.plugin);
        header += ' ';
        appendQuoted(header, requirement.version);
        header += ";\n";
    }
    header += "currentUnit -l centimeter -a degree -t film;\nfileInfo \"application\" ";
    appendQuoted(header, kApplicationName);
    header += ";\n";
    blocks.clear();
    blocks.reserve(sink.blocks().size() + 2);
    blocks.push_back(std::move(header));
    for (std::string& block : sink.blocks()) {
        blocks.push_back(std::move(block));
    }
    blocks.push_back("// End of " + fileName + "\n");
    return true;
}

} // namespace

// ---- writing a scene opened from a file back in the file's order ----

namespace {

// Hashes the values a node would be written with, without writing them: runs of numbers (skin weights)
// and meshes by their bits, other values by their text. Kept when a file is read (noteLoadedState) and
// compared when the scene is saved, to tell a node whose values are unchanged; formatting the numbers
// of a big mesh and skin cluster as text only to hash it would cost more than reading them did.
class ValueHashSink : public SceneSink {
public:
    explicit ValueHashSink(const Node& node) : node_(node) {}

    std::uint64_t hash() const { return hash_; }
    // The node's own mesh, when it is a mesh node whose mesh is written (not computed from an input).
    const std::shared_ptr<const MeshGeometry>& ownMesh() const { return ownMesh_; }
    // Its hashes (meshShapeHash, meshPointsHash).
    std::uint64_t ownShapeHash() const { return ownShapeHash_; }
    std::uint64_t ownPointsHash() const { return ownPointsHash_; }

    // Nodes and attributes by name, never by address: the hash is kept in .mb files and compared in
    // another run, with other node objects.
    void node(const Node& node, const Node* dagParent) override {
        addText(node.name());
        addNode(dagParent);
    }

    void value(const PlugRun& plug, const Value& value) override {
        addPlug(plug);
        const MObject* data = std::get_if<MObject>(&value);
        auto* mesh = data != nullptr ? dynamic_cast<MeshDataObject*>(data->object().get()) : nullptr;
        if (mesh != nullptr && mesh->meshGeometry() != nullptr) {
            std::uint64_t shape = 0;
            std::uint64_t points = 0;
            addMesh(*mesh->meshGeometry(), shape, points);
            if (std::shared_ptr<const MeshGeometry> own = ownMeshOf(&node_, plug, value)) {
                ownMesh_ = std::move(own);
                ownShapeHash_ = shape;
                ownPointsHash_ = points;
            }
            return;
        }
        text_.clear();
        std::string error;
        addWord(appendSetAttrValue(text_, *plug.path.attribute, value, error) ? 1 : 0);
        addText(text_);
    }

    void numbers(const PlugRun& plug, const double* values) override {
        addPlug(plug);
        addBytes(values, plug.count * sizeof(double));
    }

    void arraySize(const PlugRun& plug, unsigned int size) override {
        addPlug(plug);
        addWord(size);
    }

    void connection(const Node& source, const PlugPath& sourcePath, const Node& destination,
                    const PlugPath& destinationPath) override {
        addNode(&source);
        addPath(sourcePath);
        addNode(&destination);
        addPath(destinationPath);
    }

private:
    void addWord(std::uint64_t word) { hash_ = hashBytes(hash_, &word, sizeof word); }

    void addBytes(const void* data, std::size_t size) {
        addWord(size);
        hash_ = hashBytes(hash_, data, size);
    }

    template <typename T> void addArray(const std::vector<T>& values) {
        addBytes(values.data(), values.size() * sizeof(T));
    }

    void addText(const std::string& text) { addBytes(text.data(), text.size()); }
    void addNode(const Node* node) { addText(node != nullptr ? node->name() : std::string()); }

    void addPath(const PlugPath& path) {
        addText(path.attribute != nullptr ? path.attribute->longName : std::string());
        addArray(path.indices);
    }

    void addPlug(const PlugRun& plug) {
        addPath(plug.path);
        addWord(plug.count);
    }

    // A mesh by the hashes of its faces and UVs and of its points (each hashed once: they are what a
    // mesh node's record keeps too).
    void addMesh(const MeshGeometry& mesh, std::uint64_t& shape, std::uint64_t& points) {
        shape = meshShapeHash(mesh);
        points = meshPointsHash(mesh);
        addWord(shape);
        addWord(points);
    }

    const Node& node_;
    std::uint64_t hash_ = kHashStart;
    std::string text_;
    std::shared_ptr<const MeshGeometry> ownMesh_;
    std::uint64_t ownShapeHash_ = 0;
    std::uint64_t ownPointsHash_ = 0;
};

// What a walk of a node's values tells without writing them: their hash, the node's own mesh (null when
// it has none written) with that mesh's hashes, and the data types its values use.
struct NodeDigest {
    std::uint64_t valuesHash = 0;
    std::shared_ptr<const MeshGeometry> ownMesh;
    std::uint64_t ownShapeHash = 0;  // meshShapeHash of ownMesh
    std::uint64_t ownPointsHash = 0; // meshPointsHash of ownMesh
    std::vector<std::string> dataTypes;
};

NodeDigest digestOf(Node& node, ValueWalk& walk) {
    ValueHashSink sink(node);
    NodeDigest digest;
    std::vector<std::string> warnings;
    walk.walk(node, sink, digest.dataTypes, warnings);
    digest.valuesHash = sink.hash();
    digest.ownMesh = sink.ownMesh();
    digest.ownShapeHash = sink.ownShapeHash();
    digest.ownPointsHash = sink.ownPointsHash();
    return digest;
}

// The words of a statement's text: blanks separate them, a quoted string is one (with its quotes).
std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t k = 0;
    while (k < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[k])) || text[k] == ';') {
            ++k;
            continue;
        }
        const std::size_t start = k;
        if (text[k] == '"') {
            for (++k; k < text.size() && text[k] != '"'; ++k) {
                k += text[k] == '\\' ? 1 : 0;
            }
            k = std::min(k + 1, text.size());
        } else {
            while (k < text.size() && !std::isspace(static_cast<unsigned char>(text[k])) && text[k] != ';') {
                ++k;
            }
        }
        words.push_back(text.substr(start, k - start));
    }
    return words;
}

// A setAttr line with its interface flags (-k, -l, -cb, -ca with their on/off; -av, -c) and its plug
// but not its value, "" for a line with none: what a kept line still says once the scene holds the value
// it set ("setAttr -k on \".tz\" 4" -> "setAttr -k on \".tz\"").
std::string interfaceFlagsOnly(const std::string& line) {
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.empty() || words[0] != "setAttr") {
        return std::string();
    }
    const auto isAny = [](std::string_view word, std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), word) != names.end();
    };
    std::string flags;
    std::string_view plug;
    for (std::size_t k = 1; k < words.size(); ++k) {
        const std::string_view word = words[k];
        const bool flag =
            word.size() > 1 && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word[1]));
        if (flag && isAny(word, {"-k", "-keyable", "-l", "-lock", "-cb", "-channelBox", "-ca", "-caching"}) &&
            k + 1 < words.size()) {
            flags += ' ';
            flags += word;
            flags += ' ';
            flags += words[++k];
        } else if (flag && isAny(word, {"-av", "-alteredValue", "-c", "-clamp"})) {
            flags += ' ';
            flags += word;
        } else if (flag && isAny(word, {"-type", "-typ", "-s", "-size", "-ch", "-capacityHint"})) {
            ++k;
        } else if (!flag && plug.empty()) {
            plug = word;
        }
    }
    if (flags.empty() || plug.empty()) {
        return std::string();
    }
    return line.substr(0, line.find_first_not_of('\t')) + "setAttr" + flags + ' ' + std::string(plug);
}

// What the mesh statements a file gave a node hold that the scene's mesh does not model ("" for
// nothing): written only while the mesh's faces and UVs stay those of the file.
std::string unmodelledMeshData(const KeptNode& record) {
    bool holes = false, smoothing = false, colours = false, faceData = false;
    std::set<std::string_view> uvSets;
    for (const KeptMesh::Span& span : record.mesh.statements) {
        if (span.points) {
            continue;
        }
        const std::vector<std::string_view> words =
            wordsOf(record.block.view().substr(span.offset, span.length));
        const auto plug = std::find_if(words.begin(), words.end(),
                                       [](std::string_view word) { return word.substr(0, 2) == "\"."; });
        if (plug == words.end()) {
            continue;
        }
        const std::size_t values = static_cast<std::size_t>(plug - words.begin()) + 1;
        if (plug->substr(0, 7) == "\".uvst[") {
            uvSets.insert(plug->substr(7, plug->find(']') - 7));
        } else if (plug->substr(0, 5) == "\".ed[") {
            for (std::size_t k = values + 2; k < words.size(); k += 3) {
                smoothing = smoothing || (words[k] != "0" && words[k] != "0.0");
            }
        } else if (plug->substr(0, 5) == "\".fc[") {
            for (std::size_t k = values; k < words.size(); ++k) {
                holes = holes || words[k] == "h";
                colours = colours || words[k] == "mc";
                faceData = faceData || words[k] == "mf" || words[k] == "mh";
                if (words[k] == "mu" && k + 1 < words.size()) {
                    uvSets.insert(words[k + 1]);
                }
            }
        }
    }
    std::string lost;
    const auto add = [&lost](bool held, const char* what) {
        if (held) {
            lost += (lost.empty() ? "" : ", ") + std::string(what);
        }
    };
    add(holes, "holes in faces");
    add(uvSets.size() > 1, "UV sets after the first");
    add(smoothing, "edge smoothing");
    add(colours, "face colours");
    add(faceData, "other face data");
    return lost;
}

// Passes a node's values on in a file's units.
class UnitSink : public SceneSink {
public:
    UnitSink(const Node& node, const FileUnits& units, SceneSink& out) : node_(node), units_(units), out_(out) {}

    void node(const Node& node, const Node* dagParent) override { out_.node(node, dagParent); }
    void value(const PlugRun& plug, const Value& value) override {
        out_.value(plug, convertUnits(node_, *plug.path.attribute, value, units_, false));
    }
    void numbers(const PlugRun& plug, const double* values) override {
        std::vector<double> converted(values, values + plug.count);
        for (double& number : converted) {
            number = std::get<double>(convertUnits(node_, *plug.path.attribute, number, units_, false));
        }
        out_.numbers(plug, converted.data());
    }
    void arraySize(const PlugRun& plug, unsigned int size) override { out_.arraySize(plug, size); }
    void connection(const Node& source, const PlugPath& sourcePath, const Node& destination,
                    const PlugPath& destinationPath) override {
        out_.connection(source, sourcePath, destination, destinationPath);
    }

private:
    const Node& node_;
    const FileUnits& units_;
    SceneSink& out_;
};

std::string connectionKey(const Node& source, const PlugPath& sourcePath, const Node& destination,
                          const PlugPath& destinationPath) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(&source)) + plugText(source, sourcePath) + " " +
           std::to_string(reinterpret_cast<std::uintptr_t>(&destination)) +
           plugText(destination, destinationPath);
}

bool isAlive(const std::shared_ptr<Node>& node) { return node != nullptr && node->inScene(); }

// Whether a parent as a file named it ("arm", "|rig|arm", ":arm") still names `parent` and its
// ancestors by the names they are written with: a node whose parent (or an ancestor on the path) was
// renamed is written again.
template <typename NameOf>
bool parentTextNames(const std::string& text, const Node* parent, const Node& world, const NameOf& nameOf) {
    std::size_t end = text.size();
    const Node* node = parent;
    while (end > 0) {
        const std::size_t bar = text.rfind('|', end - 1);
        const std::size_t start = bar == std::string::npos ? 0 : bar + 1;
        std::string name = text.substr(start, end - start);
        if (!name.empty() && name[0] == ':') {
            name.erase(0, 1);
        }
        if (node == nullptr || node == &world || nameOf(node) != name) {
            return false;
        }
        node = node->dagParent();
        if (bar == std::string::npos) {
            return true;
        }
        end = bar;
    }
    return node == nullptr || node == &world; // a path from the world names every ancestor
}

class DocumentWriter {
public:
    DocumentWriter(Scene& scene, const KeptDocument& document, std::vector<std::string>& warnings)
        : scene_(scene), document_(document), warnings_(warnings), recordWritten_(document.nodes.size(), 0) {
        for (std::size_t k = 0; k < document.nodes.size(); ++k) {
            if (const std::shared_ptr<Node> node = document.nodes[k].node.lock()) {
                recordOf_[node.get()] = k;
            }
            recordsByName_[document.nodes[k].name].push_back(k);
        }
    }

    void write(const std::string& fileName) {
        writeHeaderComments(fileName);
        std::size_t lastNodeItem = document_.items.size();
        std::size_t requiresAfter = 0; // items before the extra requires statements
        for (std::size_t k = 0; k < document_.items.size(); ++k) {
            const KeptItem& item = document_.items[k];
            if (item.kind == KeptItem::Kind::Node) {
                lastNodeItem = k;
            } else if (item.kind == KeptItem::Kind::Statement && lastNodeItem == document_.items.size() &&
                       document_.statements[item.index].lines.front().compare(0, 8, "requires") == 0) {
                requiresAfter = k + 1;
            }
        }
        if (requiresAfter == 0) {
            requiresPlaceholder_ = sink_.placeholder();
        }
        for (std::size_t k = 0; k < document_.items.size(); ++k) {
            const KeptItem& item = document_.items[k];
            switch (item.kind) {
            case KeptItem::Kind::Statement:
                writeStatement(document_.statements[item.index]);
                break;
            case KeptItem::Kind::Node:
                writeRecord(item.index);
                break;
            case KeptItem::Kind::Connection:
                writeConnection(document_.connections[item.index]);
                break;
            }
            if (k + 1 == requiresAfter) {
                requiresPlaceholder_ = sink_.placeholder();
            }
            if (k == lastNodeItem) {
                writeNewNodes();
            }
        }
        if (lastNodeItem == document_.items.size()) {
            writeNewNodes();
        }
        writeNewConnections();
        sink_.append("// End of " + fileName + "\n");
        fillRequires();
    }

    std::vector<std::string>& blocks() { return sink_.blocks(); }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    // The name a node is written with: as the file gave it for a node written as read, else the scene's.
    const std::string& writtenName(const Node* node) const {
        const auto found = writtenNames_.find(node);
        return found != writtenNames_.end() ? found->second : node->name();
    }

    bool namesParent(const std::string& text, const Node* parent) const {
        return parentTextNames(text, parent, scene_.world(), [this](const Node* node) { return writtenName(node); });
    }

    // A kept top-level statement and those under it, naming the file's nodes by their names now. One
    // that names a node velmora deleted is left out: the host reports a relationship or select on a
    // missing node as an error and goes on, so the line would only put errors in the file; and the
    // statements under a select -ne that failed would land on whatever node came before it, so a
    // block goes whole.
    // The values a select -ne block set on a file's node that is written again from the scene are in
    // what the node wrote: written again they would undo the changes velmora made to them since.
    void writeStatement(const KeptStatement& statement) {
        std::string renamed;
        if (!withNamesAsWritten(statement.lines.front(), renamed)) {
            return;
        }
        const bool nodeWrittenAgain = selectsNodeWrittenAgain(statement.lines.front());
        std::vector<std::string> lines;
        for (std::size_t k = 1; k < statement.lines.size(); ++k) {
            const bool held = k - 1 < statement.heldByScene.size() && statement.heldByScene[k - 1] != 0;
            std::string line;
            if (nodeWrittenAgain && held) {
                // Its value is the node's now; the interface flags it also set are not.
                line = interfaceFlagsOnly(statement.lines[k]);
                if (!line.empty()) {
                    lines.push_back(std::move(line));
                }
            } else if (withNamesAsWritten(statement.lines[k], line)) {
                lines.push_back(std::move(line));
            }
        }
        if (nodeWrittenAgain && lines.empty() && statement.lines.size() > 1) {
            return; // the block held nothing but the node's values
        }
        sink_.statement(renamed);
        for (const std::string& line : lines) {
            sink_.statement(line);
        }
    }

    // Whether `line` is a select -ne of a node of the file that the scene holds and that was written
    // again (not as read).
    bool selectsNodeWrittenAgain(const std::string& line) const {
        const std::vector<std::string_view> words = wordsOf(line);
        if (words.size() != 3 || words[0] != "select" || (words[1] != "-ne" && words[1] != "-noExpand")) {
            return false;
        }
        std::string_view name = words[2];
        if (name.size() >= 2 && name.front() == '"') {
            name = name.substr(1, name.size() - 2);
        }
        const int index = findKeptRecord(document_, recordsByName_, std::string(name));
        const std::shared_ptr<Node> node =
            index >= 0 ? document_.nodes[static_cast<std::size_t>(index)].node.lock() : nullptr;
        return isAlive(node) && written_.count(node.get()) != 0 && writtenNames_.count(node.get()) == 0;
    }

    // `line` with the nodes it names written by the names they are written with now, for the
    // statements that name nodes (relationship, select, lockNode, parent -add); a name is a node's name,
    // ":name", a DAG path or any of those with a plug (".message"). False, with a warning, when it names a
    // node of the file that velmora deleted.
    bool withNamesAsWritten(const std::string& line, std::string& out) {
        out = line;
        const std::vector<std::string_view> words = wordsOf(line);
        if (words.empty() || (words[0] != "relationship" && words[0] != "select" && words[0] != "lockNode" &&
                              words[0] != "parent")) {
            return true;
        }
        std::string text;
        std::size_t copied = 0;
        bool relationKind = words[0] == "relationship"; // its first argument names the relationship
        for (std::size_t k = 1; k < words.size(); ++k) {
            const std::string_view word = words[k];
            const bool quoted = word.front() == '"';
            if (!quoted && word.front() == '-') {
                continue; // a flag (its value, a number or on/off, names no node)
            }
            if (relationKind) {
                relationKind = false;
                continue;
            }
            const std::string_view name = quoted ? word.substr(1, word.size() >= 2 ? word.size() - 2 : 0) : word;
            if (name.empty() || name.find('\\') != std::string_view::npos) {
                continue;
            }
            std::string renamed;
            if (!nameAsWritten(std::string(name), renamed)) {
                warnings_.push_back("'" + line.substr(line.find_first_not_of('\t')) + "' names '" + std::string(name) +
                                    "', which was deleted: the statement is left out");
                return false;
            }
            if (!renamed.empty()) {
                const std::size_t at = static_cast<std::size_t>(name.data() - line.data());
                text.append(line, copied, at - copied);
                text += renamed;
                copied = at + name.size();
            }
        }
        if (copied != 0) {
            out = text + line.substr(copied);
        }
        return true;
    }

    // `renamed` receives the name (with its plug) a kept statement names a file's node by now, or ""
    // when `name` still names it (or names no node the file created for the scene). False for a node
    // velmora deleted.
    bool nameAsWritten(const std::string& name, std::string& renamed) const {
        const std::size_t bar = name.find_last_of('|');
        const std::size_t dot = name.find('.', bar == std::string::npos ? 0 : bar);
        const std::string nodeText = name.substr(0, dot);
        const int index = findKeptRecord(document_, recordsByName_, nodeText);
        if (index < 0 || document_.nodes[static_cast<std::size_t>(index)].opaque) {
            return true;
        }
        const std::shared_ptr<Node> node = document_.nodes[static_cast<std::size_t>(index)].node.lock();
        if (!isAlive(node)) {
            return false;
        }
        if (!namesParent(nodeText, node.get())) {
            renamed = nameInFormOf(nodeText, *node) + (dot == std::string::npos ? std::string() : name.substr(dot));
        }
        return true;
    }

    // `node` named now in the form `text` named it: a name, or a DAG path of as many parts (from the
    // world when it started there), each part by the name it is written with. A shortened path would
    // name another node where the file has several of the name ("|left|ctrl", "|right|ctrl").
    std::string nameInFormOf(const std::string& text, const Node& node) const {
        const std::size_t firstBar = text.find('|');
        if (firstBar == std::string::npos) {
            return (text[0] == ':' ? ":" : "") + writtenName(&node);
        }
        const bool fromWorld = text.find_first_not_of(':') == firstBar;
        std::size_t parts = fromWorld ? std::numeric_limits<std::size_t>::max()
                                      : static_cast<std::size_t>(std::count(text.begin(), text.end(), '|')) + 1;
        std::string path;
        for (const Node* part = &node; part != nullptr && part != &scene_.world() && parts > 0;
             part = part->dagParent(), --parts) {
            path = writtenName(part) + (path.empty() ? "" : "|") + path;
        }
        return fromWorld ? "|" + path : path;
    }

    void writeHeaderComments(const std::string& fileName) {
        if (document_.headerComments.empty()) {
            sink_.append(std::string("//Maya ASCII ") + kHostVersion + " scene\n//Name: " + fileName + "\n");
            return;
        }
        for (const std::string& line : document_.headerComments) {
            sink_.append(line.compare(0, 7, "//Name:") == 0 ? "//Name: " + fileName + "\n" : line + "\n");
        }
    }

    // The plug-ins of the scene's node and data types that no requires statement of the file names.
    void fillRequires() {
        std::string text;
        for (const Requirement& requirement : requirements_) {
            if (std::find(document_.requiredPlugins.begin(), document_.requiredPlugins.end(), requirement.plugin) !=
                document_.requiredPlugins.end()) {
                continue;
            }
            text += "requires ";
            appendQuoted(text, requirement.plugin);
            text += ' ';
            appendQuoted(text, requirement.version);
            text += ";\n";
        }
        sink_.blocks()[requiresPlaceholder_] = std::move(text);
    }

    void writeRecord(std::size_t index) {
        const KeptNode& record = document_.nodes[index];
        if (record.opaque) {
            writeOpaque(index);
            return;
        }
        const std::shared_ptr<Node> node = record.node.lock();
        if (!isAlive(node)) {
            return; // deleted since the file was read
        }
        writeOrDefer(*node);
    }

    // An opaque node goes with its parent: it is written once its parent is, and dropped with it.
    void writeOpaque(std::size_t index) {
        const KeptNode& record = document_.nodes[index];
        if (record.parentRecord >= 0) {
            const KeptNode& parent = document_.nodes[static_cast<std::size_t>(record.parentRecord)];
            if (parent.opaque) {
                if (!recordWritten_[static_cast<std::size_t>(record.parentRecord)]) {
                    return;
                }
            } else {
                const std::shared_ptr<Node> parentNode = parent.node.lock();
                if (!isAlive(parentNode)) {
                    return;
                }
                if (written_.count(parentNode.get()) == 0) {
                    deferredRecords_[parentNode.get()].push_back(index);
                    return;
                }
            }
        }
        const std::shared_ptr<Node> knownParent =
            record.parentRecord >= 0 ? document_.nodes[static_cast<std::size_t>(record.parentRecord)].node.lock()
                                     : nullptr;
        if (knownParent != nullptr && !namesParent(record.parentText, knownParent.get())) {
            // Its parent was renamed: the createNode statement names it again.
            std::string line = "createNode " + record.typeName + (record.shared ? " -s" : "") + " -n ";
            appendQuoted(line, record.name);
            line += " -p ";
            appendQuoted(line, writtenName(knownParent.get()));
            line += record.skipSelect ? " -ss" : "";
            sink_.statement(line);
            sink_.append(record.block.view().substr(record.headerLength));
        } else {
            sink_.append(record.block.view());
        }
        recordWritten_[index] = 1;
    }

    // A node comes after its DAG parent: one whose parent is not written yet (reparented under a node
    // made since the file was read) waits for it.
    void writeOrDefer(Node& node) {
        Node* parent = node.dagParent();
        if (parent != nullptr && parent != &scene_.world() && written_.count(parent) == 0) {
            deferredNodes_[parent].push_back(&node);
            return;
        }
        writeNode(node);
    }

    void writeNode(Node& node) {
        if (!written_.insert(&node).second) {
            return;
        }
        const auto found = recordOf_.find(&node);
        const KeptNode* record = found != recordOf_.end() ? &document_.nodes[found->second] : nullptr;
        const bool asLoaded = record != nullptr && node.name() == record->nameAtLoad &&
                              node.dagParent() == record->parentAtLoad &&
                              (record->parentText.empty() || record->parentAtLoad == &scene_.world() ||
                               namesParent(record->parentText, record->parentAtLoad));
        // The values are hashed, not written, to tell an unchanged node (written as read); the digest's
        // mesh also decides whether a changed mesh node keeps the file's mesh statements.
        NodeDigest digest;
        if (asLoaded || (record != nullptr && !record->mesh.statements.empty())) {
            digest = digestOf(node, walk_);
        }
        if (asLoaded && digest.valuesHash == record->valuesHash) {
            addRequirementsOf(node, digest.dataTypes, requirements_);
            // As read, with the name the file gave it (the scene's may differ: a name several DAG nodes
            // of the file share).
            writtenNames_[&node] = record->name;
            sink_.append(record->block.view());
        } else {
            writeNodeAgain(node, record, digest);
        }
        if (record != nullptr) {
            recordWritten_[found->second] = 1;
        }
        const auto children = deferredNodes_.find(&node);
        if (children != deferredNodes_.end()) {
            const std::vector<Node*> waiting = std::move(children->second);
            deferredNodes_.erase(children);
            for (Node* child : waiting) {
                writeNode(*child);
            }
        }
        const auto opaqueChildren = deferredRecords_.find(&node);
        if (opaqueChildren != deferredRecords_.end()) {
            const std::vector<std::size_t> waiting = std::move(opaqueChildren->second);
            deferredRecords_.erase(opaqueChildren);
            for (const std::size_t index : waiting) {
                writeOpaque(index);
            }
        }
    }

    // A node velmora changed or made: its createNode with the file's flags, its uuid, what the file
    // gave that the scene does not hold, then its values from the scene.
    // `digest` is the node's when it has a record with mesh statements.
    void writeNodeAgain(Node& node, const KeptNode* record, const NodeDigest& digest) {
        Node* parent = node.dagParent();
        std::string parentText;
        if (parent != nullptr && parent != &scene_.world()) {
            parentText = record != nullptr && parent == record->parentAtLoad &&
                                 namesParent(record->parentText, parent)
                             ? record->parentText
                             : writtenName(parent);
        } else if (record != nullptr && record->parentRecord >= 0 && record->parentAtLoad == parent &&
                   recordWritten_[static_cast<std::size_t>(record->parentRecord)] &&
                   document_.nodes[static_cast<std::size_t>(record->parentRecord)].opaque) {
            parentText = record->parentText; // under a node of a type this host lacks
        }
        sink_.nodeStatement(node, parentText, record != nullptr && record->shared,
                            record != nullptr && record->skipSelect);
        if (record != nullptr) {
            if (!record->uuid.empty()) {
                std::string uuid = "\trename -uid ";
                appendQuoted(uuid, record->uuid);
                sink_.statement(uuid);
            }
            // The attributes the file added, before any value is set on them.
            for (const std::string& line : record->kept) {
                if (isAddAttr(line)) {
                    sink_.statement(line);
                }
            }
        }
        sink_.dynamicAttributes(node,
                                record != nullptr ? record->addedAttributes : std::vector<std::string>());
        // In the host's style: meshes as the host writes them, in the file's units.
        AsciiSink values;
        values.setCurrent(node);
        values.writeMeshesAsHost();
        const bool meshKept = record != nullptr && keepMeshStatements(node, *record, digest, values);
        UnitSink units(node, document_.units, values);
        std::vector<std::string> dataTypes;
        walk_.walk(node, units, dataTypes, warnings_);
        addRequirementsOf(node, dataTypes, requirements_);
        errors_.insert(errors_.end(), values.errors().begin(), values.errors().end());
        for (const std::string& block : values.blocks()) {
            sink_.append(block);
        }
        if (values.meshInOwnForm()) {
            const std::string lost = record != nullptr ? unmodelledMeshData(*record) : std::string();
            warnings_.push_back("mesh '" + node.name() +
                                "': its points or UVs are not all finite numbers, which " +
                                "the host's form of a mesh cannot hold: it is written in velmora's form" +
                                (lost.empty() ? std::string() : ", without the file's " + lost));
        }
        if (meshKept && digest.ownMesh == nullptr) {
            // The scene no longer stores the mesh (something drives it now): the file's statements
            // for it stay as the host wrote them.
            for (const KeptMesh::Span& span : record->mesh.statements) {
                sink_.append(record->block.view().substr(span.offset, span.length));
            }
        }
        if (record != nullptr) {
            writeKeptAfterValues(node, *record);
        }
    }

    static bool isAddAttr(const std::string& line) {
        const std::vector<std::string_view> words = wordsOf(line);
        return !words.empty() && words[0] == "addAttr";
    }

    // What the scene does not hold of a node written again, after its values, as the host writes locks
    // and lockNode: a lock before a value would refuse the value. A line that also set a value the scene
    // holds keeps only its flags (the value written from the scene is the node's now).
    void writeKeptAfterValues(const Node& node, const KeptNode& record) {
        for (const std::string& line : record.kept) {
            if (isAddAttr(line)) {
                continue;
            }
            const std::string flagsOnly = interfaceFlagsOnly(line);
            if (!flagsOnly.empty() && holdsPlugOf(node, flagsOnly)) {
                sink_.statement(flagsOnly);
                continue;
            }
            std::string renamed;
            if (withNamesAsWritten(line, renamed)) {
                sink_.statement(renamed);
            }
        }
    }

    // Whether the node has the attribute the plug of a setAttr line (its last word) names.
    static bool holdsPlugOf(const Node& node, const std::string& line) {
        const std::vector<std::string_view> words = wordsOf(line);
        std::string_view plug = words.back();
        if (plug.size() >= 2 && plug.front() == '"') {
            plug = plug.substr(1, plug.size() - 2);
        }
        PlugRun run;
        std::string unresolved;
        return parsePlugText(node.type(), std::string(plug), run, unresolved);
    }

    // Whether the mesh statements the file gave the node are written for its mesh: while the scene's
    // faces and UVs are those the file gave. Otherwise the mesh is written from the scene, and what
    // the statements held that the scene's mesh does not model is named in a warning.
    bool keepMeshStatements(const Node& node, const KeptNode& record, const NodeDigest& digest,
                            AsciiSink& values) {
        if (record.mesh.statements.empty()) {
            return false;
        }
        if (digest.ownMesh == nullptr) {
            return true;
        }
        if (digest.ownShapeHash == record.mesh.shapeHash) {
            values.keepMeshStatements(record, digest.ownPointsHash == record.mesh.pointsHash);
            return true;
        }
        const std::string lost = unmodelledMeshData(record);
        if (!lost.empty()) {
            warnings_.push_back("mesh '" + node.name() + "': its faces or UVs changed, so it is written from the "
                                "scene, without the file's " + lost);
        }
        return false;
    }

    void writeNewNodes() {
        for (Node* node : sceneNodeOrder(scene_)) {
            if (recordOf_.count(node) == 0) {
                writeOrDefer(*node);
            }
        }
    }

    void writeConnection(const KeptConnection& connection) {
        const std::shared_ptr<Node> source = connection.source.lock();
        const std::shared_ptr<Node> destination = connection.destination.lock();
        if ((connection.sourceKnown && !isAlive(source)) || (connection.destinationKnown && !isAlive(destination))) {
            return; // a node of the scene it joined was deleted
        }
        if (connection.applied) {
            const auto& outgoing = source->outgoing();
            const bool exists = std::any_of(outgoing.begin(), outgoing.end(), [&](const Connection& made) {
                return made.destination == destination.get() && made.sourcePath == connection.sourcePath &&
                       made.destinationPath == connection.destinationPath;
            });
            if (!exists) {
                return; // disconnected since
            }
            writtenConnections_.insert(
                connectionKey(*source, connection.sourcePath, *destination, connection.destinationPath));
        }
        // A node renamed, or an ancestor on the DAG path the statement names it by.
        const bool renamed =
            (source != nullptr && !namesParent(connection.sourceNode, source.get())) ||
            (destination != nullptr &&
             !namesParent(connection.destinationNode, destination.get()));
        if (!renamed) {
            sink_.statement(connection.statement);
            return;
        }
        // Each end in the form the file named it by (a DAG path keeps its depth).
        std::string text = "connectAttr ";
        appendQuoted(
            text, (source != nullptr ? nameInFormOf(connection.sourceNode, *source) : connection.sourceNode) +
                      connection.sourceRest);
        text += ' ';
        appendQuoted(text, (destination != nullptr ? nameInFormOf(connection.destinationNode, *destination)
                                                   : connection.destinationNode) +
                               connection.destinationRest);
        text += connection.flags;
        sink_.statement(text);
    }

    void writeNewConnections() {
        for (Node* node : sceneNodeOrder(scene_)) {
            for (const Connection& made : node->outgoing()) {
                const std::string key =
                    connectionKey(*made.source, made.sourcePath, *made.destination, made.destinationPath);
                if (writtenConnections_.count(key) == 0) {
                    sink_.connection(*made.source, made.sourcePath, *made.destination, made.destinationPath);
                }
            }
        }
    }

    Scene& scene_;
    const KeptDocument& document_;
    std::vector<std::string>& warnings_;
    std::vector<std::string> errors_;
    AsciiSink sink_;
    ValueWalk walk_;
    std::vector<Requirement> requirements_;
    std::size_t requiresPlaceholder_ = 0;
    std::vector<char> recordWritten_;
    std::map<const Node*, std::size_t> recordOf_;
    std::set<const Node*> written_;
    std::map<const Node*, std::vector<Node*>> deferredNodes_;
    std::map<const Node*, std::vector<std::size_t>> deferredRecords_;
    std::set<std::string> writtenConnections_;
    std::map<const Node*, std::string> writtenNames_;
    // The file's records by the names it gives them.
    std::map<std::string, std::vector<std::size_t>> recordsByName_;
};

} // namespace

void noteLoadedState(Scene& scene, KeptDocument& document) {
    ValueWalk walk;
    for (KeptNode& record : document.nodes) {
        const std::shared_ptr<Node> node = record.node.lock();
        if (record.opaque || node == nullptr) {
            continue;
        }
        record.nameAtLoad = node->name();
        record.parentAtLoad = node->dagParent();
        const NodeDigest digest = digestOf(*node, walk);
        record.valuesHash = digest.valuesHash;
        if (digest.ownMesh != nullptr) {
            record.mesh.shapeHash = digest.ownShapeHash;
            record.mesh.pointsHash = digest.ownPointsHash;
        }
    }
    (void)scene;
}

bool writeAscii(Scene& scene, const std::string& fileName, const KeptDocument* document,
                std::vector<std::string>& blocks, std::vector<std::string>& errors,
                std::vector<std::string>& warnings) {
    if (document == nullptr) {
        return writeAscii(scene, fileName, blocks, errors, warnings);
    }
    DocumentWriter writer(scene, *document, warnings);
    writer.write(fileName);
    errors = writer.errors();
    if (!errors.empty()) {
        return false;
    }
    blocks = std::move(writer.blocks());
    return true;
}

} // namespace files
} // namespace host
