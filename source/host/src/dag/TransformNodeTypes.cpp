// "transform" and "joint": their local matrix (.m) from the placement attributes, as described in
// host/dag/TransformMatrices.h, and the labelling attributes of a joint.
#include <host/dag/BuiltInNodes.h>
#include <host/dag/TransformMatrices.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <maya/MDataBlock.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>

#include "graph/BuiltInTypes.h"

#include <cmath>

namespace host {

namespace {

// The angle attributes hold degrees; MEulerRotation takes radians.
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Handles of the attributes that compute reads. The last three, from jointOrient on, exist only on
// joints and are filled by initializeJoint; the others come from initializeTransform and serve
// both types.
struct TransformAttributes {
    MObject translate;
    MObject rotate;
    MObject scale;
    MObject shear;
    MObject rotateOrder;
    MObject rotatePivot;
    MObject scalePivot;
    MObject rotatePivotTranslate;
    MObject scalePivotTranslate;
    MObject rotateAxis;
    MObject jointOrient;
    MObject segmentScaleCompensate;
    MObject inverseScale;
};

// One instance is shared by all nodes of both types. The two initializers must have run before
// compute reads through it.
TransformAttributes attributes;
// Null until initializeTransform has run; inheritsTransform checks for that.
const Attribute* inheritsTransformAttribute = nullptr;

// A new MMatrix is the identity, so only the diagonal has to be set.
MMatrix scaleMatrix(const MVector& s) {
    MMatrix m;
    m[0][0] = s.x;
    m[1][1] = s.y;
    m[2][2] = s.z;
    return m;
}

// The offset sits in the last row because points are row vectors, multiplied from the left.
// Products in this file therefore read left to right, with the leftmost factor applied first.
MMatrix translationMatrix(const MVector& t) {
    MMatrix m;
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
    return m;
}

// The terms lie below the diagonal, so x gains xy times y plus xz times z, and y gains yz times z.
// A shear of (0.5, 0, 0) takes the point (0, 2, 0) to (1, 2, 0).
MMatrix shearMatrix(const MVector& shear) {
    MMatrix m;
    m[1][0] = shear.x; // xy
    m[2][0] = shear.y; // xz
    m[2][1] = shear.z; // yz
    return m;
}

// Serves both node types. compute only collects the inputs into a plain struct; the arithmetic is
// in transformMatrix and jointMatrix, which need no node.
class TransformNode : public MPxNode {
public:
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        // Only the local matrix is computed here. For any other plug kUnknownParameter says that
        // this class does not handle it, which is not a failure of the node.
        if (attributeOf(plug.attribute()).get() != dagAttributes().matrix) {
            return MStatus::kUnknownParameter;
        }
        const auto vector = [&block](const MObject& attribute) {
            return block.inputValue(attribute).asVector();
        };
        MMatrix local;
        // The joint branch reads neither shear nor the pivots, so values set there have no effect
        // on a joint's matrix. It reads the orientation and the scale compensation instead.
        if (isJoint()) {
            JointValues joint;
            joint.translate = vector(attributes.translate);
            joint.rotate = vector(attributes.rotate);
            joint.scale = vector(attributes.scale);
            joint.rotateAxis = vector(attributes.rotateAxis);
            joint.jointOrient = vector(attributes.jointOrient);
            joint.inverseScale = vector(attributes.inverseScale);
            joint.segmentScaleCompensate = block.inputValue(attributes.segmentScaleCompensate).asBool();
            joint.rotateOrder = block.inputValue(attributes.rotateOrder).asShort();
            local = jointMatrix(joint);
        } else {
            TransformValues transform;
            transform.translate = vector(attributes.translate);
            transform.rotate = vector(attributes.rotate);
            transform.scale = vector(attributes.scale);
            transform.shear = vector(attributes.shear);
            transform.rotatePivot = vector(attributes.rotatePivot);
            transform.scalePivot = vector(attributes.scalePivot);
            transform.rotatePivotTranslate = vector(attributes.rotatePivotTranslate);
            transform.scalePivotTranslate = vector(attributes.scalePivotTranslate);
            transform.rotateAxis = vector(attributes.rotateAxis);
            transform.rotateOrder = block.inputValue(attributes.rotateOrder).asShort();
            local = transformMatrix(transform);
        }
        MDataHandle output = block.outputValue(plug);
        output.set(local);
        // Marks the output as computed, so that it is not taken for stale and evaluated again.
        output.setClean();
        return MStatus::kSuccess;
    }

private:
    // Asks the node for its type at run time, since joints and plain transforms share this class.
    bool isJoint() const { return thisMObject().hasFn(MFn::kJoint); }
};

// A double3 with the given child names (translateX / tx, ...).
MObject addTriple(const char* longName, const char* shortName, const char* const childLong[3],
                  const char* const childShort[3], double defaultValue) {
    MFnNumericAttribute fn;
    MObject children[3];
    for (int i = 0; i < 3; ++i) {
        children[i] = fn.create(childLong[i], childShort[i], MFnNumericData::kDouble, defaultValue);
        // The function set works on the attribute it created last, so this must come before the
        // next create call.
        fn.setKeyable(true);
    }
    const MObject attribute = fn.create(longName, shortName, children[0], children[1], children[2]);
    fn.setKeyable(true);
    // Only the compound is added; its children come with it.
    MPxNode::addAttribute(attribute);
    return attribute;
}

// A double3 whose children are the name with X, Y, Z (long) and x, y, z (short) appended.
MObject addTriple(const char* longName, const char* shortName, double defaultValue) {
    const std::string longs[3] = {std::string(longName) + "X", std::string(longName) + "Y",
                                  std::string(longName) + "Z"};
    const std::string shorts[3] = {std::string(shortName) + "x", std::string(shortName) + "y",
                                   std::string(shortName) + "z"};
    // These arrays hold bare pointers into longs and shorts, so both must stay alive until the
    // call below returns.
    const char* const childLong[3] = {longs[0].c_str(), longs[1].c_str(), longs[2].c_str()};
    const char* const childShort[3] = {shorts[0].c_str(), shorts[1].c_str(), shorts[2].c_str()};
    return addTriple(longName, shortName, childLong, childShort, defaultValue);
}

// Gets from a bare attribute pointer to the object that attributeAffects needs, by looking up the
// attribute's index in the list of the type that owns it.
MObject objectOf(const Attribute* attribute) {
    return MObject(attribute->owner->attributes()[static_cast<std::size_t>(attribute->index)]);
}

// A placement input changes the local matrix, its inverse and both world matrices. Leaving one of
// the four out would let it keep an old value after an edit.
void affectsPlacement(const MObject& input) {
    const DagAttributes& dag = dagAttributes();
    for (const Attribute* output : {dag.matrix, dag.inverseMatrix, dag.worldMatrix, dag.worldInverseMatrix}) {
        MPxNode::attributeAffects(input, objectOf(output));
    }
}

// Creates the attributes first and declares what they affect at the end, because affectsPlacement
// needs handles that are already filled. The dagNode attributes must exist by then, as the outputs
// are taken from dagAttributes.
MStatus initializeTransform(NodeType&) {
    attributes.translate = addTriple("translate", "t", 0.0);
    attributes.rotate = addTriple("rotate", "r", 0.0);
    // Scale starts at 1 and the other triples at 0, so a new node has the identity as its local
    // matrix.
    attributes.scale = addTriple("scale", "s", 1.0);
    // The children are named by axis pairs, so the overload with explicit names is used. Their
    // order xy, xz, yz is the one in which shearMatrix reads x, y, z.
    const char* const shearLong[3] = {"shearXY", "shearXZ", "shearYZ"};
    const char* const shearShort[3] = {"shxy", "shxz", "shyz"};
    attributes.shear = addTriple("shear", "sh", shearLong, shearShort, 0.0);

    MFnEnumAttribute enumeration;
    attributes.rotateOrder = enumeration.create("rotateOrder", "ro", 0);
    // The position in this list is the stored number, and rotationMatrix casts that number
    // straight to MEulerRotation::RotationOrder. The order must therefore match the enum: 2, for
    // example, is zxy.
    const char* const orders[] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
    for (short i = 0; i < 6; ++i) {
        enumeration.addField(orders[i], i);
    }
    MPxNode::addAttribute(attributes.rotateOrder);

    attributes.rotatePivot = addTriple("rotatePivot", "rp", 0.0);
    attributes.scalePivot = addTriple("scalePivot", "sp", 0.0);
    attributes.rotatePivotTranslate = addTriple("rotatePivotTranslate", "rpt", 0.0);
    attributes.scalePivotTranslate = addTriple("scalePivotTranslate", "spt", 0.0);
    attributes.rotateAxis = addTriple("rotateAxis", "ra", 0.0);

    MFnNumericAttribute numeric;
    const MObject inherits = numeric.create("inheritsTransform", "it", MFnNumericData::kBoolean, 1.0);
    MPxNode::addAttribute(inherits);
    inheritsTransformAttribute = attributeOf(inherits).get();
    const DagAttributes& dag = dagAttributes();
    // Inheriting changes only how the parent's matrix enters, so the two world matrices are
    // affected and the local one is not.
    MPxNode::attributeAffects(inherits, objectOf(dag.worldMatrix));
    MPxNode::attributeAffects(inherits, objectOf(dag.worldInverseMatrix));

    for (const MObject* input :
         {&attributes.translate, &attributes.rotate, &attributes.scale, &attributes.shear,
          &attributes.rotateOrder, &attributes.rotatePivot, &attributes.scalePivot,
          &attributes.rotatePivotTranslate, &attributes.scalePivotTranslate, &attributes.rotateAxis}) {
        affectsPlacement(*input);
    }
    return MStatus::kSuccess;
}

// Adds only what a joint has beyond a transform, as the joint type is registered with "transform"
// as its parent. It sets the last three handles and leaves the shared ones alone.
MStatus initializeJoint(NodeType&) {
    attributes.jointOrient = addTriple("jointOrient", "jo", 0.0);
    MFnNumericAttribute numeric;
    attributes.segmentScaleCompensate =
        numeric.create("segmentScaleCompensate", "ssc", MFnNumericData::kBoolean, 1.0);
    MPxNode::addAttribute(attributes.segmentScaleCompensate);
    // The default of 1 makes the compensation change nothing until another value arrives, even
    // though segmentScaleCompensate starts switched on.
    attributes.inverseScale = addTriple("inverseScale", "is", 1.0);
    for (const MObject* input :
         {&attributes.jointOrient, &attributes.segmentScaleCompensate, &attributes.inverseScale}) {
        affectsPlacement(*input);
    }

    // None of the attributes from here on is declared to affect a matrix, so changing a label or a
    // colour does not cause the placement to be computed again.
    MPxNode::addAttribute(numeric.create("side", "sd", MFnNumericData::kLong, 0.0));
    MPxNode::addAttribute(numeric.create("type", "typ", MFnNumericData::kLong, 0.0));
    MPxNode::addAttribute(numeric.create("useObjectColor", "uoc", MFnNumericData::kBoolean, 0.0));
    MPxNode::addAttribute(numeric.create("objectColor", "oc", MFnNumericData::kLong, 0.0));
    MFnStringData stringData;
    MFnTypedAttribute typed;
    MPxNode::addAttribute(typed.create("otherType", "otp", MFnData::kString, stringData.create("jnt")));
    return MStatus::kSuccess;
}

// Fills in a type description but does not register it. The id has exactly four characters plus
// the closing zero, which the array size enforces at compile time.
std::shared_ptr<NodeType> transformType(const char* name, const char (&id)[5], MFn::Type apiType,
                                        const char* parent, NodeRegistry& registry) {
    auto type = std::make_shared<NodeType>();
    type->name = name;
    type->id = MTypeId(fourCharacterId(id));
    type->apiType = apiType;
    type->kind = NodeKind::Transform;
    // The parent is looked up at once, so it must already be in the registry when this function is
    // called.
    type->parent = registry.find(parent);
    type->create = [] { return std::make_unique<TransformNode>(); };
    return type;
}

} // namespace

