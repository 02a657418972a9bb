#include "core/tools/ToolsCommand.h"

#include "core/SkinLayerChanges.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/VelmoraGlobal.h"
#include "core/entryPoint.h"
#include "core/tools/ImportExport.h"
#include "core/transfer/LocalMirrorConfiguration.h"
#include "core/transfer/ReferenceMeshHolder.h"
#include "core/transfer/suggestMirrorPairs.h"

#include <maya/MArgList.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <limits>
#include <string>
#include <vector>

const char* const ToolsCommand::COMMAND_NAME = "vlm2Tools";

namespace {

const char* const REFERENCE_MESH = "-reference-mesh-";

[[noreturn]] void refuse(const std::string& message) {
    throwStatusException(message, MStatus::kInvalidParameter);
}

// ---- reading the document: a required key must be present with its JSON type ----

const rapidjson::Value& requireMember(const rapidjson::Value& document, const char* key,
                                      bool (rapidjson::Value::*isType)() const, const char* typeName) {
    const auto member = document.FindMember(key);
    if (member == document.MemberEnd()) {
        refuse(std::string("the key \"") + key + "\" is required");
    }
    if (!(member->value.*isType)()) {
        refuse(std::string("the key \"") + key + "\" must be " + typeName);
    }
    return member->value;
}

std::string requireString(const rapidjson::Value& document, const char* key) {
    const rapidjson::Value& value = requireMember(document, key, &rapidjson::Value::IsString, "a string");
    return std::string(value.GetString(), value.GetStringLength());
}

std::vector<unsigned int> requireUnsignedArray(const rapidjson::Value& document, const char* key) {
    const rapidjson::Value& array =
        requireMember(document, key, &rapidjson::Value::IsArray, "an array of unsigned integers");
    std::vector<unsigned int> values;
    values.reserve(array.Size());
    for (const rapidjson::Value& element : array.GetArray()) {
        if (!element.IsUint()) {
            refuse(std::string("the key \"") + key + "\" must be an array of unsigned integers");
        }
        values.push_back(element.GetUint());
    }
    return values;
}

// Pairs flat[0] -> flat[1], flat[2] -> flat[3], ...; a trailing odd element is ignored.
Transfer::InfluencesMapping asInfluencesMapping(const std::vector<unsigned int>& flat) {
    Transfer::InfluencesMapping mapping;
    for (std::size_t i = 0; i + 1 < flat.size(); i += 2) {
        mapping.add(flat[i], flat[i + 1]);
    }
    return mapping;
}

// The stack named by the key's node (the skinned mesh, its skin cluster or layer data node), or the
// reference mesh's stack for "-reference-mesh-", which exists only after an import.
SkinLayerManager& requireManager(const rapidjson::Value& document, const char* key) {
    const std::string name = requireString(document, key);
    if (name == REFERENCE_MESH) {
        SkinLayerManager* manager = ReferenceMeshHolder::instance.getManager();
        if (manager == nullptr) {
            refuse(std::string("\"") + key + "\": there is no reference mesh; import a file first");
        }
        return *manager;
    }
    MSelectionList list;
    SkinLayerManager* manager = nullptr;
    if (list.add(MString(name.c_str()))) {
        manager = SkinLayerManager::findManager(list);
    }
    if (manager == nullptr) {
        throwStatusException("\"" + std::string(key) + "\": no layer stack found for \"" +
                                 name + "\"",
                             MStatus::kFailure);
    }
    return *manager;
}

// ---- tools ----

class TransferTool : public ToolsCommand::UndoableTool {
public:
    void undo() override { change.undo(); }
    void redo() override { change.redo(); }

    SkinLayerChanges::TransferWeightsChange change;
};

std::unique_ptr<ToolsCommand::UndoableTool> runTransfer(const rapidjson::Value& document) {
    SkinLayerManager& destination = requireManager(document, "target");
    SkinLayerManager& source = requireManager(document, "source");
    const Transfer::InfluencesMapping mapping =
        asInfluencesMapping(requireUnsignedArray(document, "influencesMapping"));
    if (!mapping.isInitialized()) {
        refuse("\"influencesMapping\" must hold at least one source, destination pair");
    }
    if (&source == &destination) {
        refuse("cannot transfer a layer stack onto itself");
    }
    auto tool = std::make_unique<TransferTool>();
    tool->change.manager = &source;
    tool->change.targetManager = &destination;
    tool->change.influencesMapping = mapping;
    tool->change.vertexTransferMode = Transfer::CLOSEST_POINT;
    tool->change.execute();
    return tool;
}

void runExport(const rapidjson::Value& document) {
    const SkinLayerManager& manager = requireManager(document, "target");
    const std::string path = requireString(document, "file");
    if (path.empty()) {
        refuse("\"file\" must not be empty");
    }
    ImportExport::exportToJsonFile(manager, path.c_str());
}

void runImport(const rapidjson::Value& document) {
    const std::string path = requireString(document, "file");
    if (path.empty()) {
        refuse("\"file\" must not be empty");
    }
    const std::string influences =
        ImportExport::importJsonFileToReferenceMesh(ReferenceMeshHolder::instance, path.c_str());
    if (influences.empty()) {
        refuse("\"" + path + "\" is not a JSON file");
    }
    MPxCommand::setResult(influences.c_str());
}

// The stack's mirror influence mapping, set and restored.
class MirrorMappingTool : public ToolsCommand::UndoableTool {
public:
    MirrorMappingTool(SkinLayerManager& manager, Transfer::InfluencesMapping mapping)
        : manager(manager), before(manager.getMirrorConfiguration().influencesMapping),
          after(std::move(mapping)) {}

