// Nodes of the dependency graph: a node has a type, a name, an implementation object (MPxNode),
// attribute values, connections and, for DAG nodes, a parent and children. Evaluation is lazy and
// pull-based: a change marks what it affects dirty; reading a dirty output computes it and reading a
// dirty connected input pulls the source's value.
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Attribute.h>
#include <host/graph/NodeRegistry.h>
#include <host/graph/Object.h>
#include <host/graph/PlugPath.h>
#include <maya/MObject.h>
#include <maya/MPxNode.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MPlug;

namespace host {

// The values of one attribute position: a leaf value, the children of a compound, or the existing
// elements of an array (sparse, by logical index, ascending). `dirty` set on a position means it
// and everything below it are out of date.
struct HOST_EXPORT DataTree {
    DataTree() = default;
    DataTree(const DataTree& other);
    DataTree& operator=(const DataTree& other);
    DataTree(DataTree&&) noexcept = default;
    DataTree& operator=(DataTree&&) noexcept = default;
    ~DataTree() = default;

    Value value;
    std::vector<DataTree> children;
    std::map<unsigned int, std::unique_ptr<DataTree>> elements;
    bool dirty = false;
    // The evaluation count when the position was marked dirty (see Node::markDirty).
    std::uint64_t dirtyStamp = 0;
};

class Node;

struct Connection {
    Node* source = nullptr;
    PlugPath sourcePath;
    Node* destination = nullptr;
    PlugPath destinationPath;
};

// Host hooks that the implementation object of a built-in node type may provide besides MPxNode.
class HOST_EXPORT NodeExtension {
public:
    virtual ~NodeExtension();
    // Mesh nodes answer MFnMesh through these (see Object::meshGeometry).
    virtual std::shared_ptr<const MeshGeometry> meshGeometry(Node& node, MStatus* status);
    virtual MStatus setMeshGeometry(Node& node, std::shared_ptr<const MeshGeometry> geometry);
    // For internal array attributes whose elements the node keeps itself (skin cluster weights):
    // fills the existing logical indices of `arrayPlug` in ascending order and returns true, or
    // returns false to let the host answer from its own storage.
    virtual bool internalArrayIndices(const MPlug& arrayPlug, std::vector<unsigned int>& indices);
};

class HOST_EXPORT Node : public Object {
public:
    Node(std::shared_ptr<const NodeType> type, std::unique_ptr<MPxNode> implementation);
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    MFn::Type apiType() const override { return type_->apiType; }
    std::shared_ptr<const MeshGeometry> meshGeometry(MStatus* status = nullptr) override;
    MStatus setMeshGeometry(std::shared_ptr<const MeshGeometry> geometry) override;

    const NodeType& type() const { return *type_; }
    const std::shared_ptr<const NodeType>& typePointer() const { return type_; }
    const std::string& name() const { return name_; }
    // Sets the name as it is; Scene::renameNode checks and uniquifies names.
    void setName(std::string name) { name_ = std::move(name); }
    MPxNode& implementation() { return *implementation_; }
    NodeExtension* extension() { return extension_; }
    bool inScene() const { return inScene_; }
    void setInScene(bool inScene) { inScene_ = inScene; }
    bool isDag() const { return type_->isDag(); }
    MObject object() { return MObject(shared_from_this()); }
    std::shared_ptr<Node> pointer() { return std::static_pointer_cast<Node>(shared_from_this()); }

    // ---- DAG ----
    Node* dagParent() const { return dagParent_; }
    const std::vector<Node*>& dagChildren() const { return dagChildren_; }
    void attachChild(Node& child, std::size_t position);
    // Returns the child's former position.
    std::size_t detachChild(Node& child);
    bool isDagAncestorOf(const Node& other) const;

