// The viewport renderer as plug-ins see it: the shader manager, and the call a shape makes when its
// drawn geometry changed, so that the host asks the node's geometry override to fill its buffers again
// at the next draw update (topologyChanged also refills streams the override calls clean).
#pragma once

#include <maya/MGeometry.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class MObject;

namespace MHWRender {

class MShaderManager;

class HOSTAPI_EXPORT MRenderer {
public:
    // The one renderer of the host; never null here.
    static MRenderer* theRenderer(bool initializeRenderer = true);
    // Fails for an object that is not a node.
    static MStatus setGeometryDrawDirty(const MObject& object, bool topologyChanged = true);

    const MShaderManager* getShaderManager() const;
    DrawAPI drawAPI() const { return kOpenGLCoreProfile; }

    MRenderer(const MRenderer&) = delete;
    MRenderer& operator=(const MRenderer&) = delete;

private:
    MRenderer() = default;
};

} // namespace MHWRender
