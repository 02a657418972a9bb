// Node types and data types known to the host: the built-in ones (transform, joint, mesh, ...) and
// those that plug-ins register. A node type lists its attributes (inherited ones first, so that an
// attribute has the same position in every type that has it), which attributes affect which, and
// how to make the implementation object of a new node.
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Attribute.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

// Dag covers the abstract DAG types (dagNode, world).
enum class NodeKind { Dependency, Dag, Transform, Shape };

using NodeCreator = std::function<std::unique_ptr<MPxNode>()>;

class HOST_EXPORT NodeType {
public:
    std::string name;
    MTypeId id;
    MFn::Type apiType = MFn::kDependencyNode;
    NodeKind kind = NodeKind::Dependency;
    std::string classification;
    bool builtIn = true;
    // Base types (node, dagNode, shape) hold shared attributes and are not created on their own.
    bool abstract = false;
    NodeCreator create;
    std::shared_ptr<const NodeType> parent;
    // The host's own computation of attributes that a base type declares (the DAG's matrices),
    // used when the implementation's compute does not handle a plug.
    std::function<MStatus(Node& node, const MPlug& plug, MDataBlock& block)> baseCompute;
    // DAG types: the world matrix (whose change reaches the children's parentMatrix) and the parent
    // matrix attributes.
    const Attribute* worldMatrixAttribute = nullptr;
    const Attribute* parentMatrixAttribute = nullptr;

    // A node's own copy of its type, made when attributes are added to that node alone: it inherits
    // everything from the registered type (its parent) and adds the node's dynamic attributes.
    bool ofOneNode = false;
    // The type the registry knows: this one, or the parent of a node's own copy.
    const NodeType& registered() const { return ofOneNode ? parent->registered() : *this; }

    bool isDag() const { return kind != NodeKind::Dependency; }
    bool isShape() const { return kind == NodeKind::Shape; }
    bool isA(const std::string& typeName) const;

    const std::vector<std::shared_ptr<Attribute>>& attributes() const { return attributes_; }
    const std::vector<const Attribute*>& topLevel() const { return topLevel_; }
    // Long or short name, top-level attributes first, then children.
    const Attribute* findAttribute(const std::string& attributeName) const;
    bool hasAttribute(const Attribute* attribute) const;
    // Indices of the attributes that `attribute` affects, as declared for it.
    const std::vector<int>& affects(const Attribute& attribute) const;
    // Computed attributes get their value from the node's compute: they (or a compound above them)
    // are affected by something.
    bool isComputed(const Attribute& attribute) const;

    // Adds an attribute and its children. Fails when an attribute of the same name exists or the
    // attribute already belongs to a type.
    MStatus addAttribute(const std::shared_ptr<Attribute>& attribute, std::string& error);
    MStatus addAffects(const Attribute& whenChanges, const Attribute& isAffected, std::string& error);
    // Marks an attribute as computed although nothing declared affects it (the DAG's parentMatrix).
    void markComputed(const Attribute& attribute);
    // Takes over the parent's attributes and their dependencies; called before adding its own.
    void inheritFrom(const std::shared_ptr<const NodeType>& base);

private:
    void addOne(const std::shared_ptr<Attribute>& attribute);

    std::vector<std::shared_ptr<Attribute>> attributes_;
    std::vector<const Attribute*> topLevel_;
    std::vector<std::vector<int>> affects_;
    std::vector<char> computed_;
};

struct DataType {
    std::string name;
    MTypeId id;
    MCreatorFunction creator = nullptr;
    MPxData::Type kind = MPxData::kData;
};

class HOST_EXPORT NodeRegistry {
public:
    static NodeRegistry& instance();

    std::shared_ptr<const NodeType> find(const std::string& typeName) const;
    std::shared_ptr<const NodeType> find(const MTypeId& id) const;
    std::vector<std::string> typeNames() const;

    // Built-in types: `type` names its parent through `parent`; `initialize` adds its attributes.
    MStatus registerBuiltIn(const std::shared_ptr<NodeType>& type,
                            const std::function<MStatus(NodeType&)>& initialize);
    // Plug-in types. The initializer runs once, now, with MPxNode::addAttribute and
    // attributeAffects adding to this type; a failing initializer fails the registration.
    MStatus registerPluginNode(const MString& typeName, const MTypeId& id, MCreatorFunction creator,
                               MInitializeFunction initialize, MPxNode::Type kind,
                               const MString* classification = nullptr);
    // Fails while nodes of the type exist in the scene.
    MStatus deregisterNode(const MTypeId& id);

    MStatus registerDataType(const MString& typeName, const MTypeId& id, MCreatorFunction creator,
                             MPxData::Type kind = MPxData::kData);
    MStatus deregisterDataType(const MTypeId& id);
    const DataType* findDataType(const MTypeId& id) const;
    const DataType* findDataType(const std::string& typeName) const;

    // The type whose initializer is running (MPxNode::addAttribute adds to it), or null.
    NodeType* initializingType() const { return initializing_; }

private:
    NodeRegistry();
    MStatus add(const std::shared_ptr<NodeType>& type, const std::function<MStatus(NodeType&)>& initialize);

    std::vector<std::shared_ptr<NodeType>> types_;
    std::vector<DataType> dataTypes_;
    NodeType* initializing_ = nullptr;
};

// Registers transform, joint, mesh and the other built-in node types (called once by the registry).
void registerBuiltInNodeTypes(NodeRegistry& registry);

} // namespace host
