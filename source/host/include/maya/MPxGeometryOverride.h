// Base class of a plug-in's geometry override: the object that turns one node into render items and
// their geometry. The host makes one per drawn node with the creator registered for the node type's draw
// classification (MDrawRegistry) and deletes it with the node, when the creator is deregistered, or when
// the session is reset. Each draw update calls, for a visible, non-intermediate node: updateDG (read
// what the node draws from the graph, pulling evaluation), updateRenderItems (the node's item list,
// kept between updates), populateGeometry (only on the first update, after setGeometryDrawDirty, or when
// an enabled item or a stream appears that the last population did not have), then cleanUp.
// In populateGeometry, unless the topology changed (setGeometryDrawDirty(node, true)): a stream that
// isStreamDirty calls clean is not asked for again; its buffer stays in the geometry, where the override
// may change part of it (MVertexBuffer::update); an item that isIndexingDirty calls clean keeps its index
// buffer. Everything else is asked for again, and old index buffers are gone. addUIDrawables is called by
// the renderer for overrides whose hasUIDrawables is true. One thread.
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
    // Whether the item's indices must be given again; true by default.
    virtual bool isIndexingDirty(const MRenderItem& item);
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
