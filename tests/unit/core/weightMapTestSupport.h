// Reading weight maps in tests: one influence's weights over every vertex, whatever column it has.
#pragma once

#include "core/SkinLayerWeightList.h"

#include <vector>

// Every vertex of the column of `logical`, 0 where the map has no such column.
inline std::vector<float> column(const InfluenceWeightsMap& map, unsigned int logical) {
    std::vector<float> values(map.getNumVerts(), 0.0f);
    for (unsigned int v = 0; v < map.getNumVerts(); v++) {
        if (const Weight* weight = map.getLogicalInfluence(logical, v)) {
            values[v] = *weight;
        }
    }
    return values;
}
