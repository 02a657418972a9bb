// The layer stack of one skin cluster: every layer (owned, by id), the invisible root, the filters
// applied before weights reach the skin cluster, the flattener that mixes the tree, and the host
// objects it is bound to.
#pragma once

#include "core/LayersDisplay.h"
#include "core/NeighbourAssociationInfo.h"
#include "core/SkinLayer.h"
#include "core/flattener.h"
#include "core/tools/copypaste.h"
#include "core/transfer/LocalMirrorConfiguration.h"

#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class MSelectionList;

class SkinLayerManager {
public:
    SkinLayerManager();
    ~SkinLayerManager();
    SkinLayerManager(const SkinLayerManager&) = delete;
    SkinLayerManager& operator=(const SkinLayerManager&) = delete;

    // Layers. createLayer(-1) takes the next free id; a requested id above the counter raises it, one
    // below it is ignored. The new layer has no parent; attach it with setParent.
    SkinLayer* createLayer(int id);
    // Puts back a layer taken out with removeLayer (undo of a delete).
    void addLayer(std::unique_ptr<SkinLayer> layer);
    // Takes the layer out of the map (null for an unknown id); detach it from the tree first, or take
    // its parent out before it (a whole subtree leaves top first).
    std::unique_ptr<SkinLayer> removeLayer(int id);
    SkinLayer* getLayerByID(int id) const;
    const std::map<unsigned int, std::unique_ptr<SkinLayer>>& getLayers() const { return layers; }
    SkinLayer* getRootLayer() const { return rootLayer; }

    // Current layer: null or a layer under the root.
    SkinLayer* getCurrentLayer() const { return currentLayer; }
    void setCurrentLayer(SkinLayer* layer);
    void findDefaultCurrentLayer();

    unsigned int getMeshVertCount() const { return meshVertCount; }
    // Set once: a count other than the one already set throws StatusException and changes nothing.
    void setMeshVertCount(unsigned int count);

    // Host objects. setSkinCluster also sets the input mesh (and so the vertex count) and lets the
    // flattener choose its write mode; an input mesh of another vertex count than the stack's throws
    // StatusException and leaves the stack unbound.
    void setSkinCluster(const MObject& skinCluster);
    void setInputMesh(const MObject& mesh);
    void setTargetMesh(const MObject& mesh);
    bool hasSkinCluster() const { return !skinCluster.isNull(); }
    const MObject& getSkinCluster() const { return skinCluster; }
    const MObject& getInputMesh() const { return inputMesh; }
    const MObject& getTargetMesh() const { return targetMesh; }
    MStatus getOutputMeshPath(MDagPath& path) const;
    MStatus getOutputMeshTransform(MMatrix& matrix) const;
    // The skin cluster's "skinningMethod" is 2 (weight-blended).
    bool isDqBlendMode() const;

    // Filters applied to the flattened result before it is written; setters re-filter every vertex.
    unsigned int getInfluenceLimitPerVert() const { return influenceLimitPerVert; }
    void setInfluenceLimitPerVert(unsigned int limit);
    float getPruneWeightsFilterThreshold() const { return pruneWeightsFilterThreshold; }
    void setPruneWeightsFilterThreshold(float threshold);

    // Mirror hooks.
    void setMirrorInfluenceAssociations(const MIntArray& pairs);
    const std::map<unsigned int, unsigned int>& getMirrorInfluenceAssociations() const {
        return mirrorInfluenceAssociations;
    }
    void mirrorConfigurationChanged();

    // The manager held by the layer data node connected to the skin cluster of `object` (a mesh, its
    // transform or the skin cluster), or null. The lookup is set by PluginHooks::install while the
    // plug-in is loaded; without it nothing is found.
    static SkinLayerManager* findManager(const MObject& object);
    static SkinLayerManager* findManager(const MSelectionList& selection);
    static void findManagers(const MSelectionList& selection, unsigned int maxCount,
                             const std::function<void(SkinLayerManager*)>& callback);
    using ManagerLookup = SkinLayerManager* (*)(const MObject& skinCluster);
    static ManagerLookup managerLookup;

    // Stored layer data that could not be read (a newer format, damaged bytes). It is written back
    // unchanged when the scene is saved again, as long as the stack holds nothing but its root, so
    // opening and saving a scene never loses the user's layers.
    struct UnreadLayerData {
        unsigned int version = 0;
        std::vector<char> segment;
        bool empty() const { return version == 0 && segment.empty(); }
    };
    UnreadLayerData unreadLayerData;

    Flattener& getFlattener() { return flattener; }
    FlattenerSuspendState& getSuspendState() { return suspendState; }
    LayersDisplay& getDisplay() { return display; }
    Transfer::LocalMirrorConfiguration& getMirrorConfiguration() { return mirrorConfiguration; }
    NeighbourAssociationInfo& getNeighbourInfo() { return neighbourInfo; }
    // Cut, copied and pasted weights of this stack (operations in tools/copypaste); never saved.
    VelmoraClipboard::Clipboard& getClipboard() { return clipboard; }

private:
    int nextLayerId = 0;
    std::map<unsigned int, std::unique_ptr<SkinLayer>> layers;
    unsigned int meshVertCount = 0;
    unsigned int influenceLimitPerVert = 0;
    float pruneWeightsFilterThreshold = 0.0f;
    SkinLayer* rootLayer = nullptr;
    Flattener flattener;
    FlattenerSuspendState suspendState;
    LayersDisplay display;
    Transfer::LocalMirrorConfiguration mirrorConfiguration;
    std::map<unsigned int, unsigned int> mirrorInfluenceAssociations;
    NeighbourAssociationInfo neighbourInfo;
    VelmoraClipboard::Clipboard clipboard;
    SkinLayer* currentLayer = nullptr;
    MObject targetMesh;
    MObject inputMesh;
    MObject skinCluster;
};
