// Placeholder definitions; replaced by the skin cluster reader.
#include "core/SkinClusterInfo.h"

#include <stdexcept>

namespace {
[[noreturn]] void notBuilt() {
    throw std::logic_error("not built yet");
}
} // namespace

MObject SkinClusterInfo::attrWeightList;
MObject SkinClusterInfo::attrWeights;

SkinClusterInfo::SkinClusterInfo(const MObject&) {
    notBuilt();
}
void SkinClusterInfo::discoverSkinClusterAttributes() {
    notBuilt();
}
void SkinClusterInfo::listInfluences(std::vector<Influence>&) {
    notBuilt();
}
void SkinClusterInfo::ensureInfluencesCached() {
    notBuilt();
}
const SkinClusterInfo::Influence* SkinClusterInfo::getInfluenceByLogicalId(unsigned int) const {
    notBuilt();
}
MVector SkinClusterInfo::getInfluencePreBindPivot(unsigned int) {
    notBuilt();
}
MVector SkinClusterInfo::getInfluenceCurrentPivot(unsigned int) {
    notBuilt();
}
void SkinClusterInfo::readInfluenceLabel(Influence&) {
    notBuilt();
}
void SkinClusterInfo::readSkinClusterWeights(SkinLayer&) {
    notBuilt();
}
