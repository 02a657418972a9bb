/*
 * Turns the intensity and opacity of a stroke into new weights, once for rows of influence weights
 * and once for flat lists with one value per vertex. A caller gets a function pointer from
 * kernelFor, which checks the mode, and runs it on a subrange; thin run* adapters give the kernels
 * a common signature. Old values come from prev and results go to target, so smoothing sees
 * neighbours as they were before the stamp. Influence rows are fitted to their allowed sum after
 * painting, whereas list values need no more than a clamp. applyLimits is a separate pass for
 * after the kernel.
 */
#include "core/paintcontext/paintKernels.h"

#include "core/StatusException.h"
#include "core/normalization.h"
#include "core/weightSanitizing.h"
#include "core/weightsLimit.h"

#include <algorithm>
#include <string>

using PaintKernels::applyPaintMode;
using PaintKernels::blendValue;
using WeightSanitizing::clampToUnit;

namespace PaintKernels {

PaintMode checkedPaintMode(int value) {
    if (!PAINT_MODE_RANGE.contains(value)) {
        throwStatusException(("paint mode " + std::to_string(value) +
                              " is not a paint mode: it takes 1 to 5 (1 replace, 2 add, 3 scale, 4 smooth, "
                              "5 sharpen)")
                                 .c_str(),
                             MStatus::kInvalidParameter);
    }
    // The range check has to come before this cast: the switches in both kernelFor functions rely
    // on getting one of the five modes.
    return static_cast<PaintMode>(value);
}

} // namespace PaintKernels

namespace {

// A row that broke the rules anyway (its inputs did) is repaired as stored weights are.
void keepRowSane(Weight* row, unsigned int count) {
    if (!WeightSanitizing::isSaneRow(row, count)) {
        WeightSanitizing::sanitizeRow(row, count);
    }
}

// P's value of column j of row prevRow; columns P lacks read as 0.
inline float prevWeight(const Weight* prevRow, unsigned int prevCount, unsigned int j) {
    // With prevCount 3, j = 3 gives 0 instead of reading past the end of the row. This happens
    // when the target has gained a column since prev was copied.
    return j < prevCount ? prevRow[j] : 0.0f;
}

} // namespace

