/*
 * Holds the nodes of a scene and carries out edits on them: adding, deleting, renaming, parenting,
 * connecting and setting values. An edit checks its arguments first, then changes the graph and
 * hands the journal a pair of functions that undo and redo it. Those functions hold shared
 * pointers to the nodes, because a deleted node must survive for as long as it can come back.
 * Changes to values, connections and parents end by spreading dirtiness, so that later reads
 * recompute. The scene keeps the nodes in an ordered list and a name table, which insert and
 * remove change together.
 */
#include <host/graph/Scene.h>

#include <host/values/MessageLog.h>
#include <host/graph/DataObjects.h>
#include <maya/MDataHandle.h>
#include <maya/MPlug.h>

#include "graph/SceneEditCount.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <utility>

namespace host {

namespace {

void record(Journal* journal, std::function<void()> undo, std::function<void()> redo) {
    recordChange(journal, std::move(undo), std::move(redo));
}

std::string plugText(const Node& node, const PlugPath& path) {
    return node.name() + "." + pathName(path);
}

// Sets a value the way a plug does: internal attributes go to the node first.
void writeValue(Node& node, const PlugPath& path, const Value& value) {
    if (path.attribute->isInternal()) {
        MDataHandle handle = MDataHandle::standalone(path.attribute);
        const_cast<LocalValue*>(handle.localValue())->value = value;
        // When the node answers true it has taken the value itself and nothing is stored in the
        // tree.
        if (node.implementation().setInternalValue(node.plug(path), handle)) {
            return;
        }
    }
    node.storeValue(path, value);
}

void valueChanged(Node& node, const PlugPath& path) {
    // The written value stands, so the plug is made clean before the rest is dirtied; otherwise
    // the next read of an output would compute over it.
    node.markClean(path);
    if (node.type().isComputed(*path.attribute)) {
        // Writing to an output counts like computing it. The new count lets positions marked dirty
        // earlier be marked again and pass the change on.
        Node::countEvaluation();
    }
    // The plug itself is left out, as it has just been made clean.
    node.dirtyDownstream(path, false);
}

} // namespace

Scene::Scene() : changeBase_(sceneEditCount()) {
    // The world is in neither the node list nor the name table and is not flagged as in the scene,
    // so checks on a parent have to let it through separately.
    world_ = std::make_shared<Node>(NodeRegistry::instance().find("world"), nullptr);
    world_->setName("world");
}

std::uint64_t Scene::changeCount() const {
    // The edit count is not the scene's own, so the value at construction is subtracted.
    return sceneEditCount() - changeBase_;
}

Scene::~Scene() {
    // Nodes can outlive the scene through shared pointers; clearing cuts their links to each other
    // first.
    clear();
}

// Shows the error and also returns it as a status, so callers only pass the result on.
MStatus Scene::fail(const std::string& message, MStatus::MStatusCode code) {
    displayMessage(MessageKind::Error, message);
    return MStatus(code, MString(message));
}

bool Scene::isValidName(const std::string& name) {
    // The casts to unsigned char matter: the character functions are undefined for negative values
    // other than EOF.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0) {
        return false;
    }
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
}

