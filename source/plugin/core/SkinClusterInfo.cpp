#include "core/SkinClusterInfo.h"

#include "core/MayaCompatibility.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/utils.h"

#include <maya/MFnMatrixData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlugArray.h>
#include <maya/MPoint.h>

#include <algorithm>
#include <set>

MObject SkinClusterInfo::attrWeightList;
MObject SkinClusterInfo::attrWeights;

namespace {

// Joint "type" value whose label text lives in "otherType".
constexpr int JOINT_TYPE_OTHER = 18;

// The position that a matrix plug's transform gives the origin. The bind pre-matrix is the inverse of
// the influence's world matrix at bind time, so it is inverted to get a position back.
template <bool INVERT> MVector getTranslationFromMatrixPlug(const MPlug& plug) {
    MObject data;
    plug.getValue(data);
    MMatrix matrix = MFnMatrixData(data).matrix();
    if (INVERT) {
        matrix = matrix.inverse();
    }
    const MPoint position = MPoint(0, 0, 0, 1) * matrix;
    return MVector(position.x, position.y, position.z);
}

} // namespace

SkinClusterInfo::SkinClusterInfo(const MObject& skinCluster) : node(skinCluster), skinCluster(skinCluster) {
    discoverSkinClusterAttributes();
    bindPreMatrixPlug = MayaCompatibility::findPlug(node, "bindPreMatrix", false, nullptr);
    matrixPlug = MayaCompatibility::findPlug(node, "matrix", false, nullptr);
    weightListPlug = MayaCompatibility::findPlug(node, attrWeightList, false, nullptr);
    weightsPlug = MayaCompatibility::findPlug(node, attrWeights, false, nullptr);
}

void SkinClusterInfo::discoverSkinClusterAttributes() {
    if (!attrWeights.isNull()) {
        return;
    }
    MStatus status;
    const MPlug weightList = MayaCompatibility::findPlug(node, "weightList", false, &status);
    if (!status) {
        return;
    }
    MObject weights;
    if (Utils::findChildAttr(weightList.attribute(), "weights", weights)) {
        attrWeightList = weightList.attribute();
        attrWeights = weights;
    }
}

void SkinClusterInfo::listInfluences(std::vector<Influence>& list) {
    list.clear();
    const unsigned int elementCount = matrixPlug.numElements();
    list.reserve(elementCount);
    MPlugArray sources;
    for (unsigned int i = 0; i < elementCount; i++) {
        const MPlug element = matrixPlug.elementByPhysicalIndex(i);
        Influence influence;
        influence.logicalIndex = element.logicalIndex();

        if (element.connectedTo(sources, true, false) && sources.length() > 0) {
            const MObject source = sources[0].node();
            if (source.hasFn(MFn::kDagNode)) {
                MDagPath::getAPathTo(source, influence.path);
            } else {
                influence.name = MFnDependencyNode(source).name();
            }
        } else {
            influence.name = "disconnected";
        }

        influence.pivot = getInfluencePreBindPivot(influence.logicalIndex);
        influence.currentPivot = getInfluenceCurrentPivot(influence.logicalIndex);
        readInfluenceLabel(influence);
        list.push_back(influence);
    }
}

void SkinClusterInfo::ensureInfluencesCached() {
    if (influences.empty()) {
        listInfluences(influences);
    }
}

const SkinClusterInfo::Influence* SkinClusterInfo::getInfluenceByLogicalId(unsigned int logicalIndex) const {
    for (const Influence& influence : influences) {
        if (influence.logicalIndex == logicalIndex) {
            return &influence;
        }
    }
    return nullptr;
}

MVector SkinClusterInfo::getInfluencePreBindPivot(unsigned int logicalIndex) {
    return getTranslationFromMatrixPlug<true>(bindPreMatrixPlug.elementByLogicalIndex(logicalIndex));
}

MVector SkinClusterInfo::getInfluenceCurrentPivot(unsigned int logicalIndex) {
    return getTranslationFromMatrixPlug<false>(matrixPlug.elementByLogicalIndex(logicalIndex));
}

