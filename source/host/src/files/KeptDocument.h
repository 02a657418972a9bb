// What an ASCII scene file held, statement by statement, beside the scene it built: the statements as
// they were read, which of them the scene holds, and everything the scene does not model (nodes of
// types this host lacks, attributes its types lack, plug-in requirements, file information,
// relationships, uuids, lock states). Saving a scene opened from such a file writes the file's
// statements back in the file's order: a node the scene still holds unchanged is written exactly as it
// was read, a changed node is written again from the scene with what the scene does not model kept,
// and what was added to the scene since comes after.
#pragma once

#include <host/graph/Node.h>
#include <host/graph/PlugPath.h>

#include "SceneFileModel.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {
namespace files {

// A node's text as read. While it is exactly a stretch of the file's text (as it nearly always is:
// the statements under a node follow each other in the file) it is a view of that stretch, which the
// kept text holds on to, so a large node is never copied; from the first piece that differs from the
// file it is a copy of its own.
class KeptText {
public:
    KeptText() = default;
    explicit KeptText(std::string own) : own_(std::move(own)) {}

    // Starts the text with `piece`, which the file `file` holds at `at` when the text is the file's.
    void start(const std::shared_ptr<const std::string>& file, const char* at, std::string_view piece);
    // Appends `piece`: still a view when the file goes on with exactly these bytes.
    void append(std::string_view piece);

    std::string_view view() const {
        return file_ != nullptr ? std::string_view(*file_).substr(offset_, length_) : std::string_view(own_);
    }
    std::size_t size() const { return file_ != nullptr ? length_ : own_.size(); }

private:
    std::shared_ptr<const std::string> file_; // null once the text is its own
    std::size_t offset_ = 0;
    std::size_t length_ = 0;
    std::string own_;
};

// The statements a mesh node's own mesh was put together from (.uvst, .vt, .pt, .ed, .fc), as spans
// of its block, with its faces, UVs and points as read. They hold what the scene's mesh does not model
// (holes in faces, UV sets after the first, edge smoothing, face colours), so a mesh node written
// again writes them as read while the scene's faces and UVs are still those the file gave.
struct KeptMesh {
    struct Span {
        std::size_t offset = 0; // of the statement's tab in the node's block
        std::size_t length = 0; // through its ";\n"
        bool points = false;    // .vt or .pt: the points, which the scene writes again when they moved
    };
    std::vector<Span> statements; // in the file's order; empty when the mesh was not put together
    // Hashes of the mesh as read (see meshShapeHash and meshPointsHash in the writer).
    std::uint64_t shapeHash = 0;
    std::uint64_t pointsHash = 0;
};

// One node statement of the file (createNode) and the statements under it.
struct KeptNode {
    // The scene's node; empty for an opaque node (a type this host lacks), which lives only here.
    std::weak_ptr<Node> node;
    bool opaque = false;
    std::string typeName;
    std::string name;       // as the file names it (a namespace included)
    std::string parentText; // the -p argument as read ("" under the world)
    // The record of the parent when the file created it; -1 under the world.
    int parentRecord = -1;
    bool shared = false;     // -s
    bool skipSelect = false; // -ss
    std::string uuid;        // from rename -uid ("" when the file gave none)
    // The createNode statement and each statement under it, exactly as read and as they are written
    // back: each with its ';' and line end, those under it starting with their tab. One text (a large
    // node has a statement per vertex).
    KeptText block;
    // The length of the createNode statement in `block`.
    std::size_t headerLength = 0;
    // The statements under it that the scene does not hold (addAttr, attributes the type lacks,
    // interface flags such as -k and -l, lockNode): written again when the node is written from the
    // scene.
    std::vector<std::string> kept;
    // The long names of the dynamic attributes its addAttr statements made on the scene's node (kept
    // above, so not written again from the scene).
    std::vector<std::string> addedAttributes;
    KeptMesh mesh;

    // The node as it was when the file was read: a node that still has this name, parent and value
    // text is written back as read. (A node whose parent at load is gone has no name at load: it is
    // written again.)
    std::string nameAtLoad;
    const Node* parentAtLoad = nullptr;
    std::uint64_t valuesHash = 0;
};

// One connectAttr statement.
struct KeptConnection {
    std::string statement; // as read, without the ';'
    // Made in the scene (both ends are the scene's plugs): written while the connection exists.
    bool applied = false;
    // Ends on the scene's nodes (the others are opaque nodes or nodes every scene has, ":time1").
    bool sourceKnown = false;
    bool destinationKnown = false;
    std::weak_ptr<Node> source;
    std::weak_ptr<Node> destination;
    PlugPath sourcePath;
    PlugPath destinationPath;
    // Each end as read: the node's name and the rest of the plug (".attr[0]"); a kept connection with an
    // end on a scene node that was renamed is written with the new name.
    std::string sourceNode, sourceRest, destinationNode, destinationRest;
    std::string flags; // " -na", " -l on", ... as read, in order
};

struct KeptItem {
    enum class Kind { Statement, Node, Connection };
    Kind kind = Kind::Statement;
    std::size_t index = 0;
};

// A top-level statement the scene does not hold (requires, currentUnit, fileInfo, relationship,
// select -ne with the statements under it, ...), as read.
struct KeptStatement {
    std::vector<std::string> lines;
    // Per line after the first: 1 where the scene holds what it set (a value of the file's node a
    // select -ne names), which the node written again from the scene writes itself.
    std::vector<char> heldByScene;
};

struct KeptDocument {
    // The comment lines before the first statement ("//Maya ASCII 2019 scene", "//Name: ...").
    std::vector<std::string> headerComments;
    std::vector<KeptStatement> statements;
    std::vector<KeptNode> nodes;
    std::vector<KeptConnection> connections;
    // Everything in the file's order.
    std::vector<KeptItem> items;
    // The plug-ins the requires statements name ("maya" too).
    std::vector<std::string> requiredPlugins;
    // The units of the lengths and angles the file gives (its currentUnit).
    FileUnits units;
    // Plug-ins by the node types their requires statements named.
    std::map<std::string, std::string> pluginOfNodeType;
};

// A 64-bit hash of bytes in the manner of FNV-1a, going on from `hash` (kHashStart for the first): what the kept document
// remembers of values as read, and the check of its copy in a binary file.
constexpr std::uint64_t kHashStart = 14695981039346656037ull;
std::uint64_t hashBytes(std::uint64_t hash, const void* data, std::size_t size);

// The record of the node a file names by a name or a DAG path ("arm", "grp|arm", "|grp|arm", with ":"
// for the root namespace), among the records `byName` lists by their names; the first of the nodes it
// may name, -1 for none.
int findKeptRecord(const KeptDocument& document, const std::map<std::string, std::vector<std::size_t>>& byName,
                   const std::string& text);

// The document of the scene last opened from an ASCII file, while that scene is the application's
// scene; null otherwise.
const KeptDocument* keptDocumentOf(Scene& scene);
// Keeps `document` with `scene` (null forgets it).
void keepDocument(Scene& scene, std::shared_ptr<const KeptDocument> document);

} // namespace files
} // namespace host
