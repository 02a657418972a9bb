// The array data handle: the elements of an array attribute, one at a time.
#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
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

// The element list is read here, so any evaluation that may add elements has to happen before
// construction.
MArrayDataHandle::MArrayDataHandle(host::Node* node, const host::Attribute* attribute,
                                   std::vector<unsigned int> indices)
    : node_(node), attribute_(attribute), indices_(std::move(indices)) {
    refresh();
}

MArrayDataHandle::MArrayDataHandle(const MDataHandle& handle, MStatus* status) {
    const Attribute* attribute = handle.hostAttribute();
    const PlugPath path(attribute, handle.indices());
    // The handle must stand on the array itself, not on one of its elements. On failure the node
    // stays null, which the other methods test for.
    if (handle.hostNode() == nullptr || attribute == nullptr || !path.isArray()) {
        report(status, MStatus::kInvalidParameter);
        return;
    }
    node_ = handle.hostNode();
    attribute_ = attribute;
    indices_ = handle.indices();
    refresh();
    report(status, MStatus::kSuccess);
}

// Takes a snapshot of the element indices and goes back to the first. Elements added or removed
// through a builder are not seen by this handle until it runs again.
void MArrayDataHandle::refresh() {
    elements_ = node_ != nullptr ? node_->existingIndices(PlugPath(attribute_, indices_))
                                 : std::vector<unsigned int>();
    position_ = 0;
}

unsigned int MArrayDataHandle::elementCount(MStatus* status) const {
    report(status, node_ != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return static_cast<unsigned int>(elements_.size());
}

// Goes by logical index, whereas jumpToArrayElement goes by position in the list. With elements
// {2, 5, 9}, jumpToElement(5) and jumpToArrayElement(1) both reach index 5. If either fails, the
// current position stays as it was.
MStatus MArrayDataHandle::jumpToElement(unsigned int logicalIndex) {
    // The binary search relies on the indices being in ascending order.
    const auto found = std::lower_bound(elements_.begin(), elements_.end(), logicalIndex);
    if (found == elements_.end() || *found != logicalIndex) {
        return MStatus::kInvalidParameter;
    }
    position_ = static_cast<unsigned int>(found - elements_.begin());
    return MStatus::kSuccess;
}

MStatus MArrayDataHandle::jumpToArrayElement(unsigned int position) {
    if (position >= elements_.size()) {
        return MStatus::kInvalidParameter;
    }
    position_ = position;
    return MStatus::kSuccess;
}

MStatus MArrayDataHandle::next() {
    // Adding to the position, rather than subtracting from the size, keeps the test right for an
    // empty list, where size - 1 would wrap around.
    if (position_ + 1 >= elements_.size()) {
        // One past the end, so that elementIndex and elementHandle fail too until a jump or
        // refresh. With a single element the first call already ends here.
        position_ = static_cast<unsigned int>(elements_.size());
        return MStatus::kFailure;
    }
    ++position_;
    return MStatus::kSuccess;
}

unsigned int MArrayDataHandle::elementIndex(MStatus* status) const {
    if (position_ >= elements_.size()) {
        report(status, MStatus::kFailure);
        return kNoIndex;
    }
    report(status, MStatus::kSuccess);
    return elements_[position_];
}

// Shared by the input and output calls: inputs evaluate the element first, outputs leave it alone
// because compute is about to write it.
MDataHandle MArrayDataHandle::elementHandle(bool evaluate, MStatus* status) {
    if (node_ == nullptr || position_ >= elements_.size()) {
        report(status, MStatus::kFailure);
        return MDataHandle();
    }
    std::vector<unsigned int> indices = indices_;
    // Swaps the array's open last index for the current element's; the outer indices stay.
    indices.back() = elements_[position_];
    if (evaluate) {
        node_->evaluate(PlugPath(attribute_, indices));
    }
    report(status, MStatus::kSuccess);
    return MDataHandle(node_, attribute_, indices);
}

MDataHandle MArrayDataHandle::inputValue(MStatus* status) {
    return elementHandle(true, status);
}

MDataHandle MArrayDataHandle::outputValue(MStatus* status) {
    return elementHandle(false, status);
}

MArrayDataHandle MArrayDataHandle::inputArrayValue(MStatus* status) {
    // The constructor writes the status last, so a missing current element ends as
    // kInvalidParameter and not as the kFailure set by elementHandle.
    return MArrayDataHandle(elementHandle(true, status), status);
}

MArrayDataHandle MArrayDataHandle::outputArrayValue(MStatus* status) {
    return MArrayDataHandle(elementHandle(false, status), status);
}

MArrayDataBuilder MArrayDataHandle::builder(MStatus* status) {
    report(status, node_ != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return MArrayDataBuilder(node_, attribute_, indices_);
}

MStatus MArrayDataHandle::set(MArrayDataBuilder& builder) {
    // The builder must work on the same node, as its changes are already there and nothing is
    // copied across.
    if (node_ == nullptr || builder.hostNode() != node_) {
        return MStatus::kInvalidParameter;
    }
    // Picks up the builder's additions and removals, and moves the current position back to the
    // first element.
    refresh();
    return MStatus::kSuccess;
}

MStatus MArrayDataHandle::setClean() {
    if (node_ == nullptr) {
        return MStatus::kInvalidParameter;
    }
    // Marks the path of the whole array, wherever the current position is.
    node_->markClean(PlugPath(attribute_, indices_));
    return MStatus::kSuccess;
}

MStatus MArrayDataHandle::setAllClean() {
    return setClean();
}