namespace Influences {

template <PaintMode MODE>
void applySingle(const InfluenceWeightsMap& prev, InfluenceWeightsMap& target, const VertexSubrange& subrange,
                 const StrokeCache& cache, unsigned int paintedInfluence, bool redistribute) {
    const unsigned int count = target.getNumInfluences();
    const unsigned int prevCount = prev.getNumInfluences();
    VLM_ASSERT(paintedInfluence < count);
    // The mask singles out the painted column, so that the fitting steps below can hold it at its
    // new value while they change the others. It depends only on the column count and the painted
    // column, hence one mask serves the whole subrange.
    const std::unique_ptr<bool[]> othersMask = Normalization::makeMask(count, paintedInfluence);
    const float* intensities = cache.strokeIntensity.data();
    const float* opacities = cache.strokeOpacity.data();

    subrange.forEach([&](unsigned int v) {
        const Weight* prevRow = prev.getVertWeights(v);
        Weight* row = target.getVertWeights(v);
        const float p = prevWeight(prevRow, prevCount, paintedInfluence);
        // The clamp comes after the blend, so an overshoot still counts in the mix. For add with p
        // = 0.5, intensity 0.8 and opacity 0.5, the mode gives 1.3 and the blend 0.9; clamping 1.3
        // to 1 first would give 0.75.
        const float x = clampToUnit(blendValue(p, applyPaintMode<MODE>(p, intensities[v]), opacities[v]));
        row[paintedInfluence] = x;

        // Only a lowered value frees weight to hand out. If the old row is 0.6, 0.3, 0.1 and the
        // first column drops to 0.2, the other two must hold 0.8 together to keep the sum of 1.
        if (redistribute && x < p) {
            // Summed over prev because row already contains the new x and no longer tells what the
            // vertex held before.
            const float sum = calcWeightSum(prevRow, prevCount);
            // The second test is written as a negation so that a NaN sum, for which each
            // comparison is false, also ends up here and not in the normalisation.
            if (isCloseTo(sum, p) || !(sum > SMALL_NUMBER_LAMBDA)) {
                // The painted influence held the whole vertex: nobody can take the removed part.
                row[paintedInfluence] = p;
            } else {
                Normalization::normalizeToExactSum_masked<true>(target, v, sum, othersMask.get());
            }
        } else {
            // Reached when the value rose or stayed, and also when it fell without redistribution.
            // If the painted column rises to 0.8 while the others hold 0.5, those are cut to 0.2
            // together.
            Normalization::capWeightsToMaxValue_masked<true>(target, v, 1.0f, othersMask.get());
        }
        keepRowSane(row, count);
    });
}

// The template body lives in this source file, so other translation units can link only to the
// instances named here. Sharpen is absent because influence rows are sharpened as a whole by
// applySharpen.
template void applySingle<PaintMode::replace>(const InfluenceWeightsMap&, InfluenceWeightsMap&,
                                              const VertexSubrange&, const StrokeCache&, unsigned int, bool);
template void applySingle<PaintMode::add>(const InfluenceWeightsMap&, InfluenceWeightsMap&,
                                          const VertexSubrange&, const StrokeCache&, unsigned int, bool);
template void applySingle<PaintMode::scale>(const InfluenceWeightsMap&, InfluenceWeightsMap&,
                                            const VertexSubrange&, const StrokeCache&, unsigned int, bool);

void calcNeighboursWeightedAverage(unsigned int v, const NeighbourGraph& graph,
                                   const InfluenceWeightsMap& prev, SimpleBuffer<float>& out) {
    // The caller reuses one buffer for many vertices. Clearing it before the range check means a
    // vertex outside the graph gets zeros and not the average of the vertex before it.
    std::fill(out.get(), out.getEnd(), 0.0f);
    if (v >= graph.vertexCount) {
        return;
    }
    // Bounded by both sides: columns that prev lacks stay 0 in out, and nothing is written past
    // the end of out.
    const unsigned int columns = std::min(prev.getNumInfluences(), static_cast<unsigned int>(out.size));
    float* average = out.get();
    for (size_t entry = graph.offsets[v]; entry < graph.offsets[v + 1]; entry++) {
        const float weight = graph.weights[entry];
        const Weight* neighbourRow = prev.getVertWeights(graph.neighbours[entry]);
        for (unsigned int j = 0; j < columns; j++) {
            // Neighbours weighted 0.25 and 0.75 that hold 0.8 and 0.4 in column j add up to 0.2 +
            // 0.3 = 0.5. There is no division, since the graph's weights already sum to 1.
            average[j] += weight * neighbourRow[j];
        }
    }
}

void removeUnusedWeightsKeepingOverallSum(SimpleBuffer<float>& weights, const SimpleBuffer<bool>& keep) {
    VLM_ASSERT(weights.size == keep.size);
    float all = 0.0f;
    float kept = 0.0f;
    // One pass takes both totals and clears the dropped entries; each value must be added to the
    // total before it is zeroed.
    for (size_t j = 0; j < weights.size; j++) {
        all += *weights.get(j);
        if (*keep.get(j)) {
            kept += *weights.get(j);
        } else {
            *weights.get(j) = 0.0f;
        }
    }
    // The dropped entries held next to nothing, so the kept ones already carry the total. An
    // all-zero buffer leaves here too, before any division.
    if (isCloseTo(kept, all)) {
        return;
    }
    // Dividing by a kept total this small would blow up rounding noise into real weights.
    if (kept < SMALL_NUMBER_LAMBDA) {
        weights.setValues(0.0f);
        return;
    }
    // For 0.5, 0.3, 0.2 with the last one dropped, all is 1.0 and kept 0.8, so the factor 1.25
    // gives 0.625, 0.375 and 0.
    const float factor = all / kept;
    for (size_t j = 0; j < weights.size; j++) {
        *weights.get(j) *= factor;
    }
}

void applySmooth(const InfluenceWeightsMap& prev, InfluenceWeightsMap& target, const NeighbourGraph& graph,
                 const VertexSubrange& subrange, const StrokeCache& cache, bool fixedInfluencesPerVertex) {
    const unsigned int count = target.getNumInfluences();
    const unsigned int prevCount = prev.getNumInfluences();
    // Scratch space shared by all vertices of this call. Each vertex overwrites whatever it goes
    // on to read, so nothing carries over, and as locals the buffers are not shared between tasks.
    SimpleBuffer<float> average(count);
    SimpleBuffer<bool> keep(count);

    subrange.forEach([&](unsigned int v) {
        const Weight* prevRow = prev.getVertWeights(v);
        calcNeighboursWeightedAverage(v, graph, prev, average);
        if (fixedInfluencesPerVertex) {
            for (unsigned int j = 0; j < count; j++) {
                *keep.get(j) = prevWeight(prevRow, prevCount, j) > 0.0001f;
            }
            removeUnusedWeightsKeepingOverallSum(average, keep);
        }
        // Intensity and opacity act as one factor here. At 0.5 each the strength is 0.25, which
        // moves a weight of 0.8 with a neighbour average of 0.4 to 0.7.
        const float strength = cache.strokeIntensity[v] * cache.strokeOpacity[v];
        Weight* row = target.getVertWeights(v);
        for (unsigned int j = 0; j < count; j++) {
            row[j] = clampToUnit(
                PaintKernels::applySmooth(prevWeight(prevRow, prevCount, j), strength, *average.get(j)));
        }
        // No column was painted on its own, so the cap takes no mask and may lower the whole row.
        Normalization::capWeightsToMaxValue(target, v, 1.0f);
    });
}

void applySharpen(const InfluenceWeightsMap& prev, InfluenceWeightsMap& target,
                  const VertexSubrange& subrange, const StrokeCache& cache) {
    const unsigned int count = target.getNumInfluences();
    const unsigned int prevCount = prev.getNumInfluences();
    constexpr PaintMode SHARPEN = PaintMode::sharpen;

    subrange.forEach([&](unsigned int v) {
        const Weight* prevRow = prev.getVertWeights(v);
        const float sum = calcWeightSum(prevRow, prevCount);
        if (isCloseToZero(sum)) {
            return;
        }
        const float strength = cache.strokeIntensity[v] * cache.strokeOpacity[v];
        // The part of the vertex no influence holds is sharpened with the others, so that a row that did
        // not sum to 1 keeps a share of transparency that follows the same curve.
        float total = applyPaintMode<SHARPEN>(1.0f - std::clamp(sum, 0.0f, 1.0f), strength);
        Weight* row = target.getVertWeights(v);
        for (unsigned int j = 0; j < count; j++) {
            row[j] = applyPaintMode<SHARPEN>(prevWeight(prevRow, prevCount, j), strength);
            total += row[j];
        }
        // A row of 0.6 and 0.2 leaves 0.2 unheld. At strength 1 these become about 0.73, 0.02 and
        // 0.02, a total of 0.78; scaling gives 0.94 and 0.03, and 0.03 stays unheld. The test
        // keeps a total near 0 out of the division.
        if (total > SMALL_NUMBER_LAMBDA) {
            const float factor = 1.0f / total;
            for (unsigned int j = 0; j < count; j++) {
                row[j] *= factor;
            }
        }
        keepRowSane(row, count);
    });
}

void applyLimits(InfluenceWeightsMap& target, const VertexSubrange& subrange, unsigned int influencesLimit) {
    const unsigned int count = target.getNumInfluences();
    // A row cannot hold more influences than it has columns, so a limit that high needs no pass
    // either.
    if (influencesLimit == 0 || influencesLimit >= count) {
        return;
    }
    // Prepared once for the column count and then reused row after row. Being local, it is not
    // shared with tasks that work on other subranges.
    WeightsLimit::Limiter limiter;
    limiter.prepare(count);
    subrange.forEach([&](unsigned int v) { limiter.applyLimit(target.getVertWeights(v), influencesLimit); });
}

namespace {

// Unpacks the record for the three modes that paint one column; the graph and
// fixedInfluencesPerVertex play no part in them.
template <PaintMode MODE>
void runSingle(const KernelInput& input, InfluenceWeightsMap& target, const VertexSubrange& subrange) {
    applySingle<MODE>(*input.prev, target, subrange, *input.cache, input.paintedInfluence,
                      input.redistribute);
}

void runSmooth(const KernelInput& input, InfluenceWeightsMap& target, const VertexSubrange& subrange) {
    applySmooth(*input.prev, target, input.graph, subrange, *input.cache, input.fixedInfluencesPerVertex);
}

void runSharpen(const KernelInput& input, InfluenceWeightsMap& target, const VertexSubrange& subrange) {
    applySharpen(*input.prev, target, subrange, *input.cache);
}

} // namespace

// Resolves the mode to a pointer once, so the loops over vertices do not branch on it. The enum is
// checked again because a value cast from an arbitrary number could match no case.
Kernel kernelFor(PaintMode mode) {
    switch (PaintKernels::checkedPaintMode(static_cast<int>(mode))) {
    case PaintMode::replace:
        return &runSingle<PaintMode::replace>;
    case PaintMode::add:
        return &runSingle<PaintMode::add>;
    case PaintMode::scale:
        return &runSingle<PaintMode::scale>;
    case PaintMode::smooth:
        return &runSmooth;
    case PaintMode::sharpen:
        return &runSharpen;
    }
    // checkedPaintMode let through only the cases above.
    throwStatusException("unknown paint mode", MStatus::kInvalidParameter);
}

} // namespace Influences

