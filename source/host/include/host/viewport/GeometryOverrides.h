// The host's side of Viewport 2.0 geometry overrides: one override per drawn node, and what they make
// ready for a renderer.
//
// A node is drawn through an override when its type is a shape whose classification has a geometry
// override creator (DrawRegistry). update() walks the current scene's nodes in order; for each such node
// that is visible (it and its DAG ancestors) and not an intermediate object it makes the node's override
// on first use, then calls updateDG, updateRenderItems (on the item list it keeps for the node),
// populateGeometry when needed (MPxGeometryOverride.h says when) and cleanUp, and brings the node's
// DrawNode up to date: a stream is copied again only where its buffer changed (all of it when filled
// again, the updated ranges otherwise) and an item's indices only when its index buffer is new.
// Overrides are deleted when their node has left the scene (at the next update or overrideCount()), when
// their creator is deregistered (at once: the plug-in's code may be unloaded next) and by clear().
// A plug-in exception from an override is reported in the log and leaves that node out of this update.
// Scene work happens on one thread, and so does this.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MDrawRegistry.h>
#include <maya/MGeometry.h>
#include <maya/MMatrix.h>
#include <maya/MTypes.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace MHWRender {
class MFrameContext;
class MUIDrawManager;
} // namespace MHWRender

namespace host {

class Node;

// One enabled render item, read-only for the renderer.
struct DrawItem {
    std::string name;
    MHWRender::MGeometry::Primitive primitive = MHWRender::MGeometry::kInvalidPrimitive;
    unsigned int depthPriority = 0;
    MHWRender::MGeometry::DrawMode drawMode = MHWRender::MGeometry::kAll;
    // MShaderManager::MStockShader of the item's shader; -1 when it has none.
    int stockShader = -1;
    std::array<float, 4> solidColor{};
    std::array<float, 2> lineWidth{};
    bool transparent = false;
    // Into the node's vertex streams; empty when the item has no index buffer of the current geometry
    // or one of its indices is past the last vertex.
    std::vector<unsigned int> indices;
};

// One drawn node: its enabled items in list order and the vertex streams they index.
struct DrawNode {
    std::string name;
    MDagPath path;
    MMatrix worldMatrix;
    bool bounded = false;
    MBoundingBox boundingBox; // object space, when bounded
    std::vector<float> positions; // x y z per vertex (the float3 kPosition stream)
    std::vector<float> colors;    // r g b a per vertex (the float4 kColor stream); empty when not asked for
    std::vector<DrawItem> items;
};

class HOST_EXPORT GeometryOverrides {
public:
    using Creator = MHWRender::MDrawRegistry::GeometryOverrideCreator;

    static GeometryOverrides& instance();
    GeometryOverrides(const GeometryOverrides&) = delete;
    GeometryOverrides& operator=(const GeometryOverrides&) = delete;

    // Brings every drawn node's override up to date and rebuilds drawList().
    void update();
    // What the last update() drew, in scene order; the nodes stay valid until the next update(), clear()
    // or the removal of their override.
    const std::vector<const DrawNode*>& drawList() const { return drawList_; }
    // Calls addUIDrawables of each override of the last update whose hasUIDrawables is true.
    void addUIDrawables(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frameContext);

    // MRenderer::setGeometryDrawDirty: the node's geometry is filled again at the next update.
    void markGeometryDirty(const Node& node, bool topologyChanged);
    // Overrides alive, after deleting those of nodes that left the scene.
    std::size_t overrideCount();
    // Deletes the overrides the creator made (it is being deregistered).
    void forgetCreator(Creator creator);
    // Deletes every override and forgets the draw list (a new session).
    void clear();

private:
    struct Entry;

    GeometryOverrides();
    ~GeometryOverrides();
    void dropDeparted();
    Entry* entryFor(Node& node, Creator creator);
    bool updateNode(Entry& entry, Node& node);
    void populate(Entry& entry, const std::vector<MHWRender::MVertexBufferDescriptor>& streams);
    void refreshDrawn(Entry& entry, Node& node);
    template <typename Predicate> void eraseEntries(Predicate shouldErase);

    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<const DrawNode*> drawList_;
};

} // namespace host
