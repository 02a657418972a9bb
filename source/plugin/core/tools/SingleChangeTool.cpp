#include "core/tools/SingleChangeTool.h"

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/flattener.h"
#include "core/tools/ToolArguments.h"

#include <string>

void SingleChangeTool::start(const rapidjson::Value& document) {
    manager = &ToolArguments::requireManager(document, "target");
    requireLayer(document);
    initSelectionWeight();
}

void SingleChangeTool::requireLayer(const rapidjson::Value& document) {
    const int id = ToolArguments::requireInt(document, "layer");
    SkinLayer* found = id >= 0 ? manager->getLayerByID(id) : nullptr;
    // The root holds the mix of the whole stack, which the next flattening pass overwrites: it is no
    // layer a tool can edit.
    if (found == nullptr || found == manager->getRootLayer()) {
        ToolArguments::refuse("\"layer\": the stack has no layer with id " + std::to_string(id));
    }
    layer = found;
    change.setLayer(*layer);
}

void SingleChangeTool::initSelectionWeight() {
    weight.init(manager->getTargetMesh());
}

template <typename Step> void SingleChangeTool::replay(Step step) {
    if (manager == nullptr) {
        return;
    }
    FlushUpdates flush(*manager);
    step();
    // Marked before the scope closes, so that the refresh it ends with recolours the whole mesh.
    manager->getDisplay().markAll();
}

void SingleChangeTool::undo() {
    replay([this] { change.undo(); });
}

void SingleChangeTool::redo() {
    replay([this] { change.redo(); });
}
