// Moving layer weights along vertex associations: a layer tree onto another mesh (transfer), or a layer
// onto its own other side (mirror, once or as the layer's live effect). The per-vertex kernels are in
// transferKernels.h.
#pragma once

#include "core/SkinLayerUndoRedo.h"
#include "core/transfer/InfluencesMapping.h"
#include "core/transfer/MirrorOptions.h"
#include "core/transfer/VertexMappingMode.h"
#include "core/transfer/WeightTransferAssociation.h"

#include <vector>

class SkinLayer;
class SkinLayerManager;
struct LayerWeightData;
class VertexRange;

namespace Transfer {

class LocalMirrorConfiguration;

// ---- layers ----

// Replaces the destination's weights, mask and dual-quaternion weights over the range with the
// association-weighted source values; nothing happens when the mapping or the associations are empty.
void transferLayer(const VertexRange& range, const LayerWeightData& source, LayerWeightData& destination,
                   const WeightTransferAssociation& association, LayerWeightsChange* undoRecord);

// Recreates the children of sourceLayer (and their children) under destinationParent, with name,
// opacity, enabled state and effect options, and transfers each; the created layers are appended to
// createdLayers, parents before children.
void recursiveTransferLayer(const VertexRange& range, const SkinLayer& sourceLayer, SkinLayer& destinationParent,
                            std::vector<SkinLayer*>& createdLayers, const WeightTransferAssociation& association);

// Recreates the source's whole layer tree after the destination's own layers and transfers every layer,
// matching vertices in world space by `mode` (the reference mesh of a file import is used as it is).
// Throws StatusException when either stack lacks a mesh or the meshes cannot be associated.
void transferLayers(SkinLayerManager& source, SkinLayerManager& destination, VertexMappingMode mode,
                    const InfluencesMapping& logicalMapping, std::vector<SkinLayer*>& createdLayers);

// ---- mirror ----

// Seam blend weight of a destination vertex at axisPosition on the mirror axis (before reflection).
float mirrorBlendWeight(bool fullMirror, bool sourceIsPositive, double mirrorWidth, double axisPosition);

// Side vote of the range's vertices (coordinate > 0 counts +1, else -1); a tie counts as positive.
bool isRangeOnPositiveSide(const VertexRange& range, const VertexTransferAssociations& associations);

// Mirrors `source` onto `destination` across the configuration's axis over the changed vertices and
// their mirror destinations (added to `affected`, whose change type gains the channels written);
// `initial` is what a destination vertex keeps below the seam. Returns false, doing nothing, when the
// configuration has no influence pairs.
bool mirrorLayer(const LayerWeightData& source, const LayerWeightData& initial, LayerWeightData& destination,
                 LocalMirrorConfiguration& configuration, const VertexRange& changed,
                 LayerWeightsChange* undoRecord, const MirrorOptions& options, VertexRange& affected);

// Mirrors a layer onto itself and reports the changed vertices; warns when no influence pairs are
// configured (nothing is mirrored then).
void mirrorLayer(SkinLayer& layer, const VertexRange& changed, LayerWeightsChange* undoRecord,
                 const MirrorOptions& options);

// Refreshes a layer's mirrored copy over `changed` and adds the vertices it rewrote to `affected` (the
// flattener passes its pending range as both). Does nothing for a layer without mirror effects.
// Without influence pairs the copy shows the layer's own data.
void updateEffects(SkinLayer& layer, const VertexRange& changed, VertexRange& affected);

// The flattener's effects step: updateEffects over its pending range, which it extends. A mirror that
// cannot be computed (a mesh that cannot be associated) is reported as a warning and the layer shows
// its own data, so a flattening pass never stops half-way.
void updateEffectsInFlattening(SkinLayer& layer, VertexRange& range);

} // namespace Transfer
