/*
 * Queues scene edits as functions and runs them together when doIt is called. The queueing methods
 * check their arguments and resolve plugs at once, but the scene itself changes only in doIt,
 * which passes a journal to each operation so that undoIt can reverse them. New nodes are made
 * immediately, so that the caller gets an object to use in further calls, while adding them to the
 * scene is queued. The DAG modifier uses the same queue and adds the handling of parents.
 */
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>


#include <host/graph/DataObjects.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <host/graph/Scene.h>

#include <vector>

namespace {

void report(MStatus* status, const MStatus& result) {
    if (status != nullptr) {
        *status = result;
    }
}

// Looked up on each call, so an operation works on the scene that is current when it runs, not
// when it was queued.
host::Scene& scene() {
    return host::currentScene();
}

// The shared pointer keeps the node alive while the operation waits in the queue, even if it is
// not in the scene yet.
struct PlugTarget {
    std::shared_ptr<host::Node> node;
    host::PlugPath path;
};

// The node and path of a plug; false for a null plug or an attribute the node does not have.
bool target(const MPlug& plug, PlugTarget& out) {
    out.node = host::nodeOf(plug.node());
    const auto attribute = host::attributeOf(plug.attribute());
    // A plug must carry one index per array level of its attribute. The node need not be in the
    // scene, so nodes from createNode can be connected or set before doIt.
    if (out.node == nullptr || attribute == nullptr || !out.node->type().hasAttribute(attribute.get()) ||
        plug.indices().size() != static_cast<std::size_t>(attribute->arrayDepth)) {
        return false;
    }
    out.path = host::PlugPath(attribute.get(), plug.indices());
    return true;
}

} // namespace

struct MDGModifier::State {
    // Operations stay in the list after they have run; next is the first one still to run.
    std::vector<Operation> operations;
    std::size_t next = 0;
    // Changes applied by every successful doIt so far, in order.
    std::unique_ptr<host::Journal> journal = std::make_unique<host::Journal>();
    // True between undoIt and the doIt that redoes the journal.
    bool undone = false;
};

MDGModifier::MDGModifier() : state_(std::make_unique<State>()) {}

// Defined here, where State is a complete type, so the header only has to declare it.
MDGModifier::~MDGModifier() = default;

MStatus MDGModifier::addOperation(Operation operation) {
    state_->operations.push_back(std::move(operation));
    return MStatus::kSuccess;
}

// Runs only what was queued since the last call, so calling it again with nothing new changes
// nothing. After undoIt it also brings back the undone changes.
MStatus MDGModifier::doIt() {
    State& state = *state_;
    // The redo comes first, because newer operations may build on the earlier changes.
    if (state.undone) {
        state.journal->redo();
        state.undone = false;
    }
    // Taken after the redo, so a failure below leaves the results of earlier calls in place.
    const std::size_t mark = state.journal->size();
    for (; state.next < state.operations.size(); ++state.next) {
        const MStatus status = state.operations[state.next](*state.journal);
        if (!status) {
            // Nothing of this call stays applied; the failed operations are dropped.
            state.journal->rollBackTo(mark);
            // If the second of three new operations fails, the first is rolled back and the third
            // never runs. The modifier stays usable: a later doIt starts with whatever is added
            // after this.
            state.next = state.operations.size();
            return status;
        }
    }
    return MStatus::kSuccess;
}

MStatus MDGModifier::undoIt() {
    State& state = *state_;
    // A second undo in a row must not run the journal backwards twice. The journal keeps its
    // changes for the redo in doIt.
    if (!state.undone) {
        state.journal->undo();
        state.undone = true;
    }
    return MStatus::kSuccess;
}

// Goes by name if typeName is given and otherwise by typeId, so one of the two must not be null.
// The node is not added to the scene here; the callers queue that.
MObject MDGModifier::makeNode(const MString* typeName, const MTypeId* typeId, MStatus* status) {
    MStatus result;
    const auto node =
        typeName != nullptr ? scene().makeNode(typeName->str(), &result) : scene().makeNode(*typeId, &result);
    report(status, result);
    return node != nullptr ? node->object() : MObject();
}

namespace {

// Adds a node made by a modifier; a shape without a parent gets a transform made at the same time.
MDGModifier::Operation addNodeOperation(const std::shared_ptr<host::Node>& node,
                                        const std::shared_ptr<host::Node>& parent) {
    // Both pointers are captured by value, which keeps node and parent alive until the operation
    // is destroyed. A null parent is passed on as null.
    return [node, parent](host::Journal& journal) { return scene().addNode(node, parent.get(), &journal); };
}

} // namespace

