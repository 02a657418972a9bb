// The paint kernels: what one stamp does to the weights of the vertices it touched.
//
// For each vertex v of a subrange a kernel combines the stroke's intensity i and opacity o at v (StrokeCache)
// with v's previous weights P according to the paint mode, and writes the result into the target T.
// - Influences::* work on a layer's influence weights (an InfluenceWeightsMap). replace, add and scale set
//   the painted column and fit the other columns of the row around it; smooth and sharpen rewrite whole rows.
// - WeightList::* work on one value per vertex (a layer's mask or dual-quaternion weights).
//
// Inputs: P is a copy taken before the kernels run and never changes while they run, so neither the order of
// the vertices nor the split into subranges changes the result. P and T have the same vertex count; P's
// columns are T's first columns (columns are only ever appended), and a column that P lacks reads as 0.
// Results: every written row keeps its weights within [0, 1] and its sum within 1, and every written list
// value lies within [0, 1], even when P or T break those rules (NaN reads as 0).
// Threads: several tasks run a kernel on disjoint subranges at once; each writes only its own vertices' rows
// or entries. Per task the kernels allocate only scratch rows sized to the column count; nothing per vertex.
//
// A paint mode is checked once, where a stroke begins (kernelFor): a number outside 1..5 is refused there
// with a StatusException, so the per-vertex code never sees it.
#pragma once

#include "core/SkinLayerWeightList.h"
#include "core/paintcontext/PaintSettings.h"
#include "core/simpleBuffer.h"
#include "core/vertexrange.h"

#include <cmath>
#include <cstddef>
#include <vector>

// The highest intensity and opacity any stamp of the current stroke gave each vertex; one entry per mesh
// vertex.
struct StrokeCache {
    std::vector<float> strokeIntensity;
    std::vector<float> strokeOpacity;
};

// Read-only view of a mesh's neighbour graph in flat arrays: the neighbours of v are
// neighbours[offsets[v] .. offsets[v + 1] - 1], each with its weight (the weights of one vertex sum to 1).
// The arrays belong to the neighbour cloud and must not change while kernels read them.
struct NeighbourGraph {
    const size_t* offsets = nullptr; // vertexCount + 1 entries
    const unsigned int* neighbours = nullptr;
    const float* weights = nullptr;
    unsigned int vertexCount = 0;
};

namespace PaintKernels {

// The mode of a stroke from an outside number (1 replace .. 5 sharpen). Anything else throws a
// StatusException (kInvalidParameter) naming the number and the valid modes.
PaintMode checkedPaintMode(int value);

inline float blendValue(float a, float b, float t) {
    return b * t + (1.0f - t) * a;
}

// An S-curve from 0 to 1 on [0, 1]: the contrast curve of sharpen.
inline float remapOnCos(float x) {
    return -std::cos(3.1415927f * x) / 2.0f + 0.5f;
}

// The painted value of one mode from the old value and the intensity (before opacity is applied).
template <PaintMode MODE> float applyPaintMode(float old, float intensity);
template <> inline float applyPaintMode<PaintMode::replace>(float, float intensity) {
    return intensity;
}
template <> inline float applyPaintMode<PaintMode::add>(float old, float intensity) {
    return old + intensity;
}
template <> inline float applyPaintMode<PaintMode::scale>(float old, float intensity) {
    return old * intensity;
}
template <> inline float applyPaintMode<PaintMode::sharpen>(float old, float intensity) {
    return blendValue(old, remapOnCos(remapOnCos(old)), intensity);
}

inline float applySmooth(float old, float strength, float average) {
    return blendValue(old, average, strength);
}

} // namespace PaintKernels

