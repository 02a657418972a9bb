// What both scene file forms hold, independent of how it is spelled: the walk over a scene that tells a
// writer what to store, and the builder that a reader feeds to make the scene again.
#pragma once

#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <host/skinning/SkinWeightTable.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {
namespace files {

// The host version written into files, and the application that wrote them.
constexpr const char* kHostVersion = "2019";
constexpr const char* kApplicationName = "velmora";

struct Requirement {
    std::string plugin;
    std::string version;
};

// A plug of the node being written, or a run of `count` consecutive elements of an array leaf starting
// at the plug's last index.
struct PlugRun {
    PlugPath path;
    unsigned int count = 1;
};

// ".wl[12].w[0:2]": the plug relative to its node with short names, the run as a range.
std::string plugText(const PlugRun& run);
void appendPlugText(std::string& out, const PlugRun& run);
// "node.attr[3]" for connections.
std::string plugText(const Node& node, const PlugPath& path);
// Reads the text of plugText(run) against a node type.
bool parsePlugText(const NodeType& type, const std::string& text, PlugRun& run, std::string& error);

// Receives what a scene holds, in the order a reader can rebuild it: nodes with parents before
// children, each node followed by its values, then the connections.
class SceneSink {
public:
    virtual ~SceneSink() = default;
    virtual void node(const Node& node, const Node* dagParent) = 0;
    // One value of the node last given.
    virtual void value(const PlugRun& plug, const Value& value) = 0;
    // A run of numbers of an array leaf of the node last given: values[k] is element first + k.
    virtual void numbers(const PlugRun& plug, const double* values) = 0;
    // The number of elements an array keeps room for (a skin cluster's vertices), where it matters.
    virtual void arraySize(const PlugRun& plug, unsigned int size) = 0;
    virtual void connection(const Node& source, const PlugPath& sourcePath, const Node& destination,
                            const PlugPath& destinationPath) = 0;
};

// The order nodes are written in: DAG nodes depth first from the world, then the dependency nodes.
std::vector<Node*> sceneNodeOrder(Scene& scene);

// Walks the values of nodes one at a time (keeping what it learns of node types between them).
class ValueWalk {
public:
    ValueWalk();
    ~ValueWalk();
    // The node's values into the sink; `dataTypes` receives the plug-in data types of the values.
    void walk(Node& node, SceneSink& sink, std::vector<std::string>& dataTypes,
              std::vector<std::string>& warnings);

private:
    struct Tables;
    std::unique_ptr<Tables> tables_;
};

// Adds the plug-ins that own the node's type and the data types of its values, when not listed yet.
void addRequirementsOf(const Node& node, const std::vector<std::string>& dataTypes,
                       std::vector<Requirement>& requirements);

// Walks the scene into the sink; returns the plug-ins that own node or data types it used, in the
// order first met. Values that have no stored form are reported in `warnings`.
std::vector<Requirement> walkScene(Scene& scene, SceneSink& sink, std::vector<std::string>& warnings);

// The attributes of the plugs a reader resolved last, by shape. Consecutive plugs of a file mostly name
// the same attribute with other indices (".wl[7].w[0:3]", ".wl[8].w[0:3]"): for a plug of the shape
// and node type last resolved only the indices are read, with the checks parsePlugText makes of them.
class PlugShapeCache {
public:
    // The plug if it has the shape last remembered; false when it has not (or its indices need the
    // full parse to be refused).
    bool find(const NodeType& type, std::string_view text, PlugRun& run);
    // Remembers the plug that the text last given to find() resolved to.
    void remember(const NodeType& type, const PlugRun& run);

private:
    bool splitIndices(std::string_view text);
    bool indicesAreUsable() const;

    // "name[].name[:]" for "name[i].name[j:k]", with i, j in firsts_ and i, k in lasts_.
    std::string shape_;
    bool split_ = false;
    std::vector<unsigned int> firsts_;
    std::vector<unsigned int> lasts_;
    std::string cachedShape_;
    const NodeType* cachedType_ = nullptr;
    const Attribute* cachedAttribute_ = nullptr;
};

// The most vertices a skin cluster read from a file may have room for, whatever the file's size: a skin
// cluster keeps its vertex count when the file holds neither its weights nor its mesh (pruned to nothing,
// its mesh deleted), so a file of a few hundred bytes can hold one of many thousand vertices; but no
// skinned mesh comes near this.
constexpr std::size_t kMaxSkinVertices = std::size_t(1) << 24;

// The units a file gives lengths and angles in (currentUnit -l / -a); the scene's are centimeters and
// degrees. Translations, pivots and mesh points are lengths; rotations, joint orients and rotate axes
// are angles.
struct FileUnits {
    double centimetersPerUnit = 1.0;
    double degreesPerUnit = 1.0;
    bool areTheScenes() const { return centimetersPerUnit == 1.0 && degreesPerUnit == 1.0; }
};
// Centimeters per linear unit ("m", "meter", "in", ...) and degrees per angle unit ("deg", "rad", ...);
// false for a name that is no unit.
bool linearUnitSize(const std::string& name, double& centimeters);
bool angleUnitSize(const std::string& name, double& degrees);
// A value of a node's attribute from the file's units into the scene's (`toScene`) or back; values
// that are not lengths or angles come back as they are.
Value convertUnits(const Node& node, const Attribute& attribute, const Value& value, const FileUnits& units,
                   bool toScene);

// Rebuilds a scene from what a reader decodes; every function fails with a message (no location: the
// reader adds it).
class SceneBuilder {
public:
    // Vertex counts and indices the file asks for are bounded by the larger of `fileBytes` and
    // kMaxSkinVertices, so that a damaged number cannot make a load allocate without bound.
    SceneBuilder(Scene& scene, std::size_t fileBytes)
        : scene_(scene), sizeLimit_(std::max(fileBytes, kMaxSkinVertices)) {}

