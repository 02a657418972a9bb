// The dependency node that owns one layer stack: it is connected to the skin cluster whose weights the
// stack edits (skin cluster "message" -> node "skinCluster") and stores the stack with the scene in its
// "layerData" attribute. Every other part of the plug-in finds a stack through this node.
#pragma once

#include "core/SkinLayerManager.h"

#include <maya/MObject.h>
#include <maya/MPxNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MDataBlock;
class MDataHandle;
class MPlug;
class MSelectionList;

class vmSkinLayerDataNode : public MPxNode {
public:
    static const MString NODENAME; // "vlm2SkinLayerData"
    static const MTypeId NODEID;   // 0x115A84

    static MObject attrData;                    // "layerData": the stored stack
    static MObject attrInfluenceMappingOptions; // "influenceMappingOptions": stored for the user interface
    static MObject attrSkinCluster;             // "skinCluster": the skin cluster's "message" comes in here

    static void* creator();
    static MStatus initialize();

    ~vmSkinLayerDataNode() override;
    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    bool getInternalValue(const MPlug& plug, MDataHandle& handle) override;
    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override;

    // The node's stack, bound first to the connected skin cluster and its output mesh if it is not
    // bound yet. An unconnected node (or one whose skin cluster has no single mesh output) gives its
    // stack unbound, and tries again on the next call. Throws StatusException when the host fails.
    SkinLayerManager* getManager();

    // The data node that the skin cluster's "message" feeds (the first one listed), or null.
    static vmSkinLayerDataNode* getNodeForSkinCluster(const MObject& skinCluster);
    // The skin cluster of a mesh, its transform or the skin cluster itself; null when there is none.
    static MObject findCandidateSkinCluster(const MObject& object);
    // The first candidate skin cluster among the first `maxItems` items of the selection.
    static MObject findCandidateSkinCluster(const MSelectionList& selection, unsigned int maxItems);
    static vmSkinLayerDataNode* getNodeFromObject(const MObject& object);
    // The stack of the data node that the skin cluster feeds, or null: SkinLayerManager::findManager's
    // lookup (PluginHooks::install sets it).
    static SkinLayerManager* findManagerOfSkinCluster(const MObject& skinCluster);

private:
    SkinLayerManager manager;

    void bindManager();
    bool getLayerData(MDataHandle& handle);
    bool setLayerData(const MDataHandle& handle);
};
