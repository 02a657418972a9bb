/*
 * Supplies the default answers for plug-in geometry overrides, surface shapes and their UI
 * classes, which derived classes replace as needed. The defaults lean towards redoing work:
 * streams, indexing and evaluated nodes count as changed, so a class that overrides nothing still
 * gets its data refreshed.
 */
#include <maya/MPxGeometryOverride.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MPxSurfaceShapeUI.h>

namespace MHWRender {

MPxGeometryOverride::MPxGeometryOverride(const MObject& object) : object_(object) {}

MPxGeometryOverride::~MPxGeometryOverride() = default;

DrawAPI MPxGeometryOverride::supportedDrawAPIs() const {
    return kOpenGL;
}

bool MPxGeometryOverride::hasUIDrawables() const {
    return false;
}

bool MPxGeometryOverride::isStreamDirty(const MVertexBufferDescriptor&) {
    return true;
}

bool MPxGeometryOverride::isIndexingDirty(const MRenderItem&) {
    return true;
}

void MPxGeometryOverride::addUIDrawables(const MDagPath&, MUIDrawManager&, const MFrameContext&) {}

} // namespace MHWRender

MPxSurfaceShape::~MPxSurfaceShape() = default;

// Reports no bounds, which matches the default-constructed box below; a shape with a real box
// needs to override both.
bool MPxSurfaceShape::isBounded() const {
    return false;
}

MBoundingBox MPxSurfaceShape::boundingBox() const {
    return MBoundingBox();
}

bool MPxSurfaceShape::evalNodeAffectsDrawDb(const MEvaluationNode&) {
    return true;
}

MPxSurfaceShapeUI::~MPxSurfaceShapeUI() = default;

// Reports no hit and leaves the selection and point lists untouched.
bool MPxSurfaceShapeUI::select(MSelectInfo&, MSelectionList&, MPointArray&) const {
    return false;
}
