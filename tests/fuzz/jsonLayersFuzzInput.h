// One fuzz input for the JSON layer reader, shared by the fuzz target and the unit test that replays
// its seed corpus and regressions. The first byte gives the mesh's vertex count (its value modulo 8),
// the rest is JSON text: a layer object or an array of them, as the layer list gives them. Each object
// is read into a new layer of a stack that already holds layers "A" (id 1, with child "A1", id 3) and
// "B" (id 2), so that "parentId" can name them. Whatever the text, each object is read or refused with
// a message, the stack then saves as stored layer data that reads back into as many layers, and a layer
// that was read writes a description that reads back into the same layer.
#pragma once

#include "core/JsonSerialization.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerData.h"
#include "core/SkinLayerManager.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace jsonLayersFuzz {

inline SkinLayer* addLayer(SkinLayerManager& manager, const char* name, SkinLayer* parent) {
    SkinLayer* layer = manager.createLayer(-1);
    layer->name = name;
    layer->setParent(parent, LAYER_POSITION_LAST);
    return layer;
}

// The members a description read back must give again (ids, the position among the siblings and the
// children are the stack's, not the description's).
inline bool sameLayerMembers(const rapidjson::Value& written, const rapidjson::Value& reread) {
    for (const char* key : {"name", "enabled", "opacity", "parentId", "effects", "influences"}) {
        const auto first = written.FindMember(key);
        const auto second = reread.FindMember(key);
        if ((first == written.MemberEnd()) != (second == reread.MemberEnd()) ||
            (first != written.MemberEnd() && first->value != second->value)) {
            return false;
        }
    }
    return true;
}

inline std::size_t layersUnder(const SkinLayer& parent) {
    std::size_t count = 0;
    for (const SkinLayer* child : parent.getChildren()) {
        count += 1 + layersUnder(*child);
    }
    return count;
}

// Saves the stack as stored layer data and reads that into a fresh stack.
inline std::string checkStores(SkinLayerManager& manager) {
    SkinLayerData saved;
    saved.setValue(manager);
    std::ostringstream out;
    if (!saved.writeBinary(out)) {
        return "the stack cannot be saved as layer data";
    }
    const std::string written = out.str();
    SkinLayerData reread;
    std::istringstream in(written);
    if (!reread.readBinary(in, static_cast<unsigned int>(written.size()))) {
        return "the stack saved as layer data does not read back";
    }
    SkinLayerManager reloaded;
    reread.setValue(reloaded);
    if (!reloaded.unreadLayerData.empty() ||
        layersUnder(*reloaded.getRootLayer()) != layersUnder(*manager.getRootLayer())) {
        return "the stack saved as layer data reads back with other layers";
    }
    return std::string();
}

// Writes the layer with its weights, reads that into a new layer and compares the two descriptions.
inline std::string checkReadsBack(SkinLayerManager& manager, const SkinLayer& layer) {
    using JsonSerialization::SERIALIZE_INFLUENCE_WEIGHTS;
    const MString text = JsonSerialization::serialize(layer, SERIALIZE_INFLUENCE_WEIGHTS);
    rapidjson::Document written;
    written.Parse(text.asChar(), text.length());
    if (written.HasParseError()) {
        return std::string("the written description is not JSON: ") + text.asChar();
    }
    SkinLayer* copy = addLayer(manager, "copy", manager.getRootLayer());
    std::string error;
    if (!JsonSerialization::unserializeLayer(written, *copy, &error)) {
        return "the written description " + std::string(text.asChar()) + " does not read back: " + error;
    }
    const MString again = JsonSerialization::serialize(*copy, SERIALIZE_INFLUENCE_WEIGHTS);
    rapidjson::Document reread;
    reread.Parse(again.asChar(), again.length());
    if (reread.HasParseError() || !sameLayerMembers(written, reread)) {
        return "the written description " + std::string(text.asChar()) + " reads back as " + again.asChar();
    }
    return std::string();
}

// "" when the input was handled well, else what went wrong.
inline std::string runInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return std::string();
    }
    SkinLayerManager manager;
    manager.setMeshVertCount(data[0] % 8u);
    SkinLayer* a = addLayer(manager, "A", manager.getRootLayer());
    addLayer(manager, "B", manager.getRootLayer());
    addLayer(manager, "A1", a);

    rapidjson::Document document;
    // Iteratively: deeply nested arrays must not overflow the stack before the reader sees them.
    document.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (document.HasParseError()) {
        return std::string();
    }
    std::vector<const rapidjson::Value*> objects;
    if (document.IsArray()) {
        for (const rapidjson::Value& element : document.GetArray()) {
            objects.push_back(&element);
        }
    } else {
        objects.push_back(&document);
    }
    std::vector<SkinLayer*> read;
    for (const rapidjson::Value* object : objects) {
        SkinLayer* layer = addLayer(manager, "new", manager.getRootLayer());
        std::string error;
        if (JsonSerialization::unserializeLayer(*object, *layer, &error)) {
            read.push_back(layer);
        } else if (error.empty()) {
            return "a description was refused without a message";
        }
    }
    if (std::string problem = checkStores(manager); !problem.empty()) {
        return problem;
    }
    for (const SkinLayer* layer : read) {
        if (std::string problem = checkReadsBack(manager, *layer); !problem.empty()) {
            return problem;
        }
    }
    return std::string();
}

} // namespace jsonLayersFuzz
