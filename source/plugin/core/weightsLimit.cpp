#include "core/weightsLimit.h"

#include "core/assertions.h"
#include "core/normalization.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Three ways to find the kept columns, chosen by row length and limit. All keep the `limit` largest
// weights (ties at the cut-off go to the columns further left) and scale them so that the row keeps its
// total. Real rows are random in which columns win, so the fast paths avoid branches that depend on the
// weights: a mispredicted branch per column costs more than the arithmetic.
namespace WeightsLimit {

namespace {

// Scales the kept columns (bit i of keepMask) by total / keptSum and clears the others.
void applyKeepMask(float* weights, unsigned int numWeights, unsigned long long keepMask, float total,
                   float keptSum) {
    // A row of zeros stays zeros; otherwise the kept weights take over the dropped ones' share.
    const float factor = keptSum == 0 ? 1.0f : total / keptSum;
    for (unsigned int i = 0; i < numWeights; i++) {
        weights[i] *= factor * static_cast<float>((keepMask >> i) & 1u);
    }
}

#if defined(__SSE2__)
// Up to this row length the rank of every column is computed directly, four columns at a time.
constexpr unsigned int RANK_MAX_WEIGHTS = 16;

// Rank of every column: how many columns hold a larger weight, or an equal one further left. A column is
// kept when its rank is below the limit. The cost depends only on the row length; the row stays in
// CHUNKS registers of four columns throughout.
template <unsigned int CHUNKS> void limitByRank(float* weights, unsigned int numWeights, unsigned int limit) {
    // Full chunks are loaded straight from the row; the last, partial one is padded with -infinity, which is
    // never larger than, nor equal to, a weight.
    __m128 values[CHUNKS];
    __m128i columns[CHUNKS];
    for (unsigned int c = 0; c < CHUNKS; c++) {
        const unsigned int first = 4 * c;
        if (first + 4 <= numWeights) {
            values[c] = _mm_loadu_ps(weights + first);
        } else {
            float tail[4] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY};
            std::copy(weights + first, weights + numWeights, tail);
            values[c] = _mm_loadu_ps(tail);
        }
        const int firstColumn = static_cast<int>(first);
        columns[c] = _mm_setr_epi32(firstColumn, firstColumn + 1, firstColumn + 2, firstColumn + 3);
    }
    static constexpr unsigned char BITS_SET[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

    float total = 0;
    float keptSum = 0;
    unsigned long long keepMask = 0;
    for (unsigned int i = 0; i < numWeights; i++) {
        const float weight = weights[i];
        const __m128 w = _mm_set1_ps(weight);
        const __m128i column = _mm_set1_epi32(static_cast<int>(i));
        unsigned int rank = 0;
        for (unsigned int c = 0; c < CHUNKS; c++) {
            const __m128 toTheLeft = _mm_castsi128_ps(_mm_cmplt_epi32(columns[c], column));
            const __m128 beats =
                _mm_or_ps(_mm_cmpgt_ps(values[c], w), _mm_and_ps(_mm_cmpeq_ps(values[c], w), toTheLeft));
            rank += BITS_SET[_mm_movemask_ps(beats)];
        }
        const bool keep = rank < limit;
        keepMask |= static_cast<unsigned long long>(keep) << i;
        total += weight;
        keptSum += weight * static_cast<float>(keep);
    }
    applyKeepMask(weights, numWeights, keepMask, total, keptSum);
}

bool tryLimitByRank(float* weights, unsigned int numWeights, unsigned int limit) {
    if (numWeights > RANK_MAX_WEIGHTS) {
        return false;
    }
    switch ((numWeights + 3) / 4) {
    case 1:
        limitByRank<1>(weights, numWeights, limit);
        return true;
    case 2:
        limitByRank<2>(weights, numWeights, limit);
        return true;
    case 3:
        limitByRank<3>(weights, numWeights, limit);
        return true;
    case 4:
        limitByRank<4>(weights, numWeights, limit);
        return true;
    default:
        return false;
    }
}
#else
bool tryLimitByRank(float*, unsigned int, unsigned int) {
    return false;
}
#endif

// Limits up to 8: the limit-th largest weight is found by passing every weight through a sorted list of
// `limit` values with min/max only; then the columns above it are kept, and of those equal to it the leftmost
// ones until the limit is reached. LIMIT is a compile-time constant so that the list lives in registers.
template <unsigned int LIMIT> void limitByThreshold(float* weights, unsigned int numWeights) {
    constexpr unsigned int limit = LIMIT;
    float largest[LIMIT];
    std::fill(largest, largest + limit, -INFINITY);
    for (unsigned int i = 0; i < numWeights; i++) {
        float w = weights[i];
        for (unsigned int k = 0; k < limit; k++) {
            const float larger = std::max(largest[k], w);
            w = std::min(largest[k], w);
            largest[k] = larger;
        }
    }
    const float threshold = largest[limit - 1];

    unsigned int above = 0;
    for (unsigned int i = 0; i < numWeights; i++) {
        above += static_cast<unsigned int>(weights[i] > threshold);
    }
    unsigned int tiesLeft = limit - above;
    float total = 0;
    float keptSum = 0;
    unsigned long long keepMask = 0;
    for (unsigned int i = 0; i < numWeights; i++) {
        const float weight = weights[i];
        const unsigned int tie =
            static_cast<unsigned int>(weight == threshold) & static_cast<unsigned int>(tiesLeft > 0);
        tiesLeft -= tie;
        const unsigned int keep = static_cast<unsigned int>(weight > threshold) | tie;
        keepMask |= static_cast<unsigned long long>(keep) << i;
        total += weight;
        keptSum += weight * static_cast<float>(keep);
    }
    applyKeepMask(weights, numWeights, keepMask, total, keptSum);
}

bool tryLimitByThreshold(float* weights, unsigned int numWeights, unsigned int limit) {
    switch (limit) {
    case 1:
        limitByThreshold<1>(weights, numWeights);
        return true;
    case 2:
        limitByThreshold<2>(weights, numWeights);
        return true;
    case 3:
        limitByThreshold<3>(weights, numWeights);
        return true;
    case 4:
        limitByThreshold<4>(weights, numWeights);
        return true;
    case 5:
        limitByThreshold<5>(weights, numWeights);
        return true;
    case 6:
        limitByThreshold<6>(weights, numWeights);
        return true;
    case 7:
        limitByThreshold<7>(weights, numWeights);
        return true;
    case 8:
        limitByThreshold<8>(weights, numWeights);
        return true;
    default:
        return false;
    }
}

// Any row and limit: a selection of the kept columns into the sorting buffer.
void limitBySelection(float* weights, unsigned int numWeights, unsigned int limit, unsigned int* buffer) {
    std::iota(buffer, buffer + numWeights, 0u);
    std::nth_element(buffer, buffer + limit, buffer + numWeights,
                     [weights](unsigned int a, unsigned int b) { return weights[a] > weights[b]; });
    const float total = calcWeightSum(weights, numWeights);
    for (unsigned int i = limit; i < numWeights; i++) {
        weights[buffer[i]] = 0;
    }
    float keptSum = 0;
    for (unsigned int i = 0; i < limit; i++) {
        keptSum += weights[buffer[i]];
    }
    if (keptSum == 0) {
        return;
    }
    const float factor = total / keptSum;
    for (unsigned int i = 0; i < limit; i++) {
        weights[buffer[i]] *= factor;
    }
}

} // namespace

void Limiter::prepare(size_t numWeights) {
    this->numWeights = numWeights;
    sortingBuffer.resize(numWeights);
}

void Limiter::applyLimit(float* weights, unsigned int limit) {
    VLM_ASSERT(sortingBuffer.size() == numWeights);
    if (numWeights < limit) {
        return;
    }
    const auto count = static_cast<unsigned int>(numWeights);
    // Most rows of a real mesh use fewer influences than the limit; they keep every weight and their total.
    // Counting them is one branch-free pass, far cheaper than any selection.
    unsigned int used = 0;
    for (unsigned int column = 0; column < count; column++) {
        used += static_cast<unsigned int>(weights[column] != 0.0f);
    }
    if (used <= limit) {
        return;
    }
    if (limit == 0) {
        std::fill(weights, weights + count, 0.0f);
        return;
    }
    if (tryLimitByRank(weights, count, limit)) {
        return;
    }
    // The keep mask of the threshold pass has a bit per column.
    if (count <= 64 && tryLimitByThreshold(weights, count, limit)) {
        return;
    }
    limitBySelection(weights, count, limit, sortingBuffer.data());
}

} // namespace WeightsLimit
