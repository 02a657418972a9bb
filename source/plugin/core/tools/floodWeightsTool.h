// vlm2Tools "floodWeights": one paint operation over the whole selection of a layer, as one brush stamp
// covering every selected vertex would apply it (each vertex at its selection weight as opacity).
#pragma once

#include "core/tools/ToolsCommand.h"

#include <rapidjson/document.h>

#include <memory>

// Reads the document ("target", "layer" and the paint keys, all required: "mode", "intensity",
// "iterations", "influencesLimit", "mirror", "distributeRemovedWeight", "fixedInfluencesPerVertex",
// "influence"), floods, and returns the undoable tool. Refuses, changing nothing, a key that is missing
// or ill-typed, a mode outside 1..5, iterations below 1, a negative influence limit, an "influence"
// that is no paint target of the stack, and a flood that could not paint (replace, add and scale with
// no "influence"; scale, smooth and sharpen of a mask or dual-quaternion list the layer does not have).
std::unique_ptr<ToolsCommand::UndoableTool> runFloodWeights(const rapidjson::Value& document);
