// Bringing weights read from outside (scene files, JSON text) into the shape layer mixing relies on:
// every value in [0, 1] and no vertex's influence weights adding up to more than 1. Mixing checks
// those as invariants, so input that breaks them must be repaired where it is read, not trusted.
#pragma once

#include "core/SkinLayerWeightList.h"
#include "core/normalization.h"

namespace WeightSanitizing {

// Narrows a double to float without undefined behaviour: a value beyond float range becomes an
// infinity of its sign, as IEEE rounding would make it; NaN stays NaN.
float narrowToFloat(double value);

// The value clamped into [0, 1]; NaN becomes 0. For opacity and single weights.
float unitValue(double value);

// The value clamped into [0, 1]; NaN becomes 0 (it fails both comparisons).
inline float clampToUnit(float value) {
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value < 1.0f ? value : 1.0f;
}

// Whether a row of influence weights keeps the rules: every weight in [0, 1] and the sum within 1.
inline bool isSaneRow(const Weight* row, unsigned int count) {
    float sum = 0.0f;
    for (unsigned int i = 0; i < count; i++) {
        if (!(row[i] >= 0.0f && row[i] <= 1.0f)) {
            return false;
        }
        sum += row[i];
    }
    return isNormalized(sum);
}

// One row repaired as sanitizeWeights repairs a map's rows.
void sanitizeRow(Weight* row, unsigned int count);

// Every entry clamped into [0, 1] (NaN becomes 0). For masks and dual-quaternion weights.
void sanitizeWeights(SkinLayerWeightList& list);

// Every weight clamped into [0, 1] (NaN becomes 0), then each row whose sum exceeds 1 scaled down to
// sum 1, so that the influences keep their proportions.
void sanitizeWeights(InfluenceWeightsMap& map);

} // namespace WeightSanitizing
