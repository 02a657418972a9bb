// DAG paths: the nodes from the world down to one DAG node, and the matrices along them.
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>

#include <host/dag/BuiltInNodes.h>
#include <host/graph/Node.h>

#include "dag/DagFunctionSetSupport.h"

namespace {

using host::report;
using host::scene;

// Implements a DAG path as a list of node handles, from just below the world down to the path's
// last node, plus the flag world_ that tells a set path from an invalid one. An empty list with
// the flag on is the world itself. getAPathTo fills the list by climbing the parents, the push,
// pop and extend calls change its end, and the matrix methods multiply local matrices from that
// end upward. The list does not follow later changes to the hierarchy, so isValid checks it
// against the scene as it is now.
MMatrix localMatrix(host::Node& node) {
    const host::Attribute* matrix = host::dagAttributes().matrix;
    if (!node.type().hasAttribute(matrix)) {
        return MMatrix();
    }
    const host::Value value = node.readValue(host::PlugPath(matrix));
    const MMatrix* m = std::get_if<MMatrix>(&value);
    return m != nullptr ? *m : MMatrix();
}

} // namespace

MStatus MDagPath::getAPathTo(const MObject& node, MDagPath& path) {
    // Cleared first, so a failed call leaves an invalid path and not the caller's earlier one.
    path = MDagPath();
    const auto target = host::nodeOf(node);
    if (target == nullptr || !target->isDag()) {
        return MStatus::kInvalidParameter;
    }
    // The world is never stored in the list; its path is just the flag.
    if (target.get() == &scene().world()) {
        path.world_ = true;
        return MStatus::kSuccess;
    }
    if (!target->inScene()) {
        return MStatus::kInvalidParameter;
    }
    // Each ancestor is inserted at the front, which turns the climb into top-down order: for b
    // under a, the list is first [b], then [a, b].
    for (host::Node* n = target.get(); n != nullptr && n != &scene().world(); n = n->dagParent()) {
        path.nodes_.insert(path.nodes_.begin(), n->object());
    }
    path.world_ = true;
    return MStatus::kSuccess;
}

MDagPath MDagPath::getAPathTo(const MObject& node, MStatus* status) {
    MDagPath path;
    report(status, getAPathTo(node, path).statusCode());
    return path;
}

// Gives one path at most, since a node has one parent here; on failure the array is left empty.
MStatus MDagPath::getAllPathsTo(const MObject& node, MDagPathArray& paths) {
    paths.clear();
    MDagPath path;
    const MStatus status = getAPathTo(node, path);
    if (status) {
        paths.append(path);
    }
    return status;
}

// The status is success even when the answer is false. Every node must still be in the scene and
// have the previous entry as its parent: [a, b] stops being valid once b is moved under another
// node. The world's path has nothing to compare and is valid.
bool MDagPath::isValid(MStatus* status) const {
    report(status, MStatus::kSuccess);
    if (!world_) {
        return false;
    }
    host::Node* parent = &scene().world();
    for (const MObject& object : nodes_) {
        const auto node = host::nodeOf(object);
        if (node == nullptr || !node->inScene() || node->dagParent() != parent) {
            return false;
        }
        parent = node.get();
    }
    return true;
}

MObject MDagPath::node(MStatus* status) const {
    if (!world_) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    report(status, MStatus::kSuccess);
    return nodes_.empty() ? scene().world().object() : nodes_.back();
}

// Searches from the end upward for the first node that is not a shape, so [arm, armShape] gives
// arm. The world is not in the list, so its path reports failure.
MObject MDagPath::transform(MStatus* status) const {
    for (auto n = nodes_.rbegin(); n != nodes_.rend(); ++n) {
        const auto node = host::nodeOf(*n);
        if (node != nullptr && !node->type().isShape()) {
            report(status, MStatus::kSuccess);
            return *n;
        }
    }
    report(status, MStatus::kInvalidParameter);
    return MObject();
}

