// The "skinCluster" deformer: outputGeometry[k] is input[k].inputGeometry deformed by host::skinPoints.
// The input points are in the shape's object space; geomMatrix (.gm) is the shape's world matrix when
// it was bound. A point p goes to the world, is skinned there and comes back:
//     p' = sum_i w_i * p * gm * bindPreMatrix[i] * matrix[i] * gm^-1
// so each logical influence i skins with gm * bindPreMatrix[i] * matrix[i] * gm^-1 (for linear
// skinning exactly the same as moving the points; for dual quaternions the same while gm is rigid).
// The result stays in the shape's object space: moving the skinned shape's own transform afterwards
// moves the deformed mesh with it (the host's "double transformation" when the shape hangs under a
// joint it is bound to).
#include <host/dag/BuiltInNodes.h>
#include <host/geometry/DeformerInput.h>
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

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// Filled once by initializeSkinCluster. Plugs are recognized by comparing attribute pointers with
// these, so no names are looked up during evaluation.
SkinClusterAttributes skin;

// A value that holds no matrix counts as the identity, so an influence without a bindPreMatrix
// still skins with its world matrix alone.
MMatrix matrixOf(const Value& value) {
    const MMatrix* matrix = std::get_if<MMatrix>(&value);
    return matrix != nullptr ? *matrix : MMatrix();
}

// Numeric plugs are read as doubles, including the integer ones, which the caller casts back.
double numberOf(const Value& value, double fallback) {
    const double* number = std::get_if<double>(&value);
    return number != nullptr ? *number : fallback;
}

// What the last deformation was made from, so that the next one, when only some weight rows changed,
// deforms those rows alone over a copy of its result.
struct LastDeformation {
    unsigned int index = 0;
    // Compared by pointer, not by content: a new geometry object counts as a new input even if its
    // points are equal.
    std::shared_ptr<const MeshGeometry> input;
    std::shared_ptr<const MeshGeometry> output;
    std::vector<unsigned int> influences;
    std::vector<MMatrix> matrices;
    double envelope = 1.0;
    int skinningMethod = 0;
    int normalizeWeights = 0;

    // Leaves out output, because the setup being compared has not produced one yet. Matrices and
    // envelope must match exactly; the slightest joint movement asks for a full deformation.
    bool sameSetup(const LastDeformation& other) const {
        return index == other.index && input == other.input && influences == other.influences &&
               matrices == other.matrices && envelope == other.envelope &&
               skinningMethod == other.skinningMethod && normalizeWeights == other.normalizeWeights;
    }
};

// Weights and blend weights live in this object instead of the data block. The internal value
// methods expose them as plugs, while deform() reads them directly.
class SkinClusterNode : public MPxNode, public NodeExtension {
public:
    SkinWeightTable weights;
    // Indexed by vertex. It may be shorter than the mesh, and vertices past its end read as 0.
    std::vector<double> blendWeights;
    // Set when blend weights were written since the last deformation.
    bool blendWeightsChanged = true;

    MStatus compute(const MPlug& plug, MDataBlock&) override {
        if (attributeOf(plug.attribute()).get() != skin.outputGeometry) {
            return MStatus::kUnknownParameter;
        }
        Node& node = *nodeOf(thisMObject());
        // An unindexed request, for the array plug itself, is answered by computing an output for
        // each existing input element.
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
        // Both indices must be concrete: weightList[3].weights[7] is answered here, while a plug
        // that still stands for a whole array falls through.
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
                // Returning true reports the write as handled, so the refused value goes nowhere
                // and the earlier weight stays. The negated comparison above also catches NaN.
                return true;
            }
            if (indices[0] >= weights.numVertices()) {
                // A zero past the last row would only add empty rows, so the table does not grow
                // for it. A non-zero weight for vertex 7 grows it to 8 rows.
                if (value == 0.0) {
                    return true;
                }
                weights.resize(indices[0] + 1);
            }
            weights.setWeight(indices[0], indices[1], value);
            return true;
        }
        if (attribute == skin.blendWeights && indices.size() == 1 && indices[0] != kNoIndex) {
            // A deformation that sees this flag redoes all rows, as blend weight writes are not
            // tracked per vertex.
            blendWeightsChanged = true;
            if (indices[0] >= blendWeights.size()) {
                blendWeights.resize(indices[0] + 1, 0.0);
            }
            blendWeights[indices[0]] = handle.asDouble();
            return true;
        }
        // weightList[v] itself holds nothing besides its weights.
        return attribute == skin.weightList;
    }

    // Tells which elements exist, so that sparse arrays are walked by logical index rather than by
    // count.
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
                // Zeros are left out because they equal the default: values 0, 0.5, 0, 1 list
                // elements 1 and 3.
                if (blendWeights[v] != 0.0) {
                    indices.push_back(v);
                }
            }
            return true;
        }
        return false;
    }

