/*
 * Converts mapping modes to their names and back; the three known modes survive the round trip,
 * and unrecognised text falls back to the closest point.
 */
#include "VertexMappingMode.h"

namespace Transfer {

std::string str(VertexMappingMode mode) {
    switch (mode) {
    case CLOSEST_POINT:
        return "closestPoint";
    case UV_SPACE:
        return "uvSpace";
    case VERTEX_ID:
        return "vertexId";
    default:
        return "";
    }
}

VertexMappingMode fromStr(const std::string& text) {
    if (text == "uvSpace") {
        return UV_SPACE;
    }
    if (text == "vertexId") {
        return VERTEX_ID;
    }
    return CLOSEST_POINT;
}

} // namespace Transfer
