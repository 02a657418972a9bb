// Placeholder definitions; replaced by the flattener implementation.
#include "core/flattener.h"

#include "core/SkinLayerManager.h"

#include <stdexcept>

namespace {
[[noreturn]] void notBuilt() {
    throw std::logic_error("not built yet");
}
} // namespace

EffectsUpdater effectsUpdater = nullptr;

void Flattener::wholeLayerChanged(SkinLayer&, unsigned int) {
    notBuilt();
}
void Flattener::vertexRangeChanged(SkinLayer&, const VertexRange&) {
    notBuilt();
}
void Flattener::applyChanges() {
    notBuilt();
}
void Flattener::detectWriteMode() {
    notBuilt();
}
void FlattenerSuspendState::addRef() {
    notBuilt();
}
bool FlattenerSuspendState::removeRef() {
    notBuilt();
}
FlushUpdates::FlushUpdates(SkinLayerManager& manager) : manager(manager) {
    notBuilt();
}
FlushUpdates::~FlushUpdates() = default;
void setLayerDirty(SkinLayer&) {
    notBuilt();
}
void cleanDirtyFlag(SkinLayerManager&, SkinLayer&) {
    notBuilt();
}
void updateEffects_recursive(SkinLayer&, VertexRange&) {
    notBuilt();
}
void initializeMemoryBeforeDirtyHierarchyMixing(SkinLayerManager&, SkinLayer&) {
    notBuilt();
}
void ensureParentHasAllInfluences(InfluenceWeightsMap&) {
    notBuilt();
}
void mixDirtyHierarchy(SkinLayerManager&, SkinLayer&, const VertexSubrange&) {
    notBuilt();
}
void addLayerWeightsToParent(float, const InfluenceWeightsMap&, InfluenceWeightsMap&, unsigned int) {
    notBuilt();
}
void resetWeights(InfluenceWeightsMap&, const VertexSubrange&) {
    notBuilt();
}
void resetWeights(SkinLayerWeightList&, const VertexSubrange&) {
    notBuilt();
}
void applyPreSkinClusterFilters(SkinLayerManager&, SkinLayer&, const VertexSubrange&) {
    notBuilt();
}
void applyChangesInRange_parallel(const VertexSubrange&, ApplyChangesTask&) {
    notBuilt();
}
void collectNonZeroInfluences(std::unordered_set<unsigned int>&, const VertexRange&,
                              const InfluenceWeightsMap&) {
    notBuilt();
}
void getAllSkinClusterInfluences(std::unordered_set<unsigned int>&, const MObject&) {
    notBuilt();
}