// An order outside 0 to 5 falls back to 0, xyz, which keeps the cast within the enum; 9 gives the
// same matrix as 0.
MMatrix rotationMatrix(const MVector& degrees, int rotateOrder) {
    const int order = rotateOrder >= 0 && rotateOrder <= 5 ? rotateOrder : 0;
    return MEulerRotation(degrees * kRadiansPerDegree, static_cast<MEulerRotation::RotationOrder>(order))
        .asMatrix();
}

// Scale and shear act around scalePivot, then the rotations around rotatePivot, and the
// translation comes last. rotateAxis applies before rotate and is always xyz. With a scale of 2
// and scalePivot (1, 0, 0), the point (3, 0, 0) moves to (2, 0, 0), doubles to (4, 0, 0) and moves
// back to (5, 0, 0), while the pivot itself stays in place.
MMatrix transformMatrix(const TransformValues& v) {
    return translationMatrix(-v.scalePivot) * scaleMatrix(v.scale) * shearMatrix(v.shear) *
           translationMatrix(v.scalePivot) * translationMatrix(v.scalePivotTranslate) *
           translationMatrix(-v.rotatePivot) * rotationMatrix(v.rotateAxis, 0) *
           rotationMatrix(v.rotate, v.rotateOrder) * translationMatrix(v.rotatePivot) *
           translationMatrix(v.rotatePivotTranslate) * translationMatrix(v.translate);
}

