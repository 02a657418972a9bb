/*
 * Runs one weight tool per command call, chosen by the "tool" key of a JSON argument. doIt parses
 * the text and dispatches to a run function, which reads its parameters through ToolArguments,
 * does the work and, if it can be undone, returns an object that knows how to reverse it. The
 * command keeps that object in its tool member, which decides isUndoable and receives the calls of
 * undoIt and redoIt. Refusals are exceptions thrown inside the lambda given to runEntryPoint, and
 * they leave the tool member empty because it is assigned only after a run function returns.
 */
#include "core/tools/ToolsCommand.h"

#include "core/SkinLayerChanges.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/VelmoraGlobal.h"
#include "core/entryPoint.h"
#include "core/tools/ImportExport.h"
#include "core/tools/SingleChangeTool.h"
#include "core/tools/ToolArguments.h"
#include "core/tools/assignToClosestJoint.h"
#include "core/tools/floodWeightsTool.h"
#include "core/tools/unifyWeights.h"
#include "core/transfer/LocalMirrorConfiguration.h"
#include "core/transfer/ReferenceMeshHolder.h"
#include "core/transfer/suggestMirrorPairs.h"

#include <maya/MArgList.h>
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

using namespace ToolArguments;

// Pairs flat[0] -> flat[1], flat[2] -> flat[3], ...; a trailing odd element is ignored.
Transfer::InfluencesMapping asInfluencesMapping(const std::vector<unsigned int>& flat) {
    Transfer::InfluencesMapping mapping;
    // Comparing i + 1 with the size avoids size() - 1, which would wrap around for an empty list.
    // With [4, 7, 5] the loop adds 4 -> 7 and stops at i = 2, since 3 < 3 is false.
    for (std::size_t i = 0; i + 1 < flat.size(); i += 2) {
        mapping.add(flat[i], flat[i + 1]);
    }
    return mapping;
}

// ---- tools ----

class TransferTool : public ToolsCommand::UndoableTool {
public:
    void undo() override { change.undo(); }
    void redo() override { change.redo(); }

    // Filled in and executed by runTransfer before the tool is handed to the command, so undo and
    // redo act on a transfer that has already run.
    SkinLayerChanges::TransferWeightsChange change;
};

std::unique_ptr<ToolsCommand::UndoableTool> runTransfer(const rapidjson::Value& document) {
    SkinLayerManager& destination = requireManager(document, "target");
    SkinLayerManager& source = requireManager(document, "source");
    const Transfer::InfluencesMapping mapping =
        asInfluencesMapping(requireUnsignedArray(document, "influencesMapping"));
    // Both [] and [4] arrive here without a single pair added.
    if (!mapping.isInitialized()) {
        refuse("\"influencesMapping\" must hold at least one source, destination pair");
    }
    // The managers are compared by address, not by name, because a mesh and its skin cluster are
    // different names that can lead to the same stack.
    if (&source == &destination) {
        refuse("cannot transfer a layer stack onto itself");
    }
    auto tool = std::make_unique<TransferTool>();
    // In the change, manager is the stack read from and targetManager the one written to. All
    // refusals above come before execute, so a bad argument leaves both stacks untouched.
    tool->change.manager = &source;
    tool->change.targetManager = &destination;
    tool->change.influencesMapping = mapping;
    tool->change.vertexTransferMode = Transfer::CLOSEST_POINT;
    tool->change.execute();
    return tool;
}

void runExport(const rapidjson::Value& document) {
    // The stack is resolved before the path is read, so when both keys are wrong the message is
    // about "target".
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
    // An empty result can only mean text that is not JSON: a file without influences still returns
    // an object with an empty list. Other import failures arrive as exceptions and skip this test.
    if (influences.empty()) {
        refuse("\"" + path + "\" is not a JSON file");
    }
    MPxCommand::setResult(influences.c_str());
}

// The stack's mirror influence mapping, set and restored.
class MirrorMappingTool : public ToolsCommand::UndoableTool {
public:
    // The old mapping is copied here, so the tool must be constructed before the new mapping is
    // applied. Construction itself leaves the stack as it is.
    MirrorMappingTool(SkinLayerManager& manager, Transfer::InfluencesMapping mapping)
        : manager(manager), before(manager.getMirrorConfiguration().influencesMapping),
          after(std::move(mapping)) {}

    void undo() override { set(before); }
    void redo() override { set(after); }

private:
    // Replaces only the influence mapping and leaves the rest of the mirror configuration alone.
    // The notification comes after the assignment so that whatever reacts to it finds the new
    // mapping.
    void set(const Transfer::InfluencesMapping& mapping) {
        manager.getMirrorConfiguration().influencesMapping = mapping;
        manager.mirrorConfigurationChanged();
    }

    // A reference that is not owned: the stack must outlive this tool.
    SkinLayerManager& manager;
    Transfer::InfluencesMapping before;
    Transfer::InfluencesMapping after;
};

