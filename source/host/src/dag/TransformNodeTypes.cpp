// "transform" (translate, rotate in degrees, scale) and "joint" (a transform with a joint orient and
// labelling attributes). Their local matrix, in row-vector form, is S * R * T for a transform and
// S * R * JO * T for a joint.
#include <host/dag/BuiltInNodes.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <maya/MDataBlock.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>

#include "graph/BuiltInTypes.h"

#include <cmath>

namespace host {

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

struct TransformAttributes {
    MObject translate;
    MObject rotate;
    MObject scale;
    MObject jointOrient;
};

TransformAttributes attributes;

MMatrix scaleMatrix(const MVector& s) {
    MMatrix m;
    m[0][0] = s.x;
    m[1][1] = s.y;
    m[2][2] = s.z;
    return m;
}

MMatrix translationMatrix(const MVector& t) {
    MMatrix m;
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
    return m;
}

MMatrix rotationFromDegrees(const MVector& degrees) {
    return MEulerRotation(degrees * kRadiansPerDegree).asMatrix();
}

class TransformNode : public MPxNode {
public:
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (attributeOf(plug.attribute()).get() != dagAttributes().matrix) {
            return MStatus::kUnknownParameter;
        }
        const MVector t = block.inputValue(attributes.translate).asVector();
        const MVector r = block.inputValue(attributes.rotate).asVector();
        const MVector s = block.inputValue(attributes.scale).asVector();
        MMatrix local = scaleMatrix(s) * rotationFromDegrees(r);
        if (isJoint()) {
            local *= rotationFromDegrees(block.inputValue(attributes.jointOrient).asVector());
        }
        local *= translationMatrix(t);
        MDataHandle output = block.outputValue(plug);
        output.set(local);
        output.setClean();
        return MStatus::kSuccess;
    }

private:
    bool isJoint() const { return thisMObject().hasFn(MFn::kJoint); }
};

// A double3 with the host's child names: translateX / tx, rotateY / ry, ...
MObject addTriple(const char* longName, const char* shortName, double defaultValue) {
    MFnNumericAttribute fn;
    MObject children[3];
    const char* const axes[] = {"X", "Y", "Z"};
    const char* const lowerAxes[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        children[i] =
            fn.create((std::string(longName) + axes[i]).c_str(),
                      (std::string(shortName) + lowerAxes[i]).c_str(), MFnNumericData::kDouble, defaultValue);
        fn.setKeyable(true);
    }
    const MObject attribute = fn.create(longName, shortName, children[0], children[1], children[2]);
    fn.setKeyable(true);
    MPxNode::addAttribute(attribute);
    return attribute;
}

void affectsPlacement(const MObject& input) {
    const DagAttributes& dag = dagAttributes();
    for (const Attribute* output : {dag.matrix, dag.inverseMatrix, dag.worldMatrix, dag.worldInverseMatrix}) {
        MPxNode::attributeAffects(
            input, MObject(output->owner->attributes()[static_cast<std::size_t>(output->index)]));
    }
}

MStatus initializeTransform(NodeType&) {
    attributes.translate = addTriple("translate", "t", 0.0);
    attributes.rotate = addTriple("rotate", "r", 0.0);
    attributes.scale = addTriple("scale", "s", 1.0);
    affectsPlacement(attributes.translate);
    affectsPlacement(attributes.rotate);
    affectsPlacement(attributes.scale);
    return MStatus::kSuccess;
}

MStatus initializeJoint(NodeType&) {
    attributes.jointOrient = addTriple("jointOrient", "jo", 0.0);
    affectsPlacement(attributes.jointOrient);

    MFnNumericAttribute numeric;
    MPxNode::addAttribute(numeric.create("side", "sd", MFnNumericData::kLong, 0.0));
    MPxNode::addAttribute(numeric.create("type", "typ", MFnNumericData::kLong, 0.0));
    MPxNode::addAttribute(numeric.create("useObjectColor", "uoc", MFnNumericData::kBoolean, 0.0));
    MPxNode::addAttribute(numeric.create("objectColor", "oc", MFnNumericData::kLong, 0.0));
    MFnStringData stringData;
    MFnTypedAttribute typed;
    MPxNode::addAttribute(typed.create("otherType", "otp", MFnData::kString, stringData.create("jnt")));
    return MStatus::kSuccess;
}

std::shared_ptr<NodeType> transformType(const char* name, const char (&id)[5], MFn::Type apiType,
                                        const char* parent, NodeRegistry& registry) {
    auto type = std::make_shared<NodeType>();
    type->name = name;
    type->id = MTypeId(fourCharacterId(id));
    type->apiType = apiType;
    type->kind = NodeKind::Transform;
    type->parent = registry.find(parent);
    type->create = [] { return std::make_unique<TransformNode>(); };
    return type;
}

} // namespace

void registerTransformNodeTypes(NodeRegistry& registry) {
    registry.registerBuiltIn(transformType("transform", "XFRM", MFn::kTransform, "dagNode", registry),
                             initializeTransform);
    registry.registerBuiltIn(transformType("joint", "JONT", MFn::kJoint, "transform", registry),
                             initializeJoint);
}

} // namespace host
