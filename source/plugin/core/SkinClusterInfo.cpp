#include "core/SkinClusterInfo.h"

#include "core/MayaCompatibility.h"
#include "core/utils.h"

#include <maya/MFnMatrixData.h>
#include <maya/MMatrix.h>
#include <maya/MPlugArray.h>
#include <maya/MPoint.h>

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
    bindPreMatrixPlug = MayaCompatibility::findPlug(node, "bindPreMatrix", false, nullptr);
    matrixPlug = MayaCompatibility::findPlug(node, "matrix", false, nullptr);
    // Found on this node each time rather than kept per process: a handle kept past the module's unload
    // would outlive the load that found it.
    MStatus status;
    const MPlug weightList = MayaCompatibility::findPlug(node, "weightList", false, &status);
    MObject weights;
    if (status && Utils::findChildAttr(weightList.attribute(), "weights", weights)) {
        weightListPlug = weightList;
        weightsPlug = MayaCompatibility::findPlug(node, weights, false, nullptr);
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

void SkinClusterInfo::enumerateInfluenceChildren(unsigned int influence, std::vector<unsigned int>& children) {
    ensureInfluencesCached();
    children.clear();
    const Influence* parent = getInfluenceByLogicalId(influence);
    if (parent == nullptr || !parent->path.isValid()) {
        return;
    }
    for (const Influence& candidate : influences) {
        if (!candidate.path.isValid()) {
            continue;
        }
        MDagPath parentPath = candidate.path;
        if (parentPath.pop() && parentPath == parent->path) {
            children.push_back(candidate.logicalIndex);
        }
    }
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
