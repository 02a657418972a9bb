#include "core/SkinLayerManager.h"

#include "core/StatusException.h"
#include "core/utils.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnMesh.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include <algorithm>
#include <string>

SkinLayerManager::ManagerLookup SkinLayerManager::managerLookup = nullptr;

SkinLayerManager::SkinLayerManager() : flattener(*this), suspendState(*this), mirrorConfiguration(*this) {
    rootLayer = createLayer(0);
    rootLayer->name = "<root>";
}

SkinLayerManager::~SkinLayerManager() = default;

// ---- layers ----

SkinLayer* SkinLayerManager::createLayer(int id) {
    nextLayerId = std::max(nextLayerId, id);
    const int newId = nextLayerId++;
    auto layer = std::make_unique<SkinLayer>(newId, *this);
    layer->setMeshVertCount(meshVertCount);
    SkinLayer* created = layer.get();
    layers[static_cast<unsigned int>(newId)] = std::move(layer);
    return created;
}

void SkinLayerManager::addLayer(std::unique_ptr<SkinLayer> layer) {
    if (layer == nullptr) {
        return;
    }
    const int id = layer->getId();
    VLM_ASSERT(layers.count(static_cast<unsigned int>(id)) == 0);
    // Later layers must not take the id of the one put back.
    nextLayerId = std::max(nextLayerId, id + 1);
    layers[static_cast<unsigned int>(id)] = std::move(layer);
}

std::unique_ptr<SkinLayer> SkinLayerManager::removeLayer(int id) {
    // The root holds the flattened result and every tree hangs from it: it is never taken out.
    if (id < 0 || id == rootLayer->getId()) {
        return nullptr;
    }
    const auto found = layers.find(static_cast<unsigned int>(id));
    if (found == layers.end()) {
        return nullptr;
    }
    std::unique_ptr<SkinLayer> removed = std::move(found->second);
    layers.erase(found);
    // An attached layer would leave its parent pointing at a layer the caller may destroy, unless that
    // parent has left the stack already (a removed subtree is taken out top first).
    VLM_ASSERT(removed->getParent() == nullptr || getLayerByID(removed->getParent()->getId()) == nullptr);
    return removed;
}

SkinLayer* SkinLayerManager::getLayerByID(int id) const {
    if (id < 0) {
        return nullptr;
    }
    const auto found = layers.find(static_cast<unsigned int>(id));
    return found == layers.end() ? nullptr : found->second.get();
}

void SkinLayerManager::setCurrentLayer(SkinLayer* layer) {
    FlushUpdates flush(*this);
    VLM_ASSERT(layer == __null || layer->hasParent(rootLayer));
    currentLayer = layer;
    display.markAll();
}

void SkinLayerManager::findDefaultCurrentLayer() {
    if (currentLayer == nullptr && !rootLayer->getChildren().empty()) {
        setCurrentLayer(rootLayer->getChildren().front());
    }
}

void SkinLayerManager::setMeshVertCount(unsigned int count) {
    // Every layer's arrays are sized for one mesh, and the flattener and the skin cluster writers walk the
    // mesh's vertices through them: another count would have them read and write past their ends. Stored
    // data and meshes edited upstream lead here, so this is checked in every build.
    if (meshVertCount != 0 && meshVertCount != count) {
        throwStatusException(MString(("the layers are for a mesh of " + std::to_string(meshVertCount) +
                                      " vertices and cannot take one of " + std::to_string(count))
                                         .c_str()),
                             MStatus::kInvalidParameter);
    }
    meshVertCount = count;
    for (auto& entry : layers) {
        entry.second->setMeshVertCount(count);
    }
}

// ---- host objects ----

