// Base class of a plug-in's geometry override: the object that turns one node into render items and
// their geometry. The host makes one per drawn node with the creator registered for the node type's draw
// classification (MDrawRegistry) and deletes it with the node, when the creator is deregistered, or when
// the session is reset. Each draw update calls, for a visible, non-intermediate node: updateDG (read
// what the node draws from the graph, pulling evaluation), updateRenderItems (the node's item list,
// kept between updates), populateGeometry (only on the first update, after setGeometryDrawDirty, or when
// an enabled item or a stream appears that the last population did not have; each stream is asked for
// again unless the topology is unchanged and isStreamDirty calls it clean), then cleanUp. addUIDrawables is called by the renderer
// for overrides whose hasUIDrawables is true. One thread.
#pragma once

#include <maya/MGeometry.h>
#include <maya/MObject.h>
#include <maya/MTypes.h>

class MDagPath;

namespace MHWRender {

class MFrameContext;
class MGeometryRequirements;
class MRenderItem;
class MRenderItemList;
class MUIDrawManager;

class HOSTAPI_EXPORT MPxGeometryOverride {
public:
    explicit MPxGeometryOverride(const MObject& object);
    virtual ~MPxGeometryOverride();
    MPxGeometryOverride(const MPxGeometryOverride&) = delete;
    MPxGeometryOverride& operator=(const MPxGeometryOverride&) = delete;

    // kOpenGL by default.
    virtual DrawAPI supportedDrawAPIs() const;
    virtual bool hasUIDrawables() const;
    virtual void updateDG() = 0;
    // Whether an existing stream must be filled again; true by default.
    virtual bool isStreamDirty(const MVertexBufferDescriptor& descriptor);
    virtual void updateRenderItems(const MDagPath& path, MRenderItemList& list) = 0;
    virtual void populateGeometry(const MGeometryRequirements& requirements, const MRenderItemList& renderItems,
                                  MGeometry& data) = 0;
    virtual void addUIDrawables(const MDagPath& path, MUIDrawManager& drawManager,
                                const MFrameContext& frameContext);
    virtual void cleanUp() = 0;

private:
    MObject object_;
};

} // namespace MHWRender