namespace WeightList {

template <PaintMode MODE>
void applySingle(const SkinLayerWeightList& prev, SkinLayerWeightList& target, const VertexSubrange& subrange,
                 const StrokeCache& cache) {
    // A null pointer stands for a list that had no values when it was copied; the loop then takes
    // 0 as the old value of each vertex.
    const Weight* prevValues = prev.isInitialized() ? prev.getWeights() : nullptr;
    Weight* values = target.getWeights();
    const float* intensities = cache.strokeIntensity.data();
    const float* opacities = cache.strokeOpacity.data();

    subrange.forEach([&](unsigned int v) {
        const float opacity = opacities[v];
        // Leaves the target entry exactly as it is, where the blend would write the old value from
        // prev back over it.
        if (isCloseToZero(opacity)) {
            return;
        }
        const float p = prevValues != nullptr ? prevValues[v] : 0.0f;
        // There are no sibling columns to fit, so the clamp is enough. For scale with p = 0.8,
        // intensity 0.5 and opacity 0.5, the mode gives 0.4 and the blend 0.6.
        values[v] = clampToUnit(blendValue(p, applyPaintMode<MODE>(p, intensities[v]), opacity));
    });
}

template void applySingle<PaintMode::replace>(const SkinLayerWeightList&, SkinLayerWeightList&,
                                              const VertexSubrange&, const StrokeCache&);
template void applySingle<PaintMode::add>(const SkinLayerWeightList&, SkinLayerWeightList&,
                                          const VertexSubrange&, const StrokeCache&);
template void applySingle<PaintMode::scale>(const SkinLayerWeightList&, SkinLayerWeightList&,
                                            const VertexSubrange&, const StrokeCache&);
// Sharpen has an instance here, unlike for influences, because a single value has no row to
// rescale. Smooth needs neighbours and goes through applySmooth.
template void applySingle<PaintMode::sharpen>(const SkinLayerWeightList&, SkinLayerWeightList&,
                                              const VertexSubrange&, const StrokeCache&);

void applySmooth(const SkinLayerWeightList& prev, SkinLayerWeightList& target, const NeighbourGraph& graph,
                 const VertexSubrange& subrange, const StrokeCache& cache) {
    const Weight* prevValues = prev.isInitialized() ? prev.getWeights() : nullptr;
    Weight* values = target.getWeights();

    subrange.forEach([&](unsigned int v) {
        float average = 0.0f;
        // Without old values, or for a vertex outside the graph, the average stays 0 and neither
        // the offsets nor the old values are indexed.
        if (prevValues != nullptr && v < graph.vertexCount) {
            for (size_t entry = graph.offsets[v]; entry < graph.offsets[v + 1]; entry++) {
                average += graph.weights[entry] * prevValues[graph.neighbours[entry]];
            }
        }
        const float p = prevValues != nullptr ? prevValues[v] : 0.0f;
        const float strength = cache.strokeIntensity[v] * cache.strokeOpacity[v];
        values[v] = clampToUnit(PaintKernels::applySmooth(p, strength, average));
    });
}

namespace {

// Takes the graph, unnamed and unused, only to match Kernel. applySmooth has that signature
// already and needs no adapter.
template <PaintMode MODE>
void runSingle(const SkinLayerWeightList& prev, SkinLayerWeightList& target, const NeighbourGraph&,
               const VertexSubrange& subrange, const StrokeCache& cache) {
    applySingle<MODE>(prev, target, subrange, cache);
}

} // namespace

Kernel kernelFor(PaintMode mode) {
    switch (PaintKernels::checkedPaintMode(static_cast<int>(mode))) {
    case PaintMode::replace:
        return &runSingle<PaintMode::replace>;
    case PaintMode::add:
        return &runSingle<PaintMode::add>;
    case PaintMode::scale:
        return &runSingle<PaintMode::scale>;
    case PaintMode::smooth:
        return &applySmooth;
    case PaintMode::sharpen:
        return &runSingle<PaintMode::sharpen>;
    }
    // checkedPaintMode let through only the cases above.
    throwStatusException("unknown paint mode", MStatus::kInvalidParameter);
}

bool canPaint(const SkinLayerWeightList& list, PaintMode mode) {
    // Checked before the list is looked at, so a bad mode throws even when the list has values.
    // Scale is refused on an empty list since 0 times any intensity is still 0.
    const PaintMode checked = PaintKernels::checkedPaintMode(static_cast<int>(mode));
    return list.isInitialized() || checked == PaintMode::replace || checked == PaintMode::add;
}

} // namespace WeightList
