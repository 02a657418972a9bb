// The nodes that sit around a deformer in the host's deformer chain:
//   mesh(Orig).outMesh -> groupParts.inputGeometry -> tweak.input[0].inputGeometry
//   tweak.outputGeometry[0] -> groupParts.inputGeometry -> skinCluster.input[0].inputGeometry
// "groupParts" passes its input geometry through (its component list, usually vtx[*], names the
// members of a group and does not change the points). "tweak" adds its per-vertex offsets to input[k]'s
// points: vlist[k].vertex[i] in older files, plist[k].controlPoints[i] in newer ones (both when a file
// gives both; files mostly hold zeros there). "groupId", "objectSet" and
// "dagPose" hold what files give them (group ids, set membership, the bind pose) and evaluate nothing.
#include <host/dag/BuiltInNodes.h>
#include <host/geometry/DeformerInput.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <maya/MDataBlock.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>

#include "graph/BuiltInTypes.h"

#include <string>

namespace host {

namespace {

// Filled once by initializeGroupParts and null until then. GroupPartsNode::compute compares the
// requested attribute with outputGeometry by address, so these must be the very attributes added
// to the node type, not equal copies.
struct GroupPartsAttributes {
    const Attribute* inputGeometry = nullptr;
    const Attribute* outputGeometry = nullptr;
};

// The same arrangement for tweak. offset[axis] are the children of vertex and controlOffset[axis]
// those of controlPoint, with 0, 1, 2 standing for x, y, z, the order in which addOffsets lays
// them over the point array.
struct TweakAttributes {
    const Attribute* input = nullptr;
    const Attribute* inputGeometry = nullptr;
    const Attribute* outputGeometry = nullptr;
    const Attribute* vertex = nullptr;
    const Attribute* offset[3] = {nullptr, nullptr, nullptr};
    const Attribute* controlPoint = nullptr;
    const Attribute* controlOffset[3] = {nullptr, nullptr, nullptr};
};

// One set for the whole process, shared by all nodes of a type. The initialize functions must run
// before the first compute. The pointers own nothing, so the attributes have to outlive them.
GroupPartsAttributes groupParts;
TweakAttributes tweak;

// Missing geometry becomes a null MObject. deformerInputGeometry turns that back into a null
// pointer when the next node reads it, so an absent mesh travels down the chain as absent and not
// as an empty mesh.
MObject dataFor(std::shared_ptr<const MeshGeometry> geometry) {
    return geometry != nullptr ? MObject(std::make_shared<MeshDataObject>(std::move(geometry))) : MObject();
}

// A value that holds anything but a double counts as 0, which addOffsets treats as no offset.
double numberOf(const Value& value) {
    const double* number = std::get_if<double>(&value);
    return number != nullptr ? *number : 0.0;
}

// Stores the same shared geometry it received, so no points are copied however many of these nodes
// a chain has.
class GroupPartsNode : public MPxNode {
public:
    MStatus compute(const MPlug& plug, MDataBlock&) override {
        if (attributeOf(plug.attribute()).get() != groupParts.outputGeometry) {
            return MStatus::kUnknownParameter;
        }
        Node& node = *nodeOf(thisMObject());
        const PlugPath output(groupParts.outputGeometry);
        // Reading the input through deformerInputGeometry brings the upstream plug up to date
        // first. With no input geometry a null object is stored, and the output is still marked
        // clean and reported as success.
        node.storeValue(output, dataFor(deformerInputGeometry(node, PlugPath(groupParts.inputGeometry))));
        node.markClean(output);
        return MStatus::kSuccess;
    }
};

class TweakNode : public MPxNode {
public:
    // A request for one element, such as outputGeometry[2], computes only that element. A request
    // for the array as a whole computes one output for each input element that exists.
    MStatus compute(const MPlug& plug, MDataBlock&) override {
        if (attributeOf(plug.attribute()).get() != tweak.outputGeometry) {
            return MStatus::kUnknownParameter;
        }
        Node& node = *nodeOf(thisMObject());
        // Both a plug without indices and one whose index is kNoIndex mean the whole array, and
        // both fall through to the loop below.
        const unsigned int requested = plug.indices().empty() ? kNoIndex : plug.indices()[0];
        if (requested != kNoIndex) {
            tweakElement(node, requested);
            return MStatus::kSuccess;
        }
        // Output indices follow the input's and may have gaps: with input[0] and input[3] present,
        // outputGeometry[0] and outputGeometry[3] are stored and nothing in between.
        for (const unsigned int index : node.existingIndices(PlugPath(tweak.input))) {
            tweakElement(node, index);
        }
        return MStatus::kSuccess;
    }

private:
    // Value and clean mark both go to the path with the index, so computing one element leaves the
    // state of its siblings alone.
    static void tweakElement(Node& node, unsigned int index) {
        const PlugPath output(tweak.outputGeometry, {index});
        node.storeValue(output, dataFor(tweaked(node, index)));
        node.markClean(output);
    }