// If "cube9" is taken, the base is "cube", counting starts at 10, and "cube10" is returned if
// free. A taken "cube" leads to "cube1". The node in `ignore` does not count as holding its name.
std::string Scene::uniqueName(const std::string& desired, const Node* ignore) const {
    const auto taken = [&](const std::string& name) {
        const auto found = byName_.find(name);
        return found != byName_.end() && found->second != ignore;
    };
    if (!taken(desired)) {
        return desired;
    }
    std::size_t digits = desired.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(desired[digits - 1])) != 0) {
        --digits;
    }
    const std::string base = desired.substr(0, digits);
    // Long digit runs are not read as a number (they would overflow); counting starts afresh.
    unsigned long long number = 0;
    // At most 17 digits are read, which an unsigned long long holds with room to count on.
    if (digits < desired.size() && desired.size() - digits < 18) {
        number = std::stoull(desired.substr(digits));
    }
    for (++number;; ++number) {
        const std::string candidate = base + std::to_string(number);
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

std::string Scene::defaultNodeName(const NodeType& type) {
    return type.name + "1";
}

Node* Scene::findNode(const std::string& name) const {
    const auto found = byName_.find(name);
    return found != byName_.end() ? found->second : nullptr;
}

// Makes a node that is not yet in the scene: it has a provisional name, which addNode makes
// unique. Abstract types are refused like unknown ones.
std::shared_ptr<Node> Scene::makeNode(const std::string& typeName, MStatus* status) const {
    const auto type = NodeRegistry::instance().find(typeName);
    if (type == nullptr || type->abstract) {
        const MStatus failure = fail("Unknown node type '" + typeName + "'", MStatus::kInvalidParameter);
        if (status != nullptr) {
            *status = failure;
        }
        return nullptr;
    }
    // A type without a creator gets a plain MPxNode.
    std::unique_ptr<MPxNode> implementation = type->create ? type->create() : std::make_unique<MPxNode>();
    if (implementation == nullptr) {
        const MStatus failure = fail("The creator of node type '" + typeName + "' made no node");
        if (status != nullptr) {
            *status = failure;
        }
        return nullptr;
    }
    auto node = std::make_shared<Node>(type, std::move(implementation));
    node->setName(defaultNodeName(*type));
    // Runs only after the Node has been built around the implementation and named, so the hook
    // finds both in place.
    node->implementation().postConstructor();
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
    return node;
}

std::shared_ptr<Node> Scene::makeNode(const MTypeId& id, MStatus* status) const {
    const auto type = NodeRegistry::instance().find(id);
    if (type == nullptr) {
        const MStatus failure =
            fail("Unknown node type id " + std::to_string(id.id()), MStatus::kInvalidParameter);
        if (status != nullptr) {
            *status = failure;
        }
        return nullptr;
    }
    // Goes through the name, so the check for abstract types is applied here too.
    return makeNode(type->name, status);
}

void Scene::insert(const std::shared_ptr<Node>& node, std::size_t position) {
    // A position recorded earlier can lie beyond the end if the list has shrunk, so it is limited
    // to appending.
    position = std::min(position, nodes_.size());
    nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(position), node);
    // Would replace any entry under the same name, so the caller must have made the name unique.
    // The table does not own nodes; the list does.
    byName_[node->name()] = node.get();
    node->setInScene(true);
}

std::size_t Scene::remove(Node& node) {
    const auto found = std::find_if(nodes_.begin(), nodes_.end(),
                                    [&](const std::shared_ptr<Node>& n) { return n.get() == &node; });
    const auto position = static_cast<std::size_t>(found - nodes_.begin());
    // The name and the flag are dealt with before the list lets go of the node, as the list may
    // hold the last reference. Callers that go on using the node keep a pointer of their own.
    byName_.erase(node.name());
    node.setInScene(false);
    if (found != nodes_.end()) {
        nodes_.erase(found);
    }
    // The former position lets undo put the node back at the same place in the order.
    return position;
}