// The world is not counted. Its path and an invalid one both return 0; only the status tells them
// apart.
unsigned int MDagPath::length(MStatus* status) const {
    report(status, world_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return static_cast<unsigned int>(nodes_.size());
}

MFn::Type MDagPath::apiType(MStatus* status) const {
    return node(status).apiType();
}

bool MDagPath::hasFn(MFn::Type type, MStatus* status) const {
    return node(status).hasFn(type);
}

namespace {

// Looks at direct children only and keeps their order, which is what gives
// extendToShapeDirectlyBelow its index.
std::vector<host::Node*> shapesBelow(const MObject& object) {
    std::vector<host::Node*> shapes;
    if (const auto node = host::nodeOf(object)) {
        for (host::Node* child : node->dagChildren()) {
            if (child->type().isShape()) {
                shapes.push_back(child);
            }
        }
    }
    return shapes;
}

} // namespace

MStatus MDagPath::extendToShape() {
    const MObject last = node();
    if (last.hasFn(MFn::kShape)) {
        return MStatus::kSuccess;
    }
    const auto shapes = shapesBelow(last);
    // With several shapes the choice would be ambiguous, so the path stays as it was. Intermediate
    // shapes count too: one visible mesh plus one intermediate mesh makes this fail.
    if (shapes.size() != 1) {
        return MStatus::kFailure;
    }
    nodes_.push_back(shapes[0]->object());
    return MStatus::kSuccess;
}

MStatus MDagPath::numberOfShapesDirectlyBelow(unsigned int& count) const {
    count = 0;
    if (!world_) {
        return MStatus::kInvalidParameter;
    }
    count = static_cast<unsigned int>(shapesBelow(node()).size());
    return MStatus::kSuccess;
}

MStatus MDagPath::extendToShapeDirectlyBelow(unsigned int index) {
    const auto shapes = shapesBelow(node());
    if (!world_ || index >= shapes.size()) {
        return MStatus::kInvalidParameter;
    }
    nodes_.push_back(shapes[index]->object());
    return MStatus::kSuccess;
}

// Accepts only a direct child of the current last node, which keeps the parent chain that isValid
// checks unbroken.
MStatus MDagPath::push(const MObject& child) {
    const auto node = host::nodeOf(child);
    const auto parent = host::nodeOf(this->node());
    if (node == nullptr || parent == nullptr || node->dagParent() != parent.get()) {
        return MStatus::kInvalidParameter;
    }
    nodes_.push_back(child);
    return MStatus::kSuccess;
}

// Removing every node is allowed and leaves the world's path, still valid; one more is refused and
// changes nothing. [a, b, c] with a count of 2 becomes [a].
MStatus MDagPath::pop(unsigned int count) {
    if (!world_ || count > nodes_.size()) {
        return MStatus::kInvalidParameter;
    }
    nodes_.resize(nodes_.size() - count);
    return MStatus::kSuccess;
}

unsigned int MDagPath::childCount(MStatus* status) const {
    const auto node = host::nodeOf(this->node(status));
    return node != nullptr ? static_cast<unsigned int>(node->dagChildren().size()) : 0u;
}

MObject MDagPath::child(unsigned int index, MStatus* status) const {
    const auto node = host::nodeOf(this->node());
    if (node == nullptr || index >= node->dagChildren().size()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    report(status, MStatus::kSuccess);
    return node->dagChildren()[index]->object();
}

// Multiplies the local matrices of the first count nodes, deepest first, so a child's matrix
// stands left of its parent's. A node that does not inherit its parents' transform is still
// multiplied in, then ends the loop, because its matrix is already relative to the world.
// computeDagMatrices applies the same rule to worldMatrix, so the two have to change together.
MMatrix MDagPath::productOfMatrices(std::size_t count) const {
    MMatrix result;
    for (std::size_t i = count; i-- > 0;) {
        if (const auto node = host::nodeOf(nodes_[i])) {
            result *= localMatrix(*node);
            if (!host::inheritsTransform(*node)) {
                break;
            }
        }
    }
    return result;
}

MMatrix MDagPath::inclusiveMatrix(MStatus* status) const {
    report(status, world_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return productOfMatrices(nodes_.size());
}

MMatrix MDagPath::inclusiveMatrixInverse(MStatus* status) const {
    return inclusiveMatrix(status).inverse();
}

MMatrix MDagPath::exclusiveMatrix(MStatus* status) const {
    report(status, world_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // The empty case is handled apart because size() - 1 is unsigned and would wrap to a huge
    // count.
    return nodes_.empty() ? MMatrix() : productOfMatrices(nodes_.size() - 1);
}

MMatrix MDagPath::exclusiveMatrixInverse(MStatus* status) const {
    return exclusiveMatrix(status).inverse();
}

// For b under a this gives "|a|b"; the world's path gives an empty string with a success status.
MString MDagPath::fullPathName(MStatus* status) const {
    report(status, world_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    std::string text;
    for (const MObject& object : nodes_) {
        if (const auto node = host::nodeOf(object)) {
            text += "|" + node->name();
        }
    }
    return MString(text);
}

MString MDagPath::partialPathName(MStatus* status) const {
    report(status, world_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    if (nodes_.empty()) {
        return MString();
    }
    const auto node = host::nodeOf(nodes_.back());
    return node != nullptr ? MString(node->name()) : MString();
}

// Always false, and instanceNumber always 0, matching the single parent that getAPathTo follows.
bool MDagPath::isInstanced(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return false;
}

unsigned int MDagPath::instanceNumber(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return 0;
}
