#include "core/weightSanitizing.h"

#include "core/normalization.h"

#include <cmath>
#include <limits>

namespace WeightSanitizing {

namespace {

void clampAllToUnit(Weight* values, size_t count) {
    for (size_t i = 0; i < count; i++) {
        values[i] = clampToUnit(values[i]);
    }
}

void scale(Weight* row, unsigned int count, float factor) {
    for (unsigned int i = 0; i < count; i++) {
        row[i] *= factor;
    }
}

// Whether mixing takes the row. Mixing checks its rows' sums against the bound summed in lanes, other
// code sums in index order; the two roundings differ in the last bits, so a repaired row must pass both.
bool withinMixingBound(const Weight* row, unsigned int count) {
    return isNormalized(calcWeightSumInLanes(row, count)) && isNormalized(calcWeightSum(row, count));
}

// Scales a row of weights in [0, 1] down until its sum passes the bound. Dividing by the sum is enough
// for a few influences; with many, float rounding can leave the sum a hair above 1, and trimming by a
// millionth a pass removes that (each pass lowers every weight, so the sums fall).
void scaleToUnitSum(Weight* row, unsigned int count) {
    constexpr float TRIM = 0.999999f;
    if (withinMixingBound(row, count)) {
        return;
    }
    scale(row, count, 1.0f / calcWeightSumInLanes(row, count));
    while (!withinMixingBound(row, count)) {
        scale(row, count, TRIM);
    }
}

} // namespace

float narrowToFloat(double value) {
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

float unitValue(double value) {
    return clampToUnit(narrowToFloat(value));
}

void sanitizeWeights(SkinLayerWeightList& list) {
    if (list.isInitialized()) {
        clampAllToUnit(list.getWeights(), list.getSize());
    }
}

void sanitizeRow(Weight* row, unsigned int count) {
    clampAllToUnit(row, count);
    scaleToUnitSum(row, count);
}

void sanitizeWeights(InfluenceWeightsMap& map) {
    if (!map.isInitialized()) {
        return;
    }
    const unsigned int stride = map.getNumInfluences();
    Weight* row = map.getVertWeights();
    for (unsigned int v = 0; v < map.getNumVerts(); v++, row += stride) {
        sanitizeRow(row, stride);
    }
}

} // namespace WeightSanitizing
