/*
 * Builds column masks with every entry true, or all but one, and wraps the whole-row scaling
 * template as an exact-sum rule and as a cap that only scales down.
 */
#include "core/normalization.h"

#include <algorithm>

namespace Normalization {

std::unique_ptr<bool[]> makeMask(unsigned int size) {
    auto mask = std::make_unique<bool[]>(size);
    std::fill(mask.get(), mask.get() + size, true);
    return mask;
}

std::unique_ptr<bool[]> makeMask(unsigned int size, unsigned int skippedElement) {
    // With a size of 0 no skippedElement can meet this.
    VLM_ASSERT(skippedElement < size);
    auto mask = makeMask(size);
    mask[skippedElement] = false;
    return mask;
}

void normalizeToExactSum(InfluenceWeightsMap& map, unsigned int v, Weight sum) {
    normalize_genericCase_all_weights<true>(map, v, sum);
}

void capWeightsToMaxValue(InfluenceWeightsMap& map, unsigned int v, Weight max) {
    normalize_genericCase_all_weights<false>(map, v, max);
}

} // namespace Normalization
