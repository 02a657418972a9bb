// The "mesh" shape: with a connected inMesh it passes that mesh to outMesh; without one it holds
// its own geometry in outMesh (set through MFnMesh or the plug). An input from a node the host cannot
// evaluate leaves the mesh its own geometry, with a warning naming that node. worldMesh[0] is outMesh placed
// in the world by the shape's world matrix.

#include <host/dag/BuiltInNodes.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <host/graph/Scene.h>
#include <host/values/MessageLog.h>
#include <maya/MDataBlock.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>

#include "graph/BuiltInTypes.h"

#include <string>

namespace host {

namespace {

struct MeshAttributes {
    const Attribute* inMesh = nullptr;
    const Attribute* outMesh = nullptr;
    const Attribute* worldMesh = nullptr;
};

MeshAttributes mesh;

std::shared_ptr<const MeshGeometry> geometryOf(const Value& value) {
    const MObject* data = std::get_if<MObject>(&value);
    if (data == nullptr || data->isNull()) {
        return nullptr;
    }
    return data->object()->meshGeometry();
}

// The geometry with every point multiplied by the matrix (shared unchanged for the identity).
std::shared_ptr<const MeshGeometry> placed(const std::shared_ptr<const MeshGeometry>& geometry,
                                           const MMatrix& m) {
    if (geometry == nullptr || m == MMatrix::identity) {
        return geometry;
    }
    std::vector<float> points(geometry->pointArray().size());
    const float* source = geometry->points();
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
        const double x = source[i];
        const double y = source[i + 1];
        const double z = source[i + 2];
        const double w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
        const double scale = w != 0.0 ? 1.0 / w : 1.0;
        points[i] = static_cast<float>((x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) * scale);
        points[i + 1] = static_cast<float>((x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) * scale);
        points[i + 2] = static_cast<float>((x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]) * scale);
    }
    std::string error;
    return geometry->withPoints(std::move(points), &error);
}

MObject dataFor(std::shared_ptr<const MeshGeometry> geometry) {
    if (geometry == nullptr) {
        return MObject();
    }
    return MObject(std::make_shared<MeshDataObject>(std::move(geometry)));
}

class MeshNode : public MPxNode, public NodeExtension {
public:
    MStatus compute(const MPlug& plug, MDataBlock&) override {
        Node& node = *hostNode();
        const Attribute* attribute = attributeOf(plug.attribute()).get();
        if (attribute == mesh.outMesh) {
            // Without an input the stored geometry is the mesh's own.
            if (const Connection* input = node.incomingCovering(PlugPath(mesh.inMesh))) {
                const auto geometry = geometryOf(node.readValue(PlugPath(mesh.inMesh)));
                if (geometry != nullptr || !keepsSavedShape(node, *input)) {
                    node.storeValue(PlugPath(mesh.outMesh), dataFor(geometry));
                }
            }
            node.markClean(PlugPath(mesh.outMesh));
            return MStatus::kSuccess;
        }
        if (attribute == mesh.worldMesh) {
            const PlugPath first(mesh.worldMesh, {0u});
            const Value world = node.readValue(PlugPath(dagAttributes().worldMatrix, {0u}));
            const MMatrix* matrix = std::get_if<MMatrix>(&world);
            const auto geometry = geometryOf(node.readValue(PlugPath(mesh.outMesh)));
            node.storeValue(first, dataFor(placed(geometry, matrix != nullptr ? *matrix : MMatrix())));
            node.markClean(first);
            return MStatus::kSuccess;
        }
        return MStatus::kUnknownParameter;
    }

    std::shared_ptr<const MeshGeometry> meshGeometry(Node& node, MStatus* status) override {
        const auto geometry = geometryOf(node.readValue(PlugPath(mesh.outMesh)));
        if (status != nullptr) {
            *status = geometry != nullptr ? MStatus::kSuccess : MStatus::kFailure;
        }
        return geometry;
    }

