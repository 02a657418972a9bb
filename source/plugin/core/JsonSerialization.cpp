/*
 * Converts skin layers, their weights and influence lists to JSON text and back. The writing
 * functions are templates over the RapidJSON writer, so a layer has the same form alone, in a list
 * or in a file. Reading a layer first checks the parts that can be refused against the mesh and
 * the layer tree, and only then changes the layer, under one flush guard. Weights are fitted to
 * the mesh's vertex count and sanitized on the way in. Simple fields are treated more leniently:
 * one of the wrong type falls back to a default.
 */
#include "core/JsonSerialization.h"

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/flattener.h"
#include "core/layerDataStream.h"
#include "core/weightSanitizing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace JsonSerialization {

namespace {

// Logical influence indices read from a file are bounded: each index sizes the map's logical lookup
// table, so a stray huge key must not turn into a huge allocation.
constexpr long MAX_LOGICAL_INFLUENCE = 1L << 20;

// Non-finite values have no JSON number form; null keeps the text valid, and reading it back reports it.
template <typename Writer> void writeNumber(Writer& writer, double value) {
    if (std::isfinite(value)) {
        writer.Double(value);
    } else {
        writer.Null();
    }
}

// The length is passed along, so text containing a zero byte is written whole instead of ending
// there.
template <typename Writer> void writeString(Writer& writer, const std::string& text) {
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

template <typename Writer> void writeString(Writer& writer, const MString& text) {
    writer.String(text.asChar(), static_cast<rapidjson::SizeType>(text.length()));
}

// Targets from 0 up go out as plain numbers. Mask and dq get names, so their internal codes stay
// out of the text, and a negative value that is neither becomes null.
template <typename Writer> void writePaintTarget(Writer& writer, int target) {
    if (target >= 0) {
        writer.Int(target);
    } else if (target == PAINT_TARGET_MASK) {
        writer.String("mask");
    } else if (target == PAINT_TARGET_DQ) {
        writer.String("dq");
    } else {
        writer.Null();
    }
}

// Callers that do not need the text pass null; the false they get back still reports the failure.
void setError(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
}

// Reads an "influences" key the way atoi does (leading blanks, optional sign, digits; anything else
// reads as 0), but refuses negative, overflowing and implausibly large indices.
bool parseLogicalInfluence(const char* key, unsigned int& logical, std::string* error) {
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good key look out of range.
    errno = 0;
    const long value = std::strtol(key, nullptr, 10);
    // The limit itself is accepted: "1048576" passes and "1048577" does not. "12abc" reads as 12,
    // since strtol stops at the first character that is not a digit.
    if (errno == ERANGE || value < 0 || value > MAX_LOGICAL_INFLUENCE) {
        setError(error, std::string("\"influences\": \"") + key + "\" is not a valid influence index");
        return false;
    }
    logical = static_cast<unsigned int>(value);
    return true;
}

// Checks everything unserializeWeightsMap relies on, so that a bad object changes nothing.
bool validateWeightsObject(const rapidjson::Value& object, unsigned int vertexCount, std::string* error) {
    if (!object.IsObject()) {
        setError(error, "\"influences\" must be an object");
        return false;
    }
    // An empty object passes even without vertices, because it only empties the map.
    if (object.MemberCount() > 0 && vertexCount == 0) {
        setError(error, "\"influences\" holds weights, but the layer's mesh has no vertices");
        return false;
    }
    for (const auto& member : object.GetObject()) {
        const char* key = member.name.GetString();
        unsigned int logical = 0;
        if (!parseLogicalInfluence(key, logical, error)) {
            return false;
        }
        if (!member.value.IsArray()) {
            setError(error, std::string("\"influences\": \"") + key + "\" must be an array of numbers");
            return false;
        }
        // Only the type of each element is checked. The array's length may differ from the vertex
        // count, which readWeightsObject allows for.
        for (const auto& weight : member.value.GetArray()) {
            if (!weight.IsNumber()) {
                setError(error,
                         std::string("\"influences\": \"") + key + "\" holds a value that is not a number");
                return false;
            }
        }
    }
    return true;
}

// A "mask" or "dq" member: null, or an array of numbers.
bool validateWeightList(const rapidjson::Value& value, const char* key, std::string* error) {
    bool valid = value.IsNull() || value.IsArray();
    if (value.IsArray()) {
        for (const auto& weight : value.GetArray()) {
            valid = valid && weight.IsNumber();
        }
    }
    if (!valid) {
        setError(error, std::string("\"") + key + "\" must be null or an array of numbers");
    }
    return valid;
}

// Fills the list from a validated member: vertexCount values clamped into [0, 1], or none for null.
void readWeightList(const rapidjson::Value& value, SkinLayerWeightList& list, unsigned int vertexCount) {
    // Null means that the layer has no such list, so the list is released rather than filled with
    // zeros.
    if (value.IsNull() || vertexCount == 0) {
        list.release();
        return;
    }
    const auto& weights = value.GetArray();
    // Starting from zeros pads a short list: with 4 vertices, [0.5, 1] becomes 0.5, 1, 0, 0.
    // Numbers beyond the vertex count are dropped.
    MDoubleArray values(vertexCount, 0.0);
    const unsigned int count = std::min(vertexCount, static_cast<unsigned int>(weights.Size()));
    for (unsigned int v = 0; v < count; v++) {
        values[v] = weights[v].GetDouble();
    }
    list.setWeights(values);
    WeightSanitizing::sanitizeWeights(list);
}

template <typename Writer> void writeWeightList(Writer& writer, const SkinLayerWeightList& list) {
    // A list that was never set is written as null, not as an empty array; validateWeightList
    // accepts that null when the text is read back.
    if (!list.isInitialized()) {
        writer.Null();
        return;
    }
    writer.StartArray();
    for (unsigned int v = 0; v < list.getSize(); v++) {
        writeNumber(writer, static_cast<double>(list.getWeight(v)));
    }
    writer.EndArray();
}

// How far below the top of its tree the layer is: the root's children are 1 deep.
unsigned int depthOf(const SkinLayer& layer) {
    unsigned int depth = 0;
    for (const SkinLayer* parent = layer.getParent(); parent != nullptr; parent = parent->getParent()) {
        depth++;
    }
    return depth;
}

// How many levels of layers the layer has below it: 0 without children.
unsigned int levelsBelow(const SkinLayer& layer) {
    unsigned int levels = 0;
    for (const SkinLayer* child : layer.getChildren()) {
        // Each child counts for one level plus the deepest chain under it, so a layer with a child
        // and a grandchild gives 2.
        levels = std::max(levels, 1 + levelsBelow(*child));
    }
    return levels;
}

// Fills a fresh map from a validated object.
void readWeightsObject(const rapidjson::Value& object, InfluenceWeightsMap& map, unsigned int vertexCount) {
    // Set before the early return, so an empty object still gives a map that knows the mesh's
    // vertex count.
    map.setNumVerts(vertexCount);
    if (object.MemberCount() == 0) {
        return;
    }
    // The number of keys is known up front, so room for the columns is requested once, before the
    // first one is added.
    map.reserveInfluenceMappingMemory(object.MemberCount(), false);
    for (const auto& member : object.GetObject()) {
        unsigned int logical = 0;
        // The result can be ignored because validateWeightsObject has already accepted each key.
        // Calling this function on an unchecked object would file bad keys under index 0.
        parseLogicalInfluence(member.name.GetString(), logical, nullptr);
        // The key in the text is the logical index, while the weights are stored by the column the
        // map assigns to it; the two numbers need not be equal.
        const unsigned int column = map.addInfluenceMapping(logical);
        const auto& weights = member.value.GetArray();
        // Stops at the shorter of the two lengths: with 3 vertices, [0.2, 0.4] fills rows 0 and 1,
        // and a fourth number would be ignored.
        const unsigned int count = std::min(vertexCount, static_cast<unsigned int>(weights.Size()));
        for (unsigned int v = 0; v < count; v++) {
            *map.getVertWeights(v, column) = WeightSanitizing::narrowToFloat(weights[v].GetDouble());
        }
    }
    // JSON text is outside input: weights beyond [0, 1] or rows summing above 1 would break layer mixing.
    WeightSanitizing::sanitizeWeights(map);
}

} // namespace

// ---- writing ----

template <typename Writer>
void serializeLayer(Writer& writer, const SkinLayer& layer, SerializationFlags flags) {
    const SkinLayer* parent = layer.getParent();
    const SkinLayer* root = layer.getManager().getRootLayer();

    writer.StartObject();
    writer.Key("id");
    writer.Int(layer.getId());
    writer.Key("name");
    writeString(writer, layer.name);
    writer.Key("enabled");
    writer.Bool(layer.isEnabled());
    writer.Key("opacity");
    writeNumber(writer, static_cast<double>(layer.getOpacity()));
    writer.Key("index");
    if (parent == nullptr) {
        writer.Null();
    } else {
        writer.Int(layer.getIndex());
    }
    writer.Key("paintTarget");
    writePaintTarget(writer, layer.getCurrPaintTarget());
    writer.Key("parentId");
    // The root is hidden from readers, so a layer directly under it looks parentless. On reading,
    // null is not an int, and getDefault turns it into parent id 0.
    if (parent == nullptr || parent == root) {
        writer.Null();
    } else {
        writer.Int(parent->getId());
    }
    writer.Key("children");
    writer.StartArray();
    // Children appear by id only. Their own data has to be written separately, as
    // listLayersRecursive does.
    for (const SkinLayer* child : layer.getChildren()) {
        writer.Int(child->getId());
    }
    writer.EndArray();

    const Transfer::MirrorOptions& mirror = layer.getEffects().mirrorOptions;
    writer.Key("effects");
    writer.StartObject();
    writer.Key("mirrorMask");
    writer.Bool(mirror.mirrorMask);
    writer.Key("mirrorWeights");
    writer.Bool(mirror.mirrorWeights);
    writer.Key("mirrorDq");
    writer.Bool(mirror.mirrorDq);
    writer.EndObject();

    // Per-vertex data is written only on request. A left-out key differs from an empty one:
    // unserializeLayer keeps the layer's weights when the key is missing and replaces them when it
    // is there.
    if ((flags & SERIALIZE_INFLUENCE_WEIGHTS) != 0) {
        writer.Key("influences");
        serializeWeightsMap(writer, layer.influenceWeightList, flags);
    }
    if ((flags & SERIALIZE_MASK_AND_DQ) != 0) {
        writer.Key("mask");
        writeWeightList(writer, layer.maskWeights);
        writer.Key("dq");
        writeWeightList(writer, layer.dqWeights);
    }
    writer.EndObject();
}

// Writes a flat, depth-first sequence without the starting layer: a root with A, A's child A1, and
// B gives A, A1, B. A parent comes before its children, so a reader going in order has met each
// listed parent already.
template <typename Writer>
void listLayersRecursive(Writer& writer, const SkinLayer& parent, SerializationFlags flags) {
    for (const SkinLayer* child : parent.getChildren()) {
        serializeLayer(writer, *child, flags);
        listLayersRecursive(writer, *child, flags);
    }
}

template <typename Writer>
void serializeWeightsMap(Writer& writer, const InfluenceWeightsMap& map, SerializationFlags) {
    writer.StartObject();
    // An uninitialized map is written as an empty object, which validateWeightsObject accepts.
    if (map.isInitialized()) {
        const unsigned int vertexCount = map.getNumVerts();
        const unsigned int stride = map.getNumInfluences();
        for (unsigned int column = 0; column < map.getNumMappedInfluences(); column++) {
            // Inside an object RapidJSON takes every other value as a key, so a plain String call
            // serves as one here.
            writeString(writer, std::to_string(map.getLogicalIndex(column)));
            writer.StartArray();
            // Weights are stored in one row per vertex, so a column is read by stepping a whole
            // row at a time. With a stride of 3, column 1 is elements 1, 4 and 7. The stride is
            // getNumInfluences(), not the count of mapped columns that bounds the outer loop.
            const Weight* weight = map.getVertWeights() + column;
            for (unsigned int v = 0; v < vertexCount; v++, weight += stride) {
                writeNumber(writer, static_cast<double>(*weight));
            }
            writer.EndArray();
        }
    }
    writer.EndObject();
}

template <typename Writer>
void serializeInfluences(Writer& writer, const std::vector<SkinClusterInfo::Influence>& influences) {
    writer.StartArray();
    for (const SkinClusterInfo::Influence& influence : influences) {
        writer.StartObject();
        writer.Key("pivot");
        writer.StartArray();
        writeNumber(writer, influence.pivot.x);
        writeNumber(writer, influence.pivot.y);
        writeNumber(writer, influence.pivot.z);
        writer.EndArray();
        // An influence carries either "path" or "name", not both: the full path when it is valid,
        // otherwise the stored name.
        if (influence.path.isValid()) {
            writer.Key("path");
            writeString(writer, influence.path.fullPathName());
        } else {
            writer.Key("name");
            writeString(writer, influence.name);
        }
        writer.Key("index");
        writer.Uint(influence.logicalIndex);
        writer.Key("labelText");
        writeString(writer, influence.labelText);
        writer.Key("labelSide");
        writer.Int(influence.labelSide);
        writer.EndObject();
    }
    writer.EndArray();
}

// The template bodies are in this source file, so other files can link only against the writer
// types instantiated here. A new writer type needs its own line below.
#define VELMORA_INSTANTIATE_WRITERS(Writer)                                                                  \
    template void serializeLayer<Writer>(Writer&, const SkinLayer&, SerializationFlags);                     \
    template void listLayersRecursive<Writer>(Writer&, const SkinLayer&, SerializationFlags);                \
    template void serializeWeightsMap<Writer>(Writer&, const InfluenceWeightsMap&, SerializationFlags);      \
    template void serializeInfluences<Writer>(Writer&, const std::vector<SkinClusterInfo::Influence>&);

VELMORA_INSTANTIATE_WRITERS(CompactWriter)
VELMORA_INSTANTIATE_WRITERS(FileWriter)
#undef VELMORA_INSTANTIATE_WRITERS

MString listLayers(const SkinLayerManager& manager, SerializationFlags flags) {
    return serializeAs<MString>([&](CompactWriter& writer) {
        writer.StartArray();
        // Without a root the result is an empty array. The root itself is not listed, only what
        // lies under it.
        if (manager.getRootLayer() != nullptr) {
            listLayersRecursive(writer, *manager.getRootLayer(), flags);
        }
        writer.EndArray();
    });
}

MString serialize(const SkinLayer& layer, SerializationFlags flags) {
    return serializeAs<MString>([&](CompactWriter& writer) { serializeLayer(writer, layer, flags); });
}

MString serialize(const std::vector<SkinClusterInfo::Influence>& influences) {
    return serializeAs<MString>([&](CompactWriter& writer) { serializeInfluences(writer, influences); });
}

// ---- reading ----

namespace {

// RapidJSON's own type tests: a double field takes only numbers stored as floating point.
template <typename T> bool holds(const rapidjson::Value& value);
// IsInt holds only for whole numbers that fit a 32-bit int; 3.0 or 3000000000 does not pass.
template <> bool holds<int>(const rapidjson::Value& value) {
    return value.IsInt();
}
template <> bool holds<bool>(const rapidjson::Value& value) {
    return value.IsBool();
}
template <> bool holds<double>(const rapidjson::Value& value) {
    return value.IsDouble();
}
template <> bool holds<std::string>(const rapidjson::Value& value) {
    return value.IsString();
}

// RapidJSON's getters expect the right type and do not convert text or null, so holds<T> must be
// true for a value before read<T> is called on it.
template <typename T> T read(const rapidjson::Value& value);
template <> int read<int>(const rapidjson::Value& value) {
    return value.GetInt();
}
template <> bool read<bool>(const rapidjson::Value& value) {
    return value.GetBool();
}
template <> double read<double>(const rapidjson::Value& value) {
    return value.GetDouble();
}
template <> std::string read<std::string>(const rapidjson::Value& value) {
    return std::string(value.GetString(), value.GetStringLength());
}

} // namespace

// The result starts as the default and changes only when handleValue passes on a value of type T.
// A wrong type is therefore not an error: with "enabled": "yes" and a default of true, the result
// is true.
template <typename T> T getDefault(const rapidjson::Value& object, const char* key, const T& defaultValue) {
    T result = defaultValue;
    handleValue(object, key, [&](const rapidjson::Value& value) {
        if (holds<T>(value)) {
            result = read<T>(value);
        }
    });
    return result;
}

// The template is defined here, so callers in other files can use just these four types.
template int getDefault<int>(const rapidjson::Value&, const char*, const int&);
template bool getDefault<bool>(const rapidjson::Value&, const char*, const bool&);
template double getDefault<double>(const rapidjson::Value&, const char*, const double&);
template std::string getDefault<std::string>(const rapidjson::Value&, const char*, const std::string&);

// Returns false with the map untouched, since the check is finished before anything is built.
// Weights are read into a separate map and moved over, so columns of the old map that the object
// does not name are gone afterwards.
bool unserializeWeightsMap(const rapidjson::Value& influencesObject, InfluenceWeightsMap& map,
                           unsigned int vertexCount, std::string* error) {
    if (!validateWeightsObject(influencesObject, vertexCount, error)) {
        return false;
    }
    // The object replaces whatever the map held; only the link to a parent map is the map's own.
    InfluenceWeightsMap* parentMap = map.getParentMap();
    InfluenceWeightsMap fresh;
    readWeightsObject(influencesObject, fresh, vertexCount);
    map = std::move(fresh);
    // The fresh map was built without a parent, so the saved link is put back after the move.
    map.setParentMap(parentMap);
    return true;
}

// Missing "influences", "mask", "dq" or "effects" leave those parts of the layer alone. A missing
// "parentId", "name", "enabled" or "opacity" is set to its default instead, so a partial
// description still changes these four.
bool unserializeLayer(const rapidjson::Value& layerObject, SkinLayer& layer, std::string* error) {
    if (!layerObject.IsObject()) {
        setError(error, "a layer description must be an object");
        return false;
    }
    SkinLayerManager& manager = layer.getManager();
    const unsigned int vertexCount = manager.getMeshVertCount();

    // Everything is checked first: a description that does not read leaves the layer as it was.
    SkinLayer* parent = manager.getLayerByID(getDefault<int>(layerObject, "parentId", 0));
    // Putting a layer under itself or its own descendant would close a loop, and walks up the
    // parent chain, such as the one in depthOf, would not end.
    if (parent == &layer || (parent != nullptr && parent->hasParent(&layer))) {
        setError(error, "\"parentId\" names the layer itself or one of its children");
        return false;
    }
    // Stored layer data holds layers at most MaxLayerDepth deep: a deeper stack would not load again.
    if (parent != nullptr && depthOf(*parent) + 1 + levelsBelow(layer) > LayerDataFormat::MaxLayerDepth) {
        // The sum is the depth at which the lowest of the moved layers would end up: a parent at
        // depth 2 puts this layer at 3, and one level of children below it makes 4. Reaching the
        // limit exactly is allowed.
        setError(error, "\"parentId\" would nest layers more than " +
                            std::to_string(LayerDataFormat::MaxLayerDepth) + " deep");
        return false;
    }
    // The iterators found here are used again when the values are applied; the object is const and
    // not modified in between, so they stay valid.
    const auto influences = layerObject.FindMember("influences");
    const bool hasInfluences = influences != layerObject.MemberEnd();
    if (hasInfluences && !validateWeightsObject(influences->value, vertexCount, error)) {
        return false;
    }
    const auto effects = layerObject.FindMember("effects");
    const bool hasEffects = effects != layerObject.MemberEnd();
    if (hasEffects && !effects->value.IsObject()) {
        setError(error, "\"effects\" must be an object");
        return false;
    }
    const auto mask = layerObject.FindMember("mask");
    const bool hasMask = mask != layerObject.MemberEnd();
    if (hasMask && !validateWeightList(mask->value, "mask", error)) {
        return false;
    }
    const auto dq = layerObject.FindMember("dq");
    const bool hasDq = dq != layerObject.MemberEnd();
    if (hasDq && !validateWeightList(dq->value, "dq", error)) {
        return false;
    }

    // One flattening pass for the whole description instead of one per attribute.
    FlushUpdates flush(manager);
    // Changes start here, after the last check that can return false. The guard above lives until
    // the function returns and so spans them all.
    layer.setParent(parent, 0);
    layer.name = getDefault<std::string>(layerObject, "name", "");
    layer.setEnabled(getDefault<bool>(layerObject, "enabled", true));
    // Opacity is outside input just like the weights, so it passes through the sanitizing helper
    // before the layer gets it.
    layer.setOpacity(WeightSanitizing::unitValue(getDefault<double>(layerObject, "opacity", 1.0)));
    if (hasInfluences) {
        // This repeats the check made above with the same object and vertex count, so it cannot
        // fail here and the result is not used.
        unserializeWeightsMap(influences->value, layer.influenceWeightList, vertexCount);
        // The weights were written straight into the layer's list, so the layer has to be told.
        // Mask and dq below follow the same pattern, each with its own change type.
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
    }
    if (hasMask) {
        readWeightList(mask->value, layer.maskWeights, vertexCount);
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_MASK);
    }
    if (hasDq) {
        readWeightList(dq->value, layer.dqWeights, vertexCount);
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_DQ);
    }
    if (hasEffects) {
        // The current options serve as the defaults, so {"mirrorMask": true} changes that one and
        // keeps the other two. They are edited in a copy and handed over in a single call.
        Transfer::MirrorOptions mirror = layer.getEffects().mirrorOptions;
        mirror.mirrorMask = getDefault<bool>(effects->value, "mirrorMask", mirror.mirrorMask);
        mirror.mirrorWeights = getDefault<bool>(effects->value, "mirrorWeights", mirror.mirrorWeights);
        mirror.mirrorDq = getDefault<bool>(effects->value, "mirrorDq", mirror.mirrorDq);
        layer.getEffects().setMirrorOptions(mirror);
    }
    return true;
}

template <typename T, typename HostArray>
bool unserializeMayaArray(const rapidjson::Value& array, HostArray& out) {
    if (!array.IsArray()) {
        return false;
    }
    // The elements are checked in a pass of their own before the output is cleared, so a refused
    // array leaves it unchanged. [1, 2.5] is refused as an int array and accepted as a double
    // array; an empty array succeeds and empties the output.
    for (const auto& element : array.GetArray()) {
        // An int array takes only whole numbers that fit; a double array takes any number.
        const bool fits = std::is_same<T, int>::value ? element.IsInt() : element.IsNumber();
        if (!fits) {
            return false;
        }
    }
    out.clear();
    for (const auto& element : array.GetArray()) {
        out.append(element.template Get<T>());
    }
    return true;
}

// Only these two pairs of element and array type can be linked from other files.
template bool unserializeMayaArray<double, MDoubleArray>(const rapidjson::Value&, MDoubleArray&);
template bool unserializeMayaArray<int, MIntArray>(const rapidjson::Value&, MIntArray&);

} // namespace JsonSerialization
