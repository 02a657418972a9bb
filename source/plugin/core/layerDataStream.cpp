/*
 * Converts a layer stack to and from one flat binary record. Fields carry no tags, so the save
 * functions, the load functions and RecordCheck must agree on order and width, and a change to one
 * needs the same change in the others. Loading walks the record twice: RecordCheck first reads it
 * without touching the manager, then the loaders read it again from the start and fill the layers.
 * Weights are stored as doubles, one column per influence, while in memory they are narrower and
 * lie vertex by vertex. Fields added later are read only when the record's version has them.
 */
#include "core/layerDataStream.h"

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/VelmoraGlobal.h"
#include "core/flattener.h"
#include "core/transfer/LocalMirrorConfiguration.h"
#include "core/weightSanitizing.h"

#include <ostream>
#include <string>
#include <vector>

using namespace LayerDataFormat;
using WeightSanitizing::narrowToFloat;

namespace {

// Both the check and the loader read influence indices through here, so they apply the same bound.
// An index equal to MaxLogicalInfluence is already refused; the largest accepted one is
// MaxLogicalInfluence - 1.
unsigned int readLogicalInfluence(BinaryStreamReader& reader) {
    const unsigned int logical = reader.readValue<unsigned int>();
    if (logical >= MaxLogicalInfluence) {
        throw LayerDataFormatError("layer data names influence " + std::to_string(logical) +
                                   ", beyond the largest index a skin cluster is given (" +
                                   std::to_string(MaxLogicalInfluence - 1) + ")");
    }
    return logical;
}

std::string vertexCountConflict(unsigned int stored, unsigned int meshVertCount, const char* what) {
    return std::string("layer data holds ") + what + " for " + std::to_string(stored) +
           " vertices, but the mesh has " + std::to_string(meshVertCount);
}

// ---- the validating walk: reads the layout exactly as the loaders below do, changing nothing ----

class RecordCheck {
public:
    // The caller passes the vertex count the stack will have after loading, which differs from the
    // manager's current count when that is still 0.
    RecordCheck(BinaryStreamReader& reader, unsigned int meshVertCount)
        : reader(reader), meshVertCount(meshVertCount) {}

    // Size 0 stands for a list that was never initialized and is accepted for any mesh. For a mesh
    // of 8 vertices, size 5 is refused, while 8 or 10 pass.
    void weightsList() {
        const unsigned int size = reader.readValue<unsigned int>();
        // A list shorter than the mesh would be read past its end by every per-vertex pass.
        if (size != 0 && size < meshVertCount) {
            throw LayerDataFormatError(vertexCountConflict(size, meshVertCount, "a mask or dq weights list"));
        }
        reader.require(size, sizeof(double), "weights");
        reader.skip(size_t{size} * sizeof(double), "weights");
    }

    // The column count is tested before the vertex count, so a map without columns passes whatever
    // vertex count it names. A group's map is written as two zeros and leaves through this exit.
    void weightsMap() {
        const unsigned int storedVerts = reader.readValue<unsigned int>();
        const unsigned int columns = reader.readValue<unsigned int>();
        if (columns == 0) {
            return;
        }
        if (storedVerts != 0 && storedVerts != meshVertCount) {
            throw LayerDataFormatError(vertexCountConflict(storedVerts, meshVertCount, "influence weights"));
        }
        // The sum is done in 64 bits because a large vertex count times 8 does not fit in 32. A
        // column for 100 vertices takes 4 + 800 = 804 bytes: the influence index, then its
        // weights.
        const uint64_t columnBytes = sizeof(unsigned int) + uint64_t{storedVerts} * sizeof(double);
        reader.require(columns, columnBytes, "influence columns");
        for (unsigned int k = 0; k < columns; k++) {
            readLogicalInfluence(reader);
            reader.skip(size_t{storedVerts} * sizeof(double), "weights");
        }
    }

    // Recursion follows the nesting in the data, so the depth limit also bounds the stack this
    // function uses. The root is depth 0, and a layer at exactly MaxLayerDepth is still accepted.
    void layer(bool hasParent, unsigned int depth) {
        if (depth > MaxLayerDepth) {
            throw LayerDataFormatError("layer data nests layers more than " + std::to_string(MaxLayerDepth) +
                                       " deep");
        }
        // The root has no fields of its own in the record, only a child count. Other layers have
        // name, enabled flag, opacity, mask, dq weights and influence weights first, in the order
        // saveLayer writes them.
        if (hasParent) {
            reader.readString();
            reader.readBool();
            reader.readValue<double>();
            weightsList();
            weightsList();
            weightsMap();
            // Older records go straight from the influence weights to the child count. Skipping
            // the flags there would consume three bytes of that count and shift everything read
            // after it.
            if (reader.getVersion() >= EffectsVersion) {
                reader.skip(3, "effect flags");
            }
        }
        const unsigned int childCount = reader.readValue<unsigned int>();
        for (unsigned int i = 0; i < childCount; i++) {
            layer(true, depth + 1);
        }
    }

