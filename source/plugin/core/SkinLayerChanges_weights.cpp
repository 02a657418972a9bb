// The changes that rewrite a layer's weights: mirroring, setting a whole container, the clipboard,
// whole-layer snapshots, mask and transparency conversions, pruning and merging down. Whole-layer edits
// keep WeightsChange snapshots; edits of some vertices keep a sparse LayerWeightsChange.
#include "core/SkinLayerChanges.h"

#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/assertions.h"
#include "core/flattener.h"
#include "core/transfer/transfer.h"
#include "core/vertexrange.h"

#include <cmath>
#include <sstream>
#include <string>

namespace SkinLayerChanges {

namespace {

// Builds a range over the whole mesh. The sorted cache is rebuilt after the range is filled,
// because a cache built earlier would not match the vertices in it.
VertexRange allVertices(const SkinLayerManager& manager) {
    VertexRange range;
    range.setToAllVerts(manager.getMeshVertCount());
    range.rebuildSortedCache();
    range.changeType = VertexRange::CHANGE_TYPE_ALL;
    return range;
}

// Throws kInvalidParameter and does not return, so code after a call can rely on the condition it
// checked. SetLayerWeights::execute calls it only before touching the layer, so a refused call
// leaves the weights as they were.
[[noreturn]] void refuseWeights(const std::string& message) {
    throwStatusException(message, MStatus::kInvalidParameter);
}

// Weights are stored as non-negative finite numbers (the mixing and the row caps rely on it): the first
// value that is not one is named, so that the caller can find it.
void requireValidWeights(const MDoubleArray& weights) {
    for (unsigned int v = 0; v < weights.length(); v++) {
        const double value = weights[v];
        // NaN and both infinities fail isfinite, and -0.1 fails the second test. A value above 1,
        // such as 1.5, passes here and is capped by SetLayerWeights::execute.
        if (!std::isfinite(value) || value < 0.0) {
            std::ostringstream message;
            message << "Invalid weight " << value << " for vertex " << v
                    << ": weights must be numbers from 0 to 1";
            refuseWeights(message.str());
        }
    }
}

} // namespace

// ---- LayerWeightsSnapshot ----

void LayerWeightsSnapshot::populateFrom(SkinLayer& layer) {
    // Only the first call captures. Later calls keep the first state, so repeated undo and redo
    // cannot overwrite it with a newer one.
    if (populated) {
        return;
    }
    layer.initializeWeightsChanges(&weights, &mask);
    const unsigned int vertexCount = layer.getManager().getMeshVertCount();
    // The range below is inclusive and unsigned: with no vertices, vertexCount - 1 would wrap to
    // 4294967295, so the dq weights are skipped and dqSaved tells restore to skip them too.
    dqSaved = vertexCount > 0;
    if (dqSaved) {
        dq.initializeListRange(0, vertexCount - 1, layer.dqWeights);
    }
    populated = true;
}

void LayerWeightsSnapshot::restore(SkinLayer& layer) {
    // A snapshot that was never taken restores nothing. CreateLayerWeightsSnapshot relies on this
    // in its first redo.
    if (!populated) {
        return;
    }
    // restoreWeights reports the layer changed with every change type, the dq weights included.
    layer.restoreWeights(weights, &mask);
    if (dqSaved) {
        dq.restore();
    }
}

// ---- MirrorLayer ----

MirrorLayer::MirrorLayer(SkinLayer& layer, const Transfer::MirrorOptions& options)
    : layer(layer), options(options) {}

// Mirrors over all vertices and records into weightsChange, which undo and redo then replay, so a
// redo does not compute the mirror again. When the change is not undoable, a null pointer is
// passed and nothing is recorded.
void MirrorLayer::execute() {
    weightsChange.setLayer(layer);
    Transfer::mirrorLayer(layer, allVertices(layer.getManager()), undoable ? &weightsChange : nullptr,
                          options);
}

void MirrorLayer::undo() {
    weightsChange.undo();
}

void MirrorLayer::redo() {
    weightsChange.redo();
}

// ---- LayerMirrorEffectsChange ----

LayerMirrorEffectsChange::LayerMirrorEffectsChange(SkinLayer& layer, const Transfer::MirrorOptions& options)
    : layer(layer), newOptions(options) {}

void LayerMirrorEffectsChange::execute() {
    // The old options must be read before redo overwrites them, and the result is set after redo,
    // when the layer already carries the new options.
    oldOptions = layer.getEffects().mirrorOptions;
    redo();
    setResultToLayerJson(*this, layer);
}

void LayerMirrorEffectsChange::undo() {
    layer.getEffects().setMirrorOptions(oldOptions);
}

void LayerMirrorEffectsChange::redo() {
    layer.getEffects().setMirrorOptions(newOptions);
}

// ---- SetLayerWeights ----

SetLayerWeights::SetLayerWeights(SkinLayer& layer, const MDoubleArray& weights, int paintTarget)
    : layer(layer), weights(weights), paintTarget(paintTarget) {}

// Checks everything first, then caps, saves the old weights and lets redo write the new ones. Redo
// depends on these checks having passed.
void SetLayerWeights::execute() {
    SkinLayerManager& stack = layer.getManager();
    const bool influenceTarget = paintTarget >= 0;
    if (!influenceTarget && paintTarget != PAINT_TARGET_MASK && paintTarget != PAINT_TARGET_DQ) {
        refuseWeights("Cannot set weights: the paint target is undefined; give an influence's logical index, "
                      "\"mask\" or \"dq\"");
    }
    // An empty array is refused for an influence only. For the mask and dq it skips the length
    // check below and reaches setWeights as it is.
    if (weights.length() == 0 && influenceTarget) {
        refuseWeights("Cannot unset weights for an influence");
    }
    if (weights.length() != 0 && weights.length() != stack.getMeshVertCount()) {
        refuseWeights("Invalid vertex count");
    }
    // The influence index can only be checked against a skin cluster. Without one, any
    // non-negative index is accepted.
    if (influenceTarget && stack.hasSkinCluster() &&
        !skinClusterHasLogicalInfluence(stack.getSkinCluster(), paintTarget)) {
        refuseWeights("Skin cluster does not have provided logical influence");
    }
    requireValidWeights(weights);

    // Caps the change's own copy, not the caller's array: 1.5 becomes 1.0 and 0.4 stays. Each
    // later redo writes the capped values without repeating this step.
    for (unsigned int v = 0; v < weights.length(); v++) {
        if (weights[v] >= 1.0) {
            weights[v] = 1.0;
        }
    }

    // The single snapshot holds only the kind of weights the target selects, and must be taken
    // before redo replaces them.
    if (undoable) {
        const unsigned int vertexCount = stack.getMeshVertCount();
        if (paintTarget == PAINT_TARGET_MASK) {
            layer.initializeWeightsChanges(nullptr, &snapshot);
        } else if (paintTarget == PAINT_TARGET_DQ) {
            if (vertexCount > 0) {
                snapshot.initializeListRange(0, vertexCount - 1, layer.dqWeights);
            }
        } else {
            layer.initializeWeightsChanges(&snapshot, nullptr);
        }
    }
    redo();
}

void SetLayerWeights::undo() {
    // Without undoable, execute took no snapshot, so there is nothing to put back.
    if (!undoable) {
        return;
    }
    layer.restoreWeights(snapshot, nullptr);
    layer.getManager().getFlattener().applyChanges();
}

void SetLayerWeights::redo() {
    if (paintTarget == PAINT_TARGET_MASK) {
        layer.maskWeights.setWeights(weights);
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
    } else if (paintTarget == PAINT_TARGET_DQ) {
        layer.dqWeights.setWeights(weights);
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_DQ);
    } else {
        // execute let through only the mask, dq or an index of 0 and up, so the cast cannot turn a
        // negative target into a huge index.
        layer.influenceWeightList.setLogicalInfluenceWeights(static_cast<unsigned int>(paintTarget), weights);
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
    }
    layer.getManager().getFlattener().applyChanges();
}

