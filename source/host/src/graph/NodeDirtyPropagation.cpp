// Dirty propagation: a change marks the plug, what its attribute affects and the plugs it feeds out of
// date, in this node and downstream, so that the next read recomputes or pulls them.
#include <host/graph/Node.h>

#include "graph/DirtyMarks.h"

#include <cstdint>
#include <vector>

namespace host {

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

namespace {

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
    const std::uint64_t stamp = Node::evaluationCount();
    if (tree.dirty && tree.dirtyStamp == stamp) {
        return false;
    }
    setSubtreeDirty(tree, true, stamp);
    return true;
}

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

} // namespace host
