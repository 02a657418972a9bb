// Placeholder definitions; replaced by the layer implementation.
#include "core/SkinLayer.h"

#include "core/SkinLayerManager.h"

#include <stdexcept>

namespace {
[[noreturn]] void notBuilt() {
    throw std::logic_error("not built yet");
}
} // namespace

int strToPaintTarget(const std::string&) {
    notBuilt();
}
void LayerEffects::setMirrorOptions(const Transfer::MirrorOptions&) {
    notBuilt();
}
void LayerEffects::otherInputsToMirrorChanged() {
    notBuilt();
}
const InfluenceWeightsMap& LayerEffects::getEffectiveInfluenceWeights() const {
    return source->influenceWeightList;
}
InfluenceWeightsMap& LayerEffects::getEffectiveInfluenceWeights() {
    return source->influenceWeightList;
}
const SkinLayerWeightList& LayerEffects::getEffectiveMask() const {
    return source->maskWeights;
}
const SkinLayerWeightList& LayerEffects::getEffectiveDq() const {
    return source->dqWeights;
}

SkinLayer::SkinLayer(int id, SkinLayerManager& manager) : id(id), manager(manager), effects(*this) {}
SkinLayer::~SkinLayer() = default;
bool SkinLayer::hasParent(const SkinLayer*) const {
    notBuilt();
}
int SkinLayer::getChildIndex(const SkinLayer*) const {
    notBuilt();
}
int SkinLayer::getIndex() const {
    notBuilt();
}
void SkinLayer::setParent(SkinLayer*, int) {
    notBuilt();
}
void SkinLayer::setOpacity(float) {
    notBuilt();
}
void SkinLayer::setEnabled(bool) {
    notBuilt();
}
float SkinLayer::getVertexOpacity(unsigned int) const {
    notBuilt();
}
void SkinLayer::setCurrPaintTarget(int) {
    notBuilt();
}
void SkinLayer::setMeshVertCount(unsigned int) {
    notBuilt();
}
void SkinLayer::wholeLayerChanged(unsigned int) {
    notBuilt();
}
void SkinLayer::vertexRangeChanged(const VertexRange&) {
    notBuilt();
}
void SkinLayer::mergeDown(WeightsChange&) {
    notBuilt();
}
void SkinLayer::transparencyToMask(WeightsChange*) {
    notBuilt();
}
void SkinLayer::floodToTransparency(WeightsChange*) {
    notBuilt();
}
void SkinLayer::maskToTransparency(WeightsChange*, WeightsChange*) {
    notBuilt();
}
void SkinLayer::initializeWeightsChanges(WeightsChange*, WeightsChange*) {
    notBuilt();
}
void SkinLayer::restoreWeights(WeightsChange&, WeightsChange*) {
    notBuilt();
}
void SkinLayer::initializeFromSkinCluster() {
    notBuilt();
}
std::ostream& operator<<(std::ostream& out, const SkinLayer*) {
    notBuilt();
    return out;
}