// ---- clipboard ----

CutCopyLayerWeights::CutCopyLayerWeights(SkinLayer& layer, std::vector<int> targets, bool cut)
    : layer(layer), targets(std::move(targets)), cut(cut) {}

void CutCopyLayerWeights::execute() {
    // Declared first, so it is destroyed last, after every change in this method, and also when an
    // exception leaves it.
    FlushUpdates flush(layer.getManager());
    if (targets.empty()) {
        throwStatusException("no targets", MStatus::kInvalidParameter);
    }
    // A copy changes no weights: there is nothing to undo.
    if (!cut) {
        undoable = false;
    }
    VelmoraClipboard::Clipboard& clipboard = layer.getManager().getClipboard();
    // Cleared once ahead of the loop, so that one target's round does not wipe what an earlier one
    // stored. The empty-target check comes before it, so a refused call keeps the old clipboard
    // contents.
    clipboard.clear();
    for (int target : targets) {
        clipboard.cutCopyFrom(layer, cut, target, undoable ? &weightsChange : nullptr);
    }
}

void CutCopyLayerWeights::undo() {
    weightsChange.undo();
}

void CutCopyLayerWeights::redo() {
    weightsChange.redo();
}

PasteLayerWeights::PasteLayerWeights(SkinLayer& layer, VelmoraClipboard::PasteOperation operation)
    : layer(layer), operation(operation) {}

void PasteLayerWeights::execute() {
    layer.getManager().getClipboard().restoreTo(layer, operation, weightsChange);
}

void PasteLayerWeights::undo() {
    weightsChange.undo();
}

void PasteLayerWeights::redo() {
    weightsChange.redo();
}

// ---- CreateLayerWeightsSnapshot ----

CreateLayerWeightsSnapshot::CreateLayerWeightsSnapshot(SkinLayer& layer) : layer(layer) {}

void CreateLayerWeightsSnapshot::execute() {
    redo();
}