    // Both kinds of pair lists share one layout: a count, then two unsigned integers per pair.
    // Three pairs therefore take 24 bytes after the count.
    void pairs(const char* what) {
        const unsigned int count = reader.readValue<unsigned int>();
        reader.require(count, 2 * sizeof(unsigned int), what);
        reader.skip(size_t{count} * 2 * sizeof(unsigned int), what);
    }

    // Follows saveManager field by field, starting after the vertex count, which
    // checkManagerRecord has already consumed.
    void manager() {
        layer(false, 0);
        pairs("influence associations");
        reader.readValue<unsigned int>();
        reader.readValue<double>();
        if (reader.getVersion() >= MirrorConfigurationVersion) {
            reader.readValue<double>();
            reader.readString();
            reader.readString();
            pairs("mirror influence pairs");
        }
    }

private:
    BinaryStreamReader& reader;
    unsigned int meshVertCount;
};

// Detaches and destroys a layer and everything under it, children first.
void removeLayerTree(SkinLayerManager& manager, SkinLayer& layer) {
    // Each call detaches its layer from the parent, which shortens this list and ends the loop.
    // The list is looked up anew in each round, so no iterator has to survive the removal.
    while (!layer.getChildren().empty()) {
        removeLayerTree(manager, *layer.getChildren().back());
    }
    // The id is copied first because the layer must not be used once removeLayer has destroyed it.
    const int id = layer.getId();
    layer.setParent(nullptr, LAYER_POSITION_UNDEFINED);
    manager.removeLayer(id);
}

// The vertex count the stack has after loading: a stored 0 (a stack that never knew its mesh) keeps
// the manager's count.
unsigned int checkVertexCount(unsigned int stored, unsigned int current) {
    // The limit applies even when the manager has no count to compare with. Otherwise stored 0
    // with current 100 gives 100, stored 100 with current 0 gives 100, and stored 100 with current
    // 120 is refused.
    if (stored > MaxVertexCount) {
        throw LayerDataFormatError("layer data holds layers for " + std::to_string(stored) +
                                   " vertices, more than the " + std::to_string(MaxVertexCount) +
                                   " vertices it can hold");
    }
    if (stored != 0 && current != 0 && stored != current) {
        throw LayerDataFormatError(vertexCountConflict(stored, current, "layers"));
    }
    return stored != 0 ? stored : current;
}

} // namespace

// ---- writing ----

void saveWeightsList(const SkinLayerWeightList& list, BinaryStreamWriter& writer) {
    // An uninitialized list becomes a lone 0. loadWeightsList returns on that value without
    // resizing, so the list stays uninitialized after a round trip.
    if (!list.isInitialized()) {
        writer.writeValue(0u);
        return;
    }
    const unsigned int size = list.getSize();
    writer.writeValue(size);
    writer.writeWidened(list.getWeights(), size, 1);
}

void saveWeightsMap(const InfluenceWeightsMap& map, BinaryStreamWriter& writer) {
    const unsigned int numVerts = map.getNumVerts();
    writer.writeValue(numVerts);
    // Unused columns are dropped, and the rest are identified by logical index. With physical
    // columns 0, 1 and 2 of which 1 is unused, two columns are written, and loading may give them
    // other physical positions.
    std::vector<unsigned int> usedColumns;
    for (unsigned int physical = 0; physical < map.getNumMappedInfluences(); physical++) {
        if (map.isPhysicalInfluenceUsed(physical)) {
            usedColumns.push_back(physical);
        }
    }
    writer.writeValue(static_cast<unsigned int>(usedColumns.size()));
    if (usedColumns.empty()) {
        return;
    }
    // Rows lie vertex-major: a column is every stride-th weight.
    const unsigned int stride = map.getNumInfluences();
    for (const unsigned int physical : usedColumns) {
        writer.writeValue(map.getLogicalIndex(physical));
        writer.writeWidened(map.getVertWeights() + physical, numVerts, stride);
    }
}

