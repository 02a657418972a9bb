#include "core/vmSkinLayerDataNode.h"

#include "core/SkinLayerData.h"
#include "core/StatusException.h"
#include "core/entryPoint.h"
#include "core/layerDataStream.h"
#include "core/utils.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// The vertex count of the skin cluster's input mesh, which binding gives the stack; false when the skin
// cluster has no input mesh (binding then reports what it finds).
bool readInputMeshVertCount(const MObject& skinCluster, unsigned int& count) {
    MObjectArray inputs;
    if (!MFnGeometryFilter(skinCluster).getInputGeometry(inputs) || inputs.length() == 0) {
        return false;
    }
    MStatus status;
    const int vertexCount = MFnMesh(inputs[0]).numVertices(&status);
    if (!status) {
        return false;
    }
    count = static_cast<unsigned int>(vertexCount);
    return true;
}

} // namespace

const MString vmSkinLayerDataNode::NODENAME("vlm2SkinLayerData");
const MTypeId vmSkinLayerDataNode::NODEID(0x115A84);

MObject vmSkinLayerDataNode::attrData;
MObject vmSkinLayerDataNode::attrInfluenceMappingOptions;
MObject vmSkinLayerDataNode::attrSkinCluster;

void* vmSkinLayerDataNode::creator() {
    return new vmSkinLayerDataNode();
}

MStatus vmSkinLayerDataNode::initialize() {
    return runEntryPoint("initialising the layer data node", [] {
        MStatus status;
        MFnTypedAttribute typedAttribute;
        attrData = typedAttribute.create("layerData", "ld", SkinLayerData::id, MObject::kNullObj, &status);
        CHECK_STATUS("problem adding data attribute to node", status);
        typedAttribute.setStorable(true);
        typedAttribute.setConnectable(false);
        typedAttribute.setInternal(true);
        CHECK_STATUS("problem adding data attribute to node", addAttribute(attrData));

        MFnStringData stringData;
        const MObject emptyString = stringData.create("", &status);
        attrInfluenceMappingOptions =
            typedAttribute.create("influenceMappingOptions", "imo", MFnData::kString, emptyString, &status);
        CHECK_STATUS("problem adding influenceMappingOptions attribute to node", status);
        typedAttribute.setStorable(true);
        typedAttribute.setConnectable(false);
        typedAttribute.setKeyable(false);
        CHECK_STATUS("problem adding influenceMappingOptions attribute to node",
                     addAttribute(attrInfluenceMappingOptions));

        MFnMessageAttribute messageAttribute;
        attrSkinCluster = messageAttribute.create("skinCluster", "sc", &status);
        CHECK_STATUS("problem adding skin cluster attribute to node", status);
        CHECK_STATUS("problem adding skin cluster attribute to node", addAttribute(attrSkinCluster));
    });
}

vmSkinLayerDataNode::~vmSkinLayerDataNode() = default;

void vmSkinLayerDataNode::postConstructor() {
    // The node is the layer stack's only home: the host must never delete it because a connection went.
    setExistWithoutInConnections(true);
    setExistWithoutOutConnections(true);
}

MStatus vmSkinLayerDataNode::compute(const MPlug& plug, MDataBlock& block) {
    return runEntryPoint("computing the layer data node", [&] { block.setClean(plug); });
}

bool vmSkinLayerDataNode::getInternalValue(const MPlug& plug, MDataHandle& handle) {
    if (plug != attrData) {
        return MPxNode::getInternalValue(plug, handle);
    }
    bool handled = false;
    const MStatus status = runEntryPoint("getting layer data", [&] { handled = getLayerData(handle); });
    return status && handled;
}

bool vmSkinLayerDataNode::getLayerData(MDataHandle& handle) {
    // A fresh value each time, so that what the host saves is the stack as it is now.
    MStatus status;
    MFnPluginData pluginData;
    const MObject value = pluginData.create(SkinLayerData::id, &status);
    auto* layerData = status ? dynamic_cast<SkinLayerData*>(pluginData.data()) : nullptr;
    if (layerData == nullptr) {
        MGlobal::displayError("Velmora: could not create the layer data of " + name());
        return false;
    }
    layerData->setValue(manager);
    handle.set(value);
    return true;
}

bool vmSkinLayerDataNode::setInternalValue(const MPlug& plug, const MDataHandle& handle) {
    if (plug != attrData) {
        return MPxNode::setInternalValue(plug, handle);
    }
    bool handled = false;
    const MStatus status = runEntryPoint("setting layer data", [&] { handled = setLayerData(handle); });
    return status && handled;
}

bool vmSkinLayerDataNode::setLayerData(const MDataHandle& handle) {
    // The value comes from a scene file or a script: anything but our data type is refused, not trusted.
    auto* data = dynamic_cast<SkinLayerData*>(handle.asPluginData());
    if (data == nullptr) {
        MGlobal::displayError("Velmora: the layer data given to " + name() +
                              " is not a vlm2SkinLayerDataStorage value; its layers are unchanged");
        return false;
    }
    if (!data->hasPendingSegment()) {
        data->setValue(manager);
        return true;
    }
    // The bytes are kept only when the stack will be exactly what they hold: decoded whole into an
    // unbound stack that held nothing else.
    const bool intoEmptyStack = !manager.hasSkinCluster() && manager.getRootLayer()->getChildren().empty();
    SkinLayerManager::UnreadLayerData stored;
    if (intoEmptyStack) {
        stored.version = data->getSegmentVersion();
        stored.segment.assign(data->getSegment().get(), data->getSegment().get() + data->getSegment().size);
    }
    data->setValue(manager);
    const bool decoded = manager.unreadLayerData.empty();
    storedLayers = intoEmptyStack && decoded ? std::move(stored) : SkinLayerManager::UnreadLayerData();
    // New layers: a refused binding is reported again.
    refusedSkinCluster = MObject();
    return true;
}