// The first undo captures the edited state in after, then puts before back. Capturing has to come
// first, since the restore overwrites those edits.
void CreateLayerWeightsSnapshot::undo() {
    FlushUpdates flush(layer.getManager());
    after.populateFrom(layer);
    before.restore(layer);
}

// Also runs as execute. On that first run it captures before, and restoring after does nothing
// because it is still empty. Following an undo, before is already held and after brings the edits
// back.
void CreateLayerWeightsSnapshot::redo() {
    FlushUpdates flush(layer.getManager());
    before.populateFrom(layer);
    after.restore(layer);
}

// ---- mask and transparency ----

TransparencyToMask::TransparencyToMask(SkinLayer& layer) : layer(layer) {}

void TransparencyToMask::execute() {
    redo();
}

void TransparencyToMask::undo() {
    FlushUpdates flush(layer.getManager());
    layer.restoreWeights(maskChange, &weightsChange);
}

void TransparencyToMask::redo() {
    FlushUpdates flush(layer.getManager());
    // The mask is taken from the weights before the flood replaces them; in the other order the
    // original transparency would be gone.
    layer.transparencyToMask(&maskChange);
    layer.floodToTransparency(&weightsChange);
    layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
}

MaskToTransparency::MaskToTransparency(SkinLayer& layer) : layer(layer) {}

void MaskToTransparency::execute() {
    redo();
}

void MaskToTransparency::undo() {
    FlushUpdates flush(layer.getManager());
    layer.restoreWeights(weightsChange, &maskChange);
}

void MaskToTransparency::redo() {
    FlushUpdates flush(layer.getManager());
    layer.maskToTransparency(&weightsChange, &maskChange);
    layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
}

// ---- PruneWeightsChange ----

PruneWeightsChange::PruneWeightsChange(SkinLayer& layer) : layer(layer) {}

void PruneWeightsChange::execute() {
    redo();
}

void PruneWeightsChange::undo() {
    FlushUpdates flush(layer.getManager());
    layer.restoreWeights(weightsChange, &maskChange);
}

void PruneWeightsChange::redo() {
    FlushUpdates flush(layer.getManager());
    // Both weights and mask are saved whichever flags are set, and before any pruning, so undo can
    // restore the two together.
    layer.initializeWeightsChanges(&weightsChange, &maskChange);
    if (pruneWeights) {
        layer.influenceWeightList.pruneWeights(threshold);
    }
    // A mask that is not initialized is left alone, even when pruneMask is set.
    if (pruneMask && layer.maskWeights.isInitialized()) {
        layer.maskWeights.pruneWeights(threshold);
    }
    layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
}

// ---- MergeLayerChange ----

MergeLayerChange::MergeLayerChange(SkinLayer& layer) : layer(layer) {}

void MergeLayerChange::execute() {
    redo();
}

void MergeLayerChange::undo() {
    // The snapshot holds the sibling below, which received the merge; the tree is as the merge left it.
    const SkinLayer* parent = layer.getParent();
    const int index = layer.getIndex();
    // Index 0 has no sibling below it, and index - 1 cast to size_t would wrap to a huge position.
    // For a layer at index 2 the target is child 1.
    if (parent == nullptr || index <= 0) {
        return;
    }
    SkinLayer& target = *parent->getChildren()[static_cast<size_t>(index - 1)];
    FlushUpdates flush(layer.getManager());
    target.restoreWeights(snapshot, nullptr);
}

void MergeLayerChange::redo() {
    FlushUpdates flush(layer.getManager());
    // The snapshot filled here is what undo puts back on the sibling below.
    layer.mergeDown(snapshot);
}

// ---- factories ----

std::unique_ptr<SkinLayerChange> mirrorLayer(SkinLayer& layer, const Transfer::MirrorOptions& options) {
    // The factories only build the change. No weights move until its execute runs.
    return std::make_unique<MirrorLayer>(layer, options);
}

std::unique_ptr<SkinLayerChange> setLayerMirrorEffectOptions(SkinLayer& layer,
                                                             const Transfer::MirrorOptions& options) {
    return std::make_unique<LayerMirrorEffectsChange>(layer, options);
}

std::unique_ptr<SkinLayerChange> setLayerWeights(SkinLayer& layer, const MDoubleArray& weights,
                                                 int paintTarget) {
    return std::make_unique<SetLayerWeights>(layer, weights, paintTarget);
}

std::unique_ptr<SkinLayerChange> cutCopyLayerWeights(SkinLayer& layer, const std::vector<int>& targets,
                                                     bool cut) {
    // The targets are copied into the change, so the caller's vector may go away before execute
    // runs.
    return std::make_unique<CutCopyLayerWeights>(layer, targets, cut);
}

std::unique_ptr<SkinLayerChange> pasteLayerWeights(SkinLayer& layer,
                                                   VelmoraClipboard::PasteOperation operation) {
    return std::make_unique<PasteLayerWeights>(layer, operation);
}

std::unique_ptr<SkinLayerChange> createLayerWeightsSnapshot(SkinLayer& layer) {
    return std::make_unique<CreateLayerWeightsSnapshot>(layer);
}

} // namespace SkinLayerChanges