// The order must match loadEffects, and the three flags must keep the total of 3 bytes that
// RecordCheck skips.
void saveEffects(const LayerEffects& effects, BinaryStreamWriter& writer) {
    writer.writeValue(effects.mirrorOptions.mirrorWeights);
    writer.writeValue(effects.mirrorOptions.mirrorMask);
    writer.writeValue(effects.mirrorOptions.mirrorDq);
}

// Writes depth first: a layer's fields, its child count, then each child's complete record. The
// count is what tells a reader where the layer's subtree ends.
void saveLayer(BinaryStreamWriter& writer, const SkinLayer& layer) {
    if (layer.getParent() != nullptr) {
        writer.writeString(layer.name);
        writer.writeValue(layer.isEnabled() ? 1u : 0u);
        writer.writeValue(static_cast<double>(layer.getOpacity()));
        saveWeightsList(layer.maskWeights, writer);
        saveWeightsList(layer.dqWeights, writer);
        if (layer.getChildren().empty()) {
            saveWeightsMap(layer.influenceWeightList, writer);
        } else {
            // A group's own map holds its children's mix, which is rebuilt from them.
            writer.writeValue(0u);
            writer.writeValue(0u);
        }
        saveEffects(layer.getEffects(), writer);
    }
    writer.writeValue(static_cast<unsigned int>(layer.getChildren().size()));
    for (const SkinLayer* child : layer.getChildren()) {
        saveLayer(writer, *child);
    }
}

// The map iterates in ascending key order, so equal associations give equal bytes however they
// were entered.
void saveManualOverrides(const std::map<unsigned int, unsigned int>& associations,
                         BinaryStreamWriter& writer) {
    writer.writeValue(static_cast<unsigned int>(associations.size()));
    for (const auto& pair : associations) {
        writer.writeValue(pair.first);
        writer.writeValue(pair.second);
    }
}

void saveMirrorConfiguration(const Transfer::LocalMirrorConfiguration& configuration,
                             BinaryStreamWriter& writer) {
    // Axis and transfer mode are stored as text, so the record does not depend on the numeric
    // values of the enums.
    writer.writeValue(configuration.mirrorWidth);
    writer.writeString(VelmoraGlobal::axisToString(configuration.mirrorAxis));
    writer.writeString(Transfer::str(configuration.vertexTransferMode));
    writer.writeValue(static_cast<unsigned int>(configuration.influencesMapping.size()));
    configuration.influencesMapping.forEach([&](std::uint32_t from, std::uint32_t to) {
        writer.writeValue(static_cast<unsigned int>(from));
        writer.writeValue(static_cast<unsigned int>(to));
    });
}

void saveManager(SkinLayerManager& manager, std::ostream& out) {
    OstreamSink sink(out);
    saveManager(manager, sink);
}

// The vertex count comes first because the reader needs it to judge the size of the weight lists
// and maps that follow.
void saveManager(SkinLayerManager& manager, ByteSink& out) {
    BinaryStreamWriter writer(out);
    writer.writeValue(manager.getMeshVertCount());
    saveLayer(writer, *manager.getRootLayer());
    saveManualOverrides(manager.getMirrorInfluenceAssociations(), writer);
    writer.writeValue(manager.getInfluenceLimitPerVert());
    writer.writeValue(static_cast<double>(manager.getPruneWeightsFilterThreshold()));
    saveMirrorConfiguration(manager.getMirrorConfiguration(), writer);
}

void saveEmptyManager(std::ostream& out) {
    OstreamSink sink(out);
    saveEmptyManager(sink);
}

// Writes the same field sequence as saveManager for a stack without layers. The vertex count of 0
// lets a manager that loads this keep its own count. A field added to saveManager has to be added
// here too.
void saveEmptyManager(ByteSink& out) {
    BinaryStreamWriter writer(out);
    writer.writeValue(0u); // vertex count
    writer.writeValue(0u); // root's child count
    writer.writeValue(0u); // associations
    writer.writeValue(0u); // influence limit
    writer.writeValue(0.0);
    writer.writeValue(0.1); // mirror width
    writer.writeString(VelmoraGlobal::axisToString(VelmoraGlobal::X));
    writer.writeString(Transfer::str(Transfer::CLOSEST_POINT));
    writer.writeValue(0u); // mirror influence pairs
}

// ---- reading ----