private:
    // Holds one element's deformation only; the index stored in it tells which.
    LastDeformation last;
    // Kept as a member so its buffer is reused. In a partial deformation it also backs the vertex
    // view passed to skinPoints.
    std::vector<unsigned int> changedRows;

    void deformElement(Node& node, unsigned int index) {
        const PlugPath output(skin.outputGeometry, {index});
        const auto input = deformerInputGeometry(node, PlugPath(skin.inputGeometry, {index}));
        // The changed rows are taken from the table once and shared by no one else: with two
        // inputs, the first element would use them up and the second would miss them. Partial
        // updates are therefore limited to a single input.
        const bool single = node.existingIndices(PlugPath(skin.input)).size() <= 1;
        // Without input geometry a null object is stored, so no stale mesh stays on the output.
        // The plug is marked clean either way.
        node.storeValue(output,
                        input != nullptr
                            ? MObject(std::make_shared<MeshDataObject>(deform(node, input, index, single)))
                            : MObject());
        node.markClean(output);
    }

    std::shared_ptr<const MeshGeometry> deform(Node& node, const std::shared_ptr<const MeshGeometry>& input,
                                               unsigned int index, bool single) {
        // Describes the deformation about to be made. It is compared with last and replaces it
        // only after everything has succeeded.
        LastDeformation setup;
        setup.index = index;
        setup.input = input;
        setup.envelope = numberOf(node.readValue(PlugPath(skin.envelope)), 1.0);
        setup.skinningMethod = static_cast<int>(numberOf(node.readValue(PlugPath(skin.skinningMethod)), 0.0));
        setup.normalizeWeights =
            static_cast<int>(numberOf(node.readValue(PlugPath(skin.normalizeWeights)), 1.0));
        SkinningMatrices matrices;
        const MMatrix geometryMatrix = matrixOf(node.readValue(PlugPath(skin.geomMatrix)));
        // With an identity geomMatrix the conversion to the world and back would change nothing,
        // so the inverse and two products per influence are skipped.
        const bool placed = geometryMatrix != MMatrix::identity;
        const MMatrix geometryInverse = placed ? geometryMatrix.inverse() : MMatrix();
        for (const unsigned int i : node.existingIndices(PlugPath(skin.matrix))) {
            const MMatrix world = matrixOf(node.readValue(PlugPath(skin.matrix, {i})));
            const MMatrix bindPre = matrixOf(node.readValue(PlugPath(skin.bindPreMatrix, {i})));
            // Row vectors make this read left to right: to the world, into the joint's bind space,
            // out with its current matrix, back to object space. In the bind pose bindPre * world
            // is the identity, leaving gm * gm^-1, so points stay put up to rounding.
            matrices.set(i, placed ? geometryMatrix * bindPre * world * geometryInverse : bindPre * world);
        }
        setup.influences = matrices.influences();
        setup.matrices = matrices.matrices();

        // Only some rows written since a deformation of the same input, matrices and settings: those
        // rows are deformed again over a copy of its points, the rest is what it was.
        const bool allRows = weights.takeChangedRows(changedRows);
        // Everything apart from the listed rows must be unchanged for the old points to be
        // reusable. The vertex counts must agree too, since the old point array is copied and
        // indexed by the new input's vertices.
        const bool partial = single && !allRows && !blendWeightsChanged && last.output != nullptr &&
                             last.sameSetup(setup) && last.output->vertexCount() == input->vertexCount();
        // Cleared only after partial has read it. If a step below fails, last is emptied, which
        // forces a full deformation next time anyway.
        blendWeightsChanged = false;
        // Nothing differs from the last run, so the same geometry object is returned without
        // copying a point.
        if (partial && changedRows.empty()) {
            return last.output;
        }
        // At envelope 0 the result is the input itself. The changed rows have already been taken,
        // so last is dropped: keeping it would let a later partial run miss them.
        if (setup.envelope == 0.0) {
            last = LastDeformation();
            return input;
        }
        SkinningInput skinning;
        skinning.points = input->points();
        skinning.numVertices = static_cast<unsigned int>(input->vertexCount());
        skinning.weights = &weights;
        skinning.matrices = &matrices;
        skinning.blendWeights = ArrayView<double>(blendWeights.data(), blendWeights.size());
        skinning.skinningMethod = setup.skinningMethod;
        skinning.normalizeWeights = setup.normalizeWeights;
        std::vector<float> points;
        if (partial) {
            // Sorting serves both the removal of repeats and the binary search below. With 8
            // vertices, rows 9, 2, 9, 5 become 2, 5, 9 and finally 2, 5. Repeats must go because
            // the envelope blend below would otherwise be applied twice to a vertex.
            std::sort(changedRows.begin(), changedRows.end());
            changedRows.erase(std::unique(changedRows.begin(), changedRows.end()), changedRows.end());
            // Rows past the mesh have no point to move.
            changedRows.erase(std::lower_bound(changedRows.begin(), changedRows.end(), skinning.numVertices),
                              changedRows.end());
            // Starts from the last result, in which the untouched rows are already skinned and
            // blended.
            points = last.output->pointArray();
            skinning.vertices = ArrayView<unsigned int>(changedRows);
        } else {
            points.resize(input->pointArray().size());
        }
        // On failure the mesh passes through undeformed, and last is forgotten because it no
        // longer reflects the rows taken above.
        if (!skinPoints(skinning, points.data())) {
            last = LastDeformation();
            return input;
        }
        // Moves each coordinate part of the way from the input to the skinned position: input 2,
        // skinned 6 and envelope 0.25 give 3.
        if (setup.envelope != 1.0) {
            const float* original = input->points();
            const auto blend = [&](std::size_t k) {
                points[k] = static_cast<float>(original[k] + setup.envelope * (points[k] - original[k]));
            };
            // A partial run may blend only the rows just skinned. The others were blended last
            // time, and a second pass would pull them back towards the input: the 3 of the example
            // would become 2.25.
            if (partial) {
                for (const unsigned int v : changedRows) {
                    blend(3 * std::size_t(v)), blend(3 * std::size_t(v) + 1), blend(3 * std::size_t(v) + 2);
                }
            } else {
                for (std::size_t k = 0; k < points.size(); ++k) {
                    blend(k);
                }
            }
        }
        std::string error;
        // Takes over the point buffer, so points must not be used after this. A null result is
        // treated like failed skinning.
        const auto deformed = input->withPoints(std::move(points), &error);
        if (deformed == nullptr) {
            last = LastDeformation();
            return input;
        }
        // Set last, once the geometry exists. The cache and the caller then share the same const
        // object.
        setup.output = deformed;
        last = std::move(setup);
        return deformed;
    }
};

