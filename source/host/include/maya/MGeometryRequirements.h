// What the host needs an override to fill in populateGeometry: the vertex streams (one descriptor each)
// that the enabled render items' shaders read. Positions are always asked for; colours when an item
// draws with the per-vertex colour shader. Made by the host for each population.
#pragma once

#include <maya/MGeometry.h>
#include <maya/MTypes.h>

namespace host {
struct GeometryAccess;
}

namespace MHWRender {

class HOSTAPI_EXPORT MGeometryRequirements {
public:
    const MVertexBufferDescriptorList& vertexRequirements() const { return vertexRequirements_; }

private:
    friend struct host::GeometryAccess;
    MGeometryRequirements() = default;

    MVertexBufferDescriptorList vertexRequirements_;
};

} // namespace MHWRender
