#include "core/vmSkinLayerDataNode.h"

#include "core/SkinLayerData.h"
#include "core/StatusException.h"
#include "core/entryPoint.h"
#include "core/utils.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnGeometryFilter.h>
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
    data->setValue(manager);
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
    manager.setTargetMesh(outputs[0]);
    manager.setSkinCluster(skinCluster);
    manager.mirrorConfigurationChanged();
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
