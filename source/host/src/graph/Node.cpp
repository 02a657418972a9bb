#include <host/graph/Node.h>

#include "graph/DirtyMarks.h"

#include <maya/MPlug.h>

#include <algorithm>

namespace host {

// ---- DataTree ----

DataTree::DataTree(const DataTree& other)
    : value(other.value), children(other.children), dirty(other.dirty), dirtyStamp(other.dirtyStamp) {
    for (const auto& element : other.elements) {
        elements.emplace(element.first, std::make_unique<DataTree>(*element.second));
    }
}

DataTree& DataTree::operator=(const DataTree& other) {
    if (this != &other) {
        DataTree copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// ---- NodeExtension ----

NodeExtension::~NodeExtension() = default;

std::shared_ptr<const MeshGeometry> NodeExtension::meshGeometry(Node& node, MStatus* status) {
    return node.Object::meshGeometry(status);
}

MStatus NodeExtension::setMeshGeometry(Node& node, std::shared_ptr<const MeshGeometry> geometry) {
    return node.Object::setMeshGeometry(std::move(geometry));
}

bool NodeExtension::internalArrayIndices(const MPlug&, std::vector<unsigned int>&) {
    return false;
}

// ---- Node ----

namespace {

void markDynamic(Attribute& attribute) {
    attribute.dynamic = true;
    for (const auto& child : attribute.children) {
        markDynamic(*child);
    }
}

} // namespace

Node::Node(std::shared_ptr<const NodeType> type, std::unique_ptr<MPxNode> implementation)
    : type_(std::move(type)), implementation_(std::move(implementation)) {
    if (implementation_ == nullptr) {
        implementation_ = std::make_unique<MPxNode>();
    }
    implementation_->node_ = this;
    extension_ = dynamic_cast<NodeExtension*>(implementation_.get());
    name_ = type_->name;
    for (const Attribute* attribute : type_->topLevel()) {
        root_.children.push_back(makeTree(*attribute, false));
    }
    // Computed attributes start out of date, so that the first read computes them.
    for (const auto& attribute : type_->attributes()) {
        if (type_->isComputed(*attribute)) {
            markAllInstancesDirty(*attribute);
        }
    }
}

Node::~Node() {
    if (implementation_ != nullptr) {
        implementation_->node_ = nullptr;
    }
}

std::shared_ptr<const MeshGeometry> Node::meshGeometry(MStatus* status) {
    return extension_ != nullptr ? extension_->meshGeometry(*this, status) : Object::meshGeometry(status);
}

MStatus Node::setMeshGeometry(std::shared_ptr<const MeshGeometry> geometry) {
    return extension_ != nullptr ? extension_->setMeshGeometry(*this, std::move(geometry))
                                 : Object::setMeshGeometry(std::move(geometry));
}

MPlug Node::plug(const PlugPath& path) {
    return MPlug(object(), attributeObject(path.attribute), path.indices);
}

MObject Node::attributeObject(const Attribute* attribute) const {
    if (!type_->hasAttribute(attribute)) {
        return MObject();
    }
    return MObject(type_->attributes()[static_cast<std::size_t>(attribute->index)]);
}

MStatus Node::addDynamicAttribute(const std::shared_ptr<Attribute>& attribute, std::string& error) {
    if (ownType_ == nullptr) {
        // The copy takes over the registered type's identity and attributes (at the same positions, so
        // that plugs made before stay valid) and the node's values stay where they are.
        auto own = std::make_shared<NodeType>(*type_);
        own->inheritFrom(type_);
        own->ofOneNode = true;
        ownType_ = std::move(own);
    }
    // Names must be unique on the node, the type's and other dynamic attributes' alike.
    if (const MStatus status = ownType_->addAttribute(attribute, error); !status) {
        return status;
    }
    markDynamic(*attribute);
    type_ = ownType_;
    root_.children.push_back(makeTree(*attribute, false));
    return MStatus::kSuccess;
}

std::vector<const Attribute*> Node::dynamicAttributes() const {
    std::vector<const Attribute*> added;
    for (const Attribute* attribute : type_->topLevel()) {
        if (attribute->dynamic) {
            added.push_back(attribute);
        }
    }
    return added;
}

// ---- DAG ----

void Node::attachChild(Node& child, std::size_t position) {
    position = std::min(position, dagChildren_.size());
    dagChildren_.insert(dagChildren_.begin() + static_cast<std::ptrdiff_t>(position), &child);
    child.dagParent_ = this;
}

std::size_t Node::detachChild(Node& child) {
    const auto found = std::find(dagChildren_.begin(), dagChildren_.end(), &child);
    if (found == dagChildren_.end()) {
        return dagChildren_.size();
    }
    const auto position = static_cast<std::size_t>(found - dagChildren_.begin());
    dagChildren_.erase(found);
    child.dagParent_ = nullptr;
    return position;
}

bool Node::isDagAncestorOf(const Node& other) const {
    for (const Node* n = other.dagParent_; n != nullptr; n = n->dagParent_) {
        if (n == this) {
            return true;
        }
    }
    return false;
}

// ---- connections ----

namespace {

bool sameConnection(const Connection& a, const Connection& b) {
    return a.source == b.source && a.destination == b.destination && a.sourcePath == b.sourcePath &&
           a.destinationPath == b.destinationPath;
}

} // namespace

void Node::removeIncoming(const Connection& connection) {
    incoming_.erase(std::remove_if(incoming_.begin(), incoming_.end(),
                                   [&](const Connection& c) { return sameConnection(c, connection); }),
                    incoming_.end());
}

void Node::removeOutgoing(const Connection& connection) {
    outgoing_.erase(std::remove_if(outgoing_.begin(), outgoing_.end(),
                                   [&](const Connection& c) { return sameConnection(c, connection); }),
                    outgoing_.end());
}

void Node::clearLinks() {
    incoming_.clear();
    outgoing_.clear();
    dagChildren_.clear();
    dagParent_ = nullptr;
}

const Connection* Node::incomingCovering(const PlugPath& path) const {
    for (const Connection& connection : incoming_) {
        if (pathContains(connection.destinationPath, path)) {
            return &connection;
        }
    }
    return nullptr;
}

bool Node::hasIncomingOverlapping(const PlugPath& path) const {
    return std::any_of(incoming_.begin(), incoming_.end(),
                       [&](const Connection& c) { return pathsOverlap(c.destinationPath, path); });
}

bool Node::hasIncomingBelow(const PlugPath& path) const {
    return std::any_of(incoming_.begin(), incoming_.end(),
                       [&](const Connection& c) { return pathContains(path, c.destinationPath); });
}

// ---- storage ----

DataTree Node::makeTree(const Attribute& attribute, bool asElement) const {
    DataTree tree;
    if (attribute.array && !asElement) {
        return tree;
    }
    if (attribute.isCompound()) {
        tree.children.reserve(attribute.children.size());
        for (const auto& child : attribute.children) {
            tree.children.push_back(makeTree(*child, false));
        }
        return tree;
    }
    tree.value = attribute.defaultValue;
    return tree;
}

const DataTree* Node::find(const PlugPath& path) const {
    return const_cast<Node*>(this)->find(path);
}

DataTree* Node::find(const PlugPath& path) {
    if (path.attribute == nullptr || !type_->hasAttribute(path.attribute)) {
        return nullptr;
    }
    const auto& chain = path.attribute->chain;
    DataTree* tree = &root_.children[static_cast<std::size_t>(chain[0]->topIndex)];
    std::size_t slot = 0;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const Attribute* a = chain[k];
        if (k > 0) {
            tree = &tree->children[static_cast<std::size_t>(a->childIndex)];
        }
        if (!a->array) {
            continue;
        }
        const unsigned int index = path.indices[slot++];
        if (index == kNoIndex) {
            return k + 1 == chain.size() ? tree : nullptr;
        }
        const auto found = tree->elements.find(index);
        if (found == tree->elements.end()) {
            return nullptr;
        }
        tree = found->second.get();
    }
    return tree;
}

DataTree& Node::findOrCreate(const PlugPath& path, PlugPath* created) {
    if (created != nullptr) {
        *created = PlugPath();
    }
    const auto& chain = path.attribute->chain;
    DataTree* tree = &root_.children[static_cast<std::size_t>(chain[0]->topIndex)];
    std::size_t slot = 0;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const Attribute* a = chain[k];
        if (k > 0) {
            tree = &tree->children[static_cast<std::size_t>(a->childIndex)];
        }
        if (!a->array) {
            continue;
        }
        const unsigned int index = path.indices[slot++];
        if (index == kNoIndex) {
            return *tree; // an array plug (callers resolve ancestors first)
        }
        auto found = tree->elements.find(index);
        if (found == tree->elements.end()) {
            auto element = std::make_unique<DataTree>(makeTree(*a, true));
            // A new element of an out-of-date or computed array is out of date until computed.
            if (tree->dirty || type_->isComputed(*a)) {
                setSubtreeDirty(*element, true, tree->dirty ? tree->dirtyStamp : evaluationCount());
            }
            found = tree->elements.emplace(index, std::move(element)).first;
            if (created != nullptr && created->isNull()) {
                *created =
                    PlugPath(a, std::vector<unsigned int>(path.indices.begin(),
                                                          path.indices.begin() + static_cast<long>(slot)));
            }
        }
        tree = found->second.get();
    }
    return *tree;
}

void Node::eraseElement(const PlugPath& elementPath) {
    if (!elementPath.isElement()) {
        return;
    }
    PlugPath arrayPath = elementPath;
    arrayPath.indices.back() = kNoIndex;
    if (DataTree* tree = find(arrayPath)) {
        tree->elements.erase(elementPath.indices.back());
    }
}

void Node::resetToDefault(const PlugPath& path) {
    if (DataTree* tree = find(path)) {
        *tree = makeTree(*path.attribute, path.isElement());
    }
}

std::vector<unsigned int> Node::existingIndices(const PlugPath& arrayPath) {
    std::vector<unsigned int> indices;
    if (!arrayPath.isArray() || !arrayPath.ancestorsResolved()) {
        return indices;
    }
    if (arrayPath.attribute->isInternal() && extension_ != nullptr &&
        extension_->internalArrayIndices(plug(arrayPath), indices)) {
        return indices;
    }
    if (const DataTree* tree = find(arrayPath)) {
        indices.reserve(tree->elements.size());
        for (const auto& element : tree->elements) {
            indices.push_back(element.first);
        }
    }
    return indices;
}

const Value& Node::storedValue(const PlugPath& path) const {
    if (const DataTree* tree = find(path)) {
        return tree->value;
    }
    return path.attribute->defaultValue;
}

void Node::storeValue(const PlugPath& path, const Value& value) {
    findOrCreate(path).value = value;
}

std::shared_ptr<Node> nodeOf(const MObject& object) {
    if (object.isNull() || !object.hasFn(MFn::kDependencyNode)) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<Node>(object.object());
}

} // namespace host
