// Bringing weights read from outside (scene files, JSON text) into the shape layer mixing relies on:
// every value in [0, 1] and no vertex's influence weights adding up to more than 1. Mixing checks
// those as invariants, so input that breaks them must be repaired where it is read, not trusted.
#pragma once

#include "core/SkinLayerWeightList.h"

namespace WeightSanitizing {

// Narrows a double to float without undefined behaviour: a value beyond float range becomes an
// infinity of its sign, as IEEE rounding would make it; NaN stays NaN.
float narrowToFloat(double value);

// The value clamped into [0, 1]; NaN becomes 0. For opacity and single weights.
float unitValue(double value);

// Every entry clamped into [0, 1] (NaN becomes 0). For masks and dual-quaternion weights.
void sanitizeWeights(SkinLayerWeightList& list);

// Every weight clamped into [0, 1] (NaN becomes 0), then each row whose sum exceeds 1 scaled down to
// sum 1, so that the influences keep their proportions.
void sanitizeWeights(InfluenceWeightsMap& map);

} // namespace WeightSanitizing