MStatus Scene::addNode(const std::shared_ptr<Node>& node, Node* dagParent, Journal* journal) {
    if (node == nullptr) {
        return fail("No node to add", MStatus::kInvalidParameter);
    }
    if (node->inScene()) {
        return fail("Node '" + node->name() + "' is already in the scene", MStatus::kInvalidParameter);
    }
    Node* parent = nullptr;
    if (node->isDag()) {
        // A DAG node without a given parent goes under the world; other nodes have no parent at
        // all.
        parent = dagParent != nullptr ? dagParent : world_.get();
        if (parent != world_.get() && (!parent->inScene() || !parent->isDag())) {
            return fail("Cannot create '" + node->name() + "' under '" + parent->name() +
                            "': not a DAG node in the scene",
                        MStatus::kInvalidParameter);
        }
        if (parent->type().isShape()) {
            return fail("Cannot create '" + node->name() + "' under the shape '" + parent->name() + "'",
                        MStatus::kInvalidParameter);
        }
    } else if (dagParent != nullptr) {
        return fail("Cannot parent '" + node->name() + "': it is not a DAG node", MStatus::kInvalidParameter);
    }
    // Must come before insert, which files the node under its name.
    node->setName(uniqueName(node->name()));
    const std::size_t position = nodes_.size();
    insert(node, position);
    std::size_t childPosition = 0;
    if (parent != nullptr) {
        // New children go to the end of the parent's list; the position is kept for redo.
        childPosition = parent->dagChildren().size();
        parent->attachChild(*node, childPosition);
    }
    // The journal keeps the parent alive as well: it may outlive the scene's hold on it.
    const std::shared_ptr<Node> keepParent = parent != nullptr ? parent->pointer() : nullptr;
    record(
        journal,
        [this, node, parent = keepParent] {
            // Undo takes the steps in reverse: off the parent first, then out of the scene.
            if (parent != nullptr) {
                parent->detachChild(*node);
            }
            remove(*node);
        },
        [this, node, parent = keepParent, position, childPosition] {
            insert(node, position);
            if (parent != nullptr) {
                parent->attachChild(*node, childPosition);
            }
        });
    return MStatus::kSuccess;
}

// Takes the node apart from the outside in: children, then connections, then the node itself. The
// journal gets an entry for each step, so undoing them last to first brings the node back before
// its connections and children.
MStatus Scene::deleteNode(Node& node, Journal* journal) {
    if (&node == world_.get()) {
        return fail("Cannot delete the world", MStatus::kInvalidParameter);
    }
    if (!node.inScene()) {
        return fail("Cannot delete '" + node.name() + "': it is not in the scene",
                    MStatus::kInvalidParameter);
    }
    const std::shared_ptr<Node> keep = node.pointer();
    // disconnect may delete nodes left without connections. Listing this one keeps it from being
    // deleted a second time while its own connections are being removed.
    deleting_.push_back(&node);
    MStatus status;
    while (status && !node.dagChildren().empty()) {
        // Taking the last child first lets each recorded child position fit again when the
        // deletions are undone in reverse.
        status = deleteNode(*node.dagChildren().back(), journal);
    }
    while (status && !node.incoming().empty()) {
        // A copy, because disconnect removes the entry from the very list it comes from.
        const Connection c = node.incoming().back();
        status = disconnect(*c.source, c.sourcePath, node, c.destinationPath, journal);
    }
    while (status && !node.outgoing().empty()) {
        const Connection c = node.outgoing().back();
        status = disconnect(node, c.sourcePath, *c.destination, c.destinationPath, journal);
    }
    // Taken off the list on failure as well, before the status is looked at.
    deleting_.erase(std::find(deleting_.begin(), deleting_.end(), &node));
    if (!status) {
        return status;
    }
    // The parent has to be noted before detaching, since the node no longer knows it afterwards.
    const std::shared_ptr<Node> parent = node.dagParent() != nullptr ? node.dagParent()->pointer() : nullptr;
    const std::size_t childPosition = parent != nullptr ? parent->detachChild(node) : 0;
    const std::size_t position = remove(node);
    record(
        journal,
        [this, keep, parent, position, childPosition] {
            insert(keep, position);
            if (parent != nullptr) {
                parent->attachChild(*keep, childPosition);
                // The node takes part in the hierarchy again, so its parent matrix and what
                // depends on it must be recomputed.
                keep->dirtyDownstream(PlugPath(keep->type().parentMatrixAttribute), true);
            }
        },
        [this, keep, parent] {
            if (parent != nullptr) {
                parent->detachChild(*keep);
            }
            remove(*keep);
        });
    return MStatus::kSuccess;
}

