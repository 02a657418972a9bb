// One thing a geometry override draws: a named item with a primitive type, the display modes it draws
// in, a depth priority (higher draws over lower at equal depth), a shader and the index buffer that picks
// its vertices out of the override's geometry. Items are made with Create and handed to an
// MRenderItemList, which owns them from then on (Destroy is for items never appended). The item keeps its
// own reference to its shader (see MShaderManager). An index buffer association lasts until the host
// refills the geometry; the override associates again in populateGeometry.
#pragma once

#include <maya/MGeometry.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

#include <memory>

namespace host {
struct GeometryAccess;
}

namespace MHWRender {

class MShaderInstance;

class HOSTAPI_EXPORT MRenderItem {
public:
    enum RenderItemType { MaterialSceneItem, NonMaterialSceneItem, NonMaterialOverlayItem, OverrideItem };

    // Depth priorities of the host's own items, lowest first.
    static const unsigned int sDormantFilledDepthPriority;
    static const unsigned int sDormantWireDepthPriority;
    static const unsigned int sHiliteWireDepthPriority;
    static const unsigned int sActiveWireDepthPriority;
    static const unsigned int sActiveLineDepthPriority;
    static const unsigned int sDormantPointDepthPriority;
    static const unsigned int sActivePointDepthPriority;
    static const unsigned int sSelectionDepthPriority;

    // Null for an empty name or an invalid primitive.
    static MRenderItem* Create(const MString& name, RenderItemType type, MGeometry::Primitive primitive);
    // Deletes an item that no list owns and sets the pointer to null.
    static void Destroy(MRenderItem*& item);
    ~MRenderItem();
    MRenderItem(const MRenderItem&) = delete;
    MRenderItem& operator=(const MRenderItem&) = delete;

    MString name() const { return name_; }
    RenderItemType type() const { return type_; }
    MGeometry::Primitive primitive() const { return primitive_; }

    void setDrawMode(MGeometry::DrawMode mode) { drawMode_ = mode; }
    MGeometry::DrawMode drawMode() const { return drawMode_; }
    void setDepthPriority(unsigned int priority) { depthPriority_ = priority; }
    unsigned int depthPriority() const { return depthPriority_; }
    void enable(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    void castsShadows(bool on) { castsShadows_ = on; }
    bool castsShadows() const { return castsShadows_; }
    void receivesShadows(bool on) { receivesShadows_ = on; }
    bool receivesShadows() const { return receivesShadows_; }

    // Takes a reference of a shader the shader manager handed out (null clears); false for any other
    // pointer. The stream name is accepted for the host's signature; streams are matched by semantic.
    bool setShader(const MShaderInstance* shader, const MString* customStreamName = nullptr);
    MShaderInstance* getShader() { return shader_.get(); }
    const MShaderInstance* getShader() const { return shader_.get(); }

    // The index buffer the item draws with; it must belong to the geometry the override is populating.
    // Const, as populateGeometry gets the items through a const list.
    bool associateWithIndexBuffer(const MIndexBuffer* buffer) const;

private:
    friend struct host::GeometryAccess;
    friend class MRenderItemList;
    MRenderItem(const MString& name, RenderItemType type, MGeometry::Primitive primitive);

    MString name_;
    RenderItemType type_;
    MGeometry::Primitive primitive_;
    MGeometry::DrawMode drawMode_ = MGeometry::kAll;
    unsigned int depthPriority_ = 0;
    bool enabled_ = true;
    bool castsShadows_ = false;
    bool receivesShadows_ = false;
    std::shared_ptr<MShaderInstance> shader_;
    mutable const MIndexBuffer* indexBuffer_ = nullptr;
    bool inList_ = false;
};

} // namespace MHWRender
