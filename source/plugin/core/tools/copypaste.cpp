#include "core/tools/copypaste.h"

#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/flattener.h"
#include "core/normalization.h"

#include <maya/MString.h>

#include <algorithm>
#include <memory>
#include <string>

namespace VelmoraClipboard {

namespace {

VertexRange allVertices(unsigned int count) {
    VertexRange range;
    range.setToAllVerts(count);
    return range;
}

// Each part of an undo record is filled once per operation, over all vertices, before the first change:
// that snapshot already holds every value the operation may touch afterwards.
template <typename Record> void recordOnce(Record& part, unsigned int vertexCount) {
    if (part.numChanges() == 0) {
        part.saveUndoInfo(allVertices(vertexCount));
    }
}

std::string targetName(int target) {
    if (target == PAINT_TARGET_MASK) {
        return "the mask";
    }
    if (target == PAINT_TARGET_DQ) {
        return "the dq weights";
    }
    return "influence " + std::to_string(target);
}

[[noreturn]] void refusePaste(const SkinLayer& layer, const std::string& reason) {
    throwStatusException(MString(("Cannot paste into layer '" + layer.name + "': " + reason).c_str()),
                         MStatus::kInvalidParameter);
}

bool isListTarget(int target) {
    return target == PAINT_TARGET_MASK || target == PAINT_TARGET_DQ;
}

// Every check of a paste, made before anything is changed or recorded. Items only ever come from layers of
// the same stack, so a length that differs from the destination's means a clipboard left over from
// another mesh (or filled by hand); writing it would reach past the layer's arrays or leave a partial row.
void checkPasteFits(const std::vector<ClipboardItem>& items, PasteOperation operation, const SkinLayer& layer,
                    unsigned int meshVertCount) {
    if (operation != pasteReplace && operation != pasteAdd && operation != pasteSubtract) {
        refusePaste(layer, "invalid clipboard operation " + std::to_string(static_cast<int>(operation)));
    }
    const unsigned int layerVertCount = layer.influenceWeightList.getNumVerts();
    for (const ClipboardItem& item : items) {
        if (item.target >= 0 && layerVertCount == 0) {
            // Even an empty item adds a column, and a layer without vertices has no rows to hold it.
            refusePaste(layer, targetName(item.target) + " needs a layer with vertices; the layer has none");
        }
        if (item.values.empty()) {
            continue;
        }
        unsigned int expected = 0;
        std::string holder;
        if (item.target >= 0) {
            expected = layerVertCount;
            holder = "the layer has ";
        } else if (isListTarget(item.target)) {
            expected = meshVertCount;
            holder = "the mesh has ";
        } else {
            continue; // other targets are never written
        }
        if (item.values.size() != expected) {
            refusePaste(layer, "the clipboard holds " + std::to_string(item.values.size()) + " values of " +
                                   targetName(item.target) + " but " + holder + std::to_string(expected) +
                                   " vertices");
        }
    }
}

template <PasteDestination destination>
void applyPaste(PasteOperation operation, const ClipboardItem& item, float* first, size_t stride) {
    switch (operation) {
    case pasteReplace:
        applyPasteOperation<pasteReplace, destination>(item, first, stride);
        return;
    case pasteAdd:
        applyPasteOperation<pasteAdd, destination>(item, first, stride);
        return;
    case pasteSubtract:
        applyPasteOperation<pasteSubtract, destination>(item, first, stride);
        return;
    }
    VLM_ASSERT(false && "paste operation checked before pasting");
}

void cutCopyInfluence(bool cut, int target, SkinLayer& layer, LayerWeightsChange* undoRecord,
                      ClipboardItem& item) {
    InfluenceWeightsMap& weights = layer.influenceWeightList;
    if (undoRecord != nullptr) {
        recordOnce(undoRecord->influenceWeightsChange, weights.getNumVerts());
    }
    float* column = weights.getLogicalInfluence(static_cast<unsigned int>(target));
    if (column == nullptr) {
        return; // the layer has no such influence: an empty item, and nothing to cut
    }
    const size_t stride = weights.getNumInfluences();
    item.values.resize(weights.getNumVerts());
    for (size_t v = 0; v < item.values.size(); v++) {
        item.values[v] = column[v * stride];
        if (cut) {
            column[v * stride] = 0.0f;
        }
    }
}

SkinLayerWeightList& listOf(SkinLayer& layer, int target) {
    return target == PAINT_TARGET_MASK ? layer.maskWeights : layer.dqWeights;
}

ListUndoRecord& listRecordOf(LayerWeightsChange& record, int target) {
    return target == PAINT_TARGET_MASK ? record.maskChange : record.dqWeightsChange;
}

// Fills the item with the target's values; a cut then sets them to 0, recorded in undoRecord if given.
void takeTarget(SkinLayer& layer, bool cut, LayerWeightsChange* undoRecord, ClipboardItem& item) {
    if (item.target >= 0) {
        cutCopyInfluence(cut, item.target, layer, undoRecord, item);
    } else if (isListTarget(item.target)) {
        ListUndoRecord* undoPart = undoRecord != nullptr ? &listRecordOf(*undoRecord, item.target) : nullptr;
        cutCopyWeightList(cut, undoPart, listOf(layer, item.target), item);
    }
}

} // namespace

bool pasteOperationFromWord(const std::string& word, PasteOperation& operation) {
    static const struct {
        const char* word;
        PasteOperation operation;
    } words[] = {{"pasteReplace", pasteReplace}, {"pasteAdd", pasteAdd}, {"pasteSubtract", pasteSubtract}};
    for (const auto& entry : words) {
        if (word == entry.word) {
            operation = entry.operation;
            return true;
        }
    }
    return false;
}

void cutCopyWeightList(bool cut, ListUndoRecord* undoPart, SkinLayerWeightList& list, ClipboardItem& item) {
    if (!list.isInitialized()) {
        return; // a list without values gives an empty item, and a cut has nothing to take
    }
    if (cut && undoPart != nullptr) {
        recordOnce(*undoPart, list.getSize()); // an initialised list has one entry per mesh vertex
    }
    const float* values = list.getWeights();
    item.values.assign(values, values + list.getSize());
    if (cut) {
        std::fill(list.getWeights(), list.getWeights() + list.getSize(), 0.0f);
    }
}

void Clipboard::cutCopyFrom(SkinLayer& layer, bool cut, int target, LayerWeightsChange* undoRecord) {
    items.push_back(ClipboardItem{target, {}});
    if (!cut) {
        takeTarget(layer, false, nullptr, items.back());
        return; // a copy changes nothing, so it neither records nor reports anything
    }
    FlushUpdates flush(layer.getManager());
    if (undoRecord != nullptr) {
        VLM_ASSERT(undoRecord->layer == nullptr || undoRecord->layer == &layer);
        undoRecord->setLayer(layer);
    }
    takeTarget(layer, true, undoRecord, items.back());
    layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
}

void Clipboard::restoreTo(SkinLayer& layer, PasteOperation operation, LayerWeightsChange& undoRecord) {
    SkinLayerManager& manager = layer.getManager();
    const unsigned int meshVertCount = manager.getMeshVertCount();
    checkPasteFits(items, operation, layer, meshVertCount);

    FlushUpdates flush(manager);
    undoRecord.setLayer(layer);
    const bool pastesInfluences = hasInfluenceTargets();
    if (pastesInfluences) {
        recordOnce(undoRecord.influenceWeightsChange, layer.influenceWeightList.getNumVerts());
    }
    if (hasTarget(PAINT_TARGET_MASK)) {
        recordOnce(undoRecord.maskChange, meshVertCount);
    }
    if (hasTarget(PAINT_TARGET_DQ)) {
        recordOnce(undoRecord.dqWeightsChange, meshVertCount);
    }

    // Columns first: adding one may move the whole array, so pointers into it are taken only afterwards.
    InfluenceWeightsMap& weights = layer.influenceWeightList;
    for (const ClipboardItem& item : items) {
        if (item.target >= 0) {
            weights.addInfluenceMapping(static_cast<unsigned int>(item.target));
        }
    }

    // false marks the pasted columns, which the rebalancing below keeps fixed.
    const unsigned int stride = weights.getNumInfluences();
    const std::unique_ptr<bool[]> notPasted = Normalization::makeMask(stride);
    for (const ClipboardItem& item : items) {
        if (item.target >= 0) {
            const int physical = weights.getPhysicalIndex(static_cast<unsigned int>(item.target));
            notPasted[physical] = false;
            if (!item.values.empty()) {
                applyPaste<PasteDestination::influenceColumn>(operation, item,
                                                              weights.getVertWeights() + physical, stride);
            }
        } else if (isListTarget(item.target)) {
            SkinLayerWeightList& list = listOf(layer, item.target);
            if (item.values.empty() && !list.isInitialized()) {
                // Copied from a layer that had no such list: "no mask" pasted onto "no mask" stays that
                // way, rather than becoming a mask of zeros that hides the whole layer.
                continue;
            }
            list.resize(meshVertCount, 0.0f);
            if (!item.values.empty()) {
                applyPaste<PasteDestination::weightList>(operation, item, list.getWeights(), 1);
            }
        }
    }

    // Rows are rebalanced only when influence columns were pasted: a paste of the mask or dq weights alone
    // does not record the influence weights for undo, so it leaves them bit for bit as they were.
    if (pastesInfluences && weights.isInitialized()) {
        for (unsigned int v = 0; v < weights.getNumVerts(); v++) {
            Normalization::capWeightsToMaxValue_onlyMasked<false>(weights, v, 1.0f, notPasted.get());
            Normalization::capWeightsToMaxValue_masked<true>(weights, v, 1.0f, notPasted.get());
        }
    }

    layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
}

bool Clipboard::hasInfluenceTargets() const {
    return std::any_of(items.begin(), items.end(),
                       [](const ClipboardItem& item) { return item.target >= 0; });
}

bool Clipboard::hasTarget(int target) const {
    return std::any_of(items.begin(), items.end(),
                       [target](const ClipboardItem& item) { return item.target == target; });
}

} // namespace VelmoraClipboard
