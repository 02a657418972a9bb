// The "skinCluster" deformer: outputGeometry[k] is input[k].inputGeometry deformed by host::skinPoints
// with the skinning matrix bindPreMatrix[i] * matrix[i] of each logical influence i.
#include <host/dag/BuiltInNodes.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <host/skinning/SkinClusterNode.h>
#include <host/skinning/Skinning.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>

#include "graph/BuiltInTypes.h"

#include <cmath>

namespace host {

namespace {

SkinClusterAttributes skin;

std::shared_ptr<const MeshGeometry> geometryOf(const Value& value) {
    const MObject* data = std::get_if<MObject>(&value);
    if (data == nullptr || data->isNull()) {
        return nullptr;
    }
    return data->object()->meshGeometry();
}

MMatrix matrixOf(const Value& value) {
    const MMatrix* matrix = std::get_if<MMatrix>(&value);
    return matrix != nullptr ? *matrix : MMatrix();
}

double numberOf(const Value& value, double fallback) {
    const double* number = std::get_if<double>(&value);
    return number != nullptr ? *number : fallback;
}

class SkinClusterNode : public MPxNode, public NodeExtension {
public:
    SkinWeightTable weights;
    std::vector<double> blendWeights;

    MStatus compute(const MPlug& plug, MDataBlock&) override {
        if (attributeOf(plug.attribute()).get() != skin.outputGeometry) {
            return MStatus::kUnknownParameter;
        }
        Node& node = *nodeOf(thisMObject());
        const unsigned int requested = plug.indices().empty() ? kNoIndex : plug.indices()[0];
        if (requested != kNoIndex) {
            deformElement(node, requested);
            return MStatus::kSuccess;
        }
        for (const unsigned int index : node.existingIndices(PlugPath(skin.input))) {
            deformElement(node, index);
        }
        return MStatus::kSuccess;
    }

    bool getInternalValue(const MPlug& plug, MDataHandle& handle) override {
        const Attribute* attribute = attributeOf(plug.attribute()).get();
        const std::vector<unsigned int>& indices = plug.indices();
        if (attribute == skin.weights && indices.size() == 2 && indices[0] != kNoIndex &&
            indices[1] != kNoIndex) {
            handle.set(weights.weight(indices[0], indices[1]));
            return true;
        }
        if (attribute == skin.blendWeights && indices.size() == 1 && indices[0] != kNoIndex) {
            handle.set(indices[0] < blendWeights.size() ? blendWeights[indices[0]] : 0.0);
            return true;
        }
        return false;
    }

    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override {
        const Attribute* attribute = attributeOf(plug.attribute()).get();
        const std::vector<unsigned int>& indices = plug.indices();
        if (attribute == skin.weights && indices.size() == 2 && indices[0] != kNoIndex &&
            indices[1] != kNoIndex) {
            const double value = handle.asDouble();
            // A weight the table cannot hold (negative, not finite) is refused rather than stored
            // beside it, so that the plug and MFnSkinCluster always agree.
            if (!(value >= 0.0) || !std::isfinite(value)) {
                return true;
            }
            if (indices[0] >= weights.numVertices()) {
                if (value == 0.0) {
                    return true;
                }
                weights.resize(indices[0] + 1);
            }
            weights.setWeight(indices[0], indices[1], value);
            return true;
        }
        if (attribute == skin.blendWeights && indices.size() == 1 && indices[0] != kNoIndex) {
            if (indices[0] >= blendWeights.size()) {
                blendWeights.resize(indices[0] + 1, 0.0);
            }
            blendWeights[indices[0]] = handle.asDouble();
            return true;
        }
        // weightList[v] itself holds nothing besides its weights.
        return attribute == skin.weightList;
    }

    bool internalArrayIndices(const MPlug& arrayPlug, std::vector<unsigned int>& indices) override {
        const Attribute* attribute = attributeOf(arrayPlug.attribute()).get();
        if (attribute == skin.weightList) {
            indices = weights.verticesWithRows();
            return true;
        }
        if (attribute == skin.weights) {
            const SkinWeightRow row = weights.row(arrayPlug.indices()[0]);
            indices.assign(row.influences, row.influences + row.size);
            return true;
        }
        if (attribute == skin.blendWeights) {
            indices.clear();
            for (unsigned int v = 0; v < blendWeights.size(); ++v) {
                if (blendWeights[v] != 0.0) {
                    indices.push_back(v);
                }
            }
            return true;
        }
        return false;
    }

private:
    void deformElement(Node& node, unsigned int index) {
        const PlugPath output(skin.outputGeometry, {index});
        const auto input = geometryOf(node.readValue(PlugPath(skin.inputGeometry, {index})));
        node.storeValue(output, input != nullptr
                                    ? MObject(std::make_shared<MeshDataObject>(deform(node, input)))
                                    : MObject());
        node.markClean(output);
    }

