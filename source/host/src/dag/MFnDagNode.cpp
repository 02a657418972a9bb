// The DAG node function set: creating DAG nodes, their parents and children, their paths.
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>

#include <host/dag/BuiltInNodes.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>

#include "dag/DagFunctionSetSupport.h"

namespace {

using host::report;
using host::scene;

} // namespace

// Binding by object leaves path_ empty, so getPath later has to look a path up from the node.
// report passes on the code that setObject returned.
MFnDagNode::MFnDagNode(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MFnDagNode::MFnDagNode(const MDagPath& path, MStatus* status) {
    report(status, setObject(path).statusCode());
}

// Clears path_ before rebinding, even if the base class then rejects the object. Otherwise getPath
// would go on returning the path of the node bound before.
MStatus MFnDagNode::setObject(const MObject& object) {
    path_ = MDagPath();
    return MFnBase::setObject(object);
}

// Keeps the path only when the base class accepts its node, so that path_ and object_ describe the
// same node. On failure path_ is reset, and getPath falls back to a lookup.
MStatus MFnDagNode::setObject(const MDagPath& path) {
    const MStatus status = MFnBase::setObject(path.node());
    path_ = status ? path : MDagPath();
    return status;
}

// An empty name tells the longer overload not to set a name on the node.
MObject MFnDagNode::create(const MString& typeName, const MObject& parent, MStatus* status) {
    return create(typeName, MString(), parent, status);
}

// Makes the node, checks the parent and the name, and adds it to the scene last, so a rejected
// argument returns before addNode has run. A shape without a parent gets a new transform above it.
// The object returned and bound is then that transform, not the shape; in other cases it is the
// node itself.
MObject MFnDagNode::create(const MString& typeName, const MString& name, const MObject& parent,
                           MStatus* status) {
    MStatus result;
    const auto node = scene().makeNode(typeName.str(), &result);
    if (node == nullptr) {
        report(status, result.statusCode());
        return MObject();
    }
    const auto parentNode = host::nodeOf(parent);
    // A null parent is valid and means the top level. A parent that is not null but gives no node
    // is an error, as is a type that is not a DAG type.
    if ((!parent.isNull() && parentNode == nullptr) || !node->isDag()) {
        report(status,
               host::Scene::fail("Cannot create a '" + typeName.str() + "' DAG node under that parent",
                                 MStatus::kInvalidParameter)
                   .statusCode());
        return MObject();
    }
    if (!name.isEmpty()) {
        if (!host::Scene::isValidName(name.str())) {
            report(status, host::Scene::fail("Cannot create a node named '" + name.str() + "': invalid name",
                                             MStatus::kInvalidParameter)
                               .statusCode());
            return MObject();
        }
        node->setName(name.str());
    }
    // created is the node to hand back at the end, and under is the parent to add to, null for the
    // top level. Both change below when a transform has to be made.
    std::shared_ptr<host::Node> created = node;
    host::Node* under = parentNode.get();
    if (node->type().isShape() && under == nullptr) {
        created = scene().makeNode("transform", &result);
        // The short circuit matters: addNode runs only if makeNode succeeded, and its outcome
        // lands in the same result, so one report covers both failures.
        if (!result || !(result = scene().addNode(created, nullptr, nullptr))) {
            report(status, result.statusCode());
            return MObject();
        }
        under = created.get();
    }
    result = scene().addNode(node, under, nullptr);
    if (!result) {
        // The two differ only if the transform was made above. It is removed again so that a
        // failed shape leaves no empty transform behind; a parent passed in by the caller is not
        // touched.
        if (created != node) {
            scene().deleteNode(*created, nullptr);
        }
        report(status, result.statusCode());
        return MObject();
    }
    // Rebinding to the new node also clears any path_ held from before.
    setObject(created->object());
    report(status, MStatus::kSuccess);
    return created->object();
}

// Turns the id into a type name and goes through the name overload, so both ways of creating a
// node follow the same rules.
MObject MFnDagNode::create(const MTypeId& typeId, const MObject& parent, MStatus* status) {
    const auto type = host::NodeRegistry::instance().find(typeId);
    if (type == nullptr) {
        report(status, host::Scene::fail("Unknown node type id " + std::to_string(typeId.id()),
                                         MStatus::kInvalidParameter)
                           .statusCode());
        return MObject();
    }
    return create(MString(type->name), parent, status);
}

// A node has a single DAG parent here, so the count is 0 or 1.
unsigned int MFnDagNode::parentCount(MStatus* status) const {
    VLM_DAG_NODE_OR(0u)
    return node->dagParent() != nullptr ? 1u : 0u;
}

// Index 0 is the one valid index, and only for a node that has a parent; anything else reports
// kInvalidParameter and gives a null object.
MObject MFnDagNode::parent(unsigned int index, MStatus* status) const {
    VLM_DAG_NODE_OR(MObject())
    if (index != 0 || node->dagParent() == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return node->dagParent()->object();
}

unsigned int MFnDagNode::childCount(MStatus* status) const {
    VLM_DAG_NODE_OR(0u)
    return static_cast<unsigned int>(node->dagChildren().size());
}

MObject MFnDagNode::child(unsigned int index, MStatus* status) const {
    VLM_DAG_NODE_OR(MObject())
    if (index >= node->dagChildren().size()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return node->dagChildren()[index]->object();
}

// The second and third parameters are unnamed and have no effect. The move itself is left to the
// scene's reparentNode.
MStatus MFnDagNode::addChild(const MObject& child, unsigned int, bool) {
    // VLM_DAG_NODE_OR needs a variable named status in scope and supplies node. This method has no
    // such parameter, so a null pointer stands in.
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    const auto childNode = host::nodeOf(child);
    if (childNode == nullptr) {
        return host::Scene::fail("addChild: not a node", MStatus::kInvalidParameter);
    }
    return scene().reparentNode(*childNode, node.get(), nullptr);
}

// Looks one level down only: a grandchild gives false. An object that is not a node also gives
// false, and this method adds no error for it.
bool MFnDagNode::hasChild(const MObject& child, MStatus* status) const {
    VLM_DAG_NODE_OR(false)
    const auto childNode = host::nodeOf(child);
    return childNode != nullptr && childNode->dagParent() == node.get();
}

bool MFnDagNode::isChildOf(const MObject& parentObject, MStatus* status) const {
    VLM_DAG_NODE_OR(false)
    const auto parentNode = host::nodeOf(parentObject);
    return parentNode != nullptr && node->dagParent() == parentNode.get();
}

bool MFnDagNode::isParentOf(const MObject& childObject, MStatus* status) const {
    return hasChild(childObject, status);
}

// A function set bound by path gives back that same path; one bound by object asks for a path to
// object_.
MStatus MFnDagNode::getPath(MDagPath& path) const {
    if (path_.isValid()) {
        path = path_;
        return MStatus::kSuccess;
    }
    return MDagPath::getAPathTo(object_, path);
}

// fullPathName and partialPathName both go through here, so their status tells whether a path was
// found, not whether the text could be made.
MDagPath MFnDagNode::dagPath(MStatus* status) const {
    MDagPath path;
    report(status, getPath(path).statusCode());
    return path;
}

MString MFnDagNode::fullPathName(MStatus* status) const {
    return dagPath(status).fullPathName();
}

MString MFnDagNode::partialPathName(MStatus* status) const {
    return dagPath(status).partialPathName();
}

// The flag is read as a double, and any value other than 0.0 counts as true. A value of another
// kind reads as false.
bool MFnDagNode::isIntermediateObject(MStatus* status) const {
    VLM_DAG_NODE_OR(false)
    const host::Value value = node->readValue(host::PlugPath(host::dagAttributes().intermediateObject));
    const double* flag = std::get_if<double>(&value);
    return flag != nullptr && *flag != 0.0;
}

MStatus MFnDagNode::setIntermediateObject(bool flag) {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    return scene().setValue(*node, host::PlugPath(host::dagAttributes().intermediateObject), flag ? 1.0 : 0.0,
                            nullptr);
}

// The answer is constant, in line with the single parent of each node. The bound object is not
// looked at, so this reports success even when nothing is bound.
bool MFnDagNode::isInstanced(bool, MStatus* status) const {
    report(status, MStatus::kSuccess);
    return false;
}
