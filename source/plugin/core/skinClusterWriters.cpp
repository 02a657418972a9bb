// Placeholder definitions; replaced by the skin cluster writers.
#include "core/flattener.h"

#include <stdexcept>

namespace {
[[noreturn]] void notBuilt() {
    throw std::logic_error("not built yet");
}
} // namespace

void writeWeightsToSkinCluster(bool, const std::unordered_set<unsigned int>&, MDoubleArray&,
                               SkinLayerManager&, const VertexRange&, const InfluenceWeightsMap&) {
    notBuilt();
}
void writeWeightsViaPlugs(const std::unordered_set<unsigned int>&, SkinLayerManager&, const VertexRange&,
                          const InfluenceWeightsMap&) {
    notBuilt();
}
void writeWeightsViaSkinFn(const std::unordered_set<unsigned int>&, MDoubleArray&, SkinLayerManager&,
                           const VertexRange&, const InfluenceWeightsMap&) {
    notBuilt();
}
void writeDqWeightsToSkinCluster(SkinLayerManager&, const VertexRange&, const SkinLayerWeightList&) {
    notBuilt();
}
void getClusterPhysicalIndicesForInfluences(const MObject&, MIntArray&,
                                            std::unordered_map<unsigned int, unsigned int>&) {
    notBuilt();
}
void expandLength(MDoubleArray&, unsigned int) {
    notBuilt();
}
