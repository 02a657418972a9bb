// The construction nodes of the polygon primitives: "polyCube", "polyCylinder", "polySphere" and
// "polyPlane". Their output (.out) is the primitive of host/geometry/Primitives.h built from the
// attributes files write (.w .h .d .r, subdivisions .sw/.sh/.sd or .sx/.sy/.sz, .sa .sc, .ax, .cuv,
// .rcp), so a mesh whose input (.i) comes from one of them gets the host's vertex and face order.
//
// Each subdivision count has two attributes, as on the host's nodes (subdivisionsWidth/.sw and
// subdivisionsX/.sx, ...): the first one holding a value other than its default is used.
// An axis other than +Y turns the primitive built around +Y so that its up points along the axis. What
// the primitives cannot build is not guessed: a rounded cylinder cap, an axis of no length or a size or
// count out of range gives no output, and the mesh fed by it keeps the shape it was saved with.
// createUVs (.cuv) is kept; the primitives always carry the host's default UV layout.
#include <host/dag/BuiltInNodes.h>
#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <maya/MDataBlock.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>

#include "graph/BuiltInTypes.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

namespace host {

namespace {

// What a primitive reads from its node: numbers by attribute name.
struct PrimitiveValues {
    Node& node;

    double number(const char* name, double fallback) const {
        const Attribute* attribute = node.findAttribute(name);
        if (attribute == nullptr) {
            return fallback;
        }
        const Value value = node.readValue(PlugPath(attribute));
        const double* number = std::get_if<double>(&value);
        return number != nullptr ? *number : fallback;
    }
    // A count held by two attributes: the first one off its default wins.
    int count(const char* first, const char* second, int fallback) const {
        const double a = number(first, fallback);
        const double b = number(second, fallback);
        const double chosen = a != fallback ? a : b;
        return std::isfinite(chosen) && std::fabs(chosen) < 1e9 ? static_cast<int>(chosen) : -1;
    }
    // The axis the primitive's up (+Y) is turned to, as given (not normalized).
    MVector axis() const {
        const Attribute* axis = node.findAttribute("axis");
        MVector direction;
        for (unsigned int i = 0; i < 3; ++i) {
            const Value value = node.readValue(PlugPath(axis).child(axis->children[i].get()));
            const double* number = std::get_if<double>(&value);
            direction[i] = number != nullptr ? *number : 0.0;
        }
        return direction;
    }
};

using PrimitiveBuilder = std::function<std::shared_ptr<const MeshGeometry>(const PrimitiveValues&)>;

const Attribute* outputAttribute = nullptr;

class PrimitiveNode : public MPxNode {
public:
    explicit PrimitiveNode(PrimitiveBuilder build) : build_(std::move(build)) {}

