#include <host/graph/Node.h>

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MPlug.h>

#include <algorithm>

namespace host {

namespace {

std::uint64_t evaluations = 1;

void setSubtreeDirty(DataTree& tree, bool dirty, std::uint64_t stamp) {
    tree.dirty = dirty;
    tree.dirtyStamp = stamp;
    for (DataTree& child : tree.children) {
        setSubtreeDirty(child, dirty, stamp);
    }
    for (auto& element : tree.elements) {
        setSubtreeDirty(*element.second, dirty, stamp);
    }
}

bool anyDirty(const DataTree& tree) {
    if (tree.dirty) {
        return true;
    }
    for (const DataTree& child : tree.children) {
        if (anyDirty(child)) {
            return true;
        }
    }
    for (const auto& element : tree.elements) {
        if (anyDirty(*element.second)) {
            return true;
        }
    }
    return false;
}

// Marks a position and everything below it dirty. A position already marked since the last
// evaluation needs nothing: what depends on it was marked then and nothing has been cleaned since.
bool markTree(DataTree& tree) {
    if (tree.dirty && tree.dirtyStamp == evaluations) {
        return false;
    }
    setSubtreeDirty(tree, true, evaluations);
    return true;
}

// Copies the values of `source` into `target`, converting leaves to what `attribute` stores.
void copyValues(DataTree& target, const DataTree& source, const Attribute& attribute, bool asElement) {
    if (attribute.array && !asElement) {
        target.elements.clear();
        for (const auto& element : source.elements) {
            auto copy = std::make_unique<DataTree>();
            copyValues(*copy, *element.second, attribute, true);
            target.elements.emplace(element.first, std::move(copy));
        }
        return;
    }
    if (attribute.isCompound()) {
        target.children.resize(attribute.children.size());
        const std::size_t count = std::min(attribute.children.size(), source.children.size());
        for (std::size_t i = 0; i < count; ++i) {
            copyValues(target.children[i], source.children[i], *attribute.children[i], false);
        }
        return;
    }
    Value converted;
    std::string reason;
    if (convertForAttribute(attribute, source.value, converted, reason)) {
        target.value = std::move(converted);
    }
}

} // namespace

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

// ---- PlugPath ----

PlugPath::PlugPath(const Attribute* attribute)
    : attribute(attribute),
      indices(attribute != nullptr ? static_cast<std::size_t>(attribute->arrayDepth) : 0, kNoIndex) {}

bool PlugPath::isArray() const {
    return attribute != nullptr && attribute->array && !indices.empty() && indices.back() == kNoIndex;
}

bool PlugPath::isElement() const {
    return attribute != nullptr && attribute->array && !indices.empty() && indices.back() != kNoIndex;
}

bool PlugPath::ancestorsResolved() const {
    if (attribute == nullptr) {
        return false;
    }
    const std::size_t mandatory = indices.size() - (attribute->array ? 1 : 0);
    for (std::size_t i = 0; i < mandatory; ++i) {
        if (indices[i] == kNoIndex) {
            return false;
        }
    }
    return true;
}

PlugPath PlugPath::child(const Attribute* childAttribute) const {
    PlugPath result(childAttribute, indices);
    if (childAttribute->array) {
        result.indices.push_back(kNoIndex);
    }
    return result;
}

PlugPath PlugPath::ancestor(const Attribute* ancestorAttribute) const {
    PlugPath result(ancestorAttribute, indices);
    result.indices.resize(static_cast<std::size_t>(ancestorAttribute->arrayDepth));
    return result;
}

bool pathContains(const PlugPath& outer, const PlugPath& inner) {
    if (outer.attribute == nullptr || inner.attribute == nullptr ||
        !inner.attribute->isWithin(outer.attribute)) {
        return false;
    }
    for (std::size_t i = 0; i < outer.indices.size() && i < inner.indices.size(); ++i) {
        if (outer.indices[i] != kNoIndex && inner.indices[i] != outer.indices[i]) {
            return false;
        }
    }
    return true;
}

bool pathsOverlap(const PlugPath& a, const PlugPath& b) {
    if (a.attribute == nullptr || b.attribute == nullptr) {
        return false;
    }
    if (!a.attribute->isWithin(b.attribute) && !b.attribute->isWithin(a.attribute)) {
        return false;
    }
    const std::size_t common = std::min(a.indices.size(), b.indices.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a.indices[i] != kNoIndex && b.indices[i] != kNoIndex && a.indices[i] != b.indices[i]) {
            return false;
        }
    }
    return true;
}