void loadWeightsList(BinaryStreamReader& reader, SkinLayerWeightList& list) {
    const unsigned int size = reader.readValue<unsigned int>();
    if (size == 0) {
        return;
    }
    // The size is checked against the remaining data before the vector is allocated, so a damaged
    // count cannot request a huge buffer.
    reader.require(size, sizeof(double), "weights");
    std::vector<double> stored(size);
    reader.readBuffer(stored.data(), size);
    list.resize(size, 0);
    Weight* target = list.getWeights();
    for (unsigned int i = 0; i < size; i++) {
        target[i] = narrowToFloat(stored[i]);
    }
    // Damaged or hand-edited data may hold values outside [0, 1] that would break layer mixing.
    WeightSanitizing::sanitizeWeights(list);
}

void loadWeightsMap(BinaryStreamReader& reader, InfluenceWeightsMap& map) {
    const unsigned int storedVerts = reader.readValue<unsigned int>();
    const unsigned int columns = reader.readValue<unsigned int>();
    if (columns == 0) {
        return;
    }
    // Checked before the vertex count comparison, which would refuse a 0 for a mesh that has
    // vertices. The indices still have to be consumed, or the next field would be read from them.
    if (storedVerts == 0) {
        // Columns without vertices carry no weights.
        reader.require(columns, sizeof(unsigned int), "influence columns");
        reader.skip(size_t{columns} * sizeof(unsigned int), "influence columns");
        return;
    }
    if (storedVerts != map.getNumVerts()) {
        throw LayerDataFormatError(vertexCountConflict(storedVerts, map.getNumVerts(), "influence weights"));
    }
    reader.require(columns, sizeof(unsigned int) + uint64_t{storedVerts} * sizeof(double),
                   "influence columns");
    map.reserveInfluenceMappingMemory(columns, false);
    std::vector<double> stored(storedVerts);
    for (unsigned int k = 0; k < columns; k++) {
        // Adding a mapping may change the row width or move the weights, so the stride and the
        // base pointer are fetched again after it for each column.
        const unsigned int physical = map.addInfluenceMapping(readLogicalInfluence(reader));
        reader.readBuffer(stored.data(), storedVerts);
        const unsigned int stride = map.getNumInfluences();
        Weight* weight = map.getVertWeights() + physical;
        for (unsigned int v = 0; v < storedVerts; v++, weight += stride) {
            *weight = narrowToFloat(stored[v]);
        }
    }
    // Values outside [0, 1] and rows summing above 1 would break layer mixing.
    WeightSanitizing::sanitizeWeights(map);
}

void loadEffects(LayerEffects& effects, BinaryStreamReader& reader) {
    // Starts from the current options and applies them in one call, so setMirrorOptions sees the
    // three flags together and not a half-read set.
    Transfer::MirrorOptions options = effects.mirrorOptions;
    options.mirrorWeights = reader.readValue<bool>();
    options.mirrorMask = reader.readValue<bool>();
    options.mirrorDq = reader.readValue<bool>();
    effects.setMirrorOptions(options);
}

void loadLayer(SkinLayerManager& manager, BinaryStreamReader& reader, SkinLayer& layer) {
    if (layer.getParent() != nullptr) {
        layer.name = reader.readString();
        layer.setEnabled(reader.readBool());
        layer.setOpacity(WeightSanitizing::unitValue(reader.readValue<double>()));
        loadWeightsList(reader, layer.maskWeights);
        loadWeightsList(reader, layer.dqWeights);
        loadWeightsMap(reader, layer.influenceWeightList);
        if (reader.getVersion() >= EffectsVersion) {
            loadEffects(layer.getEffects(), reader);
        }
    }
    // By now the layer's own fields are consumed, and for the root this count is the first thing
    // read.
    const unsigned int childCount = reader.readValue<unsigned int>();
    for (unsigned int i = 0; i < childCount; i++) {
        SkinLayer* child = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        // The parent must be set before the recursive call, because loadLayer takes a layer
        // without a parent for the root and would skip its fields. Appending at the end keeps the
        // stored order and places loaded layers after children that are already there.
        child->setParent(&layer, LAYER_POSITION_LAST);
        loadLayer(manager, reader, *child);
    }
}

void loadManualOverrides(std::map<unsigned int, unsigned int>& associations, BinaryStreamReader& reader) {
    const unsigned int count = reader.readValue<unsigned int>();
    reader.require(count, 2 * sizeof(unsigned int), "influence associations");
    associations.clear();
    for (unsigned int i = 0; i < count; i++) {
        // The key is read in its own statement because the evaluation order within one assignment
        // could otherwise swap key and value. If a key occurs twice, the later value wins.
        const unsigned int key = reader.readValue<unsigned int>();
        associations[key] = reader.readValue<unsigned int>();
    }
}