// Gives null for a node of another type, which the public accessors below pass on to their
// callers.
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

// Returns the attribute without adding it to the node type, so the caller can still set flags or
// make it a compound's child first.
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
    // Marks the values as internal, which routes access to the plug through getInternalValue and
    // setInternalValue instead of the data block.
    numeric.setInternal(true);
    MFnCompoundAttribute compound;
    const MObject weightList = compound.create("weightList", "wl");
    compound.addChild(weights);
    compound.setArray(true);
    compound.setInternal(true);
    // Only the parent is added; the weights child comes with it. The child has to be attached
    // before this call.
    MPxNode::addAttribute(weightList);

    // create() attaches the function set to the new attribute, so the flags set next apply to
    // blendWeights and no longer to weights.
    const MObject blendWeights = numeric.create("blendWeights", "bw", MFnNumericData::kDouble, 0.0);
    numeric.setArray(true);
    numeric.setInternal(true);
    MPxNode::addAttribute(blendWeights);

    const MObject skinningMethod = makeNumber("skinningMethod", "skm", MFnNumericData::kInt, 0.0);
    MPxNode::addAttribute(skinningMethod);
    // The default of 1 matches the fallback deform() uses when the plug holds no number; the two
    // should change together, as should those of envelope and skinningMethod.
    const MObject normalizeWeights = makeNumber("normalizeWeights", "nw", MFnNumericData::kInt, 1.0);
    MPxNode::addAttribute(normalizeWeights);
    const MObject envelope = makeNumber("envelope", "en", MFnNumericData::kFloat, 1.0);
    // makeNumber used a function set of its own, so this one must be pointed at the attribute
    // before setting flags. The array attributes below need the same step.
    numeric.setObject(envelope);
    numeric.setKeyable(true);
    MPxNode::addAttribute(envelope);

    MFnMatrixAttribute matrixFn;
    const MObject geomMatrix = matrixFn.create("geomMatrix", "gm");
    MPxNode::addAttribute(geomMatrix);
    // Bind settings kept for the tools that read them; the deformation does not use them.
    MPxNode::addAttribute(makeNumber("maxInfluences", "mi", MFnNumericData::kInt, 5.0));
    MPxNode::addAttribute(makeNumber("maintainMaxInfluences", "mmi", MFnNumericData::kBoolean, 0.0));
    const MObject dropoff = makeNumber("dropoff", "dpf", MFnNumericData::kDouble, 4.0);
    numeric.setObject(dropoff);
    numeric.setArray(true);
    MPxNode::addAttribute(dropoff);
    // Each influence's lock flag, fed by the joint's lockInfluenceWeights in host-written rigs.
    const MObject lockWeights = makeNumber("lockWeights", "lw", MFnNumericData::kBoolean, 0.0);
    numeric.setObject(lockWeights);
    numeric.setArray(true);
    MPxNode::addAttribute(lockWeights);

    MFnTypedAttribute typed;
    const MObject inputGeometry = typed.create("inputGeometry", "ig", MFnData::kMesh);
    // The mesh arrives through a connection, so it is not written out with the node.
    typed.setStorable(false);
    const MObject groupId = makeNumber("groupId", "gi", MFnNumericData::kInt, 0.0);
    // Reuses the compound function set, which from here on refers to input; weightList is already
    // finished.
    const MObject input = compound.create("input", "ip");
    compound.addChild(inputGeometry);
    compound.addChild(groupId);
    compound.setArray(true);
    MPxNode::addAttribute(input);
    const MObject outputGeometry = typed.create("outputGeometry", "og", MFnData::kMesh);
    typed.setArray(true);
    typed.setWritable(false);
    typed.setStorable(false);
    MPxNode::addAttribute(outputGeometry);

    // Lists what deform() depends on, with parents and children both named. An attribute newly
    // read there must be added here, or changing it would not dirty the output. The bind settings,
    // lockWeights and groupId are absent because the deformation does not read them.
    for (const MObject* source :
         {&matrix, &bindPreMatrix, &weightList, &weights, &blendWeights, &skinningMethod, &normalizeWeights,
          &envelope, &input, &inputGeometry, &geomMatrix}) {
        MPxNode::attributeAffects(*source, outputGeometry);
    }

    // From here on compute and the internal value methods can recognize their plugs; bindSkin
    // reads the same pointers through skinClusterAttributes().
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
    skin.geomMatrix = attributeOf(geomMatrix).get();
    return MStatus::kSuccess;
}

} // namespace