    void undo() override { set(before); }
    void redo() override { set(after); }

private:
    void set(const Transfer::InfluencesMapping& mapping) {
        manager.getMirrorConfiguration().influencesMapping = mapping;
        manager.mirrorConfigurationChanged();
    }

    SkinLayerManager& manager;
    Transfer::InfluencesMapping before;
    Transfer::InfluencesMapping after;
};

std::string suggestionsAsJson(const Transfer::MirrorPairSuggestions& suggestions) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("pairs");
    writer.StartArray();
    for (const Transfer::SuggestedMirrorPair& pair : suggestions.pairs) {
        writer.StartObject();
        writer.Key("first");
        writer.Uint(pair.first);
        writer.Key("second");
        writer.Uint(pair.second);
        writer.Key("firstName");
        writer.String(pair.firstName.c_str());
        writer.Key("secondName");
        writer.String(pair.secondName.c_str());
        writer.Key("rule");
        writer.String(Transfer::toString(pair.rule));
        writer.Key("mirrorDistance");
        writer.Double(pair.mirrorDistance);
        writer.EndObject();
    }
    writer.EndArray();
    writer.Key("unpaired");
    writer.StartArray();
    for (const Transfer::UnpairedInfluence& influence : suggestions.unpaired) {
        writer.StartObject();
        writer.Key("index");
        writer.Uint(influence.logicalIndex);
        writer.Key("name");
        writer.String(influence.name.c_str());
        writer.EndObject();
    }
    writer.EndArray();
    writer.Key("tolerance");
    writer.Double(suggestions.tolerance);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::unique_ptr<ToolsCommand::UndoableTool> runSuggestMirrorPairs(const rapidjson::Value& document) {
    SkinLayerManager& manager = requireManager(document, "target");
    if (!manager.hasSkinCluster()) {
        refuse("\"target\" has no skin cluster to pair influences of");
    }
    VelmoraGlobal::Axis axis = manager.getMirrorConfiguration().mirrorAxis;
    if (document.HasMember("axis")) {
        axis = VelmoraGlobal::stringToAxis(requireString(document, "axis"));
        if (axis == VelmoraGlobal::UNDEFINED_AXIS) {
            refuse("\"axis\" must be \"x\", \"y\" or \"z\"");
        }
    }
    bool apply = false;
    if (document.HasMember("apply")) {
        apply = requireMember(document, "apply", &rapidjson::Value::IsBool, "true or false").GetBool();
    }

    Transfer::MirrorPairSuggestions suggestions =
        Transfer::suggestMirrorPairs(manager.getSkinCluster(), axis);
    MPxCommand::setResult(suggestionsAsJson(suggestions).c_str());
    if (!apply) {
        return nullptr;
    }
    auto tool = std::make_unique<MirrorMappingTool>(manager, std::move(suggestions.mapping));
    tool->redo();
    return tool;
}

} // namespace

ToolsCommand::ToolsCommand() = default;
ToolsCommand::~ToolsCommand() = default;

void* ToolsCommand::creator() {
    return new ToolsCommand();
}

MStatus ToolsCommand::doIt(const MArgList& args) {
    return runEntryPoint("vlm2Tools", [&] {
        if (args.length() != 1) {
            refuse("expects one argument, a JSON object naming the tool");
        }
        const MString text = args.asString(0);
        rapidjson::Document document;
        // Iterative parsing: nesting depth costs heap, not stack, so no argument can overflow the stack.
        document.Parse<rapidjson::kParseIterativeFlag>(text.asChar(), text.length());
        if (document.HasParseError()) {
            refuse(std::string("the argument is not JSON: ") +
                   rapidjson::GetParseError_En(document.GetParseError()) + " at offset " +
                   std::to_string(document.GetErrorOffset()));
        }
        if (!document.IsObject()) {
            refuse("the argument must be a JSON object");
        }
        const std::string name = requireString(document, "tool");
        if (name == "transfer") {
            tool = runTransfer(document);
        } else if (name == "exportJsonFile") {
            runExport(document);
        } else if (name == "importJsonFile") {
            runImport(document);
        } else if (name == "suggestMirrorPairs") {
            tool = runSuggestMirrorPairs(document);
        } else if (name == "closestJoint" || name == "unifyWeights" || name == "floodWeights") {
            refuse("the tool \"" + name + "\" is not available yet");
        } else {
            refuse("unknown tool \"" + name + "\"");
        }
    });
}

MStatus ToolsCommand::undoIt() {
    return runEntryPoint("undoing vlm2Tools", [&] {
        if (tool != nullptr) {
            tool->undo();
        }
    });
}

MStatus ToolsCommand::redoIt() {
    return runEntryPoint("redoing vlm2Tools", [&] {
        if (tool != nullptr) {
            tool->redo();
        }
    });
}

bool ToolsCommand::isUndoable() const {
    return tool != nullptr;
}
