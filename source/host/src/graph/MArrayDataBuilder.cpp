// The array data builder: makes and removes elements of an array attribute.
#include <maya/MArrayDataBuilder.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>

#include <host/graph/DataObjects.h>
#include <host/graph/Node.h>

#include "graph/StatusReport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using host::Attribute;
using host::kNoIndex;
using host::PlugPath;
using host::Value;
using host::report;

} // namespace

// Takes the node, attribute and array path as given; a null node makes each later call fail.
MArrayDataBuilder::MArrayDataBuilder(host::Node* node, const host::Attribute* attribute,
                                     std::vector<unsigned int> indices)
    : node_(node), attribute_(attribute), indices_(std::move(indices)) {}

MArrayDataBuilder::MArrayDataBuilder(MDataBlock* block, const MObject& attribute, unsigned int,
                                     MStatus* status) {
    const auto a = host::attributeOf(attribute);
    // Only an attribute with exactly one array level is accepted, because there is no plug here to
    // supply the indices of outer arrays.
    if (block == nullptr || block->hostNode() == nullptr || a == nullptr || !a->array || a->arrayDepth != 1 ||
        !block->hostNode()->type().hasAttribute(a.get())) {
        report(status, MStatus::kInvalidParameter);
        return;
    }
    node_ = block->hostNode();
    attribute_ = a.get();
    // The path of the array itself; its last index is the slot that the methods below replace with
    // an element's index.
    indices_ = PlugPath(attribute_).indices;
    report(status, MStatus::kSuccess);
}

// Writes straight into the node's storage rather than into a copy, so the element exists as soon
// as this returns. MArrayDataHandle::set therefore has nothing to transfer.
MDataHandle MArrayDataBuilder::addElement(unsigned int logicalIndex, MStatus* status) {
    if (node_ == nullptr || logicalIndex == kNoIndex) {
        report(status, MStatus::kInvalidParameter);
        return MDataHandle();
    }
    std::vector<unsigned int> indices = indices_;
    indices.back() = logicalIndex;
    node_->findOrCreate(PlugPath(attribute_, indices));
    report(status, MStatus::kSuccess);
    return MDataHandle(node_, attribute_, indices);
}

MDataHandle MArrayDataBuilder::addLast(MStatus* status) {
    if (node_ == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return MDataHandle();
    }
    // The indices are in ascending order, so the last is the highest. Gaps are not filled: with
    // elements 0 and 3 the new one gets 4, and an empty array starts at 0.
    const auto existing = node_->existingIndices(PlugPath(attribute_, indices_));
    return addElement(existing.empty() ? 0u : existing.back() + 1, status);
}

MStatus MArrayDataBuilder::removeElement(unsigned int logicalIndex) {
    if (node_ == nullptr) {
        return MStatus::kInvalidParameter;
    }
    std::vector<unsigned int> indices = indices_;
    indices.back() = logicalIndex;
    // Takes effect on the node at once. Success only says that the builder has a node, not that
    // the element was there.
    node_->eraseElement(PlugPath(attribute_, indices));
    return MStatus::kSuccess;
}

unsigned int MArrayDataBuilder::elementCount(MStatus* status) const {
    report(status, node_ != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // Counts existing elements, not the index range: indices 0 and 3 give 2.
    return node_ != nullptr
               ? static_cast<unsigned int>(node_->existingIndices(PlugPath(attribute_, indices_)).size())
               : 0u;
}