namespace Influences {

// Sets the painted column k of each row to blend(P[k], mode(P[k], i), o), clamped to [0, 1]. When weight was
// taken away and `redistribute` is set, the other columns grow so that the row keeps its previous sum (a
// row that held all its weight in k keeps it: nobody can take the removed part). Otherwise the other
// columns shrink, if needed, so that the row sums to at most 1; nothing grows, so lowering k leaves the row
// below 1 (transparency of the layer at v). Instances: replace, add, scale.
template <PaintMode MODE>
void applySingle(const InfluenceWeightsMap& prev, InfluenceWeightsMap& target, const VertexSubrange& subrange,
                 const StrokeCache& cache, unsigned int paintedInfluence, bool redistribute);

// Blends each row toward the neighbours' weighted average of P by strength i * o. With
// fixedInfluencesPerVertex the average is first restricted to the influences that hold more than 0.0001 on
// v (keeping its total), so smoothing never introduces an influence. The row is then capped at sum 1.
void applySmooth(const InfluenceWeightsMap& prev, InfluenceWeightsMap& target, const NeighbourGraph& graph,
                 const VertexSubrange& subrange, const StrokeCache& cache, bool fixedInfluencesPerVertex);

// Pushes each weight toward 0 or 1 along remapOnCos(remapOnCos(w)) with strength i * o, together with the
// part of the row no influence holds, and rescales so that both together sum to 1. Rows summing to about 0
// stay as they are.
void applySharpen(const InfluenceWeightsMap& prev, InfluenceWeightsMap& target,
                  const VertexSubrange& subrange, const StrokeCache& cache);

// Keeps the influencesLimit largest weights of each row (0: no limit), keeping the row's total.
void applyLimits(InfluenceWeightsMap& target, const VertexSubrange& subrange, unsigned int influencesLimit);

// out[j] = sum over the neighbours n of v of weight(n) * P[n][j]; out has one entry per column of the target.
void calcNeighboursWeightedAverage(unsigned int v, const NeighbourGraph& graph,
                                   const InfluenceWeightsMap& prev, SimpleBuffer<float>& out);

// Zeroes the entries whose keep flag is false and scales the kept ones so that the total stays what it was;
// when the kept ones hold (about) nothing, every entry becomes 0. Both buffers have the same length.
void removeUnusedWeightsKeepingOverallSum(SimpleBuffer<float>& weights, const SimpleBuffer<bool>& keep);

// The kernel of one mode, with everything it reads gathered in one record.
struct KernelInput {
    const InfluenceWeightsMap* prev = nullptr;
    const StrokeCache* cache = nullptr;
    NeighbourGraph graph;
    unsigned int paintedInfluence = 0;
    bool redistribute = false;
    bool fixedInfluencesPerVertex = false;
};
using Kernel = void (*)(const KernelInput& input, InfluenceWeightsMap& target,
                        const VertexSubrange& subrange);

// The kernel of a mode; throws StatusException for a number that is no paint mode.
Kernel kernelFor(PaintMode mode);

} // namespace Influences

namespace WeightList {

// T[v] = blend(p, mode(p, i), o), clamped to [0, 1], where p = P[v] (0 when P has no values). Vertices with
// an opacity of about 0 are skipped. Instances: replace, add, scale, sharpen.
template <PaintMode MODE>
void applySingle(const SkinLayerWeightList& prev, SkinLayerWeightList& target, const VertexSubrange& subrange,
                 const StrokeCache& cache);

// T[v] = blend(p, the neighbours' weighted average of P, i * o), clamped to [0, 1].
void applySmooth(const SkinLayerWeightList& prev, SkinLayerWeightList& target, const NeighbourGraph& graph,
                 const VertexSubrange& subrange, const StrokeCache& cache);

using Kernel = void (*)(const SkinLayerWeightList& prev, SkinLayerWeightList& target,
                        const NeighbourGraph& graph, const VertexSubrange& subrange,
                        const StrokeCache& cache);

// The kernel of a mode; throws StatusException for a number that is no paint mode.
Kernel kernelFor(PaintMode mode);

// Whether a stroke of `mode` can paint `list`: a list without values can be created by replace and add,
// but there is nothing to scale, smooth or sharpen. Throws StatusException for a number that is no paint
// mode.
bool canPaint(const SkinLayerWeightList& list, PaintMode mode);

} // namespace WeightList