    std::shared_ptr<const MeshGeometry> deform(Node& node, const std::shared_ptr<const MeshGeometry>& input) {
        const double envelope = numberOf(node.readValue(PlugPath(skin.envelope)), 1.0);
        if (envelope == 0.0) {
            return input;
        }
        SkinningMatrices matrices;
        for (const unsigned int i : node.existingIndices(PlugPath(skin.matrix))) {
            const MMatrix world = matrixOf(node.readValue(PlugPath(skin.matrix, {i})));
            const MMatrix bindPre = matrixOf(node.readValue(PlugPath(skin.bindPreMatrix, {i})));
            matrices.set(i, bindPre * world);
        }
        SkinningInput setup;
        setup.points = input->points();
        setup.numVertices = static_cast<unsigned int>(input->vertexCount());
        setup.weights = &weights;
        setup.matrices = &matrices;
        setup.blendWeights = ArrayView<double>(blendWeights.data(), blendWeights.size());
        setup.skinningMethod = static_cast<int>(numberOf(node.readValue(PlugPath(skin.skinningMethod)), 0.0));
        setup.normalizeWeights =
            static_cast<int>(numberOf(node.readValue(PlugPath(skin.normalizeWeights)), 1.0));
        std::vector<float> points(input->pointArray().size());
        if (!skinPoints(setup, points.data())) {
            return input;
        }
        if (envelope != 1.0) {
            const float* original = input->points();
            for (std::size_t k = 0; k < points.size(); ++k) {
                points[k] = static_cast<float>(original[k] + envelope * (points[k] - original[k]));
            }
        }
        std::string error;
        const auto deformed = input->withPoints(std::move(points), &error);
        return deformed != nullptr ? deformed : input;
    }
};

SkinClusterNode* implementationOf(Node& node) {
    return dynamic_cast<SkinClusterNode*>(&node.implementation());
}

MObject addMatrixArray(const char* longName, const char* shortName) {
    MFnMatrixAttribute fn;
    const MObject attribute = fn.create(longName, shortName);
    fn.setArray(true);
    MPxNode::addAttribute(attribute);
    return attribute;
}

MObject makeNumber(const char* longName, const char* shortName, MFnNumericData::Type type, double value) {
    MFnNumericAttribute fn;
    return fn.create(longName, shortName, type, value);
}

MStatus initializeSkinCluster(NodeType&) {
    const MObject matrix = addMatrixArray("matrix", "ma");
    const MObject bindPreMatrix = addMatrixArray("bindPreMatrix", "pm");

    MFnNumericAttribute numeric;
    const MObject weights = numeric.create("weights", "w", MFnNumericData::kDouble, 0.0);
    numeric.setArray(true);
    numeric.setInternal(true);
    MFnCompoundAttribute compound;
    const MObject weightList = compound.create("weightList", "wl");
    compound.addChild(weights);
    compound.setArray(true);
    compound.setInternal(true);
    MPxNode::addAttribute(weightList);

    const MObject blendWeights = numeric.create("blendWeights", "bw", MFnNumericData::kDouble, 0.0);
    numeric.setArray(true);
    numeric.setInternal(true);
    MPxNode::addAttribute(blendWeights);

    const MObject skinningMethod = makeNumber("skinningMethod", "skm", MFnNumericData::kInt, 0.0);
    MPxNode::addAttribute(skinningMethod);
    const MObject normalizeWeights = makeNumber("normalizeWeights", "nw", MFnNumericData::kInt, 1.0);
    MPxNode::addAttribute(normalizeWeights);
    const MObject envelope = makeNumber("envelope", "en", MFnNumericData::kFloat, 1.0);
    numeric.setObject(envelope);
    numeric.setKeyable(true);
    MPxNode::addAttribute(envelope);

    MFnTypedAttribute typed;
    const MObject inputGeometry = typed.create("inputGeometry", "ig", MFnData::kMesh);
    typed.setStorable(false);
    const MObject input = compound.create("input", "ip");
    compound.addChild(inputGeometry);
    compound.setArray(true);
    MPxNode::addAttribute(input);
    const MObject outputGeometry = typed.create("outputGeometry", "og", MFnData::kMesh);
    typed.setArray(true);
    typed.setWritable(false);
    typed.setStorable(false);
    MPxNode::addAttribute(outputGeometry);

    for (const MObject* source : {&matrix, &bindPreMatrix, &weightList, &weights, &blendWeights,
                                  &skinningMethod, &normalizeWeights, &envelope, &input, &inputGeometry}) {
        MPxNode::attributeAffects(*source, outputGeometry);
    }

    skin.matrix = attributeOf(matrix).get();
    skin.bindPreMatrix = attributeOf(bindPreMatrix).get();
    skin.weightList = attributeOf(weightList).get();
    skin.weights = attributeOf(weights).get();
    skin.blendWeights = attributeOf(blendWeights).get();
    skin.skinningMethod = attributeOf(skinningMethod).get();
    skin.normalizeWeights = attributeOf(normalizeWeights).get();
    skin.input = attributeOf(input).get();
    skin.inputGeometry = attributeOf(inputGeometry).get();
    skin.outputGeometry = attributeOf(outputGeometry).get();
    skin.envelope = attributeOf(envelope).get();
    return MStatus::kSuccess;
}

} // namespace

const SkinClusterAttributes& skinClusterAttributes() {
    return skin;
}

SkinWeightTable* skinWeightsOf(Node& node) {
    SkinClusterNode* implementation = implementationOf(node);
    return implementation != nullptr ? &implementation->weights : nullptr;
}

std::vector<double>* blendWeightsOf(Node& node) {
    SkinClusterNode* implementation = implementationOf(node);
    return implementation != nullptr ? &implementation->blendWeights : nullptr;
}

void skinWeightsChanged(Node& node) {
    node.dirtyDownstream(PlugPath(skin.weightList), false);
}

void registerSkinClusterNodeType(NodeRegistry& registry) {
    auto type = std::make_shared<NodeType>();
    type->name = "skinCluster";
    type->id = MTypeId(fourCharacterId("FSKN"));
    type->apiType = MFn::kSkinClusterFilter;
    type->kind = NodeKind::Dependency;
    type->parent = registry.find("node");
    type->create = [] { return std::make_unique<SkinClusterNode>(); };
    registry.registerBuiltIn(type, initializeSkinCluster);
}

} // namespace host