PlugPath translatePath(const PlugPath& path, const PlugPath& from, const PlugPath& to) {
    // The child positions from `from` down to `path`.
    std::vector<int> steps;
    for (const Attribute* a = path.attribute; a != nullptr && a != from.attribute; a = a->parent) {
        steps.push_back(a->childIndex);
    }
    const Attribute* attribute = to.attribute;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (*step < 0 || static_cast<std::size_t>(*step) >= attribute->children.size()) {
            return PlugPath();
        }
        attribute = attribute->children[static_cast<std::size_t>(*step)].get();
    }
    PlugPath result(attribute, to.indices);
    for (std::size_t i = from.indices.size(); i < path.indices.size(); ++i) {
        result.indices.push_back(path.indices[i]);
    }
    result.indices.resize(static_cast<std::size_t>(attribute->arrayDepth), kNoIndex);
    return result;
}

std::string pathName(const PlugPath& path, bool longNames, bool fullAttributePath) {
    if (path.attribute == nullptr) {
        return std::string();
    }
    std::string text;
    std::size_t slot = 0;
    const auto& chain = path.attribute->chain;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const Attribute* a = chain[k];
        const bool last = k + 1 == chain.size();
        std::string part;
        if (a->array) {
            const unsigned int index = slot < path.indices.size() ? path.indices[slot] : kNoIndex;
            ++slot;
            if (index != kNoIndex) {
                part = "[" + std::to_string(index) + "]";
            } else if (!last) {
                part = "[-1]";
            }
        }
        if (last || fullAttributePath || !part.empty()) {
            if (!text.empty()) {
                text += ".";
            }
            text += (longNames ? a->longName : a->shortName) + part;
        }
    }
    return text;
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
                setSubtreeDirty(*element, true, tree->dirty ? tree->dirtyStamp : evaluations);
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

// ---- evaluation ----

std::uint64_t Node::evaluationCount() {
    return evaluations;
}

void Node::countEvaluation() {
    ++evaluations;
}

bool Node::isDirty(const PlugPath& path) const {
    if (path.attribute == nullptr || !type_->hasAttribute(path.attribute)) {
        return false;
    }
    // The deepest existing position on the way decides for positions that do not exist.
    const auto& chain = path.attribute->chain;
    const DataTree* tree = &root_.children[static_cast<std::size_t>(chain[0]->topIndex)];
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
            break;
        }
        const auto found = tree->elements.find(index);
        if (found == tree->elements.end()) {
            return tree->dirty;
        }
        tree = found->second.get();
    }
    return anyDirty(*tree);
}

void Node::markClean(const PlugPath& path) {
    if (path.attribute == nullptr || !type_->hasAttribute(path.attribute)) {
        return;
    }
    // The positions above are no longer entirely dirty once part of them is clean.
    std::vector<DataTree*> above;
    const auto& chain = path.attribute->chain;
    DataTree* tree = &root_.children[static_cast<std::size_t>(chain[0]->topIndex)];
    std::size_t slot = 0;
    bool exists = true;
    for (std::size_t k = 0; k < chain.size() && exists; ++k) {
        const Attribute* a = chain[k];
        if (k > 0) {
            above.push_back(tree);
            tree = &tree->children[static_cast<std::size_t>(a->childIndex)];
        }
        if (!a->array) {
            continue;
        }
        const unsigned int index = path.indices[slot++];
        if (index == kNoIndex) {
            break;
        }
        above.push_back(tree);
        const auto found = tree->elements.find(index);
        if (found == tree->elements.end()) {
            exists = false;
        } else {
            tree = found->second.get();
        }
    }
    for (DataTree* ancestor : above) {
        ancestor->dirty = false;
    }
    if (exists) {
        setSubtreeDirty(*tree, false, 0);
    }
}

bool Node::markDirty(const PlugPath& path) {
    DataTree* tree = find(path);
    return tree != nullptr && markTree(*tree);
}

namespace {

// Marks every instance of the attribute at chain[k] and below, from `tree` (the position of chain[k]).
bool markInstances(DataTree& tree, const std::vector<const Attribute*>& chain, std::size_t k) {
    if (k + 1 == chain.size()) {
        return markTree(tree);
    }
    const auto next = static_cast<std::size_t>(chain[k + 1]->childIndex);
    if (!chain[k]->array) {
        return markInstances(tree.children[next], chain, k + 1);
    }
    bool changed = false;
    for (auto& element : tree.elements) {
        changed = markInstances(element.second->children[next], chain, k + 1) || changed;
    }
    return changed;
}

} // namespace

bool Node::markAllInstancesDirty(const Attribute& attribute) {
    if (!type_->hasAttribute(&attribute)) {
        return false;
    }
    return markInstances(root_.children[static_cast<std::size_t>(attribute.chain[0]->topIndex)],
                         attribute.chain, 0);
}