// The skin cluster is stored only once its mesh is taken: a stack that refuses the mesh stays unbound, and
// nothing is ever written to a skin cluster whose mesh does not fit the layers.
void SkinLayerManager::setSkinCluster(const MObject& newSkinCluster) {
    MStatus status;
    MFnGeometryFilter filter(newSkinCluster, &status);
    CHECK_STATUS("could not read skin cluster for SkinLayerManager::setSkinCluster", status);
    MObjectArray inputs;
    CHECK_STATUS("could not read input geometry for SkinLayerManager::setSkinCluster",
                 filter.getInputGeometry(inputs));
    if (inputs.length() > 0) {
        setInputMesh(inputs[0]);
    }
    skinCluster = newSkinCluster;
    flattener.detectWriteMode();
}

void SkinLayerManager::setInputMesh(const MObject& mesh) {
    MStatus status;
    MFnMesh fnMesh(mesh, &status);
    CHECK_STATUS("could not read mesh for SkinLayerManager::setInputMesh", status);
    const int vertexCount = fnMesh.numVertices(&status);
    CHECK_STATUS("could not read mesh for SkinLayerManager::setInputMesh", status);
    setMeshVertCount(static_cast<unsigned int>(vertexCount));
    inputMesh = mesh;
    // The input mesh holds the bind pose, so the association weights do not change as joints move.
    neighbourInfo.initialize(mesh);
}

void SkinLayerManager::setTargetMesh(const MObject& mesh) {
    targetMesh = mesh;
}

MStatus SkinLayerManager::getOutputMeshPath(MDagPath& path) const {
    return MDagPath::getAPathTo(targetMesh, path);
}

MStatus SkinLayerManager::getOutputMeshTransform(MMatrix& matrix) const {
    MDagPath path;
    MStatus status = getOutputMeshPath(path);
    if (!status) {
        return status;
    }
    matrix = path.inclusiveMatrix(&status);
    return status;
}

bool SkinLayerManager::isDqBlendMode() const {
    if (!hasSkinCluster()) {
        return false;
    }
    MStatus status;
    const MPlug plug = MFnDependencyNode(skinCluster).findPlug("skinningMethod", true, &status);
    return status && plug.asInt() == 2;
}

// ---- filters ----

void SkinLayerManager::setInfluenceLimitPerVert(unsigned int limit) {
    influenceLimitPerVert = limit;
    rootLayer->wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
}

void SkinLayerManager::setPruneWeightsFilterThreshold(float threshold) {
    pruneWeightsFilterThreshold = threshold;
    rootLayer->wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
}

// ---- mirror hooks ----

void SkinLayerManager::setMirrorInfluenceAssociations(const MIntArray& pairs) {
    mirrorInfluenceAssociations.clear();
    const unsigned int length = pairs.length();
    for (unsigned int i = 0; i + 1 < length; i += 2) {
        mirrorInfluenceAssociations[static_cast<unsigned int>(pairs[i])] =
            static_cast<unsigned int>(pairs[i + 1]);
    }
}

void SkinLayerManager::mirrorConfigurationChanged() {
    for (auto& entry : layers) {
        entry.second->getEffects().otherInputsToMirrorChanged();
    }
}

// ---- finding managers ----

SkinLayerManager* SkinLayerManager::findManager(const MObject& object) {
    const MObject skinClusterOfObject = Utils::findSkinCluster(object);
    if (skinClusterOfObject.isNull() || managerLookup == nullptr) {
        return nullptr;
    }
    return managerLookup(skinClusterOfObject);
}

SkinLayerManager* SkinLayerManager::findManager(const MSelectionList& selection) {
    if (selection.length() == 0) {
        return nullptr;
    }
    MObject object;
    if (!selection.getDependNode(0, object)) {
        return nullptr;
    }
    return findManager(object);
}

void SkinLayerManager::findManagers(const MSelectionList& selection, unsigned int maxCount,
                                    const std::function<void(SkinLayerManager*)>& callback) {
    const unsigned int count = std::min(selection.length(), maxCount);
    for (unsigned int i = 0; i < count; i++) {
        MObject object;
        callback(selection.getDependNode(i, object) ? findManager(object) : nullptr);
    }
}
