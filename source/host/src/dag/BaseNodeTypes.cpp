// The abstract base types: "node" (every node), "dagNode" (every DAG node, with the matrices that
// place it in the world), "shape" and the DAG's root, "world".
#include <host/dag/BuiltInNodes.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <maya/MDataBlock.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>

#include "graph/BuiltInTypes.h"

namespace host {

namespace {

// Builds the abstract types at the root of the node hierarchy and computes the matrices that place
// a DAG node in the world. The initializers add the attributes and keep pointers to them in this
// shared table. computeDagMatrices recognises a requested plug by comparing against those
// pointers, and other code reaches them through dagAttributes(), so registration has to come
// before either. A world matrix is built from the node's own matrix and its parentMatrix, which in
// turn is read from the parent node's world matrix, so a request works its way up the hierarchy.
DagAttributes dag;

// The pointer does not own the attribute: it stays valid only while something else holds that
// attribute.
const Attribute* added(const MObject& object) {
    return attributeOf(object).get();
}

// Not writable and not storable, because these values are derived: a file or a connection must not
// supply them. The flags are set before addAttribute, so the attribute joins the type already
// complete.
MObject outputMatrix(const char* longName, const char* shortName, bool array) {
    MFnMatrixAttribute fn;
    MObject attribute = fn.create(longName, shortName);
    fn.setWritable(false);
    fn.setStorable(false);
    fn.setArray(array);
    MPxNode::addAttribute(attribute);
    return attribute;
}

MStatus initializeNode(NodeType&) {
    MFnMessageAttribute message;
    const MObject attribute = message.create("message", "msg");
    const MStatus status = MPxNode::addAttribute(attribute);
    dag.message = added(attribute);
    return status;
}

MStatus initializeDagNode(NodeType& type) {
    MFnNumericAttribute numeric;
    const MObject visibility = numeric.create("visibility", "v", MFnNumericData::kBoolean, 1.0);
    // The function set acts on the attribute it created last, so this has to come before the next
    // create or it would make the wrong attribute keyable.
    numeric.setKeyable(true);
    MPxNode::addAttribute(visibility);
    const MObject intermediate = numeric.create("intermediateObject", "io", MFnNumericData::kBoolean, 0.0);
    MPxNode::addAttribute(intermediate);

    // Set and group membership of each instance: instObjGroups[i].objectGroups[k] with the group's
    // components, id and colour. Files connect deformer groups and sets here; nothing evaluates them.
    MFnTypedAttribute typed;
    const MObject componentList = typed.create("objectGrpCompList", "gcl", MFnData::kComponentList);
    const MObject groupId = numeric.create("objectGroupId", "gid", MFnNumericData::kInt, 0.0);
    const MObject groupColor = numeric.create("objectGrpColor", "gco", MFnNumericData::kShort, 0.0);
    MFnCompoundAttribute compound;
    // One function set builds both levels, inner first: the children and setArray(true) that
    // follow apply to objectGroups until the second create switches the set to instObjGroups.
    const MObject objectGroups = compound.create("objectGroups", "og");
    compound.addChild(componentList);
    compound.addChild(groupId);
    compound.addChild(groupColor);
    compound.setArray(true);
    const MObject instObjGroups = compound.create("instObjGroups", "iog");
    compound.addChild(objectGroups);
    compound.setArray(true);
    MPxNode::addAttribute(instObjGroups);

    MFnMatrixAttribute matrixFn;
    const MObject matrix = matrixFn.create("matrix", "m");
    MPxNode::addAttribute(matrix);
    const MObject inverseMatrix = outputMatrix("inverseMatrix", "im", false);
    const MObject worldMatrix = outputMatrix("worldMatrix", "wm", true);
    const MObject worldInverseMatrix = outputMatrix("worldInverseMatrix", "wim", true);
    const MObject parentMatrix = outputMatrix("parentMatrix", "pm", true);
    const MObject parentInverseMatrix = outputMatrix("parentInverseMatrix", "pim", true);

    // Each pair says which output goes stale when an input changes: a new matrix affects its
    // inverse and both world matrices, a new parentMatrix both world matrices and its own inverse.
    // An output computed from an input without such a pair could keep an old value. Both
    // attributes of a pair must already be added.
    MPxNode::attributeAffects(matrix, inverseMatrix);
    MPxNode::attributeAffects(matrix, worldMatrix);
    MPxNode::attributeAffects(matrix, worldInverseMatrix);
    MPxNode::attributeAffects(parentMatrix, worldMatrix);
    MPxNode::attributeAffects(parentMatrix, worldInverseMatrix);
    MPxNode::attributeAffects(parentMatrix, parentInverseMatrix);

    dag.visibility = added(visibility);
    dag.intermediateObject = added(intermediate);
    dag.matrix = added(matrix);
    dag.inverseMatrix = added(inverseMatrix);
    dag.worldMatrix = added(worldMatrix);
    dag.worldInverseMatrix = added(worldInverseMatrix);
    dag.parentMatrix = added(parentMatrix);
    dag.parentInverseMatrix = added(parentInverseMatrix);
    // The parent matrix comes from the parent's world matrix, which no attribute of this node feeds.
    type.markComputed(*dag.parentMatrix);
    // computeDagMatrices finds a parent's world matrix through this field of the parent's type,
    // and uses identity when it is null.
    type.worldMatrixAttribute = dag.worldMatrix;
    type.parentMatrixAttribute = dag.parentMatrix;
    return MStatus::kSuccess;
}

// A value that holds no matrix reads as identity, so callers can multiply or invert the result
// without checking it.
MMatrix matrixValue(Node& node, const PlugPath& path) {
    const Value value = node.readValue(path);
    const MMatrix* matrix = std::get_if<MMatrix>(&value);
    return matrix != nullptr ? *matrix : MMatrix();
}

// Element 0 of an array attribute, the only one used for matrices here because a node has a single
// instance.
PlugPath firstInstance(const Attribute* attribute) {
    return PlugPath(attribute, {0u});
}

// The world placement of a DAG node: matrix * parentMatrix (matrix alone when it does not inherit its
// parents' transform), each DAG node having one instance.
MStatus computeDagMatrices(Node& node, const MPlug& plug, MDataBlock&) {
    const auto attribute = attributeOf(plug.attribute());
    const Attribute* a = attribute.get();
    MMatrix result;
    // With no parent, or a parent whose type has no world matrix, the result stays identity, and
    // so does its inverse.
    if (a == dag.parentMatrix || a == dag.parentInverseMatrix) {
        Node* parent = node.dagParent();
        if (parent != nullptr && parent->type().worldMatrixAttribute != nullptr) {
            result = matrixValue(*parent, firstInstance(parent->type().worldMatrixAttribute));
        }
        if (a == dag.parentInverseMatrix) {
            result = result.inverse();
        }
    } else if (a == dag.worldMatrix || a == dag.worldInverseMatrix) {
        result = matrixValue(node, PlugPath(dag.matrix));
        if (inheritsTransform(node)) {
            // Vectors are rows, so the local matrix goes on the left. With a local translation of
            // (1, 0, 0) under a parent that scales by 2, the node lands at (2, 0, 0); the reverse
            // order would leave it at (1, 0, 0).
            result *= matrixValue(node, firstInstance(dag.parentMatrix));
        }
        if (a == dag.worldInverseMatrix) {
            result = result.inverse();
        }
    } else if (a == dag.inverseMatrix) {
        result = matrixValue(node, PlugPath(dag.matrix)).inverse();
    } else {
        // By Maya's compute convention this means the plug is not computed here, which differs
        // from a failed computation.
        return MStatus::kUnknownParameter;
    }
    const PlugPath target = a->array ? firstInstance(a) : PlugPath(a);
    node.storeValue(target, result);
    // Marked clean only after the value is stored, since clean tells readers that the stored value
    // is current.
    node.markClean(target);
    return MStatus::kSuccess;
}

// The id parameter accepts exactly four characters plus the terminating zero; a literal of another
// length does not compile. The parent is looked up by name, so it must be registered before this
// is called.
std::shared_ptr<NodeType> baseType(const char* name, const char (&id)[5], MFn::Type apiType, NodeKind kind,
                                   const char* parent, NodeRegistry& registry) {
    auto type = std::make_shared<NodeType>();
    type->name = name;
    type->id = MTypeId(fourCharacterId(id));
    type->apiType = apiType;
    type->kind = kind;
    type->abstract = true;
    if (parent != nullptr) {
        type->parent = registry.find(parent);
    }
    return type;
}

} // namespace

const DagAttributes& dagAttributes() {
    return dag;
}

void registerBaseNodeTypes(NodeRegistry& registry) {
    registry.registerBuiltIn(
        baseType("node", "DNOD", MFn::kDependencyNode, NodeKind::Dependency, nullptr, registry),
        initializeNode);
    auto dagNode = baseType("dagNode", "DAGN", MFn::kDagNode, NodeKind::Dag, "node", registry);
    // Set before the type is registered, so that the registry receives it with its matrix
    // computation in place.
    dagNode->baseCompute = computeDagMatrices;
    registry.registerBuiltIn(dagNode, initializeDagNode);
    // Shape and world add no attributes of their own, hence no initializer.
    registry.registerBuiltIn(baseType("shape", "SHAP", MFn::kShape, NodeKind::Shape, "dagNode", registry),
                             nullptr);
    registry.registerBuiltIn(baseType("world", "WRLD", MFn::kWorld, NodeKind::Dag, "dagNode", registry),
                             nullptr);
}

void registerBuiltInNodeTypes(NodeRegistry& registry) {
    // The base types go first because a type can find its parent by name only once that parent is
    // registered.
    registerBaseNodeTypes(registry);
    registerTransformNodeTypes(registry);
    registerMeshNodeType(registry);
    registerDeformerChainNodeTypes(registry);
    registerPrimitiveNodeTypes(registry);
    registerSkinClusterNodeType(registry);
    registerCameraNodeType(registry);
}

} // namespace host