    MStatus setMeshGeometry(Node& node, std::shared_ptr<const MeshGeometry> geometry) override {
        if (geometry == nullptr) {
            return MStatus::kInvalidParameter;
        }
        if (!node.inScene()) {
            node.storeValue(PlugPath(mesh.outMesh), dataFor(std::move(geometry)));
            node.markClean(PlugPath(mesh.outMesh));
            return MStatus::kSuccess;
        }
        return currentScene().setValue(node, PlugPath(mesh.outMesh), dataFor(std::move(geometry)), nullptr);
    }

private:
    // The source whose missing output was reported already: a mesh reports its unevaluable input once.
    std::string reportedSource_;

    Node* hostNode() const { return nodeOf(thisMObject()).get(); }

    // An input that makes no mesh leaves the mesh with the geometry it holds (the shape it was saved
    // with) when the source is a node the host cannot evaluate (modelling history such as polyBevel,
    // a node of a missing plug-in) or a primitive it does not build; the first time, it says so by
    // name. A deformer or mesh that has no geometry to pass on empties the mesh as before.
    bool keepsSavedShape(Node& node, const Connection& input) {
        const Node* source = input.source;
        if (source == nullptr || passesGeometryOn(source->type())) {
            return false;
        }
        const Value saved = node.storedValue(PlugPath(mesh.outMesh));
        const MObject* data = std::get_if<MObject>(&saved);
        const bool hasSavedShape = data != nullptr && !data->isNull();
        if (reportedSource_ != source->name()) {
            reportedSource_ = source->name();
            displayMessage(MessageKind::Warning,
                           "mesh " + node.name() + ": its input comes from " + source->name() +
                               ", which velmora cannot evaluate; the mesh keeps its saved shape" +
                               (hasSavedShape ? "" : " (it has none)"));
        }
        return true;
    }

    // Nodes whose output is empty only when their own input is: meshes, deformers and the chain
    // nodes around them, plug-in nodes.
    static bool passesGeometryOn(const NodeType& type) {
        if (!type.builtIn) {
            return true;
        }
        for (const char* name : {"mesh", "skinCluster", "groupParts", "tweak"}) {
            if (type.isA(name)) {
                return true;
            }
        }
        return false;
    }
};

MStatus initializeMesh(NodeType&) {
    MFnTypedAttribute typed;
    const MObject inMesh = typed.create("inMesh", "i", MFnData::kMesh);
    typed.setStorable(false);
    MPxNode::addAttribute(inMesh);
    const MObject outMesh = typed.create("outMesh", "o", MFnData::kMesh);
    typed.setWritable(false);
    MPxNode::addAttribute(outMesh);
    const MObject worldMesh = typed.create("worldMesh", "w", MFnData::kMesh);
    typed.setWritable(false);
    typed.setStorable(false);
    typed.setArray(true);
    MPxNode::addAttribute(worldMesh);

    mesh.inMesh = attributeOf(inMesh).get();
    mesh.outMesh = attributeOf(outMesh).get();
    mesh.worldMesh = attributeOf(worldMesh).get();
    MPxNode::attributeAffects(inMesh, outMesh);
    MPxNode::attributeAffects(inMesh, worldMesh);
    MPxNode::attributeAffects(outMesh, worldMesh);
    const DagAttributes& dag = dagAttributes();
    for (const Attribute* placement : {dag.matrix, dag.parentMatrix}) {
        MPxNode::attributeAffects(
            MObject(placement->owner->attributes()[static_cast<std::size_t>(placement->index)]), worldMesh);
    }
    return MStatus::kSuccess;
}

} // namespace

void registerMeshNodeType(NodeRegistry& registry) {
    auto type = std::make_shared<NodeType>();
    type->name = "mesh";
    type->id = MTypeId(fourCharacterId("DMSH"));
    type->apiType = MFn::kMesh;
    type->kind = NodeKind::Shape;
    type->parent = registry.find("shape");
    type->create = [] { return std::make_unique<MeshNode>(); };
    registry.registerBuiltIn(type, initializeMesh);
}

} // namespace host