MStatus Scene::renameNode(Node& node, const std::string& name, Journal* journal, std::string* applied) {
    if (!isValidName(name)) {
        return fail("Cannot rename '" + node.name() + "' to '" + name +
                        "': names are letters, digits and '_', not starting with a digit",
                    MStatus::kInvalidParameter);
    }
    if (&node == world_.get()) {
        return fail("Cannot rename the world", MStatus::kInvalidParameter);
    }
    if (!node.inScene()) {
        // A node not yet in the scene gets its unique name when it is added.
        node.setName(name);
        if (applied != nullptr) {
            *applied = name;
        }
        return MStatus::kSuccess;
    }
    const std::string oldName = node.name();
    // The node's own name counts as free, so renaming "cube1" to "cube1" changes nothing and
    // records nothing. If another node has the name, the next free number is used, and `applied`
    // tells the caller the result.
    const std::string newName = uniqueName(name, &node);
    if (applied != nullptr) {
        *applied = newName;
    }
    if (newName == oldName) {
        return MStatus::kSuccess;
    }
    const auto apply = [this, keep = node.pointer()](const std::string& from, const std::string& to) {
        // The old entry goes before the new one is made, so the table never keeps two names for
        // the node. The same function serves undo with the names exchanged.
        byName_.erase(from);
        keep->setName(to);
        byName_[to] = keep.get();
    };
    apply(oldName, newName);
    record(
        journal, [apply, oldName, newName] { apply(newName, oldName); },
        [apply, oldName, newName] { apply(oldName, newName); });
    return MStatus::kSuccess;
}

MStatus Scene::reparentNode(Node& node, Node* newParent, Journal* journal) {
    // A null parent means the world.
    Node* parent = newParent != nullptr ? newParent : world_.get();
    if (!node.inScene() || !node.isDag()) {
        return fail("Cannot parent '" + node.name() + "': it is not a DAG node in the scene",
                    MStatus::kInvalidParameter);
    }
    if (parent != world_.get() && (!parent->inScene() || !parent->isDag() || parent->type().isShape())) {
        return fail("Cannot parent '" + node.name() + "' under '" + parent->name() +
                        "': not a transform in the scene",
                    MStatus::kInvalidParameter);
    }
    // Parenting a node under itself or a descendant would cut that branch off from the world and
    // close a loop.
    if (parent == &node || node.isDagAncestorOf(*parent)) {
        return fail("Cannot parent '" + node.name() + "' under '" + parent->name() +
                        "': it would be its own ancestor",
                    MStatus::kInvalidParameter);
    }
    Node* oldParent = node.dagParent();
    if (oldParent == parent) {
        return MStatus::kSuccess;
    }
    // Moves the node and returns its former position under the old parent, which undo needs to
    // restore the order of siblings.
    const auto move = [keep = node.pointer()](Node* from, Node* to, std::size_t position) {
        std::size_t old = 0;
        if (from != nullptr) {
            old = from->detachChild(*keep);
        }
        to->attachChild(*keep, position);
        // The parent matrix now comes from another node, so it and everything that depends on it
        // is out of date.
        keep->dirtyDownstream(PlugPath(keep->type().parentMatrixAttribute), true);
        return old;
    };
    // The old parent is a different node, so detaching from it does not shift this position.
    const std::size_t newPosition = parent->dagChildren().size();
    const std::size_t oldPosition = move(oldParent, parent, newPosition);
    const std::shared_ptr<Node> from = oldParent != nullptr ? oldParent->pointer() : nullptr;
    const std::shared_ptr<Node> to = parent->pointer();
    record(
        journal, [move, from, to, oldPosition] { move(to.get(), from.get(), oldPosition); },
        [move, from, to, newPosition] { move(from.get(), to.get(), newPosition); });
    return MStatus::kSuccess;
}

