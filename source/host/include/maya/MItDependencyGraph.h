// Walks the dependency graph from a node or a plug, upstream (towards sources) or downstream,
// depth or breadth first, node by node or plug by plug. At plug level a step follows a connection and
// then, within the node reached, the attributes that affect (upstream) or are affected by
// (downstream) the plug. Each node (or plug) is visited once. With a type filter only matching nodes
// are returned; the walk still passes through the others unless pruning on the filter is enabled.
#pragma once

#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <deque>
#include <set>
#include <utility>
#include <vector>

class HOSTAPI_EXPORT MItDependencyGraph {
public:
    enum Direction { kDownstream, kUpstream };
    enum Traversal { kDepthFirst, kBreadthFirst };
    enum Level { kNodeLevel, kPlugLevel };

    MItDependencyGraph(const MObject& rootNode, MFn::Type filter = MFn::kInvalid,
                       Direction direction = kDownstream, Traversal traversal = kDepthFirst,
                       Level level = kNodeLevel, MStatus* status = nullptr);
    MItDependencyGraph(const MPlug& rootPlug, MFn::Type filter = MFn::kInvalid,
                       Direction direction = kDownstream, Traversal traversal = kDepthFirst,
                       Level level = kNodeLevel, MStatus* status = nullptr);

    MStatus reset();
    MStatus resetTo(const MObject& rootNode, MFn::Type filter = MFn::kInvalid,
                    Direction direction = kDownstream, Traversal traversal = kDepthFirst,
                    Level level = kNodeLevel);
    MStatus resetTo(const MPlug& rootPlug, MFn::Type filter = MFn::kInvalid,
                    Direction direction = kDownstream, Traversal traversal = kDepthFirst,
                    Level level = kNodeLevel);

    bool isDone(MStatus* status = nullptr) const;
    MStatus next();
    // The walk does not continue beyond the current item.
    MStatus prune();

    MObject currentItem(MStatus* status = nullptr) const;
    MObject thisNode(MStatus* status = nullptr) const { return currentItem(status); }
    // The plug of the current node through which the walk reached it (the root plug at the start).
    MPlug thisPlug(MStatus* status = nullptr) const;
    MPlug currentPlug(MStatus* status = nullptr) const { return thisPlug(status); }
    // The plug at the other end of that connection, on the previous node.
    MPlug previousPlug(MStatus* status = nullptr) const;
    MObject rootNode(MStatus* status = nullptr) const;
    MPlug rootPlug(MStatus* status = nullptr) const;

    MFn::Type currentFilter(MStatus* status = nullptr) const;
    MStatus setCurrentFilter(MFn::Type filter);
    MStatus enablePruningOnFilter();
    MStatus disablePruningOnFilter();
    bool isPruningOnFilter(MStatus* status = nullptr) const;
    Direction currentDirection(MStatus* status = nullptr) const;
    Traversal currentTraversal(MStatus* status = nullptr) const;
    Level currentLevel(MStatus* status = nullptr) const;

private:
    struct Item {
        MObject node;
        MPlug plug;
        MPlug previous;
    };

    MStatus start();
    void expand(const Item& item);
    std::vector<Item> successors(const Item& item) const;
    // Moves to the next unvisited item that passes the filter (or to the end).
    void advance();
    bool matches(const MObject& node) const;
    bool markVisited(const Item& item);

    MObject rootNode_;
    MPlug rootPlug_;
    MFn::Type filter_ = MFn::kInvalid;
    Direction direction_ = kDownstream;
    Traversal traversal_ = kDepthFirst;
    Level level_ = kNodeLevel;
    bool pruneOnFilter_ = false;

    std::deque<Item> pending_;
    std::set<std::pair<const void*, std::vector<unsigned int>>> visited_;
    Item current_;
    bool done_ = true;
    bool pruned_ = false;
};
