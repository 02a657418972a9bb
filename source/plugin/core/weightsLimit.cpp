#include "core/weightsLimit.h"

#include "core/assertions.h"
#include "core/normalization.h"

#include <algorithm>
#include <numeric>

namespace WeightsLimit {

void Limiter::prepare(size_t numWeights) {
    this->numWeights = numWeights;
    sortingBuffer.resize(numWeights);
}

void Limiter::applyLimit(float* weights, unsigned int limit) {
    VLM_ASSERT(sortingBuffer.size() == numWeights);
    if (numWeights < limit) {
        return;
    }

    // Only the set of the largest weights matters, not their order: a selection is enough.
    std::iota(sortingBuffer.begin(), sortingBuffer.end(), 0u);
    const auto cut = sortingBuffer.begin() + limit;
    std::nth_element(sortingBuffer.begin(), cut, sortingBuffer.end(),
                     [weights](unsigned int a, unsigned int b) { return weights[a] > weights[b]; });

    const float total = calcWeightSum(weights, static_cast<unsigned int>(numWeights));
    for (auto dropped = cut; dropped != sortingBuffer.end(); ++dropped) {
        weights[*dropped] = 0;
    }

    float kept = 0;
    for (auto it = sortingBuffer.begin(); it != cut; ++it) {
        kept += weights[*it];
    }
    if (kept == 0) {
        return;
    }
    const float factor = total / kept;
    for (auto it = sortingBuffer.begin(); it != cut; ++it) {
        weights[*it] *= factor;
    }
}

} // namespace WeightsLimit