    // The input's points moved by the offsets of vlist[index] and plist[index]; the input itself when
    // none is set.
    static std::shared_ptr<const MeshGeometry> tweaked(Node& node, unsigned int index) {
        const auto input = deformerInputGeometry(node, PlugPath(tweak.inputGeometry, {index}));
        if (input == nullptr) {
            return nullptr;
        }
        // Being empty is the signal that no offset has been found yet. Both addOffsets calls share
        // this buffer, so the lists add up: 0.5 from vlist and 0.25 from plist on the same
        // coordinate move it by 0.75.
        std::vector<float> points;
        addOffsets(node, index, *input, tweak.vertex, tweak.offset, points);
        addOffsets(node, index, *input, tweak.controlPoint, tweak.controlOffset, points);
        // Handing back the input pointer itself spares a copy of the mesh in the usual case of
        // all-zero offsets.
        if (points.empty()) {
            return input;
        }
        // If withPoints yields no geometry, the unmoved input goes down the chain in its place, so
        // the nodes below still receive a mesh.
        std::string error;
        const auto moved = input->withPoints(std::move(points), &error);
        return moved != nullptr ? moved : input;
    }

    // Adds the offsets of one list (`perVertex`[index][v], with `axes` its children) to `points`, which
    // is filled from the input at the first offset that is not zero.
    static void addOffsets(Node& node, unsigned int index, const MeshGeometry& input,
                           const Attribute* perVertex, const Attribute* const (&axes)[3],
                           std::vector<float>& points) {
        const std::size_t vertexCount = static_cast<std::size_t>(input.vertexCount());
        // kNoIndex leaves the inner array open while index fixes the outer one, so this lists the
        // vertices present in one list element. Vertices without an entry are not visited and keep
        // their input position.
        for (const unsigned int v : node.existingIndices(PlugPath(perVertex, {index, kNoIndex}))) {
            if (v >= vertexCount) {
                continue; // offsets past the mesh's vertices move nothing
            }
            for (unsigned int axis = 0; axis < 3; ++axis) {
                // The axis attribute sits below two arrays, so its path needs both indices: the
                // list element first, then the vertex.
                const double offset = numberOf(node.readValue(PlugPath(axes[axis], {index, v})));
                // Skipping zeros is more than a shortcut. It keeps points empty when a list holds
                // nothing but zeros, which is what lets tweaked return its input unchanged.
                if (offset == 0.0) {
                    continue;
                }
                // The copy is made at most once for an element. If the first list already filled
                // the buffer, the second adds to the moved points and must not start again from
                // the input.
                if (points.empty()) {
                    points = input.pointArray();
                }
                // Points lie flat as x, y, z per vertex: the y of vertex 2 is at 3 * 2 + 1 = 7.
                // The check of v against vertexCount above keeps this index inside the array. The
                // sum is formed in double and then narrowed to float.
                points[3 * v + axis] = static_cast<float>(points[3 * v + axis] + offset);
            }
        }
    }
};

// Adds no compute of its own, for the types that only hold attributes.
class PlainNode : public MPxNode {};

// Gives the bare address of the attribute behind the handle, the same one that compute obtains
// from a plug and compares.
const Attribute* added(const MObject& attribute) {
    return attributeOf(attribute).get();
}

// setArray acts on the attribute the function set created last, so it has to follow create. It
// comes before addAttribute so that the node type receives a finished array attribute.
MObject messageArray(const char* longName, const char* shortName) {
    MFnMessageAttribute fn;
    const MObject attribute = fn.create(longName, shortName);
    fn.setArray(true);
    MPxNode::addAttribute(attribute);
    return attribute;
}

// The default is passed as a double whatever the type, so booleans are given as 0.0 and a short as
// -1.0.
MObject addNumber(const char* longName, const char* shortName, MFnNumericData::Type type, double value) {
    MFnNumericAttribute fn;
    const MObject attribute = fn.create(longName, shortName, type, value);
    MPxNode::addAttribute(attribute);
    return attribute;
}

MStatus initializeGroupId(NodeType&) {
    addNumber("groupId", "id", MFnNumericData::kInt, 0.0);
    return MStatus::kSuccess;
}

// One function set creates several attributes in turn, and its setters apply to the latest one.
// Each setStorable or setWritable must therefore stand before the next create, or it would change
// the wrong attribute.
MStatus initializeGroupParts(NodeType&) {
    MFnTypedAttribute typed;
    const MObject input = typed.create("inputGeometry", "ig", MFnData::kMesh);
    typed.setStorable(false);
    MPxNode::addAttribute(input);
    const MObject output = typed.create("outputGeometry", "og", MFnData::kMesh);
    typed.setWritable(false);
    typed.setStorable(false);
    MPxNode::addAttribute(output);
    const MObject components = typed.create("inputComponents", "ic", MFnData::kComponentList);
    MPxNode::addAttribute(components);
    const MObject groupId = addNumber("groupId", "gi", MFnNumericData::kInt, 0.0);
    // Declares which changes make the output dirty. compute reads only the geometry, yet a change
    // to the components or the group id also causes the output to be evaluated again.
    MPxNode::attributeAffects(input, output);
    MPxNode::attributeAffects(components, output);
    MPxNode::attributeAffects(groupId, output);
    groupParts.inputGeometry = added(input);
    groupParts.outputGeometry = added(output);
    return MStatus::kSuccess;
}

// Compounds are built from the inside out: children are created first, attached with addChild, and
// then only the parent is passed to addAttribute, which brings the children with it.
MStatus initializeTweak(NodeType&) {
    MFnTypedAttribute typed;
    MFnNumericAttribute numeric;
    MFnCompoundAttribute compound;
    const MObject inputGeometry = typed.create("inputGeometry", "ig", MFnData::kMesh);
    typed.setStorable(false);
    const MObject groupId = numeric.create("groupId", "gi", MFnNumericData::kInt, 0.0);
    const MObject input = compound.create("input", "ip");
    compound.addChild(inputGeometry);
    compound.addChild(groupId);
    compound.setArray(true);
    MPxNode::addAttribute(input);
    const MObject output = typed.create("outputGeometry", "og", MFnData::kMesh);
    typed.setArray(true);
    typed.setWritable(false);
    typed.setStorable(false);
    MPxNode::addAttribute(output);
    const MObject envelope = numeric.create("envelope", "en", MFnNumericData::kFloat, 1.0);
    MPxNode::addAttribute(envelope);

    const char* const longNames[3] = {"xVertex", "yVertex", "zVertex"};
    const char* const shortNames[3] = {"vx", "vy", "vz"};
    MObject offsets[3];
    for (int axis = 0; axis < 3; ++axis) {
        offsets[axis] = numeric.create(longNames[axis], shortNames[axis], MFnNumericData::kFloat, 0.0);
    }
    // Joins the three axis attributes into one numeric attribute with three children. It is an
    // array inside vlist, itself an array, which is why addOffsets addresses an offset with two
    // indices, as in vlist[0].vertex[5].yVertex.
    const MObject vertex = numeric.create("vertex", "vt", offsets[0], offsets[1], offsets[2]);
    numeric.setArray(true);
    const MObject vlist = compound.create("vlist", "vl");
    compound.addChild(vertex);
    compound.setArray(true);
    MPxNode::addAttribute(vlist);

    const char* const controlLong[3] = {"xValue", "yValue", "zValue"};
    const char* const controlShort[3] = {"xv", "yv", "zv"};
    MObject controlOffsets[3];
    for (int axis = 0; axis < 3; ++axis) {
        controlOffsets[axis] =
            numeric.create(controlLong[axis], controlShort[axis], MFnNumericData::kDouble, 0.0);
    }
    // Parallel to vertex under vlist, but with double children where those are float. The two
    // lists must keep the same nesting because one addOffsets serves both.
    const MObject controlPoints =
        numeric.create("controlPoints", "cp", controlOffsets[0], controlOffsets[1], controlOffsets[2]);
    numeric.setArray(true);
    const MObject plist = compound.create("plist", "pl");
    compound.addChild(controlPoints);
    compound.setArray(true);
    MPxNode::addAttribute(plist);

    // Parents are declared along with the leaves below, so the output becomes dirty whether a
    // whole list, a single vertex or one axis is set or connected.
    for (const MObject* source : {&input, &inputGeometry, &vlist, &vertex, &plist, &controlPoints}) {
        MPxNode::attributeAffects(*source, output);
    }
    for (int axis = 0; axis < 3; ++axis) {
        MPxNode::attributeAffects(offsets[axis], output);
        MPxNode::attributeAffects(controlOffsets[axis], output);
    }
    // compute and addOffsets work only through these pointers. An attribute that compute is to
    // read needs an entry here as well as its declaration above.
    tweak.input = added(input);
    tweak.inputGeometry = added(inputGeometry);
    tweak.outputGeometry = added(output);
    tweak.vertex = added(vertex);
    tweak.controlPoint = added(controlPoints);
    for (int axis = 0; axis < 3; ++axis) {
        tweak.offset[axis] = added(offsets[axis]);
        tweak.controlOffset[axis] = added(controlOffsets[axis]);
    }
    return MStatus::kSuccess;
}

MStatus initializeObjectSet(NodeType&) {
    messageArray("dagSetMembers", "dsm");
    messageArray("dnSetMembers", "dnsm");
    messageArray("groupNodes", "gn");
    messageArray("usedBy", "ub");
    MFnMessageAttribute message;
    MPxNode::addAttribute(message.create("partition", "pa"));
    addNumber("memberWireframeColor", "mwc", MFnNumericData::kShort, -1.0);
    addNumber("isLayer", "il", MFnNumericData::kBoolean, 0.0);
    addNumber("verticesOnlySet", "vo", MFnNumericData::kBoolean, 0.0);
    addNumber("edgesOnlySet", "eo", MFnNumericData::kBoolean, 0.0);
    addNumber("facetsOnlySet", "fo", MFnNumericData::kBoolean, 0.0);
    MFnTypedAttribute typed;
    MFnStringData text;
    MPxNode::addAttribute(typed.create("annotation", "an", MFnData::kString, text.create("")));
    return MStatus::kSuccess;
}

// The matrix function set is used twice, so setArray is called after each create to make both
// attributes arrays.
MStatus initializeDagPose(NodeType&) {
    MFnMatrixAttribute matrices;
    const MObject worldMatrix = matrices.create("worldMatrix", "wm");
    matrices.setArray(true);
    MPxNode::addAttribute(worldMatrix);
    const MObject xformMatrix = matrices.create("xformMatrix", "xm");
    matrices.setArray(true);
    MPxNode::addAttribute(xformMatrix);
    messageArray("members", "m");
    messageArray("parents", "p");
    MFnMessageAttribute message;
    MPxNode::addAttribute(message.create("world", "w"));
    addNumber("global", "g", MFnNumericData::kBoolean, 0.0);
    addNumber("bindPose", "bp", MFnNumericData::kBoolean, 0.0);
    return MStatus::kSuccess;
}

// The API knows these types only as dependency nodes: nothing asks for their own function sets.
template <typename Implementation>
void registerType(NodeRegistry& registry, const char* name, const char (&id)[5], MFn::Type apiType,
                  MStatus (*initialize)(NodeType&)) {
    // The id parameter is a reference to five characters, four plus the terminator, so a literal
    // of any other length does not compile. The parent is looked up by name at this moment, so
    // "node" has to be registered before these types.
    auto type = std::make_shared<NodeType>();
    type->name = name;
    type->id = MTypeId(fourCharacterId(id));
    type->apiType = apiType;
    type->kind = NodeKind::Dependency;
    type->parent = registry.find("node");
    type->create = [] { return std::make_unique<Implementation>(); };
    registry.registerBuiltIn(type, initialize);
}

} // namespace

// The template argument decides behaviour: groupParts and tweak get classes that compute, and the
// other three share PlainNode and differ only in the attributes their initialize function adds.
void registerDeformerChainNodeTypes(NodeRegistry& registry) {
    registerType<PlainNode>(registry, "groupId", "GPID", MFn::kDependencyNode, initializeGroupId);
    registerType<GroupPartsNode>(registry, "groupParts", "GPRT", MFn::kDependencyNode, initializeGroupParts);
    registerType<TweakNode>(registry, "tweak", "TWEK", MFn::kDependencyNode, initializeTweak);
    registerType<PlainNode>(registry, "objectSet", "OBJS", MFn::kDependencyNode, initializeObjectSet);
    registerType<PlainNode>(registry, "dagPose", "DGPS", MFn::kDependencyNode, initializeDagPose);
}

} // namespace host