MObject MDGModifier::createNode(const MString& typeName, MStatus* status) {
    // A call made through the base type on a DAG modifier still gets the DAG rules, such as
    // refusing a type that is not a DAG type.
    MDagModifier* dag = dynamic_cast<MDagModifier*>(this);
    if (dag != nullptr) {
        return dag->createNode(typeName, MObject::kNullObj, status);
    }
    const MObject object = makeNode(&typeName, nullptr, status);
    if (object.isNull()) {
        return object;
    }
    const auto node = host::nodeOf(object);
    // A shape cannot stand without a transform. The caller gets the transform back, not the shape.
    if (node->type().isShape()) {
        MStatus result;
        const auto transform = scene().makeNode("transform", &result);
        // The transform is queued before the shape because the shape's operation names it as
        // parent.
        addOperation(addNodeOperation(transform, nullptr));
        addOperation(addNodeOperation(node, transform));
        report(status, result);
        return transform->object();
    }
    addOperation(addNodeOperation(node, nullptr));
    return object;
}

MObject MDGModifier::createNode(const MTypeId& typeId, MStatus* status) {
    const auto type = host::NodeRegistry::instance().find(typeId);
    if (type == nullptr) {
        report(status, host::Scene::fail("Unknown node type id " + std::to_string(typeId.id()),
                                         MStatus::kInvalidParameter));
        return MObject();
    }
    // Continues by name, so shapes and DAG modifiers are treated as in the other overload.
    return createNode(MString(type->name), status);
}

MStatus MDGModifier::deleteNode(const MObject& node) {
    const auto target = host::nodeOf(node);
    if (target == nullptr) {
        return host::Scene::fail("deleteNode: not a node", MStatus::kInvalidParameter);
    }
    // The node stays in the scene until doIt. The captured pointer keeps it alive for the
    // operation.
    return addOperation([target](host::Journal& journal) { return scene().deleteNode(*target, &journal); });
}

MStatus MDGModifier::renameNode(const MObject& node, const MString& newName) {
    const auto target = host::nodeOf(node);
    if (target == nullptr) {
        return host::Scene::fail("renameNode: not a node", MStatus::kInvalidParameter);
    }
    // Checked now, so that a bad name is reported to the caller and never gets into the queue,
    // where it could fail a whole doIt.
    if (!host::Scene::isValidName(newName.str())) {
        return host::Scene::fail("renameNode: invalid name '" + newName.str() + "'",
                                 MStatus::kInvalidParameter);
    }
    const std::string name = newName.str();
    return addOperation(
        [target, name](host::Journal& journal) { return scene().renameNode(*target, name, &journal); });
}

MStatus MDGModifier::connect(const MPlug& source, const MPlug& destination) {
    PlugTarget from;
    PlugTarget to;
    if (!target(source, from) || !target(destination, to)) {
        return host::Scene::fail("connect: null or invalid plug", MStatus::kInvalidParameter);
    }
    // Both ends are captured as resolved paths, so changing the caller's plugs afterwards has no
    // effect on the queued connection.
    return addOperation([from, to](host::Journal& journal) {
        return scene().connect(*from.node, from.path, *to.node, to.path, &journal);
    });
}

MStatus MDGModifier::connect(const MObject& sourceNode, const MObject& sourceAttribute,
                             const MObject& destinationNode, const MObject& destinationAttribute) {
    return connect(MPlug(sourceNode, sourceAttribute), MPlug(destinationNode, destinationAttribute));
}

MStatus MDGModifier::disconnect(const MPlug& source, const MPlug& destination) {
    PlugTarget from;
    PlugTarget to;
    if (!target(source, from) || !target(destination, to)) {
        return host::Scene::fail("disconnect: null or invalid plug", MStatus::kInvalidParameter);
    }
    // Whether the two plugs are connected is left to the scene when doIt runs, since an operation
    // queued earlier may be what connects them.
    return addOperation([from, to](host::Journal& journal) {
        return scene().disconnect(*from.node, from.path, *to.node, to.path, &journal);
    });
}