// Streams the text straight into a buffer without building a document first. The writer needs
// strict nesting, with a key before each value inside an object and each Start call matched by its
// End call.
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
    // The stack's own axis is the default. An "axis" key overrides it for this call only and is
    // not stored, even when the pairs are applied.
    VelmoraGlobal::Axis axis = manager.getMirrorConfiguration().mirrorAxis;
    if (document.HasMember("axis")) {
        axis = VelmoraGlobal::stringToAxis(requireString(document, "axis"));
        // stringToAxis reports an unknown name through this value instead of throwing, so it has
        // to be tested before the axis is used.
        if (axis == VelmoraGlobal::UNDEFINED_AXIS) {
            refuse("\"axis\" must be \"x\", \"y\" or \"z\"");
        }
    }
    const bool apply = optionalBool(document, "apply", false);

    Transfer::MirrorPairSuggestions suggestions =
        Transfer::suggestMirrorPairs(manager.getSkinCluster(), axis);
    // The result is set whether or not the pairs are applied. The text is built before the mapping
    // is moved out of the suggestions below.
    MPxCommand::setResult(suggestionsAsJson(suggestions).c_str());
    if (!apply) {
        // Without a tool object the command reports itself as not undoable, which fits a call that
        // only made suggestions.
        return nullptr;
    }
    auto tool = std::make_unique<MirrorMappingTool>(manager, std::move(suggestions.mapping));
    // The first application goes through redo, so doing and redoing share one path, including the
    // change notification.
    tool->redo();
    return tool;
}

// A weight edit that returned an error status is refused with the edit's own message.
void requireSuccess(const MStatus& status) {
    if (!status) {
        throwStatusException(status.errorString(), status);
    }
}

std::unique_ptr<ToolsCommand::UndoableTool> runClosestJoint(const rapidjson::Value& document) {
    auto tool = std::make_unique<SingleChangeTool>();
    // start has to come first: it sets the layer, attaches the change to it and fills the
    // selection weights, all of which the edit below uses. If a later step throws, the unique_ptr
    // frees the tool and the command never receives it.
    tool->start(document);
    const std::vector<unsigned int> influences = requireUnsignedArray(document, "influences");
    requireSuccess(assignToClosestJoint(*tool->layer, tool->change, influences, tool->weight));
    return tool;
}

std::unique_ptr<ToolsCommand::UndoableTool> runUnifyWeights(const rapidjson::Value& document) {
    auto tool = std::make_unique<SingleChangeTool>();
    tool->start(document);
    UnifyWeightsOptions options;
    const double effect = optionalNumber(document, "overallEffect", 1.0);
    // Written as a negated range test so that a NaN, which fails every comparison, would be
    // refused as well. 0 and 1 themselves are accepted.
    if (!(effect >= 0.0 && effect <= 1.0)) {
        refuse("the key \"overallEffect\" must lie between 0 and 1");
    }
    // Narrowed only after the check, so a value just above 1 is refused rather than rounded down
    // to 1.
    options.overallEffect = static_cast<float>(effect);
    options.singleClusterMode = optionalBool(document, "singleClusterMode", false);
    requireSuccess(unifyWeights(*tool->layer, tool->change, tool->weight, options));
    return tool;
}

} // namespace

ToolsCommand::ToolsCommand() = default;
ToolsCommand::~ToolsCommand() = default;

void* ToolsCommand::creator() {
    // Maya calls this for each invocation and takes ownership of the returned command.
    return new ToolsCommand();
}

MStatus ToolsCommand::doIt(const MArgList& args) {
    return runEntryPoint("vlm2Tools", [&] {
        if (args.length() != 1) {
            refuse("expects one argument, a JSON object naming the tool");
        }
        const MString text = args.asString(0);
        // Lives until the lambda ends, so references that the run functions take into it stay
        // valid while they work.
        rapidjson::Document document;
        // Iterative parsing: nesting depth costs heap, not stack, so no argument can overflow the stack.
        document.Parse<rapidjson::kParseIterativeFlag>(text.asChar(), text.length());
        if (document.HasParseError()) {
            refuse(std::string("the argument is not JSON: ") +
                   rapidjson::GetParseError_En(document.GetParseError()) + " at offset " +
                   std::to_string(document.GetErrorOffset()));
        }
        // Valid JSON may also be an array or a bare number, and the key lookups that follow are
        // defined only for objects.
        if (!document.IsObject()) {
            refuse("the argument must be a JSON object");
        }
        const std::string name = requireString(document, "tool");
        if (name == "transfer") {
            tool = runTransfer(document);
        } else if (name == "exportJsonFile") {
            // Export and import assign no tool, so the command stays out of the undo queue.
            runExport(document);
        } else if (name == "importJsonFile") {
            runImport(document);
        } else if (name == "suggestMirrorPairs") {
            tool = runSuggestMirrorPairs(document);
        } else if (name == "closestJoint") {
            tool = runClosestJoint(document);
        } else if (name == "unifyWeights") {
            tool = runUnifyWeights(document);
        } else if (name == "floodWeights") {
            tool = runFloodWeights(document);
        } else {
            refuse("unknown tool \"" + name + "\"");
        }
    });
}

MStatus ToolsCommand::undoIt() {
    return runEntryPoint("undoing vlm2Tools", [&] {
        // With no tool kept there is nothing to reverse, and the call does nothing.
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
    // Maya asks this after doIt and keeps the command for undo only when the answer is true;
    // otherwise it discards the object.
    return tool != nullptr;
}