bool Scene::createsCycle(Node& source, const PlugPath& sourcePath, Node& destination,
                         const PlugPath& destinationPath) const {
    // Follows what a change of the destination would make dirty; reaching the source is a cycle.
    std::set<std::pair<const Node*, const Attribute*>> visited;
    std::vector<std::pair<Node*, PlugPath>> pending{{&destination, destinationPath}};
    while (!pending.empty()) {
        // The pair is copied out before pop_back destroys it.
        auto [node, path] = pending.back();
        pending.pop_back();
        // This test comes before the one for visited attributes, so another element of an
        // attribute already seen is still compared with the source.
        if (node == &source && pathsOverlap(path, sourcePath)) {
            return true;
        }
        // Each attribute of a node is expanded once, which makes the search end.
        if (!visited.insert({node, path.attribute}).second) {
            continue;
        }
        const NodeType& type = node->type();
        // The same reach as Node::dirtyAffectedBy: the attribute, the compounds above it and the
        // children below it.
        std::vector<const Attribute*> changed(path.attribute->chain.begin(), path.attribute->chain.end());
        std::function<void(const Attribute&)> addChildren = [&](const Attribute& a) {
            for (const auto& child : a.children) {
                changed.push_back(child.get());
                addChildren(*child);
            }
        };
        addChildren(*path.attribute);
        for (const Attribute* a : changed) {
            for (const int index : type.affects(*a)) {
                // An affected attribute is followed with its indices open, since a change dirties
                // all its instances.
                pending.emplace_back(node,
                                     PlugPath(type.attributes()[static_cast<std::size_t>(index)].get()));
            }
        }
        for (const Connection& c : node->outgoing()) {
            if (pathsOverlap(c.sourcePath, path)) {
                pending.emplace_back(c.destination, c.destinationPath);
            }
        }
        // Parenting carries dirtiness without a connection, from a node's world matrix to its
        // children's parent matrices, so a loop can close through it as well.
        if (type.worldMatrixAttribute != nullptr && pathsOverlap(path, PlugPath(type.worldMatrixAttribute))) {
            for (Node* child : node->dagChildren()) {
                if (child->type().parentMatrixAttribute != nullptr) {
                    pending.emplace_back(child, PlugPath(child->type().parentMatrixAttribute));
                }
            }
        }
    }
    return false;
}

namespace {

// The reason a plug cannot take part in a connection, or an empty text.
std::string plugProblem(const Node& node, const PlugPath& path) {
    // Comes first because connect uses both attributes without a null test once the two plugs have
    // passed.
    if (path.attribute == nullptr || !node.type().hasAttribute(path.attribute)) {
        return "no such attribute on node '" + node.name() + "'";
    }
    if (!node.inScene()) {
        return "node '" + node.name() + "' is not in the scene";
    }
    if (!path.ancestorsResolved()) {
        return "'" + plugText(node, path) + "' has an array ancestor without an index";
    }
    if (path.isArray()) {
        return "'" + plugText(node, path) + "' is an array; connect one of its elements";
    }
    return std::string();
}

} // namespace

