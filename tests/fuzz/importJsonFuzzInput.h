// One fuzz input for the JSON file import, shared by the fuzz target and the unit test that replays its
// seed corpus and regressions. The input is the file's text, imported into a reference mesh holder that
// already holds a one-triangle mesh with one layer. Whatever the text, the import either builds a stack
// whose weights keep the mixing rules (every value in [0, 1], no vertex's influence weights above 1), or
// is refused with a message, or finds no JSON; a refusal and a text that is not JSON leave the previous
// mesh and layer in place.
#pragma once

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/tools/ImportExport.h"
#include "core/transfer/ReferenceMeshHolder.h"
#include "core/weightSanitizing.h"

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace importJsonFuzz {

inline bool saneList(const SkinLayerWeightList& list) {
    for (unsigned int v = 0; v < list.getSize(); v++) {
        if (!(list.getWeight(v) >= 0.0f && list.getWeight(v) <= 1.0f)) {
            return false;
        }
    }
    return true;
}

inline std::string checkLayers(const SkinLayer& parent) {
    for (const SkinLayer* layer : parent.getChildren()) {
        const InfluenceWeightsMap& map = layer->influenceWeightList;
        for (unsigned int v = 0; map.isInitialized() && v < map.getNumVerts(); v++) {
            if (!WeightSanitizing::isSaneRow(map.getVertWeights(v), map.getNumInfluences())) {
                return "an imported layer holds weights that break the mixing rules";
            }
        }
        if (!saneList(layer->maskWeights) || !saneList(layer->dqWeights)) {
            return "an imported layer holds a mask or dq value outside [0, 1]";
        }
        if (std::string problem = checkLayers(*layer); !problem.empty()) {
            return problem;
        }
    }
    return std::string();
}

// "" when the input was handled well, else what went wrong.
inline std::string runInput(const std::uint8_t* data, std::size_t size) {
    ReferenceMeshHolder holder;
    if (!holder.setMesh(MDoubleArray{0, 0, 0, 1, 0, 0, 0, 1, 0}, MIntArray{0, 1, 2})) {
        return "the previous reference mesh cannot be built";
    }
    SkinLayer* kept = holder.getManager()->createLayer(-1);
    kept->setParent(holder.getManager()->getRootLayer(), LAYER_POSITION_LAST);
    const SkinLayerManager* keptManager = holder.getManager();

    bool refused = false;
    try {
        const std::string result = ImportExport::importJsonTextToReferenceMesh(
            holder, reinterpret_cast<const char*>(data), size, "fuzz input");
        refused = result.empty();
    } catch (const StatusException& error) {
        if (std::string(error.what()).empty()) {
            return "an import was refused without a message";
        }
        refused = true;
    }
    if (refused) {
        if (holder.getManager() != keptManager || keptManager->getRootLayer()->getChildren().size() != 1 ||
            keptManager->getRootLayer()->getChildren()[0] != kept) {
            return "a refused import changed the reference mesh";
        }
        return std::string();
    }
    if (holder.getManager() == nullptr || holder.mesh.isNull()) {
        return "an import succeeded without a mesh";
    }
    return checkLayers(*holder.getManager()->getRootLayer());
}

} // namespace importJsonFuzz