    MStatus compute(const MPlug& plug, MDataBlock&) override {
        if (attributeOf(plug.attribute()).get() != outputAttribute) {
            return MStatus::kUnknownParameter;
        }
        Node& node = *nodeOf(thisMObject());
        const PrimitiveValues values{node};
        const MVector axis = values.axis();
        const auto geometry = turnedToAxis(build_(values), axis.x, axis.y, axis.z);
        const PlugPath output(outputAttribute);
        node.storeValue(output, geometry != nullptr ? MObject(std::make_shared<MeshDataObject>(geometry))
                                                    : MObject());
        node.markClean(output);
        return MStatus::kSuccess;
    }

private:
    PrimitiveBuilder build_;
};

// A number attribute that changes the output.
struct Input {
    const char* longName;
    const char* shortName;
    MFnNumericData::Type type;
    double defaultValue;
};

MStatus addPrimitiveAttributes(std::initializer_list<Input> inputs) {
    const MObject output(
        outputAttribute->owner->attributes()[static_cast<std::size_t>(outputAttribute->index)]);
    MFnNumericAttribute numeric;
    for (const Input& input : inputs) {
        const MObject attribute =
            numeric.create(input.longName, input.shortName, input.type, input.defaultValue);
        MPxNode::addAttribute(attribute);
        MPxNode::attributeAffects(attribute, output);
    }
    return MStatus::kSuccess;
}

constexpr MFnNumericData::Type kDouble = MFnNumericData::kDouble;
constexpr MFnNumericData::Type kInt = MFnNumericData::kInt;

MStatus initializeCube(NodeType&) {
    return addPrimitiveAttributes({{"width", "w", kDouble, 1.0},
                                   {"height", "h", kDouble, 1.0},
                                   {"depth", "d", kDouble, 1.0},
                                   {"subdivisionsWidth", "sw", kInt, 1.0},
                                   {"subdivisionsHeight", "sh", kInt, 1.0},
                                   {"subdivisionsDepth", "sd", kInt, 1.0},
                                   {"subdivisionsX", "sx", kInt, 1.0},
                                   {"subdivisionsY", "sy", kInt, 1.0},
                                   {"subdivisionsZ", "sz", kInt, 1.0},
                                   {"createUVs", "cuv", kInt, 3.0}});
}

MStatus initializePlane(NodeType&) {
    return addPrimitiveAttributes({{"width", "w", kDouble, 1.0},
                                   {"height", "h", kDouble, 1.0},
                                   {"subdivisionsWidth", "sw", kInt, 10.0},
                                   {"subdivisionsHeight", "sh", kInt, 10.0},
                                   {"subdivisionsX", "sx", kInt, 10.0},
                                   {"subdivisionsY", "sy", kInt, 10.0},
                                   {"createUVs", "cuv", kInt, 1.0}});
}

MStatus initializeCylinder(NodeType&) {
    return addPrimitiveAttributes({{"radius", "r", kDouble, 1.0},
                                   {"height", "h", kDouble, 2.0},
                                   {"subdivisionsAxis", "sa", kInt, 20.0},
                                   {"subdivisionsHeight", "sh", kInt, 1.0},
                                   {"subdivisionsCaps", "sc", kInt, 0.0},
                                   {"subdivisionsX", "sx", kInt, 20.0},
                                   {"subdivisionsY", "sy", kInt, 1.0},
                                   {"subdivisionsZ", "sz", kInt, 0.0},
                                   {"roundCap", "rcp", kInt, 0.0},
                                   {"createUVs", "cuv", kInt, 1.0}});
}

MStatus initializeSphere(NodeType&) {
    return addPrimitiveAttributes({{"radius", "r", kDouble, 1.0},
                                   {"subdivisionsAxis", "sa", kInt, 20.0},
                                   {"subdivisionsHeight", "sh", kInt, 20.0},
                                   {"subdivisionsX", "sx", kInt, 20.0},
                                   {"subdivisionsY", "sy", kInt, 20.0},
                                   {"createUVs", "cuv", kInt, 2.0}});
}

std::shared_ptr<const MeshGeometry> buildCube(const PrimitiveValues& v) {
    return makeCube(v.number("w", 1.0), v.number("h", 1.0), v.number("d", 1.0), v.count("sw", "sx", 1),
                    v.count("sh", "sy", 1), v.count("sd", "sz", 1));
}

std::shared_ptr<const MeshGeometry> buildPlane(const PrimitiveValues& v) {
    return makePlane(v.number("w", 1.0), v.number("h", 1.0), v.count("sw", "sx", 10),
                     v.count("sh", "sy", 10));
}

std::shared_ptr<const MeshGeometry> buildCylinder(const PrimitiveValues& v) {
    if (v.number("rcp", 0.0) != 0.0) {
        return nullptr; // rounded caps are not built
    }
    return makeCylinder(v.number("r", 1.0), v.number("h", 2.0), v.count("sa", "sx", 20),
                        v.count("sh", "sy", 1), v.count("sc", "sz", 0));
}

std::shared_ptr<const MeshGeometry> buildSphere(const PrimitiveValues& v) {
    return makeSphere(v.number("r", 1.0), v.count("sa", "sx", 20), v.count("sh", "sy", 20));
}

void registerPrimitive(NodeRegistry& registry, const char* name, const char (&id)[5], PrimitiveBuilder build,
                       MStatus (*initialize)(NodeType&)) {
    auto type = std::make_shared<NodeType>();
    type->name = name;
    type->id = MTypeId(fourCharacterId(id));
    type->apiType = MFn::kDependencyNode;
    type->kind = NodeKind::Dependency;
    type->parent = registry.find("polyPrimitive");
    type->create = [build] { return std::make_unique<PrimitiveNode>(build); };
    registry.registerBuiltIn(type, initialize);
}

// The abstract base of the primitives: the output and the axis they are built around.
MStatus initializePrimitiveBase(NodeType&) {
    MFnTypedAttribute typed;
    const MObject output = typed.create("output", "out", MFnData::kMesh);
    typed.setWritable(false);
    typed.setStorable(false);
    MPxNode::addAttribute(output);
    outputAttribute = attributeOf(output).get();

    MFnNumericAttribute numeric;
    MObject axisChildren[3];
    const char* const axisLong[3] = {"axisX", "axisY", "axisZ"};
    const char* const axisShort[3] = {"axx", "axy", "axz"};
    for (int i = 0; i < 3; ++i) {
        axisChildren[i] =
            numeric.create(axisLong[i], axisShort[i], MFnNumericData::kDouble, i == 1 ? 1.0 : 0.0);
    }
    const MObject axis = numeric.create("axis", "ax", axisChildren[0], axisChildren[1], axisChildren[2]);
    MPxNode::addAttribute(axis);
    MPxNode::attributeAffects(axis, output);
    for (const MObject& child : axisChildren) {
        MPxNode::attributeAffects(child, output);
    }
    return MStatus::kSuccess;
}

} // namespace

void registerPrimitiveNodeTypes(NodeRegistry& registry) {
    auto base = std::make_shared<NodeType>();
    base->name = "polyPrimitive";
    base->id = MTypeId(fourCharacterId("PPRM"));
    base->kind = NodeKind::Dependency;
    base->abstract = true;
    base->parent = registry.find("node");
    registry.registerBuiltIn(base, initializePrimitiveBase);
    registerPrimitive(registry, "polyCube", "PCUB", buildCube, initializeCube);
    registerPrimitive(registry, "polyPlane", "PPLN", buildPlane, initializePlane);
    registerPrimitive(registry, "polyCylinder", "PCYL", buildCylinder, initializeCylinder);
    registerPrimitive(registry, "polySphere", "PSPH", buildSphere, initializeSphere);
}

} // namespace host
