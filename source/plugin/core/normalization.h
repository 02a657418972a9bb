// Per-vertex rules that keep a row of influence weights meaningful (scale to an exact sum, cap the sum,
// either of them on a subset of the columns), and the float comparisons all weight code shares.
// Every rule touches one row only, so different vertices may be processed in parallel.
#pragma once

#include "core/SkinLayerWeightList.h"

#include <memory>

// Tolerance of every "close to" and "too small" test on weights.
constexpr double SMALL_NUMBER_LAMBDA = 1e-6;

// Strict comparison within SMALL_NUMBER_LAMBDA; float weights are widened to double first.
inline bool isCloseTo(double a, double b) {
    return a > b - SMALL_NUMBER_LAMBDA && a < b + SMALL_NUMBER_LAMBDA;
}
inline bool isCloseToZero(double a) {
    return isCloseTo(a, 0.0);
}

// Whether a row sum stays within 1 up to float rounding (the bound is 1.000001f, bits 0x3F800008).
inline bool isNormalized(float sum) {
    return sum <= 1.000001f;
}

// Float sum in index order, so that every caller sees the same rounding.
inline float calcWeightSum(const float* weights, unsigned int count) {
    float sum = 0.0f;
    for (unsigned int i = 0; i < count; i++) {
        sum += weights[i];
    }
    return sum;
}

// Float sum of count weights in eight interleaved lanes: within the whole blocks of eight, weight i goes
// to lane i % 8; the lanes are combined as ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)); the weights
// after the last whole block are then added in index order. The order is fixed, so every caller sees the
// same rounding whether or not the compiler turns the lanes into vector registers; the rounding differs
// from calcWeightSum's in the last bits only. Mixing sums every row several times per layer, and the
// single dependent chain of calcWeightSum (one addition per weight) was most of its time.
inline float calcWeightSumInLanes(const float* weights, unsigned int count) {
    float lane[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const unsigned int wholeBlocks = count & ~7u;
    for (unsigned int i = 0; i < wholeBlocks; i += 8) {
        for (unsigned int l = 0; l < 8; l++) {
            lane[l] += weights[i + l];
        }
    }
    float sum = ((lane[0] + lane[4]) + (lane[2] + lane[6])) + ((lane[1] + lane[5]) + (lane[3] + lane[7]));
    for (unsigned int i = wholeBlocks; i < count; i++) {
        sum += weights[i];
    }
    return sum;
}

namespace Normalization {

// Per-column masks: made once per operation, reused for every vertex.
std::unique_ptr<bool[]> makeMask(unsigned int size);
std::unique_ptr<bool[]> makeMask(unsigned int size, unsigned int skippedElement);

// Scales the whole row of vertex v to the target sum. Without upscaleIfNecessary a row below the target is
// left alone (a cap). A target below the tolerance clears the row; a row summing to about 0 stays as it is.
template <bool upscaleIfNecessary>
void normalize_genericCase_all_weights(InfluenceWeightsMap& map, unsigned int v, Weight target) {
    Weight* row = map.getVertWeights(v);
    const unsigned int count = map.getNumInfluences();
    if (target < SMALL_NUMBER_LAMBDA) {
        for (unsigned int i = 0; i < count; i++) {
            row[i] = 0;
        }
        return;
    }
    const float sum = calcWeightSum(row, count);
    if (isCloseToZero(sum)) {
        return;
    }
    if (upscaleIfNecessary || sum >= target) {
        const float factor = target / sum;
        for (unsigned int i = 0; i < count; i++) {
            row[i] *= factor;
        }
    }
}

// Scales only the affected columns of vertex v's row (those whose mask entry equals usePositiveMaskBit);
// the other columns stay fixed. Unless ignoreUnmasked, the fixed columns use up part of totalSum first and
// the affected columns share what is left.
template <bool upscaleIfNecessary, bool ignoreUnmasked, bool usePositiveMaskBit>
void normalize_genericCase_with_mask(InfluenceWeightsMap& map, unsigned int v, Weight totalSum,
                                     const bool* mask) {
    VLM_ASSERT(totalSum > SMALL_NUMBER_LAMBDA);
    Weight* row = map.getVertWeights(v);
    const unsigned int count = map.getNumInfluences();

    float sum = 0.0f;
    float budget = totalSum;
    for (unsigned int i = 0; i < count; i++) {
        if (mask[i] == usePositiveMaskBit) {
            sum += row[i];
        } else if (!ignoreUnmasked) {
            budget -= row[i];
        }
    }

    if (budget < SMALL_NUMBER_LAMBDA) {
        for (unsigned int i = 0; i < count; i++) {
            if (mask[i] == usePositiveMaskBit) {
                row[i] = 0;
            }
        }
        return;
    }
    if (sum < SMALL_NUMBER_LAMBDA || !(upscaleIfNecessary || sum >= budget)) {
        return;
    }
    const float factor = budget / sum;
    for (unsigned int i = 0; i < count; i++) {
        if (mask[i] == usePositiveMaskBit) {
            row[i] *= factor;
        }
    }
}

void normalizeToExactSum(InfluenceWeightsMap& map, unsigned int v, Weight sum);
void capWeightsToMaxValue(InfluenceWeightsMap& map, unsigned int v, Weight max);

// Keeps the columns not selected by the mask and scales the others down so the row sum stays within max.
template <bool usePositiveMaskBit>
void capWeightsToMaxValue_masked(InfluenceWeightsMap& map, unsigned int v, Weight max, const bool* mask) {
    normalize_genericCase_with_mask<false, false, usePositiveMaskBit>(map, v, max, mask);
}

// As capWeightsToMaxValue_masked, but also scales the other columns up to fill the row to the exact sum.
template <bool usePositiveMaskBit>
void normalizeToExactSum_masked(InfluenceWeightsMap& map, unsigned int v, Weight sum, const bool* mask) {
    normalize_genericCase_with_mask<true, false, usePositiveMaskBit>(map, v, sum, mask);
}

// Caps the sum of the selected columns at max among themselves, whatever the other columns hold.
template <bool usePositiveMaskBit>
void capWeightsToMaxValue_onlyMasked(InfluenceWeightsMap& map, unsigned int v, Weight max, const bool* mask) {
    normalize_genericCase_with_mask<false, true, usePositiveMaskBit>(map, v, max, mask);
}

} // namespace Normalization
