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
    //
    // A stack read from a scene is for the vertex count it was saved with. When the skin cluster's mesh
    // has another count (edited upstream since), binding is refused with an error and the stack stays
    // unbound: its layers go back to the stored bytes they were read from, unread, and are saved with
    // the scene unchanged, so that reopening the scene on the mended mesh gives them back.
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
    // The stored bytes the stack was decoded from, kept until it binds. The layers are decoded when the
    // scene gives the node its value, before the skin cluster is connected; only binding meets the mesh.
    SkinLayerManager::UnreadLayerData storedLayers;
    // The binding refused last, so that its error is shown once and not on every lookup.
    MObject refusedSkinCluster;
    unsigned int refusedMeshVertCount = 0;

    void bindManager();
    void refuseBinding(const MObject& skinCluster, unsigned int meshVertCount);
    bool getLayerData(MDataHandle& handle);
    bool setLayerData(const MDataHandle& handle);
};
