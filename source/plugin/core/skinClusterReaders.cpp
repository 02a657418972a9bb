#include "core/skinClusterReaders.h"

#include "core/MayaCompatibility.h"
#include "core/SkinClusterInfo.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"

#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <set>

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
    const MObject weightsAttribute = info.weightsPlug.attribute();
    // Each unknown influence index is reported once, however many vertices carry it.
    std::set<unsigned int> reportedInfluences;
    std::set<unsigned int> invalidInfluences;
    // The element indices are listed once per array: looking elements up by physical index lists them
    // again on every call, which made reading a mesh of a million vertices quadratic.
    MIntArray vertices;
    MIntArray influences;
    info.weightListPlug.getExistingArrayAttributeIndices(vertices);
    for (const int element : vertices) {
        const unsigned int vertex = static_cast<unsigned int>(element);
        if (vertex >= vertexCount) {
            warnInvalidVertex(vertex, vertexCount);
            continue;
        }
        const MPlug weights = info.weightListPlug.elementByLogicalIndex(vertex).child(weightsAttribute);
        weights.getExistingArrayAttributeIndices(influences);
        for (const int influenceElement : influences) {
            const unsigned int influence = static_cast<unsigned int>(influenceElement);
            const MPlug weight = weights.elementByLogicalIndex(influence);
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
    MIntArray vertices;
    blendWeights.getExistingArrayAttributeIndices(vertices);
    for (const int element : vertices) {
        const unsigned int vertex = static_cast<unsigned int>(element);
        if (vertex < vertexCount && vertex < list.getSize()) {
            list.setWeight(vertex, blendWeights.elementByLogicalIndex(vertex).asFloat());
        }
    }
}

} // namespace

void readSkinClusterWeights(const MObject& skinCluster, SkinLayer& layer) {
    SkinClusterInfo info(skinCluster);
    readInfluenceWeights(info, layer);
    readDqWeights(info, layer);
}
