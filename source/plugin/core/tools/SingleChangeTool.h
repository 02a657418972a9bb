// The base of the vlm2Tools tools that edit one layer of one stack in a single undoable step
// ("closestJoint", "unifyWeights", "floodWeights").
//
// A tool starts with start(document): it finds the stack of "target" (see ToolArguments::requireManager),
// then the layer whose id "layer" (a required integer) names, which the undo record then observes, then
// reads the host's selection on the stack's output mesh. Each step refuses with a StatusException naming
// the problem and changes nothing. The tool's own edit then records what it changes in `change`.
//
// undo and redo put the recorded weights back (or again) in one flattening pass and have the stack's
// display recolour every vertex. manager and layer are not owned: the host's undo queue undoes the tool
// before the layer or the stack it edited can go away.
#pragma once

#include "core/SelectionWeight.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/tools/ToolsCommand.h"

#include <rapidjson/document.h>

class SkinLayer;
class SkinLayerManager;

class SingleChangeTool : public ToolsCommand::UndoableTool {
public:
    LayerWeightsChange change;
    SelectionWeight weight;
    SkinLayerManager* manager = nullptr;
    SkinLayer* layer = nullptr;

    // requireManager("target"), requireLayer, initSelectionWeight, in this order.
    void start(const rapidjson::Value& document);
    // "layer": the id of a layer of the manager (the invisible root is not one); the change observes it.
    void requireLayer(const rapidjson::Value& document);
    // The selection weights of the manager's output mesh, read from the host's selection.
    void initSelectionWeight();

    void undo() override;
    void redo() override;

private:
    template <typename Step> void replay(Step step);
};
