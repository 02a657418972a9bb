// JSON descriptions of layers, layer lists and skin cluster influences (command results and the JSON
// file), and lenient reading of layer objects with typed defaults.
//
// The writer templates are instantiated in JsonSerialization.cpp for the two writers used: the compact
// CompactWriter over a string buffer (command results) and FileWriter, an indenting writer over an
// output stream (the JSON file).
#pragma once

#include "core/SkinClusterInfo.h"

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MString.h>

#include <rapidjson/document.h>
#include <rapidjson/ostreamwrapper.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

class InfluenceWeightsMap;
class SkinLayer;
class SkinLayerManager;

namespace JsonSerialization {

using SerializationFlags = unsigned int;
// Adds each layer's influence weights ("influences") to layer objects.
constexpr SerializationFlags SERIALIZE_INFLUENCE_WEIGHTS = 1;
// Adds each layer's mask ("mask") and dual-quaternion weights ("dq"): an array with one number per
// vertex, or null when the layer holds none.
constexpr SerializationFlags SERIALIZE_MASK_AND_DQ = 2;

using CompactWriter = rapidjson::Writer<rapidjson::StringBuffer>;
using FileWriter = rapidjson::PrettyWriter<rapidjson::OStreamWrapper>;

// Whole texts.
MString listLayers(const SkinLayerManager& manager, SerializationFlags flags);
MString serialize(const SkinLayer& layer, SerializationFlags flags);
MString serialize(const std::vector<SkinClusterInfo::Influence>& influences);

// Writer templates (instantiated for CompactWriter and FileWriter).
template <typename Writer>
void serializeLayer(Writer& writer, const SkinLayer& layer, SerializationFlags flags);
// The objects of the parent's descendants, depth first, without array brackets.
template <typename Writer>
void listLayersRecursive(Writer& writer, const SkinLayer& parent, SerializationFlags flags);
template <typename Writer>
void serializeWeightsMap(Writer& writer, const InfluenceWeightsMap& map, SerializationFlags flags);
template <typename Writer>
void serializeInfluences(Writer& writer, const std::vector<SkinClusterInfo::Influence>& influences);

// Runs `write` with a compact writer over a string buffer and returns the text (MString or std::string).
template <typename Result, typename Callback> Result serializeAs(Callback write) {
    constexpr size_t initialCapacity = 256;
    rapidjson::StringBuffer buffer(nullptr, initialCapacity);
    CompactWriter writer(buffer);
    write(writer);
    return Result(std::string(buffer.GetString(), buffer.GetSize()));
}

// Reading. A member of the wrong type counts as missing (see getDefault).
template <typename T> T getDefault(const rapidjson::Value& object, const char* key, const T& defaultValue);
template <typename Handler>
bool handleValue(const rapidjson::Value& object, const char* key, Handler handler) {
    if (!object.IsObject()) {
        return false;
    }
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd()) {
        return false;
    }
    handler(member->value);
    return true;
}

// Reads a layer object into `layer`. Members of a kind the format does not allow (a non-object
// "influences" or "effects", a non-array column, a non-number weight) are reported through `error`
// (when given) and the layer is left as it was: nothing is applied unless the whole object reads.
// Values the layer mixing cannot take are repaired, not refused: weights and opacity are clamped into
// [0, 1] and a vertex's weights summing above 1 are scaled to sum 1 (weightSanitizing.h). "mask" and
// "dq", when present, are an array of numbers (one per vertex: extra values are ignored, missing ones
// read as 0) or null (the layer then holds none).
bool unserializeLayer(const rapidjson::Value& layerObject, SkinLayer& layer, std::string* error = nullptr);
bool unserializeWeightsMap(const rapidjson::Value& influencesObject, InfluenceWeightsMap& map,
                           unsigned int vertexCount, std::string* error = nullptr);
// Clears the host array and appends each element as T; false (array untouched) for a non-array or a
// non-number element.
template <typename T, typename HostArray>
bool unserializeMayaArray(const rapidjson::Value& array, HostArray& out);

} // namespace JsonSerialization