SkinLayerManager* vmSkinLayerDataNode::getManager() {
    if (!manager.hasSkinCluster()) {
        bindManager();
    }
    return &manager;
}

void vmSkinLayerDataNode::bindManager() {
    MStatus status;
    const MPlug skinClusterPlug(thisMObject(), attrSkinCluster);
    MPlugArray connections;
    skinClusterPlug.connectedTo(connections, true, false, &status);
    CHECK_STATUS("could not get connections from skin cluster", status);
    if (connections.length() != 1) {
        return;
    }
    const MObject skinCluster = connections[0].node();
    if (!skinCluster.hasFn(MFn::kSkinClusterFilter)) {
        return;
    }

    MObjectArray outputs;
    CHECK_STATUS("get input geometry failed", MFnGeometryFilter(skinCluster).getOutputGeometry(outputs));
    if (outputs.length() != 1 || !outputs[0].hasFn(MFn::kMesh)) {
        return;
    }
    unsigned int meshVertCount = 0;
    const unsigned int stackVertCount = manager.getMeshVertCount();
    if (stackVertCount != 0 && readInputMeshVertCount(skinCluster, meshVertCount) &&
        meshVertCount != stackVertCount) {
        refuseBinding(skinCluster, meshVertCount);
        return;
    }
    manager.setTargetMesh(outputs[0]);
    manager.setSkinCluster(skinCluster);
    manager.mirrorConfigurationChanged();
    // Bound: from now on the stack itself is what the scene saves.
    storedLayers = SkinLayerManager::UnreadLayerData();
    refusedSkinCluster = MObject();
}

// Binding meets the mesh only after the layers were decoded: a scene gives the node its value before it
// connects the skin cluster. When the counts differ, the decoded layers are taken out again and the bytes
// they came from become the stack's unread layer data, as stored data this plug-in cannot read does: no
// layer code walks them, and the next save writes them back byte for byte. A stack without such bytes
// (not decoded whole from one stored value) keeps its layers, unbound, and is saved as it is, which
// loses nothing either.
void vmSkinLayerDataNode::refuseBinding(const MObject& skinCluster, unsigned int meshVertCount) {
    const unsigned int stackVertCount = manager.getMeshVertCount();
    if (!storedLayers.empty()) {
        unloadManager(manager);
        manager.unreadLayerData = std::move(storedLayers);
        storedLayers = SkinLayerManager::UnreadLayerData();
    }
    if (skinCluster == refusedSkinCluster && meshVertCount == refusedMeshVertCount) {
        return;
    }
    refusedSkinCluster = skinCluster;
    refusedMeshVertCount = meshVertCount;
    const std::string stored = std::to_string(stackVertCount);
    const std::string cluster = MFnDependencyNode(skinCluster).name().asChar();
    const std::string message =
        "Velmora: " + std::string(name().asChar()) + " holds layers for " + stored +
        " vertices, but the mesh of " + cluster + " has " + std::to_string(meshVertCount) +
        "; the layers are left unbound and the weights of " + cluster +
        " untouched. The layers are saved with the scene unchanged: give the mesh its " + stored +
        " vertices again and reopen the scene to use them.";
    MGlobal::displayError(MString(message.c_str()));
}

vmSkinLayerDataNode* vmSkinLayerDataNode::getNodeForSkinCluster(const MObject& skinCluster) {
    MStatus status;
    const MPlug message = MFnDependencyNode(skinCluster).findPlug("message", true, &status);
    if (!status) {
        return nullptr;
    }
    MPlugArray destinations;
    message.connectedTo(destinations, false, true);
    for (unsigned int i = 0; i < destinations.length(); i++) {
        MFnDependencyNode node(destinations[i].node());
        if (node.typeId() == NODEID) {
            return dynamic_cast<vmSkinLayerDataNode*>(node.userNode());
        }
    }
    return nullptr;
}

MObject vmSkinLayerDataNode::findCandidateSkinCluster(const MObject& object) {
    return Utils::findSkinCluster(object);
}

MObject vmSkinLayerDataNode::findCandidateSkinCluster(const MSelectionList& selection,
                                                      unsigned int maxItems) {
    const unsigned int count = std::min(selection.length(), maxItems);
    for (unsigned int i = 0; i < count; i++) {
        MObject object;
        if (!selection.getDependNode(i, object)) {
            continue;
        }
        const MObject skinCluster = findCandidateSkinCluster(object);
        if (!skinCluster.isNull()) {
            return skinCluster;
        }
    }
    return MObject();
}

vmSkinLayerDataNode* vmSkinLayerDataNode::getNodeFromObject(const MObject& object) {
    const MObject skinCluster = findCandidateSkinCluster(object);
    return skinCluster.isNull() ? nullptr : getNodeForSkinCluster(skinCluster);
}

SkinLayerManager* vmSkinLayerDataNode::findManagerOfSkinCluster(const MObject& skinCluster) {
    vmSkinLayerDataNode* node = getNodeForSkinCluster(skinCluster);
    return node == nullptr ? nullptr : node->getManager();
}