    // ---- connections ----
    const std::vector<Connection>& incoming() const { return incoming_; }
    const std::vector<Connection>& outgoing() const { return outgoing_; }
    void addIncoming(const Connection& connection) { incoming_.push_back(connection); }
    void addOutgoing(const Connection& connection) { outgoing_.push_back(connection); }
    void removeIncoming(const Connection& connection);
    void removeOutgoing(const Connection& connection);
    // Forgets connections and DAG links without touching the other ends (clearing the scene).
    void clearLinks();
    // The incoming connection whose destination is `path` or contains it.
    const Connection* incomingCovering(const PlugPath& path) const;
    // Whether any incoming connection ends at `path`, above it or below it.
    bool hasIncomingOverlapping(const PlugPath& path) const;

    // The plug and the attribute object for a path of this node.
    MPlug plug(const PlugPath& path);
    MObject attributeObject(const Attribute* attribute) const;
    // The attribute with this long or short name, or null.
    const Attribute* findAttribute(const std::string& attributeName) const {
        return type_->findAttribute(attributeName);
    }

    // Adds an attribute to this node alone (its first one gives the node its own copy of its type).
    // Fails, with a reason, when the node has an attribute of one of its names.
    MStatus addDynamicAttribute(const std::shared_ptr<Attribute>& attribute, std::string& error);
    // The attributes added to this node alone, top-level ones in the order they were added.
    std::vector<const Attribute*> dynamicAttributes() const;

    // ---- storage ----
    // The position of `path`, or null when an element on the way does not exist.
    DataTree* find(const PlugPath& path);
    const DataTree* find(const PlugPath& path) const;
    // Creates missing elements on the way (with default values). `created`, when given, receives the
    // outermost element that had to be made (null path when none).
    DataTree& findOrCreate(const PlugPath& path, PlugPath* created = nullptr);
    void eraseElement(const PlugPath& elementPath);
    // Puts the attribute's default values back at `path` (which must exist).
    void resetToDefault(const PlugPath& path);
    // Existing logical indices of an array plug, ascending (asks the implementation for internal
    // arrays it keeps).
    std::vector<unsigned int> existingIndices(const PlugPath& arrayPath);
    // The stored value of a leaf, or the attribute's default when the position does not exist.
    const Value& storedValue(const PlugPath& path) const;
    void storeValue(const PlugPath& path, const Value& value);

    // ---- evaluation ----
    // Brings `path` (and everything below it) up to date.
    void evaluate(const PlugPath& path);
    // The up-to-date value of a leaf, through getInternalValue for internal attributes.
    Value readValue(const PlugPath& path);
    // An up-to-date copy of everything at and below `path`.
    DataTree readTree(const PlugPath& path);
    // Whether `path` or something below it is out of date.
    bool isDirty(const PlugPath& path) const;
    void markClean(const PlugPath& path);
    // Marks what depends on `path` dirty: with `includeSelf`, the plug itself, then the attributes it
    // affects and the plugs it feeds, in this node and downstream.
    void dirtyDownstream(const PlugPath& path, bool includeSelf);
    // Counts evaluations that made something clean; see markDirty.
    static std::uint64_t evaluationCount();
    static void countEvaluation();

private:
    bool markDirty(const PlugPath& path);
    bool markAllInstancesDirty(const Attribute& attribute);
    void dirtyAffectedBy(const Attribute& changed);
    void dirtyAffectedByChildren(const Attribute& parent);
    void dirtyAffectedByOne(const Attribute& source);
    void propagateFrom(const PlugPath& path);
    bool hasIncomingBelow(const PlugPath& path) const;
    void pull(const Connection& connection, const PlugPath& path);
    void compute(const PlugPath& path);
    DataTree makeTree(const Attribute& attribute, bool asElement) const;

    std::shared_ptr<const NodeType> type_;
    // type_ once the node has dynamic attributes: its own copy of the registered type.
    std::shared_ptr<NodeType> ownType_;
    std::unique_ptr<MPxNode> implementation_;
    NodeExtension* extension_ = nullptr;
    std::string name_;
    bool inScene_ = false;
    DataTree root_;
    Node* dagParent_ = nullptr;
    std::vector<Node*> dagChildren_;
    std::vector<Connection> incoming_;
    std::vector<Connection> outgoing_;
    std::vector<const Attribute*> computing_;
};

// The node behind a node MObject, or null.
HOST_EXPORT std::shared_ptr<Node> nodeOf(const MObject& object);

} // namespace host