// Applies scale, rotateAxis, rotate and jointOrient in that order, and the translation last. Only
// rotate follows the rotate order; the other two rotations are xyz.
MMatrix jointMatrix(const JointValues& v) {
    MMatrix local = scaleMatrix(v.scale) * rotationMatrix(v.rotateAxis, 0) *
                    rotationMatrix(v.rotate, v.rotateOrder) * rotationMatrix(v.jointOrient, 0);
    // Divides by inverseScale after the rotations, along the parent's axes: an inverseScale of 2
    // on x gives a factor of 0.5. Because this comes before the translation, the joint's offset
    // itself is not divided.
    if (v.segmentScaleCompensate) {
        // A zero component gives the factor 1 instead of a division by zero, so that axis is left
        // uncompensated.
        const auto inverse = [](double s) { return s != 0.0 ? 1.0 / s : 1.0; };
        local *= scaleMatrix(
            MVector(inverse(v.inverseScale.x), inverse(v.inverseScale.y), inverse(v.inverseScale.z)));
    }
    return local * translationMatrix(v.translate);
}

// True is the answer whenever the attribute cannot say otherwise: before it has been created, on a
// type that lacks it, or when its value is not a double. Only a stored 0.0 gives false.
bool inheritsTransform(Node& node) {
    if (inheritsTransformAttribute == nullptr || !node.type().hasAttribute(inheritsTransformAttribute)) {
        return true;
    }
    const Value value = node.readValue(PlugPath(inheritsTransformAttribute));
    const double* number = std::get_if<double>(&value);
    return number == nullptr || *number != 0.0;
}

// The order matters: building the joint type looks up "transform" in the registry, so that type
// has to be registered first.
void registerTransformNodeTypes(NodeRegistry& registry) {
    registry.registerBuiltIn(transformType("transform", "XFRM", MFn::kTransform, "dagNode", registry),
                             initializeTransform);
    registry.registerBuiltIn(transformType("joint", "JONT", MFn::kJoint, "transform", registry),
                             initializeJoint);
}

} // namespace host