// Everything that can refuse the connection is tested before the graph changes, with the search
// for cycles last because it can walk the whole downstream graph.
MStatus Scene::connect(Node& source, const PlugPath& sourcePath, Node& destination,
                       const PlugPath& destinationPath, Journal* journal) {
    std::string problem = plugProblem(source, sourcePath);
    if (problem.empty()) {
        problem = plugProblem(destination, destinationPath);
    }
    if (!problem.empty()) {
        return fail("Cannot connect: " + problem, MStatus::kInvalidParameter);
    }
    const std::string text =
        "'" + plugText(source, sourcePath) + "' to '" + plugText(destination, destinationPath) + "'";
    const Attribute& from = *sourcePath.attribute;
    const Attribute& to = *destinationPath.attribute;
    if (!from.connectable || !from.readable) {
        return fail("Cannot connect " + text + ": the source is not connectable", MStatus::kInvalidParameter);
    }
    if (!to.connectable || !to.writable) {
        return fail("Cannot connect " + text + ": the destination is not connectable or not writable",
                    MStatus::kInvalidParameter);
    }
    // Overlap is enough to refuse: a compound cannot feed its own child either.
    if (&source == &destination && pathsOverlap(sourcePath, destinationPath)) {
        return fail("Cannot connect " + text + ": a plug cannot feed itself", MStatus::kInvalidParameter);
    }
    // Only the identical connection gets this message; a different one on the plug or above it
    // falls through to the next test.
    if (const Connection* existing = destination.incomingCovering(destinationPath)) {
        if (existing->source == &source && existing->sourcePath == sourcePath &&
            existing->destinationPath == destinationPath) {
            return fail("Cannot connect " + text + ": they are already connected",
                        MStatus::kInvalidParameter);
        }
    }
    // Covers connections above and below too: a connected child blocks its compound, and a
    // connected compound blocks its children.
    if (destination.hasIncomingOverlapping(destinationPath)) {
        return fail("Cannot connect " + text + ": the destination already has an incoming connection",
                    MStatus::kInvalidParameter);
    }
    if (!areConnectionCompatible(from, to)) {
        return fail("Cannot connect " + text + ": " + describeValueType(from) + " does not fit " +
                        describeValueType(to),
                    MStatus::kInvalidParameter);
    }
    if (createsCycle(source, sourcePath, destination, destinationPath)) {
        return fail("Cannot connect " + text + ": it would make a cycle", MStatus::kInvalidParameter);
    }

    const Connection connection{&source, sourcePath, &destination, destinationPath};
    // A Connection holds bare pointers to its ends; these two keep both nodes alive for as long as
    // the journal can use it.
    const auto keepSource = source.pointer();
    const auto keepDestination = destination.pointer();
    // Pulling will overwrite the destination's stored value, so undo needs a copy. It stays null
    // if the plug does not exist yet.
    std::shared_ptr<DataTree> before;
    if (const DataTree* tree = destination.find(destinationPath)) {
        before = std::make_shared<DataTree>(*tree);
    }
    const auto apply = [keepSource, keepDestination, connection, sourcePath, destinationPath]() {
        // Receive the elements that had to be created, or stay null, so that undo removes just
        // those.
        PlugPath sourceCreated;
        PlugPath destinationCreated;
        keepSource->findOrCreate(sourcePath, &sourceCreated);
        keepDestination->findOrCreate(destinationPath, &destinationCreated);
        keepSource->addOutgoing(connection);
        keepDestination->addIncoming(connection);
        // Marks the destination itself too, so the next read pulls from the source.
        keepDestination->dirtyDownstream(destinationPath, true);
        return std::make_pair(sourceCreated, destinationCreated);
    };
    // Shared by both functions: redo may create elements again, and undo must see what the latest
    // run created.
    const auto created = std::make_shared<std::pair<PlugPath, PlugPath>>(apply());
    record(
        journal,
        [keepSource, keepDestination, connection, destinationPath, before, created] {
            keepSource->removeOutgoing(connection);
            keepDestination->removeIncoming(connection);
            // An element made for the connection goes away with its value; one that was there
            // before gets its old value back.
            if (!created->second.isNull()) {
                keepDestination->eraseElement(created->second);
            } else if (before != nullptr) {
                keepDestination->findOrCreate(destinationPath) = *before;
                // With the connection gone there is nothing left to pull, so the restored value is
                // current.
                keepDestination->markClean(destinationPath);
            }
            if (!created->first.isNull()) {
                keepSource->eraseElement(created->first);
            }
            // The destination is settled by now, so only what depends on it is dirtied.
            keepDestination->dirtyDownstream(destinationPath, false);
        },
        [apply, created] { *created = apply(); });
    return MStatus::kSuccess;
}

