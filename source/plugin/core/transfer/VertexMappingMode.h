// How a destination vertex finds its source point on another mesh, or on its own mirror side.
#pragma once

#include <cstdint>
#include <string>

namespace Transfer {

enum VertexMappingMode : std::int32_t {
    // The closest point on the source surface to the vertex position.
    CLOSEST_POINT = 0,
    // The source point with the same UV coordinates; the closest point where no source face has them.
    UV_SPACE = 1,
    // The source vertex with the same index; the closest point where the source has fewer vertices.
    VERTEX_ID = 2,
};

// "closestPoint", "uvSpace", "vertexId"; the empty string for any other value.
std::string str(VertexMappingMode mode);
// The mode named by text; CLOSEST_POINT for any text that names no other mode.
VertexMappingMode fromStr(const std::string& text);

} // namespace Transfer
