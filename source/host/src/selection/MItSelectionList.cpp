/*
 * Walks a selection list by index, stopping only at entries that pass a function-type filter. The
 * constructor, next, reset and setFilter all finish in skipUnmatched, so between calls index_
 * rests on a matching entry or past the last one. The getters therefore need only an isDone test
 * before they read the entry.
 */
#include <maya/MItSelectionList.h>

namespace {

MStatus done() {
    return MStatus(MStatus::kFailure, MString("The iterator is past the end of the list"));
}

} // namespace

MItSelectionList::MItSelectionList(const MSelectionList& list, MFn::Type filter, MStatus* status)
    : list_(list), filter_(filter) {
    skipUnmatched();
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
}

bool MItSelectionList::matches(const MSelectionList::Item& item) const {
    if (filter_ == MFn::kInvalid) {
        return true;
    }
    // An entry passes on either its node or its component, so a vertex entry on a mesh matches a
    // mesh filter and a vertex filter alike.
    return item.node.hasFn(filter_) || (!item.component.isNull() && item.component.hasFn(filter_));
}

void MItSelectionList::skipUnmatched() {
    const auto& items = list_.items();
    while (index_ < items.size() && !matches(items[index_])) {
        ++index_;
    }
}

bool MItSelectionList::isDone(MStatus* status) const {
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
    return index_ >= list_.length();
}

MStatus MItSelectionList::next() {
    if (isDone()) {
        return done();
    }
    ++index_;
    skipUnmatched();
    return MStatus::kSuccess;
}

MStatus MItSelectionList::reset() {
    index_ = 0;
    skipUnmatched();
    return MStatus::kSuccess;
}

MStatus MItSelectionList::setFilter(MFn::Type filter) {
    filter_ = filter;
    // Rewinds as well, because index_ may rest on an entry the new filter rejects.
    return reset();
}

MStatus MItSelectionList::getDagPath(MDagPath& path, MObject& component) const {
    return isDone() ? done() : list_.getDagPath(index_, path, component);
}

MStatus MItSelectionList::getDagPath(MDagPath& path) const {
    return isDone() ? done() : list_.getDagPath(index_, path);
}

MStatus MItSelectionList::getDependNode(MObject& node) const {
    return isDone() ? done() : list_.getDependNode(index_, node);
}

MStatus MItSelectionList::getStrings(MStringArray& strings) const {
    // Cleared first because getSelectionStrings by index only appends; past the end the caller
    // gets an empty array.
    strings.clear();
    return isDone() ? done() : list_.getSelectionStrings(index_, strings);
}

bool MItSelectionList::hasComponents(MStatus* status) const {
    const bool valid = !isDone();
    if (status != nullptr) {
        *status = valid ? MStatus(MStatus::kSuccess) : done();
    }
    return valid && !list_.items()[index_].component.isNull();
}

MItSelectionList::selItemType MItSelectionList::itemType(MStatus* status) const {
    const bool valid = !isDone();
    if (status != nullptr) {
        *status = valid ? MStatus(MStatus::kSuccess) : done();
    }
    // Past the end this falls back to kDNselectionItem, so only the status tells that case apart.
    return valid && list_.items()[index_].isDag ? kDagSelectionItem : kDNselectionItem;
}
