// Placeholder definitions; replaced by the manager implementation.
#include "core/SkinLayerManager.h"

#include <maya/MSelectionList.h>

#include <stdexcept>

namespace {
[[noreturn]] void notBuilt() {
    throw std::logic_error("not built yet");
}
} // namespace

SkinLayerManager::ManagerLookup SkinLayerManager::managerLookup = nullptr;

SkinLayerManager::SkinLayerManager() : flattener(*this), suspendState(*this), mirrorConfiguration(*this) {}
SkinLayerManager::~SkinLayerManager() = default;
SkinLayer* SkinLayerManager::createLayer(int) {
    notBuilt();
}
void SkinLayerManager::addLayer(std::unique_ptr<SkinLayer>) {
    notBuilt();
}
std::unique_ptr<SkinLayer> SkinLayerManager::removeLayer(int) {
    notBuilt();
}
SkinLayer* SkinLayerManager::getLayerByID(int) const {
    notBuilt();
}
void SkinLayerManager::setCurrentLayer(SkinLayer*) {
    notBuilt();
}
void SkinLayerManager::findDefaultCurrentLayer() {
    notBuilt();
}
void SkinLayerManager::setMeshVertCount(unsigned int) {
    notBuilt();
}
void SkinLayerManager::setSkinCluster(const MObject&) {
    notBuilt();
}
void SkinLayerManager::setInputMesh(const MObject&) {
    notBuilt();
}
void SkinLayerManager::setTargetMesh(const MObject&) {
    notBuilt();
}
MStatus SkinLayerManager::getOutputMeshPath(MDagPath&) const {
    notBuilt();
}
MStatus SkinLayerManager::getOutputMeshTransform(MMatrix&) const {
    notBuilt();
}
bool SkinLayerManager::isDqBlendMode() const {
    notBuilt();
}
void SkinLayerManager::setInfluenceLimitPerVert(unsigned int) {
    notBuilt();
}
void SkinLayerManager::setPruneWeightsFilterThreshold(float) {
    notBuilt();
}
void SkinLayerManager::setMirrorInfluenceAssociations(const MIntArray&) {
    notBuilt();
}
void SkinLayerManager::mirrorConfigurationChanged() {
    notBuilt();
}
SkinLayerManager* SkinLayerManager::findManager(const MObject&) {
    notBuilt();
}
SkinLayerManager* SkinLayerManager::findManager(const MSelectionList&) {
    notBuilt();
}
void SkinLayerManager::findManagers(const MSelectionList&, unsigned int,
                                    const std::function<void(SkinLayerManager*)>&) {
    notBuilt();
}
