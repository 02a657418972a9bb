/*
 * Walks the dependency graph from a root node or plug, following connections upstream or
 * downstream, and stops at each item that passes the filter. Both resetTo() forms store the
 * settings and call start(), which queues the root and lets advance() find the first match. After
 * that next() expands the current item through successors() and calls advance() again. The queue
 * of pending items and the set of visited ones carry the state between calls. Expansion waits
 * until next(), which gives prune() its chance to cut the branch below the current item.
 */
#include <maya/MItDependencyGraph.h>

#include <host/graph/Node.h>

#include <algorithm>

namespace {

void report(MStatus* status, MStatus::MStatusCode code) {
    if (status != nullptr) {
        *status = code;
    }
}

using host::Attribute;
using host::Connection;
using host::Node;
using host::PlugPath;

// The attributes related to `attribute` within its node through attributeAffects: those that
// affect it (upstream) or that it affects (downstream); compound parents and children count.
std::vector<const Attribute*> relatedAttributes(const Node& node, const Attribute& attribute, bool upstream) {
    const host::NodeType& type = node.type();
    // The test runs both ways, so a compound matches its children and a child matches its
    // compound.
    const auto overlap = [](const Attribute& a, const Attribute& b) {
        return a.isWithin(&b) || b.isWithin(&a);
    };
    // affects() yields positions in the type's attribute list, which this turns back into
    // attributes.
    const auto at = [&](int index) -> const Attribute& {
        return *type.attributes()[static_cast<std::size_t>(index)];
    };
    std::vector<const Attribute*> result;
    for (const auto& candidate : type.attributes()) {
        // If a affects b, an upstream query for b collects a, and a downstream query for a
        // collects b.
        for (const int index : type.affects(*candidate)) {
            if (upstream && overlap(at(index), attribute)) {
                result.push_back(candidate.get());
            } else if (!upstream && overlap(*candidate, attribute)) {
                result.push_back(&at(index));
            }
        }
    }
    // One attribute can be found through several pairs, and unique() removes just adjacent
    // repeats, hence the sort. The order is by address and carries no meaning.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

} // namespace

MItDependencyGraph::MItDependencyGraph(const MObject& rootNode, MFn::Type filter, Direction direction,
                                       Traversal traversal, Level level, MStatus* status) {
    report(status, resetTo(rootNode, filter, direction, traversal, level).statusCode());
}

MItDependencyGraph::MItDependencyGraph(const MPlug& rootPlug, MFn::Type filter, Direction direction,
                                       Traversal traversal, Level level, MStatus* status) {
    report(status, resetTo(rootPlug, filter, direction, traversal, level).statusCode());
}

// Clearing the root plug matters when the iterator is reused, since an old plug would restrict a
// plug-level walk. The prune-on-filter setting is kept.
MStatus MItDependencyGraph::resetTo(const MObject& rootNode, MFn::Type filter, Direction direction,
                                    Traversal traversal, Level level) {
    rootNode_ = rootNode;
    rootPlug_ = MPlug();
    filter_ = filter;
    direction_ = direction;
    traversal_ = traversal;
    level_ = level;
    return start();
}

MStatus MItDependencyGraph::resetTo(const MPlug& rootPlug, MFn::Type filter, Direction direction,
                                    Traversal traversal, Level level) {
    rootNode_ = rootPlug.node();
    rootPlug_ = rootPlug;
    filter_ = filter;
    direction_ = direction;
    traversal_ = traversal;
    level_ = level;
    return start();
}

// Walks again from the same root with the current settings, forgetting what was visited.
MStatus MItDependencyGraph::reset() {
    return start();
}

MStatus MItDependencyGraph::start() {
    pending_.clear();
    visited_.clear();
    pruned_ = false;
    // Set before the root is checked, so an unusable root leaves the iterator finished instead of
    // on an old item.
    done_ = true;
    const auto node = host::nodeOf(rootNode_);
    if (node == nullptr || !node->inScene()) {
        return MStatus::kInvalidParameter;
    }
    // The root is an item like the others and is the first one reported if it passes the filter.
    // It has no previous plug.
    pending_.push_back(Item{rootNode_, rootPlug_, MPlug()});
    advance();
    return MStatus::kSuccess;
}

// A filter of kInvalid means no filtering.
bool MItDependencyGraph::matches(const MObject& node) const {
    return filter_ == MFn::kInvalid || node.hasFn(filter_);
}

// Returns false if the item was seen before, which also ends walks around cycles. At node level
// the key is empty, so a node counts once. At plug level it is the attribute index followed by the
// plug's indices, for example {7, 2}, so one node can come up again through another plug.
bool MItDependencyGraph::markVisited(const Item& item) {
    const auto node = host::nodeOf(item.node);
    std::vector<unsigned int> key;
    if (level_ == kPlugLevel && !item.plug.isNull()) {
        const auto attribute = host::attributeOf(item.plug.attribute());
        key.push_back(static_cast<unsigned int>(attribute != nullptr ? attribute->index : -1));
        key.insert(key.end(), item.plug.indices().begin(), item.plug.indices().end());
    }
    return visited_.insert({node.get(), key}).second;
}

std::vector<MItDependencyGraph::Item> MItDependencyGraph::successors(const Item& item) const {
    std::vector<Item> result;
    const auto node = host::nodeOf(item.node);
    if (node == nullptr) {
        return result;
    }
    const bool upstream = direction_ == kUpstream;
    const auto& connections = upstream ? node->incoming() : node->outgoing();
    // The plugs of this node whose connections lead on: every plug at node level or for a root
    // node; otherwise the plug reached and those related to it through attributeAffects.
    std::vector<PlugPath> through;
    if (level_ == kPlugLevel && !item.plug.isNull()) {
        const auto attribute = host::attributeOf(item.plug.attribute());
        if (attribute != nullptr) {
            through.emplace_back(attribute.get(), item.plug.indices());
            for (const Attribute* related : relatedAttributes(*node, *attribute, upstream)) {
                through.emplace_back(related);
            }
        }
    }
    for (const Connection& connection : connections) {
        // "here" is the end of the connection on this node and "there" is the far end; the two
        // swap roles with the direction.
        const PlugPath& here = upstream ? connection.destinationPath : connection.sourcePath;
        const bool everyConnection = level_ == kNodeLevel || item.plug.isNull();
        const bool leads =
            everyConnection || std::any_of(through.begin(), through.end(),
                                           [&](const PlugPath& p) { return host::pathsOverlap(p, here); });
        if (!leads) {
            continue;
        }
        Node* next = upstream ? connection.source : connection.destination;
        const PlugPath& there = upstream ? connection.sourcePath : connection.destinationPath;
        // Besides the next node, the item records the plug it is reached at and the plug on this
        // node that led there, for thisPlug() and previousPlug().
        result.push_back(Item{next->object(), next->plug(there), node->plug(here)});
    }
    return result;
}

void MItDependencyGraph::expand(const Item& item) {
    std::vector<Item> next = successors(item);
    if (traversal_ == kDepthFirst) {
        // Pushing to the front in reverse keeps connection order. With C pending and successors A,
        // B, depth first gives A, B, C and breadth first gives C, A, B.
        for (auto i = next.rbegin(); i != next.rend(); ++i) {
            pending_.push_front(*i);
        }
    } else {
        for (const Item& i : next) {
            pending_.push_back(i);
        }
    }
}

void MItDependencyGraph::advance() {
    while (!pending_.empty()) {
        Item item = pending_.front();
        pending_.pop_front();
        // Items are marked when taken from the queue, not when added, so the same item can be
        // pending twice and the later one is dropped here.
        if (!markVisited(item)) {
            continue;
        }
        // A match is returned unexpanded; next() does that unless prune() was called.
        if (matches(item.node)) {
            current_ = item;
            pruned_ = false;
            done_ = false;
            return;
        }
        // An item that fails the filter is still walked through, so matches beyond it are found,
        // unless pruning on the filter is enabled.
        if (!pruneOnFilter_) {
            expand(item);
        }
    }
    done_ = true;
}

bool MItDependencyGraph::isDone(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return done_;
}

// Reaching the end still returns kSuccess, so loops must test isDone(). The call fails only if the
// walk was already over.
MStatus MItDependencyGraph::next() {
    if (done_) {
        return MStatus::kFailure;
    }
    if (!pruned_) {
        expand(current_);
    }
    advance();
    return MStatus::kSuccess;
}

// Applies to the current item alone, as advance() clears the flag at the next match.
MStatus MItDependencyGraph::prune() {
    if (done_) {
        return MStatus::kFailure;
    }
    pruned_ = true;
    return MStatus::kSuccess;
}

MObject MItDependencyGraph::currentItem(MStatus* status) const {
    report(status, done_ ? MStatus::kFailure : MStatus::kSuccess);
    return done_ ? MObject() : current_.node;
}

MPlug MItDependencyGraph::thisPlug(MStatus* status) const {
    report(status, done_ ? MStatus::kFailure : MStatus::kSuccess);
    return done_ ? MPlug() : current_.plug;
}

// Null for the root item, as no connection led to it.
MPlug MItDependencyGraph::previousPlug(MStatus* status) const {
    report(status, done_ ? MStatus::kFailure : MStatus::kSuccess);
    return done_ ? MPlug() : current_.previous;
}

MObject MItDependencyGraph::rootNode(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return rootNode_;
}

MPlug MItDependencyGraph::rootPlug(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return rootPlug_;
}

MFn::Type MItDependencyGraph::currentFilter(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return filter_;
}

// The current item is not tested again; the new filter applies from the next advance.
MStatus MItDependencyGraph::setCurrentFilter(MFn::Type filter) {
    filter_ = filter;
    return MStatus::kSuccess;
}

// Takes effect on items examined from now on, and stays set through reset() and resetTo().
MStatus MItDependencyGraph::enablePruningOnFilter() {
    pruneOnFilter_ = true;
    return MStatus::kSuccess;
}

MStatus MItDependencyGraph::disablePruningOnFilter() {
    pruneOnFilter_ = false;
    return MStatus::kSuccess;
}

bool MItDependencyGraph::isPruningOnFilter(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return pruneOnFilter_;
}

MItDependencyGraph::Direction MItDependencyGraph::currentDirection(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return direction_;
}

MItDependencyGraph::Traversal MItDependencyGraph::currentTraversal(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return traversal_;
}

MItDependencyGraph::Level MItDependencyGraph::currentLevel(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return level_;
}
