// The layer data stream: the byte layout of a whole layer stack (the layer tree with each layer's
// weights, mask, dual-quaternion weights and effects, the manager's settings and its mirror
// configuration). Writers always write the current version; readers accept versions 10 to 14.
//
// Stored data comes from outside (scene files), so loadManager first walks the whole layout without
// changing anything (checkManagerRecord) and only then applies it: a damaged stream raises
// LayerDataFormatError and leaves the manager as it was.
#pragma once

#include "core/binaryStream.h"

#include <cstddef>
#include <iosfwd>
#include <map>

class SkinLayer;
class SkinLayerManager;
class SkinLayerWeightList;
class InfluenceWeightsMap;
class LayerEffects;
namespace Transfer {
class LocalMirrorConfiguration;
}

namespace LayerDataFormat {
constexpr DataVersion OldestReadableVersion = 10;
constexpr DataVersion CurrVersion = 14;
// The first versions with effects records, with the mirror configuration record, and with a
// Snappy-compressed data segment.
constexpr DataVersion EffectsVersion = 11;
constexpr DataVersion MirrorConfigurationVersion = 12;
constexpr DataVersion CompressedVersion = 14;
// Bounds on values no writer produces, so that damaged data cannot make a load allocate a huge
// influence lookup table or recurse until the stack runs out.
constexpr unsigned int MaxLogicalInfluence = 1u << 20;
constexpr unsigned int MaxLayerDepth = 256;
// A stored vertex count sizes every per-vertex array of the stack (the flattened result among them)
// even where the stream holds no weights, so a damaged count could ask for gigabytes; no skinned mesh
// comes near this.
constexpr unsigned int MaxVertexCount = 1u << 25;

inline bool isReadable(DataVersion version) {
    return version >= OldestReadableVersion && version <= CurrVersion;
}
} // namespace LayerDataFormat

void saveManager(SkinLayerManager& manager, std::ostream& out);
void saveManager(SkinLayerManager& manager, ByteSink& out);
// The stream of a manager without layers and with default settings (57 bytes).
void saveEmptyManager(std::ostream& out);
void saveEmptyManager(ByteSink& out);
// Checks the whole record, then loads it into the manager: the stored layers become children of
// its root (ids assigned afresh, depth first). Throws LayerDataFormatError, with the manager
// unchanged, when the bytes do not hold a complete record of this version or conflict with the
// manager's vertex count. Returns the count of bytes after the record, which are ignored.
size_t loadManager(SkinLayerManager& manager, const char* data, size_t length, DataVersion version);
// Takes out of the manager what loadManager put in: every layer under the root is destroyed and the
// settings return to a new manager's. The vertex count stays (the stack is still for that mesh).
void unloadManager(SkinLayerManager& manager);
// The validating walk alone: throws LayerDataFormatError as loadManager would; returns the count of
// trailing bytes.
size_t checkManagerRecord(const char* data, size_t length, DataVersion version, unsigned int meshVertCount);

void saveLayer(BinaryStreamWriter& writer, const SkinLayer& layer);
void loadLayer(SkinLayerManager& manager, BinaryStreamReader& reader, SkinLayer& layer);
void saveWeightsMap(const InfluenceWeightsMap& map, BinaryStreamWriter& writer);
void loadWeightsMap(BinaryStreamReader& reader, InfluenceWeightsMap& map);
void saveWeightsList(const SkinLayerWeightList& list, BinaryStreamWriter& writer);
void loadWeightsList(BinaryStreamReader& reader, SkinLayerWeightList& list);
void saveEffects(const LayerEffects& effects, BinaryStreamWriter& writer);
void loadEffects(LayerEffects& effects, BinaryStreamReader& reader);
void saveManualOverrides(const std::map<unsigned int, unsigned int>& associations,
                         BinaryStreamWriter& writer);
void loadManualOverrides(std::map<unsigned int, unsigned int>& associations, BinaryStreamReader& reader);
void saveMirrorConfiguration(const Transfer::LocalMirrorConfiguration& configuration,
                             BinaryStreamWriter& writer);
void loadMirrorConfiguration(Transfer::LocalMirrorConfiguration& configuration, BinaryStreamReader& reader);