MStatus MDGModifier::disconnect(const MObject& sourceNode, const MObject& sourceAttribute,
                                const MObject& destinationNode, const MObject& destinationAttribute) {
    return disconnect(MPlug(sourceNode, sourceAttribute), MPlug(destinationNode, destinationAttribute));
}

namespace {

// Shared by the newPlugValue methods. Only the plug is checked here; whether the value suits the
// attribute is settled when the operation runs, so that error comes from doIt.
MStatus setOperation(MDGModifier& modifier, const MPlug& plug, const host::Value& value) {
    PlugTarget to;
    if (!target(plug, to)) {
        return host::Scene::fail("newPlugValue: null or invalid plug", MStatus::kInvalidParameter);
    }
    return modifier.addOperation(
        [to, value](host::Journal& journal) { return scene().setValue(*to.node, to.path, value, &journal); });
}

} // namespace

MStatus MDGModifier::newPlugValue(const MPlug& plug, const MObject& value) {
    return setOperation(*this, plug, value);
}
MStatus MDGModifier::newPlugValueBool(const MPlug& plug, bool value) {
    // Numbers of every type are passed on as double, the form MDataHandle::number reads back; true
    // becomes 1.0.
    return setOperation(*this, plug, value ? 1.0 : 0.0);
}
MStatus MDGModifier::newPlugValueInt(const MPlug& plug, int value) {
    return setOperation(*this, plug, static_cast<double>(value));
}
MStatus MDGModifier::newPlugValueShort(const MPlug& plug, short value) {
    return setOperation(*this, plug, static_cast<double>(value));
}
MStatus MDGModifier::newPlugValueFloat(const MPlug& plug, float value) {
    return setOperation(*this, plug, static_cast<double>(value));
}
MStatus MDGModifier::newPlugValueDouble(const MPlug& plug, double value) {
    return setOperation(*this, plug, value);
}
MStatus MDGModifier::newPlugValueString(const MPlug& plug, const MString& value) {
    return setOperation(*this, plug, value);
}

// ---- MDagModifier ----

MObject MDagModifier::createDagNode(const MObject& object, const MObject& parent, MStatus* status) {
    const auto node = host::nodeOf(object);
    std::shared_ptr<host::Node> parentNode;
    // A null parent is allowed and means none was chosen. An object that is no node, is outside
    // the DAG or is a shape is refused.
    if (!parent.isNull()) {
        parentNode = host::nodeOf(parent);
        if (parentNode == nullptr || !parentNode->isDag() || parentNode->type().isShape()) {
            report(status, host::Scene::fail("createNode: the parent must be a transform",
                                             MStatus::kInvalidParameter));
            return MObject();
        }
    }
    if (!node->isDag()) {
        report(status, host::Scene::fail("createNode: '" + node->type().name + "' is not a DAG node type",
                                         MStatus::kInvalidParameter));
        return MObject();
    }
    // With a parent given, the shape goes directly under it and is itself returned; without one, a
    // transform is made and returned instead.
    if (node->type().isShape() && parentNode == nullptr) {
        MStatus result;
        const auto transform = scene().makeNode("transform", &result);
        addOperation(addNodeOperation(transform, nullptr));
        addOperation(addNodeOperation(node, transform));
        report(status, result);
        return transform->object();
    }
    addOperation(addNodeOperation(node, parentNode));
    report(status, MStatus::kSuccess);
    return object;
}

MObject MDagModifier::createNode(const MString& typeName, const MObject& parent, MStatus* status) {
    const MObject object = makeNode(&typeName, nullptr, status);
    return object.isNull() ? object : createDagNode(object, parent, status);
}

MObject MDagModifier::createNode(const MTypeId& typeId, const MObject& parent, MStatus* status) {
    const MObject object = makeNode(nullptr, &typeId, status);
    return object.isNull() ? object : createDagNode(object, parent, status);
}

MStatus MDagModifier::reparentNode(const MObject& node, const MObject& newParent) {
    const auto child = host::nodeOf(node);
    const auto parent = host::nodeOf(newParent);
    // Tells a null newParent, which is allowed and passed on as null, from an object that is not a
    // node, which is an error.
    if (child == nullptr || (!newParent.isNull() && parent == nullptr)) {
        return host::Scene::fail("reparentNode: not a node", MStatus::kInvalidParameter);
    }
    return addOperation([child, parent](host::Journal& journal) {
        return scene().reparentNode(*child, parent.get(), &journal);
    });
}
