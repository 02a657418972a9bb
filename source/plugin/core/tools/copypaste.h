// The weight clipboard of a layer stack: cut or copy takes paint targets of a layer (influences by
// logical index, the mask, the dq weights) as one value per vertex; paste writes them into a layer of the
// same stack, replacing, adding to or subtracting from what is there, and rebalances the other influences
// so that no vertex sums above 1.
//
// Main thread only. The clipboard is plain data held by its manager; its operations live here, with
// the tools, and only the tools and commands call them.
#pragma once

#include "core/SkinLayer.h"
#include "core/SkinLayerUndoRedo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VelmoraClipboard {

enum PasteOperation : int32_t {
    pasteReplace = 0,
    pasteAdd = 1,
    pasteSubtract = 2,
};

// Reads a command word: "pasteReplace", "pasteAdd" or "pasteSubtract". Any other word returns false
// and leaves `operation` as it was.
bool pasteOperationFromWord(const std::string& word, PasteOperation& operation);

struct ClipboardItem {
    // The paint target the values came from: a logical influence index, PAINT_TARGET_MASK or
    // PAINT_TARGET_DQ.
    int32_t target = PAINT_TARGET_UNDEFINED;
    // One value per vertex; empty when the layer had no such influence, list or target.
    std::vector<float> values;
};

using ListUndoRecord =
    SkinLayerUndoRedo::WeightsChange<SkinLayerUndoRedo::VertexWeightData, SkinLayerWeightList>;

class Clipboard {
public:
    // In the order the targets were cut or copied.
    std::vector<ClipboardItem> items;

    void clear() { items.clear(); }

    // Appends one item for `target`. A cut (with its undo record; a copy passes null) sets the taken
    // values to 0 without redistributing them, records each part of the layer it touches once per
    // record, and reports the whole layer changed. A target the layer lacks gives an empty item.
    void cutCopyFrom(SkinLayer& layer, bool cut, int target, LayerWeightsChange* undoRecord);

    // Pastes every item into the layer, recorded in `undoRecord` (pointed at the layer). Items that are
    // not empty must hold one value per vertex (the layer's vertex count for an influence, the mesh's for
    // the mask and dq weights); otherwise a StatusException (kInvalidParameter) is thrown before anything
    // is changed or recorded. Afterwards the pasted influences keep their values, capped to a sum of 1
    // among themselves, and the other influences are scaled down into what remains of 1. The items stay,
    // so they can be pasted again.
    void restoreTo(SkinLayer& layer, PasteOperation operation, LayerWeightsChange& undoRecord);

    bool hasInfluenceTargets() const;
    bool hasTarget(int target) const;
};

// Copies every entry of the list into the item (none when the list holds no values); a cut then sets
// them to 0, first recording the list in `undoPart` when one is given and it has recorded nothing yet.
void cutCopyWeightList(bool cut, ListUndoRecord* undoPart, SkinLayerWeightList& list, ClipboardItem& item);

// What a paste writes into: a column of influence weights (consecutive vertices `stride` apart), or a
// mask or dq list.
enum class PasteDestination { influenceColumn, weightList };

// Writes item value k into the k-th destination value (first + k * stride) by the operation's rule, for
// as many values as the item holds. Influence weights are only kept non-negative here; the row cap that
// follows a paste bounds them. List values stay within [0, 1] under add and subtract; replace writes the
// clipboard value as it is.
template <PasteOperation operation, PasteDestination destination>
void applyPasteOperation(const ClipboardItem& item, float* first, size_t stride);

namespace detail {
template <typename Rule> void pasteEach(const ClipboardItem& item, float* first, size_t stride, Rule rule) {
    for (size_t k = 0; k < item.values.size(); k++) {
        float& value = first[k * stride];
        value = rule(value, item.values[k]);
    }
}
inline float subtractToZero(float old, float pasted) {
    return old - pasted > 0.0f ? old - pasted : 0.0f;
}
} // namespace detail

template <>
inline void applyPasteOperation<pasteReplace, PasteDestination::influenceColumn>(const ClipboardItem& item,
                                                                                 float* first,
                                                                                 size_t stride) {
    detail::pasteEach(item, first, stride, [](float, float pasted) { return pasted; });
}
template <>
inline void applyPasteOperation<pasteAdd, PasteDestination::influenceColumn>(const ClipboardItem& item,
                                                                             float* first, size_t stride) {
    detail::pasteEach(item, first, stride, [](float old, float pasted) { return old + pasted; });
}
template <>
inline void applyPasteOperation<pasteSubtract, PasteDestination::influenceColumn>(const ClipboardItem& item,
                                                                                  float* first,
                                                                                  size_t stride) {
    detail::pasteEach(item, first, stride, detail::subtractToZero);
}
template <>
inline void applyPasteOperation<pasteReplace, PasteDestination::weightList>(const ClipboardItem& item,
                                                                            float* first, size_t stride) {
    detail::pasteEach(item, first, stride, [](float, float pasted) { return pasted; });
}
template <>
inline void applyPasteOperation<pasteAdd, PasteDestination::weightList>(const ClipboardItem& item,
                                                                        float* first, size_t stride) {
    detail::pasteEach(item, first, stride,
                      [](float old, float pasted) { return old + pasted < 1.0f ? old + pasted : 1.0f; });
}
template <>
inline void applyPasteOperation<pasteSubtract, PasteDestination::weightList>(const ClipboardItem& item,
                                                                             float* first, size_t stride) {
    detail::pasteEach(item, first, stride, detail::subtractToZero);
}

} // namespace VelmoraClipboard