const SkinClusterAttributes& skinClusterAttributes() {
    return skin;
}

// Gives direct access to the table, bypassing the plugs. After writing through it, the output has
// to be dirtied with skinWeightsChanged. Null when the node is not a skinCluster.
SkinWeightTable* skinWeightsOf(Node& node) {
    SkinClusterNode* implementation = implementationOf(node);
    return implementation != nullptr ? &implementation->weights : nullptr;
}

std::vector<double>* blendWeightsOf(Node& node) {
    SkinClusterNode* implementation = implementationOf(node);
    return implementation != nullptr ? &implementation->blendWeights : nullptr;
}

// Starts from weightList, which affects outputGeometry. It only dirties; which rows need work is
// for the weight table to report at the next deformation.
void skinWeightsChanged(Node& node) {
    node.dirtyDownstream(PlugPath(skin.weightList), false);
}

void registerSkinClusterNodeType(NodeRegistry& registry) {
    auto type = std::make_shared<NodeType>();
    type->name = "skinCluster";
    type->id = MTypeId(fourCharacterId("FSKN"));
    type->apiType = MFn::kSkinClusterFilter;
    type->kind = NodeKind::Dependency;
    // The parent is looked up by name, so "node" has to be registered before this type.
    type->parent = registry.find("node");
    // Each node gets its own implementation, and with it its own weights and cached deformation.
    type->create = [] { return std::make_unique<SkinClusterNode>(); };
    registry.registerBuiltIn(type, initializeSkinCluster);
}

} // namespace host