void Node::dirtyDownstream(const PlugPath& path, bool includeSelf) {
    if (path.attribute == nullptr || !type_->hasAttribute(path.attribute)) {
        return;
    }
    if (includeSelf && !markDirty(path)) {
        return;
    }
    dirtyAffectedBy(*path.attribute);
    propagateFrom(path);
}

void Node::dirtyAffectedBy(const Attribute& changed) {
    // What the attribute, a compound above it or a child below it is declared to affect.
    for (const Attribute* source : changed.chain) {
        dirtyAffectedByOne(*source);
    }
    dirtyAffectedByChildren(changed);
}

void Node::dirtyAffectedByChildren(const Attribute& parent) {
    for (const auto& child : parent.children) {
        dirtyAffectedByOne(*child);
        dirtyAffectedByChildren(*child);
    }
}

void Node::dirtyAffectedByOne(const Attribute& source) {
    for (const int index : type_->affects(source)) {
        const Attribute& affected = *type_->attributes()[static_cast<std::size_t>(index)];
        if (markAllInstancesDirty(affected)) {
            dirtyAffectedBy(affected);
            propagateFrom(PlugPath(&affected));
        }
    }
}

void Node::propagateFrom(const PlugPath& path) {
    // Connections may not change while dirtiness spreads; index-based in case a vector grows.
    for (std::size_t i = 0; i < outgoing_.size(); ++i) {
        const Connection connection = outgoing_[i];
        if (pathsOverlap(connection.sourcePath, path)) {
            connection.destination->dirtyDownstream(connection.destinationPath, true);
        }
    }
    // A DAG node's world matrix is every child's parent matrix.
    if (type_->worldMatrixAttribute != nullptr && !dagChildren_.empty() &&
        pathsOverlap(path, PlugPath(type_->worldMatrixAttribute))) {
        for (Node* child : dagChildren_) {
            if (child->type_->parentMatrixAttribute != nullptr) {
                child->dirtyDownstream(PlugPath(child->type_->parentMatrixAttribute), true);
            }
        }
    }
}

void Node::evaluate(const PlugPath& path) {
    if (path.attribute == nullptr || !path.ancestorsResolved() || !type_->hasAttribute(path.attribute)) {
        return;
    }
    if (const Connection* connection = incomingCovering(path)) {
        if (isDirty(path)) {
            pull(*connection, path);
        }
        return;
    }
    if (type_->isComputed(*path.attribute)) {
        if (isDirty(path)) {
            compute(path);
        }
        return;
    }
    if (!hasIncomingBelow(path)) {
        return; // a plain input: its stored value is current
    }
    if (path.isArray()) {
        for (const unsigned int index : existingIndices(path)) {
            PlugPath element = path;
            element.indices.back() = index;
            evaluate(element);
        }
    } else {
        for (const auto& child : path.attribute->children) {
            evaluate(path.child(child.get()));
        }
    }
}

void Node::pull(const Connection& connection, const PlugPath& path) {
    const PlugPath sourcePath = translatePath(path, connection.destinationPath, connection.sourcePath);
    if (sourcePath.isNull()) {
        return;
    }
    const DataTree value = connection.source->readTree(sourcePath);
    copyValues(findOrCreate(path), value, *path.attribute, path.isElement());
    countEvaluation();
    markClean(path);
}

void Node::compute(const PlugPath& path) {
    // A compute that reads its own output sees the stored value instead of recursing.
    if (std::find(computing_.begin(), computing_.end(), path.attribute) != computing_.end()) {
        return;
    }
    computing_.push_back(path.attribute);
    const MPlug plug = this->plug(path);
    MDataBlock block(this);
    MStatus status = implementation_->compute(plug, block);
    if (status == MStatus::kUnknownParameter && type_->baseCompute) {
        type_->baseCompute(*this, plug, block);
    }
    computing_.pop_back();
    countEvaluation();
    markClean(path);
}

Value Node::readValue(const PlugPath& path) {
    evaluate(path);
    if (path.attribute->isInternal()) {
        MDataHandle handle = MDataHandle::standalone(path.attribute);
        const_cast<LocalValue*>(handle.localValue())->value = storedValue(path);
        if (implementation_->getInternalValue(plug(path), handle)) {
            return handle.localValue()->value;
        }
    }
    return storedValue(path);
}

DataTree Node::readTree(const PlugPath& path) {
    evaluate(path);
    if (path.attribute->isLeaf() && !path.isArray()) {
        DataTree leaf;
        leaf.value = readValue(path);
        return leaf;
    }
    if (const DataTree* tree = find(path)) {
        return *tree;
    }
    return makeTree(*path.attribute, path.isElement());
}

std::shared_ptr<Node> nodeOf(const MObject& object) {
    if (object.isNull() || !object.hasFn(MFn::kDependencyNode)) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<Node>(object.object());
}

} // namespace host