MStatus Scene::disconnect(Node& source, const PlugPath& sourcePath, Node& destination,
                          const PlugPath& destinationPath, Journal* journal) {
    const auto& incoming = destination.incoming();
    const auto found = std::find_if(incoming.begin(), incoming.end(), [&](const Connection& c) {
        // Both ends must match exactly; naming the child of a connected compound does not count as
        // connected.
        return c.source == &source && c.sourcePath == sourcePath && c.destinationPath == destinationPath;
    });
    if (found == incoming.end()) {
        return fail("Cannot disconnect '" + plugText(source, sourcePath) + "' from '" +
                        plugText(destination, destinationPath) + "': they are not connected",
                    MStatus::kInvalidParameter);
    }
    // A copy, because removing the connection invalidates what the iterator points at.
    const Connection connection = *found;
    const auto keepSource = source.pointer();
    const auto keepDestination = destination.pointer();
    // An element whose attribute says so is deleted or reset when its connection goes.
    const DisconnectBehavior behavior = destinationPath.isElement()
                                            ? destinationPath.attribute->disconnectBehavior
                                            : DisconnectBehavior::Nothing;
    // Filled again on each run, so undo restores the value the element had just before the latest
    // disconnect.
    const auto kept = std::make_shared<DataTree>();
    const auto apply = [keepSource, keepDestination, connection, destinationPath, behavior, kept] {
        // The destination keeps the value it has through the connection.
        keepDestination->evaluate(destinationPath);
        keepSource->removeOutgoing(connection);
        keepDestination->removeIncoming(connection);
        if (behavior != DisconnectBehavior::Nothing) {
            if (const DataTree* tree = keepDestination->find(destinationPath)) {
                *kept = *tree;
            }
            if (behavior == DisconnectBehavior::Delete) {
                keepDestination->eraseElement(destinationPath);
            } else {
                keepDestination->resetToDefault(destinationPath);
            }
        }
        // The value left behind is a stored one. markClean accepts a position that no longer
        // exists, so this also works after the element was deleted.
        keepDestination->markClean(destinationPath);
        keepDestination->dirtyDownstream(destinationPath, false);
    };
    apply();
    record(
        journal,
        [keepSource, keepDestination, connection, destinationPath, behavior, kept] {
            if (behavior != DisconnectBehavior::Nothing) {
                // Puts the element back with its value before the connection returns to it.
                keepDestination->findOrCreate(destinationPath) = *kept;
            }
            keepSource->addOutgoing(connection);
            keepDestination->addIncoming(connection);
            // Marks the destination too, so its next read pulls through the restored connection.
            keepDestination->dirtyDownstream(destinationPath, true);
        },
        apply);
    // Deletions caused by the lost connection are recorded after it. The kept pointers hold both
    // nodes, so the references stay valid even when the scene lets one go.
    deleteIfOrphaned(destination, journal);
    deleteIfOrphaned(source, journal);
    return MStatus::kSuccess;
}

void Scene::deleteIfOrphaned(Node& node, Journal* journal) {
    // Nodes already being deleted are skipped, as deleteNode is working through their connections.
    if (!node.inScene() || std::find(deleting_.begin(), deleting_.end(), &node) != deleting_.end()) {
        return;
    }
    MPxNode& implementation = node.implementation();
    // A node is deleted only when its implementation says it cannot exist without connections on
    // that side and the last one is gone. The deletion disconnects its neighbours, which can carry
    // the effect further along the graph.
    const bool orphanedIn = !implementation.existWithoutInConnections() && node.incoming().empty();
    const bool orphanedOut = !implementation.existWithoutOutConnections() && node.outgoing().empty();
    if (orphanedIn || orphanedOut) {
        deleteNode(node, journal);
    }
}