    // Loads a plug-in the file needs. One that cannot be loaded (or a name that is not a plug-in
    // name) is a warning: the file's nodes of its types are kept as they are read.
    bool require(const std::string& plugin, const std::string& version, std::string& error);
    // `name` may carry namespaces ("rig:arm"); `parent` may be a DAG path ("|grp|arm"). With
    // `otherNameOnClash`, a name the scene has already is made unique instead of refused.
    bool createNode(const std::string& typeName, const std::string& name, const std::string& parent,
                    std::string& error, bool otherNameOnClash = false);
    Scene& scene() const { return scene_; }
    // The node that values apply to (the last one created); null before the first.
    Node* currentNode() const { return current_; }
    // Values given from now on are in these units.
    void setUnits(const FileUnits& units) { units_ = units; }
    // Makes values apply to `node` (null: to no node of the scene).
    bool setCurrentNode(Node* node, std::string& error);
    // The node a file names: a name, a name in the root namespace (":time1") or a DAG path.
    Node* findNode(const std::string& nameOrPath) const;
    // The last name of a DAG path, without a leading ':' (the root namespace).
    static std::string leafName(const std::string& nameOrPath);
    // A plug of the current node that names one value or a run of array elements.
    bool resolvePlug(std::string_view text, PlugRun& run, std::string& error);
    // Sets one value of the current node.
    bool setValue(const PlugPath& path, const Value& value, std::string& error);
    bool setArraySize(const PlugPath& path, unsigned int size, std::string& error);
    // Sets the skin weights of vertices first, first + 1, ... of the current node, a skin cluster (a
    // block of weight rows): row k has counts[k] pairs, the next ones of `influences` and `weights`. As
    // setValue of each weight, without a value per weight.
    bool setSkinWeightRows(unsigned int first, const std::vector<int>& counts,
                           const std::vector<unsigned int>& influences, const std::vector<double>& weights,
                           std::string& error);
    bool connect(const std::string& source, const std::string& destination, std::string& error);
    // The same, for a file's connectAttr: `nextAvailable` (-na) connects to the first free element of
    // an array destination; a source that names an array without an index is its element 0 (the
    // host's world attributes). Receives the plugs it connected.
    bool connect(const std::string& source, const std::string& destination, bool nextAvailable,
                 Connection& made, std::string& error);
    // The same, with the nodes already found: `sourcePlug` and `destinationPlug` are ".attr[0]".
    bool connect(Node& source, const std::string& sourcePlug, Node& destination, const std::string& destinationPlug,
                 bool nextAvailable, Connection& made, std::string& error);
    // Stores what is still gathered and brings what the builder changed behind the plugs' back up to
    // date (skin weights).
    bool finish(std::string& error);

private:
    bool resolveConnectionPlug(const std::string& text, Node*& node, PlugPath& path,
                               std::string& error) const;
    bool connectPaths(Node& source, PlugPath sourcePath, Node& destination, PlugPath destinationPath,
                      bool nextAvailable, Connection& made, std::string& error);
    bool resolvePlugOf(Node& node, const std::string& plug, const std::string& text, PlugPath& path,
                       std::string& error) const;

    bool setSkinWeight(SkinWeightTable& table, unsigned int vertex, unsigned int influence, double weight,
                       std::string& error);
    // setSkinWeight without noting the node's weights changed (the caller does, once for many).
    bool gatherSkinWeight(SkinWeightTable& table, unsigned int vertex, unsigned int influence, double weight,
                          std::string& error);
    bool flushPendingRow(std::string& error);

    Scene& scene_;
    std::size_t sizeLimit_;
    FileUnits units_;
    Node* current_ = nullptr;
    PlugShapeCache plugCache_;
    std::set<Node*> weightsChanged_;
    // Weights of one vertex gathered before they go into the table as one row (rows set whole stay
    // tight in the table's pool).
    SkinWeightTable* pendingTable_ = nullptr;
    unsigned int pendingVertex_ = 0;
    std::vector<unsigned int> pendingInfluences_;
    std::vector<double> pendingWeights_;
};

} // namespace files
} // namespace host
