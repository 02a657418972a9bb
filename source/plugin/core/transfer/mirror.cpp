/*
 * Writes one side of a skin layer onto the other, either into the layer itself or into the
 * separate copy kept for a live mirror effect. The core mirrorLayer brings the vertex associations
 * up to date, settles the direction, widens the changed range to the vertices that depend on it,
 * and then runs the transfer kernels over influence weights, DQ weights and mask. The layer
 * overload adds the warning and the change notification, while updateEffects aims the same core at
 * the mirrored copy. updateEffectsInFlattening wraps that for flattening and falls back to the
 * layer's own data when mirroring cannot be done.
 */
#include "core/transfer/transfer.h"

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/flattener.h"
#include "core/transfer/LocalMirrorConfiguration.h"
#include "core/transfer/transferKernels.h"

#include <maya/MGlobal.h>

#include <algorithm>

namespace Transfer {

// Gives a factor near 1 on the side opposite the source and near 0 on the source side, with a ramp
// across the plane. With mirrorWidth 2.0 the ramp runs from axis position -0.5 to 0.5: at 0.25 w
// is 2 * 0.25 / 2 + 0.5 = 0.75, so the result is 0.25 when the source is positive and 0.75 when it
// is negative.
float mirrorBlendWeight(bool fullMirror, bool sourceIsPositive, double mirrorWidth, double axisPosition) {
    if (fullMirror) {
        return 1.0f;
    }
    double w = 0.0;
    // A zero width would divide by zero below, so it becomes a hard step. A vertex exactly on the
    // plane then counts as negative: it gets 1 when the source is positive and 0 otherwise.
    if (mirrorWidth == 0.0) {
        w = axisPosition > 0.0 ? 1.0 : 0.0;
    } else {
        w = std::clamp(2.0 * axisPosition / mirrorWidth + 0.5, 0.0, 1.0);
    }
    const float narrowed = static_cast<float>(w);
    return sourceIsPositive ? 1.0f - narrowed : narrowed;
}

// Majority vote over the range. A vertex on the plane votes negative, because isPositiveSide tests
// for strictly greater than 0, while a tie or an empty range comes out positive. Positions 0.0,
// 0.0 and 1.0 sum to -1 and give false. A vertex beyond the table throws std::out_of_range, hence
// the coverage check that mirrorLayer makes first.
bool isRangeOnPositiveSide(const VertexRange& range, const VertexTransferAssociations& associations) {
    long long vote = 0;
    range.forEach([&](unsigned int v) { vote += associations.getVertexTransferInfo(v).isPositiveSide() ? 1 : -1; });
    return vote >= 0;
}

namespace {

// The changed vertices and every vertex that takes one of them as a mirror source.
void collectAffected(const VertexRange& changed, const VertexTransferAssociations& mapping, VertexRange& affected) {
    affected.extendWith(changed);
    // A plain range over the whole table already holds every destination, so walking the reverse
    // lists would add nothing.
    const bool coversMesh = !changed.isIndexed() && changed.changedFrom == 0 && changed.changedTo >= mapping.size();
    if (!coversMesh && affected.isIndexed()) {
        mapping.collectDestinations(changed, affected);
    } else if (!coversMesh) {
        // Collected apart and then merged: a range-form `affected` takes members outside it as its hull.
        VertexRange destinations;
        mapping.collectDestinations(changed, destinations);
        // The temporary range takes the change flags of `changed`, so that the merge brings in
        // vertices with the same kind of change.
        destinations.changeType = changed.changeType;
        affected.extendWith(destinations);
    }
    affected.rebuildSortedCache();
}

} // namespace

// Returns false, with `affected` and `destination` untouched, when no influence pairs are
// configured. `source`, `initial` and `destination` may be the same layer, as in the in-place
// mirror, or `destination` may be a separate copy, as in updateEffects. A null `undoRecord` is
// passed on to the kernels as null.
bool mirrorLayer(const LayerWeightData& source, const LayerWeightData& initial, LayerWeightData& destination,
                 LocalMirrorConfiguration& configuration, const VertexRange& changed,
                 LayerWeightsChange* undoRecord, const MirrorOptions& options, VertexRange& affected) {
    if (!configuration.influencesMapping.isInitialized()) {
        return false;
    }
    // Has to run before the table is used: the coverage check, the vote and the reverse lists all
    // read vertexMapping.
    configuration.ensureVertexMirrorCache();
    const VertexTransferAssociations& mapping = configuration.vertexMapping;
    requireCovers(changed, mapping.size(), "the mirror associations");

    const bool fullMirror = options.direction == MirrorOptions::flip;
    // For a flip this value has no effect, since mirrorBlendWeight returns 1 before looking at the
    // side.
    const bool sourceIsPositive = options.direction == MirrorOptions::guess
                                      ? isRangeOnPositiveSide(changed, mapping)
                                      : options.direction == MirrorOptions::positiveToNegative;
    collectAffected(changed, mapping, affected);

    const double width = configuration.mirrorWidth;
    const auto blend = [fullMirror, sourceIsPositive, width](const VertexTransferInfo& record) {
        return mirrorBlendWeight(fullMirror, sourceIsPositive, width, record.axisPosition);
    };
    if (options.mirrorWeights && source.influenceWeightList.isInitialized()) {
        // The destination is the second argument here but the third in the transferWeightList
        // calls below.
        transferInfluenceWeights(source.influenceWeightList, destination.influenceWeightList,
                                 initial.influenceWeightList, mapping, configuration.influencesMapping, blend,
                                 affected, undoRecord != nullptr ? &undoRecord->influenceWeightsChange : nullptr);
        // Each flag is raised only after its own data was transferred, so data that is switched
        // off or uninitialised adds no flag of its own.
        affected.changeType |= VertexRange::CHANGE_TYPE_WEIGHTS;
    }
    if (options.mirrorDq && source.dqWeights.isInitialized()) {
        transferWeightList(source.dqWeights, initial.dqWeights, destination.dqWeights, mapping, blend, affected,
                           undoRecord != nullptr ? &undoRecord->dqWeightsChange : nullptr);
        affected.changeType |= VertexRange::CHANGE_TYPE_DQ;
    }
    if (options.mirrorMask && source.maskWeights.isInitialized()) {
        transferWeightList(source.maskWeights, initial.maskWeights, destination.maskWeights, mapping, blend,
                           affected, undoRecord != nullptr ? &undoRecord->maskChange : nullptr);
        affected.changeType |= VertexRange::CHANGE_TYPE_MASK;
    }
    return true;
}

void mirrorLayer(SkinLayer& layer, const VertexRange& changed, LayerWeightsChange* undoRecord,
                 const MirrorOptions& options) {
    // Declared first, so its destructor runs last: after vertexRangeChanged on success, and also
    // on the early return.
    FlushUpdates flush(layer.getManager());
    VertexRange affected;
    if (!mirrorLayer(layer, layer, layer, layer.getManager().getMirrorConfiguration(), changed, undoRecord, options,
                     affected)) {
        MGlobal::displayWarning("Velmora: no influence pairs are configured for mirroring, so nothing was "
                                "mirrored; configure them with the layers command first");
        return;
    }
    layer.vertexRangeChanged(affected);
}

namespace {

// Sizes the mirrored copy like the layer: lists grown to the layer's lists, the map to its vertex count.
void sizeMirroredCopy(const SkinLayer& layer, LayerWeightData& mirrored) {
    if (layer.maskWeights.isInitialized()) {
        mirrored.maskWeights.resize(layer.maskWeights.getSize(), 0.0f);
    }
    if (layer.dqWeights.isInitialized()) {
        mirrored.dqWeights.resize(layer.dqWeights.getSize(), 0.0f);
    }
    const unsigned int vertexCount = layer.influenceWeightList.getNumVerts();
    // Only a map that is still uninitialised is resized; one that already holds influences keeps
    // its vertex count, which is why copyOwnData checks the bounds of both maps.
    if (mirrored.influenceWeightList.getNumVerts() != vertexCount && !mirrored.influenceWeightList.isInitialized()) {
        mirrored.influenceWeightList.setNumVerts(vertexCount);
    }
}

// With nothing to mirror by, the mirrored copy shows the layer's own data over the range: a layer must
// not drop out of the mix because its stack has no influence pairs yet, or its mesh cannot be mirrored.
void copyOwnData(const SkinLayer& layer, LayerWeightData& mirrored, const VertexRange& range) {
    const InfluenceWeightsMap& own = layer.influenceWeightList;
    if (own.isInitialized()) {
        InfluencesMapping columns;
        // Pairs the columns of both maps by logical index, as the same influence can sit in
        // different physical columns of the layer and the copy.
        calcPhysicalInfluencesMappings_byLogicalIndex(own, mirrored.influenceWeightList, columns);
        range.forEach([&](unsigned int v) {
            // The fallback can run without the coverage check of mirrorLayer, so vertices beyond
            // either map are skipped here.
            if (v >= own.getNumVerts() || v >= mirrored.influenceWeightList.getNumVerts()) {
                return;
            }
            Weight* row = mirrored.influenceWeightList.getVertWeights(v);
            const Weight* ownRow = own.getVertWeights(v);
            for (const InfluencesMapping::Pair& column : columns.pairs) {
                // An influence that the layer has no column for is written as 0, so no older
                // weight stays behind in the copy.
                row[column.to] =
                    column.from == InfluenceWeightsMap::UNDEFINED_PHYSICAL_INFLUENCE ? 0.0f : ownRow[column.from];
            }
        });
    }
    const auto copyList = [&range](const SkinLayerWeightList& ownList, SkinLayerWeightList& list) {
        if (!ownList.isInitialized() || !list.isInitialized()) {
            return;
        }
        range.forEach([&](unsigned int v) {
            if (v < ownList.getSize() && v < list.getSize()) {
                list.setWeight(v, ownList.getWeight(v));
            }
        });
    };
    copyList(layer.maskWeights, mirrored.maskWeights);
    copyList(layer.dqWeights, mirrored.dqWeights);
}

} // namespace

void updateEffects(SkinLayer& layer, const VertexRange& changed, VertexRange& affected) {
    LayerEffects& effects = layer.getEffects();
    if (!effects.isMirroring()) {
        return;
    }
    LayerWeightData& mirrored = effects.mirroredData;
    sizeMirroredCopy(layer, mirrored);
    // Kept apart from `affected` because updateEffectsInFlattening passes one object as both
    // `changed` and `affected`; filling it directly would alter the range while mirrorLayer still
    // reads it.
    VertexRange mirroredRange;
    if (!mirrorLayer(layer, layer, mirrored, layer.getManager().getMirrorConfiguration(), changed, nullptr,
                     effects.mirrorOptions, mirroredRange)) {
        copyOwnData(layer, mirrored, changed);
        return;
    }
    affected.extendWith(mirroredRange);
}

// Brings the mirrored copy up to date before the layer is mixed, and widens `range` by the
// vertices the mirror touched. A std::exception from mirroring ends here as a warning, so one
// layer that cannot be mirrored does not stop the flattening.
void updateEffectsInFlattening(SkinLayer& layer, VertexRange& range) {
    if (layer.getEffects().isMirroring() && layer.getManager().getInputMesh().isNull()) {
        // A stack read from a scene before its data node is bound: binding marks the layers with effects
        // changed again, and that pass mirrors them.
        sizeMirroredCopy(layer, layer.getEffects().mirroredData);
        copyOwnData(layer, layer.getEffects().mirroredData, range);
        return;
    }
    try {
        updateEffects(layer, range, range);
    } catch (const std::exception& error) {
        MGlobal::displayWarning(MString("Velmora: the mirror effect of layer \"") + layer.name.c_str() +
                                "\" shows the layer unmirrored: " + error.what());
        // The copy may be unsized or partly written when the exception arrives, so it is sized
        // again and overwritten over the range. `range` is extended only in the last step of
        // updateEffects, so a failure in the mirroring itself leaves it as the caller gave it.
        sizeMirroredCopy(layer, layer.getEffects().mirroredData);
        copyOwnData(layer, layer.getEffects().mirroredData, range);
    }
}

} // namespace Transfer