MStatus Scene::setValue(Node& node, const PlugPath& path, const Value& value, Journal* journal) {
    if (path.attribute == nullptr || !node.type().hasAttribute(path.attribute)) {
        return fail("Cannot set a value: no such attribute on '" + node.name() + "'",
                    MStatus::kInvalidParameter);
    }
    // Plug names are only spelled out for messages: setting values is a hot path.
    const auto cannot = [&](const std::string& reason, MStatus::MStatusCode code) {
        return fail("Cannot set '" + plugText(node, path) + "': " + reason, code);
    };
    if (!node.inScene()) {
        return cannot("the node is not in the scene", MStatus::kInvalidParameter);
    }
    if (!path.ancestorsResolved() || path.isArray()) {
        return cannot("choose an element of each array first", MStatus::kInvalidParameter);
    }
    // A connection above or below the plug also blocks it, since the next pull would overwrite the
    // value.
    if (node.hasIncomingOverlapping(path)) {
        return cannot("it is the destination of a connection", MStatus::kFailure);
    }
    const Attribute& attribute = *path.attribute;
    if (attribute.isCompound()) {
        // A numeric tuple takes numeric data with as many components as it has children.
        const MObject* data = std::get_if<MObject>(&value);
        const auto numeric =
            data != nullptr ? std::dynamic_pointer_cast<NumericDataObject>(data->object()) : nullptr;
        if (attribute.kind != AttributeKind::Numeric || numeric == nullptr ||
            MFnNumericData::componentCount(numeric->numericType) != attribute.children.size()) {
            return cannot("expected numeric data with " + std::to_string(attribute.children.size()) +
                              " values",
                          MStatus::kInvalidParameter);
        }
        // Each component is set as a value of its own with its own journal entry: a tuple of three
        // makes three. If one is refused, those before it stay set.
        for (std::size_t i = 0; i < attribute.children.size(); ++i) {
            const MStatus status =
                setValue(node, path.child(attribute.children[i].get()), numeric->values[i], journal);
            if (!status) {
                return status;
            }
        }
        return MStatus::kSuccess;
    }
    Value converted;
    std::string reason;
    // Converting first means a value that does not fit leaves the node untouched.
    if (!convertForAttribute(attribute, value, converted, reason)) {
        return cannot(reason, MStatus::kInvalidParameter);
    }
    const bool internal = attribute.isInternal();
    Value before;
    // The old value is read only when the journal wants it. For an internal attribute it comes
    // from readValue, because the node may hold it outside the tree.
    if (changeWanted(journal)) {
        before = internal ? node.readValue(path) : node.storedValue(path);
    }
    PlugPath created;
    if (!internal) {
        // If setting element 5 brings it into being, `created` names it and undo erases the
        // element instead of writing an old value.
        node.findOrCreate(path, &created);
    }
    const auto keep = node.pointer();
    writeValue(node, path, converted);
    valueChanged(node, path);
    record(
        journal,
        [keep, path, before, created] {
            if (!created.isNull()) {
                keep->eraseElement(created);
            } else {
                writeValue(*keep, path, before);
            }
            // Also runs after an element was erased: markClean copes with the missing position,
            // and what depends on the attribute still has to be dirtied.
            valueChanged(*keep, path);
        },
        [keep, path, converted] {
            writeValue(*keep, path, converted);
            valueChanged(*keep, path);
        });
    return MStatus::kSuccess;
}

// Drops everything without a journal, so it cannot be undone. The world stays but loses its links.
void Scene::clear() {
    for (const auto& node : nodes_) {
        // Links are cut while all nodes still exist, because they refer to other nodes by bare
        // pointers.
        node->clearLinks();
        node->setInScene(false);
    }
    world_->clearLinks();
    nodes_.clear();
    byName_.clear();
}

namespace {

// Holds the current scene. The node registry is made first so that it outlives the scene, whose
// destruction at exit still looks up node types.
struct CurrentScene {
    CurrentScene() { NodeRegistry::instance(); }
    std::unique_ptr<Scene> scene;
};

CurrentScene& currentSceneSlot() {
    // Function-local statics are destroyed in reverse order of construction, which is what the
    // constructor's early call to the registry relies on.
    static CurrentScene slot;
    return slot;
}

} // namespace

Scene& currentScene() {
    CurrentScene& slot = currentSceneSlot();
    // The scene is made on first use, and again after replaceCurrentScene has been given null.
    if (slot.scene == nullptr) {
        slot.scene = std::make_unique<Scene>();
    }
    return *slot.scene;
}

std::unique_ptr<Scene> replaceCurrentScene(std::unique_ptr<Scene> scene) {
    // After the swap the argument holds the previous scene, which passes to the caller; it is null
    // if none had been made yet.
    std::swap(currentSceneSlot().scene, scene);
    return scene;
}

} // namespace host
