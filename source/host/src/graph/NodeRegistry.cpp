/*
 * Describes node types by their attributes and keeps the process-wide table in which node and data
 * types are looked up by name or id. A NodeType holds parallel tables of attributes, affects lists
 * and computed flags, all addressed by an attribute's index, so they must grow together.
 * Registration copies the base type's tables first, then lets the initializer add to them, and
 * publishes the type only when that succeeded. Plugin types pass through the same path as built-in
 * ones after their kind has been mapped to a base type.
 */
#include <host/graph/NodeRegistry.h>


#include <host/graph/Node.h>
#include <host/graph/Scene.h>

#include <algorithm>

namespace host {

// ---- NodeType ----

bool NodeType::isA(const std::string& typeName) const {
    // The walk starts at the type itself, so a type is also its own kind.
    for (const NodeType* t = this; t != nullptr; t = t->parent.get()) {
        if (t->name == typeName) {
            return true;
        }
    }
    return false;
}

const Attribute* NodeType::findAttribute(const std::string& attributeName) const {
    // Top-level attributes are tried first, so they win over a child nested in a compound.
    for (const Attribute* attribute : topLevel_) {
        if (attribute->hasName(attributeName)) {
            return attribute;
        }
    }
    for (const auto& attribute : attributes_) {
        if (attribute->hasName(attributeName)) {
            return attribute.get();
        }
    }
    return nullptr;
}

// The index leads straight to the slot and the pointer comparison settles it: an attribute of an
// unrelated type may have the same index but is a different object. Inherited attributes pass,
// since derived types share the base's attribute objects.
bool NodeType::hasAttribute(const Attribute* attribute) const {
    return attribute != nullptr && attribute->index >= 0 &&
           static_cast<std::size_t>(attribute->index) < attributes_.size() &&
           attributes_[static_cast<std::size_t>(attribute->index)].get() == attribute;
}

const std::vector<int>& NodeType::affects(const Attribute& attribute) const {
    // The shared empty list lets the function return a reference even for an attribute the type
    // does not have.
    static const std::vector<int> none;
    // Holds just what was declared for this one attribute; Node::dirtyAffectedBy adds the
    // compounds above and the children below.
    return hasAttribute(&attribute) ? affects_[static_cast<std::size_t>(attribute.index)] : none;
}

// A child of a computed compound counts as computed, but a computed child does not make its
// compound computed.
bool NodeType::isComputed(const Attribute& attribute) const {
    for (const Attribute* a = &attribute; a != nullptr; a = a->parent) {
        if (hasAttribute(a) && computed_[static_cast<std::size_t>(a->index)] != 0) {
            return true;
        }
    }
    return false;
}

namespace {

// Gathers long and short names of the whole subtree, a short name equal to the long one being
// listed once.
void collectNames(const Attribute& attribute, std::vector<std::string>& names) {
    names.push_back(attribute.longName);
    if (attribute.shortName != attribute.longName) {
        names.push_back(attribute.shortName);
    }
    for (const auto& child : attribute.children) {
        collectNames(*child, names);
    }
}

bool validAttributeName(const std::string& name) {
    return Scene::isValidName(name);
}

} // namespace

MStatus NodeType::addAttribute(const std::shared_ptr<Attribute>& attribute, std::string& error) {
    if (attribute == nullptr) {
        error = "not an attribute";
        return MStatus::kInvalidParameter;
    }
    // addOne writes the owner, index and chain into the attribute itself, so one attribute object
    // can be added only once. Children come in with their compound.
    if (attribute->owner != nullptr || attribute->parent != nullptr) {
        error = "attribute '" + attribute->longName + "' already belongs to a node type or a compound";
        return MStatus::kInvalidParameter;
    }
    // All names below the attribute are checked before anything is changed, so a refused attribute
    // leaves the type as it was.
    std::vector<std::string> names;
    collectNames(*attribute, names);
    for (const std::string& name : names) {
        if (!validAttributeName(name)) {
            error = "invalid attribute name '" + name + "'";
            return MStatus::kInvalidParameter;
        }
        if (findAttribute(name) != nullptr) {
            error = "node type '" + this->name + "' already has an attribute named '" + name + "'";
            return MStatus::kInvalidParameter;
        }
    }
    // Set on the top attribute only; its descendants reach it through chain[0]. It is the position
    // of the attribute's tree among the children of a node's root.
    attribute->topIndex = static_cast<int>(topLevel_.size());
    topLevel_.push_back(attribute.get());
    addOne(attribute);
    return MStatus::kSuccess;
}

// Numbers the subtree parent first. A compound that gets index 5 and has three plain children
// gives them 6, 7 and 8.
void NodeType::addOne(const std::shared_ptr<Attribute>& attribute) {
    attribute->owner = this;
    attribute->index = static_cast<int>(attributes_.size());
    attribute->chain.clear();
    if (attribute->parent != nullptr) {
        // The chain runs from the top-level attribute down to this one and extends the parent's,
        // so a parent must be finished before its children.
        attribute->chain = attribute->parent->chain;
    }
    attribute->chain.push_back(attribute.get());
    // Counts the arrays on the chain, the attribute included; a PlugPath keeps one index slot for
    // each. A plain child of an array compound has depth 1.
    attribute->arrayDepth = static_cast<int>(std::count_if(attribute->chain.begin(), attribute->chain.end(),
                                                           [](const Attribute* a) { return a->array; }));
    attributes_.push_back(attribute);
    // One entry in each table for each attribute keeps the index valid in all three.
    affects_.emplace_back();
    computed_.push_back(0);
    for (std::size_t i = 0; i < attribute->children.size(); ++i) {
        const auto& child = attribute->children[i];
        // The parent link and child position must be set before the recursion, which builds the
        // child's chain from them.
        child->parent = attribute.get();
        child->childIndex = static_cast<int>(i);
        addOne(child);
    }
}

MStatus NodeType::addAffects(const Attribute& whenChanges, const Attribute& isAffected, std::string& error) {
    if (!hasAttribute(&whenChanges) || !hasAttribute(&isAffected)) {
        error = "attributeAffects: both attributes must have been added to node type '" + name + "'";
        return MStatus::kInvalidParameter;
    }
    auto& list = affects_[static_cast<std::size_t>(whenChanges.index)];
    // Declaring the same pair twice keeps one entry, so dirtiness is not spread along it twice.
    if (std::find(list.begin(), list.end(), isAffected.index) == list.end()) {
        list.push_back(isAffected.index);
    }
    // Being affected is what makes an attribute an output: from here on evaluate asks compute for
    // it when it is dirty.
    computed_[static_cast<std::size_t>(isAffected.index)] = 1;
    return MStatus::kSuccess;
}

// For outputs that no declared attribute affects. An attribute the type does not have is ignored.
void NodeType::markComputed(const Attribute& attribute) {
    if (hasAttribute(&attribute)) {
        computed_[static_cast<std::size_t>(attribute.index)] = 1;
    }
}

// Replaces the attribute tables outright, so it has to run before the type adds attributes of its
// own.
void NodeType::inheritFrom(const std::shared_ptr<const NodeType>& base) {
    parent = base;
    // What the type sets for itself wins over what it inherits.
    if (!baseCompute) {
        baseCompute = base->baseCompute;
    }
    // The two matrix attributes travel as a pair: a type that set its world matrix keeps its own
    // parent matrix attribute too, even if that is null.
    if (worldMatrixAttribute == nullptr) {
        worldMatrixAttribute = base->worldMatrixAttribute;
        parentMatrixAttribute = base->parentMatrixAttribute;
    }
    // The attribute objects are shared with the base and keep their indices, while the affects
    // lists and computed flags are copies. A derived type can therefore declare new effects on
    // inherited attributes without changing the base.
    attributes_ = base->attributes_;
    topLevel_ = base->topLevel_;
    affects_ = base->affects_;
    computed_ = base->computed_;
}

// ---- NodeRegistry ----

NodeRegistry& NodeRegistry::instance() {
    static NodeRegistry registry;
    // The built-in initializers call back into instance() (MPxNode::addAttribute), so they run after
    // the registry exists rather than in its constructor.
    static bool builtInsRegistered = false;
    if (!builtInsRegistered) {
        // Set before the call, so that the nested calls to instance() return the registry instead
        // of starting the registration again.
        builtInsRegistered = true;
        registerBuiltInNodeTypes(registry);
    }
    return registry;
}

NodeRegistry::NodeRegistry() = default;

// The returned pointer shares ownership, so a type in use stays alive after it has been
// deregistered.
std::shared_ptr<const NodeType> NodeRegistry::find(const std::string& typeName) const {
    for (const auto& type : types_) {
        if (type->name == typeName) {
            return type;
        }
    }
    return nullptr;
}

std::shared_ptr<const NodeType> NodeRegistry::find(const MTypeId& id) const {
    for (const auto& type : types_) {
        if (type->id == id) {
            return type;
        }
    }
    return nullptr;
}

std::vector<std::string> NodeRegistry::typeNames() const {
    std::vector<std::string> names;
    for (const auto& type : types_) {
        names.push_back(type->name);
    }
    return names;
}

MStatus NodeRegistry::add(const std::shared_ptr<NodeType>& type,
                          const std::function<MStatus(NodeType&)>& initialize) {
    if (!Scene::isValidName(type->name)) {
        return Scene::fail("Cannot register node type '" + type->name + "': invalid name",
                           MStatus::kInvalidParameter);
    }
    if (find(type->name) != nullptr) {
        return Scene::fail("Cannot register node type '" + type->name + "': the name is taken",
                           MStatus::kInvalidParameter);
    }
    // Id 0 stands for no id, so any number of types may have it.
    if (type->id.id() != 0 && find(type->id) != nullptr) {
        return Scene::fail("Cannot register node type '" + type->name + "': its type id " +
                               std::to_string(type->id.id()) + " is taken",
                           MStatus::kInvalidParameter);
    }
    // Inheriting comes before the initializer, so that new names are checked against inherited
    // ones and effects can refer to inherited attributes.
    if (type->parent != nullptr) {
        type->inheritFrom(type->parent);
    }
    if (initialize) {
        // Records which type is being set up. The earlier value is put back afterwards, on failure
        // too, so a registration started inside an initializer does not lose the outer one.
        NodeType* previous = initializing_;
        initializing_ = type.get();
        const MStatus status = initialize(*type);
        initializing_ = previous;
        if (!status) {
            return Scene::fail("Cannot register node type '" + type->name +
                                   "': its initialize function failed",
                               status.statusCode());
        }
    }
    // Until this point find() does not see the type, so a failed registration leaves nothing to
    // remove.
    types_.push_back(type);
    return MStatus::kSuccess;
}

MStatus NodeRegistry::registerBuiltIn(const std::shared_ptr<NodeType>& type,
                                      const std::function<MStatus(NodeType&)>& initialize) {
    type->builtIn = true;
    return add(type, initialize);
}

MStatus NodeRegistry::registerPluginNode(const MString& typeName, const MTypeId& id, MCreatorFunction creator,
                                         MInitializeFunction initialize, MPxNode::Type kind,
                                         const MString* classification) {
    // Id 0 is refused here, although add() accepts it, because deregisterNode finds a type by its
    // id.
    if (creator == nullptr || id.id() == 0) {
        return Scene::fail("Cannot register node type '" + typeName.str() +
                               "': it needs a creator and a type id",
                           MStatus::kInvalidParameter);
    }
    auto type = std::make_shared<NodeType>();
    type->name = typeName.str();
    type->id = id;
    type->builtIn = false;
    type->classification = classification != nullptr ? classification->str() : std::string();
    // The kind chooses the base type whose attributes are inherited. Surface shapes and locators
    // are treated alike, as shapes.
    switch (kind) {
    case MPxNode::kDependNode:
        type->parent = find("node");
        type->apiType = MFn::kPluginDependNode;
        type->kind = NodeKind::Dependency;
        break;
    case MPxNode::kSurfaceShape:
    case MPxNode::kLocatorNode:
        type->parent = find("shape");
        type->apiType = MFn::kPluginShape;
        type->kind = NodeKind::Shape;
        break;
    case MPxNode::kTransformNode:
        type->parent = find("transform");
        type->apiType = MFn::kTransform;
        type->kind = NodeKind::Transform;
        break;
    default:
        return Scene::fail("Cannot register node type '" + typeName.str() +
                               "': this kind of node is not supported",
                           MStatus::kNotImplemented);
    }
    // The creator returns an untyped pointer that must be the address of an MPxNode; the
    // unique_ptr takes ownership. A null result is passed on and handled by Scene::makeNode.
    type->create = [creator]() { return std::unique_ptr<MPxNode>(static_cast<MPxNode*>(creator())); };
    std::function<MStatus(NodeType&)> init;
    if (initialize != nullptr) {
        // The plugin's initializer takes no argument, so it can learn its type only through the
        // registry, which is why add() records the type being initialized.
        init = [initialize](NodeType&) { return initialize(); };
    }
    return add(type, init);
}

MStatus NodeRegistry::deregisterNode(const MTypeId& id) {
    const auto found = std::find_if(types_.begin(), types_.end(), [&](const auto& t) { return t->id == id; });
    if (found == types_.end()) {
        return Scene::fail("Cannot deregister node type " + std::to_string(id.id()) +
                               ": it is not registered",
                           MStatus::kInvalidParameter);
    }
    if ((*found)->builtIn) {
        return Scene::fail("Cannot deregister the built-in node type '" + (*found)->name + "'",
                           MStatus::kInvalidParameter);
    }
    // A type stays registered as long as the current scene has a node of it, compared by identity
    // rather than by name.
    for (const auto& node : currentScene().nodes()) {
        if (&node->type().registered() == found->get()) {
            return Scene::fail("Cannot deregister node type '" + (*found)->name + "': node '" + node->name() +
                               "' of that type exists");
        }
    }
    types_.erase(found);
    return MStatus::kSuccess;
}

MStatus NodeRegistry::registerDataType(const MString& typeName, const MTypeId& id, MCreatorFunction creator,
                                       MPxData::Type kind) {
    if (creator == nullptr || id.id() == 0 || !Scene::isValidName(typeName.str())) {
        return Scene::fail("Cannot register data type '" + typeName.str() +
                               "': it needs a valid name, a creator and a type id",
                           MStatus::kInvalidParameter);
    }
    // Both name and id must be free, since data types are looked up by either.
    if (findDataType(id) != nullptr || findDataType(typeName.str()) != nullptr) {
        return Scene::fail("Cannot register data type '" + typeName.str() + "': its name or id is taken",
                           MStatus::kInvalidParameter);
    }
    dataTypes_.push_back(DataType{typeName.str(), id, creator, kind});
    return MStatus::kSuccess;
}

MStatus NodeRegistry::deregisterDataType(const MTypeId& id) {
    const auto found =
        std::find_if(dataTypes_.begin(), dataTypes_.end(), [&](const DataType& t) { return t.id == id; });
    if (found == dataTypes_.end()) {
        return Scene::fail("Cannot deregister data type " + std::to_string(id.id()) +
                               ": it is not registered",
                           MStatus::kInvalidParameter);
    }
    dataTypes_.erase(found);
    return MStatus::kSuccess;
}

// Returns the registry's own entry, or null if there is none. The pointer must not be kept beyond
// the type's deregistration.
const DataType* NodeRegistry::findDataType(const MTypeId& id) const {
    for (const DataType& type : dataTypes_) {
        if (type.id == id) {
            return &type;
        }
    }
    return nullptr;
}

const DataType* NodeRegistry::findDataType(const std::string& typeName) const {
    for (const DataType& type : dataTypes_) {
        if (type.name == typeName) {
            return &type;
        }
    }
    return nullptr;
}

} // namespace host