void SkinClusterInfo::readInfluenceLabel(Influence& influence) {
    influence.labelSide = 0;
    influence.labelText = "";

    // Influences that are not joints (or not DAG nodes at all) lack these attributes: they keep the
    // centre side and no label.
    const MObject influenceNode = influence.path.node();
    int side = 0;
    if (!MayaCompatibility::getValue(influenceNode, "side", side)) {
        return;
    }
    influence.labelSide = (side == 1 || side == 2) ? side : 0;

    int type = 0;
    if (!MayaCompatibility::getValue(influenceNode, "type", type)) {
        return;
    }
    if (type == JOINT_TYPE_OTHER &&
        !MayaCompatibility::getValue(influenceNode, "otherType", influence.labelText)) {
        return;
    }
    if (influence.labelText.length() == 0 && type >= 1) {
        influence.labelText = MString("type") + type;
    }
}

namespace {

void warnInvalidVertex(unsigned int vertex, unsigned int vertexCount) {
    MString message;
    message.format("Velmora: weight values were found for vertex ^1s but mesh only has ^2s vertices",
                   MString() + vertex, MString() + vertexCount);
    MGlobal::displayWarning(message);
}

void warnInvalidInfluence(unsigned int influence) {
    MString message;
    message.format("Velmora: weight values were found for invalid influence index ^1s",
                   MString() + influence);
    MGlobal::displayWarning(message);
}

// The layer's columns follow the cluster's "matrix" element order, and the layer holds exactly the
// cluster's weights afterwards: what the cluster does not store reads as 0.
void readInfluenceWeights(SkinClusterInfo& info, SkinLayer& layer) {
    InfluenceWeightsMap& map = layer.influenceWeightList;
    MIntArray logicalIndices;
    info.matrixPlug.getExistingArrayAttributeIndices(logicalIndices);
    map.reserveInfluenceMappingMemory(logicalIndices.length(), false);
    if (map.isInitialized()) {
        std::fill(map.getVertWeights(),
                  map.getVertWeights() + size_t(map.getNumVerts()) * map.getNumInfluences(), 0.0f);
    }
    for (int logical : logicalIndices) {
        map.addInfluenceMapping(static_cast<unsigned int>(logical));
    }

    const unsigned int vertexCount = map.getNumVerts();
    // Each unknown influence index is reported once, however many vertices carry it.
    std::set<unsigned int> reportedInfluences;
    std::set<unsigned int> invalidInfluences;
    const unsigned int vertexElements = info.weightListPlug.numElements();
    for (unsigned int i = 0; i < vertexElements; i++) {
        const MPlug vertexPlug = info.weightListPlug.elementByPhysicalIndex(i);
        const unsigned int vertex = vertexPlug.logicalIndex();
        if (vertex >= vertexCount) {
            warnInvalidVertex(vertex, vertexCount);
            continue;
        }
        const MPlug weights = vertexPlug.child(SkinClusterInfo::attrWeights);
        const unsigned int influenceElements = weights.numElements();
        for (unsigned int j = 0; j < influenceElements; j++) {
            const MPlug weight = weights.elementByPhysicalIndex(j);
            const unsigned int influence = weight.logicalIndex();
            Weight* target = map.getLogicalInfluence(influence, vertex);
            if (target == nullptr) {
                invalidInfluences.insert(influence);
                continue;
            }
            *target = weight.asFloat();
        }
        for (unsigned int influence : invalidInfluences) {
            if (reportedInfluences.insert(influence).second) {
                warnInvalidInfluence(influence);
            }
        }
    }
}

void readDqWeights(SkinClusterInfo& info, SkinLayer& layer) {
    const MPlug blendWeights = MayaCompatibility::findPlug(info.node, "blendWeights", false, nullptr);
    const unsigned int elementCount = blendWeights.numElements();
    if (elementCount == 0) {
        return;
    }
    const unsigned int vertexCount = layer.getManager().getMeshVertCount();
    SkinLayerWeightList& list = layer.dqWeights;
    list.resize(vertexCount, 0.0f);
    if (!list.isInitialized()) {
        return;
    }
    // Vertices without an element have a blend weight of 0 on the cluster.
    std::fill(list.getWeights(), list.getWeights() + list.getSize(), 0.0f);
    for (unsigned int i = 0; i < elementCount; i++) {
        const MPlug element = blendWeights.elementByPhysicalIndex(i);
        const unsigned int vertex = element.logicalIndex();
        if (vertex < vertexCount && vertex < list.getSize()) {
            list.setWeight(vertex, element.asFloat());
        }
    }
}

} // namespace

void SkinClusterInfo::readSkinClusterWeights(SkinLayer& layer) {
    readInfluenceWeights(*this, layer);
    readDqWeights(*this, layer);
}