void loadMirrorConfiguration(Transfer::LocalMirrorConfiguration& configuration, BinaryStreamReader& reader) {
    configuration.mirrorWidth = reader.readValue<double>();
    configuration.mirrorAxis = VelmoraGlobal::stringToAxis(reader.readString());
    configuration.vertexTransferMode = Transfer::fromStr(reader.readString());
    const unsigned int count = reader.readValue<unsigned int>();
    reader.require(count, 2 * sizeof(unsigned int), "mirror influence pairs");
    // Loading replaces the configuration, pairs included, in their stored order.
    configuration.influencesMapping.clear();
    for (unsigned int i = 0; i < count; i++) {
        // Read separately for the same reason: the order in which function arguments are evaluated
        // is not fixed.
        const unsigned int from = reader.readValue<unsigned int>();
        configuration.influencesMapping.add(from, reader.readValue<unsigned int>());
    }
}

// Returns the number of bytes left after the record, so a caller can tell whether other data
// follows. The version is tested before anything is read, since it decides which fields are
// expected.
size_t checkManagerRecord(const char* data, size_t length, DataVersion version, unsigned int meshVertCount) {
    if (!isReadable(version)) {
        throw LayerDataFormatError("layer data of version " + std::to_string(version) + " cannot be read");
    }
    BinaryStreamReader reader(data, length, version);
    const unsigned int vertCount = checkVertexCount(reader.readValue<unsigned int>(), meshVertCount);
    RecordCheck(reader, vertCount).manager();
    return reader.remaining();
}

size_t loadManager(SkinLayerManager& manager, const char* data, size_t length, DataVersion version) {
    // Runs before the flush scope opens and before the manager changes, so a record refused here
    // leaves the stack as it was and starts no mixing.
    const size_t trailing = checkManagerRecord(data, length, version, manager.getMeshVertCount());

    // Every opacity, effect and filter the record sets would otherwise mix the whole stack again; the
    // scope mixes it once, when the manager holds all of it.
    FlushUpdates flushOnce(manager);
    BinaryStreamReader reader(data, length, version);
    const unsigned int storedVertCount = reader.readValue<unsigned int>();
    // The count is set before the layers are loaded, because loadWeightsMap compares each stored
    // map with its target's vertex count. A stored 0 leaves the manager's count alone.
    if (storedVertCount != 0) {
        manager.setMeshVertCount(storedVertCount);
    }
    loadLayer(manager, reader, *manager.getRootLayer());
    std::map<unsigned int, unsigned int> associations;
    loadManualOverrides(associations, reader);
    // The associations are flattened into alternating keys and values: 3 to 7 and 5 to 2 become 3,
    // 7, 5, 2.
    MIntArray pairs;
    for (const auto& pair : associations) {
        pairs.append(static_cast<int>(pair.first));
        pairs.append(static_cast<int>(pair.second));
    }
    manager.setMirrorInfluenceAssociations(pairs);
    manager.setInfluenceLimitPerVert(reader.readValue<unsigned int>());
    manager.setPruneWeightsFilterThreshold(narrowToFloat(reader.readValue<double>()));
    // A record from before this version leaves the manager's mirror configuration unchanged.
    if (version >= MirrorConfigurationVersion) {
        loadMirrorConfiguration(manager.getMirrorConfiguration(), reader);
    }
    return trailing;
}

void unloadManager(SkinLayerManager& manager) {
    // The root is mixed again once, over no layers; nothing reaches a skin cluster from an unbound stack.
    FlushUpdates flushOnce(manager);
    SkinLayer& root = *manager.getRootLayer();
    // Only the root's descendants are removed. The root itself stays, and so does the vertex
    // count, so another record can be loaded into the same manager.
    while (!root.getChildren().empty()) {
        removeLayerTree(manager, *root.getChildren().back());
    }
    manager.setMirrorInfluenceAssociations(MIntArray());
    manager.setInfluenceLimitPerVert(0);
    manager.setPruneWeightsFilterThreshold(0.0f);
    // A freshly constructed configuration supplies the default values, so they are not repeated
    // here. The fields are copied one by one into the manager's existing object, and its influence
    // pairs are cleared instead of being taken from the defaults.
    const Transfer::LocalMirrorConfiguration defaults(manager);
    Transfer::LocalMirrorConfiguration& configuration = manager.getMirrorConfiguration();
    configuration.mirrorWidth = defaults.mirrorWidth;
    configuration.mirrorAxis = defaults.mirrorAxis;
    configuration.vertexTransferMode = defaults.vertexTransferMode;
    configuration.influencesMapping.clear();
}
