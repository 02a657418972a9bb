// What a draw call knows of the frame being drawn: the camera, the viewport's size and its matrices.
// Built by the host from the view at the time of drawing (host::ViewportFactory); a snapshot, it does
// not follow later camera changes. Viewport coordinates are pixels with the origin at the bottom-left
// corner, y up; matrices act on row vectors (p * M) and project to OpenGL clip space. Main thread
// only.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

namespace host {
struct ViewportFactory;
}

namespace MHWRender {

class HOSTAPI_EXPORT MFrameContext {
public:
    enum MatrixType {
        kWorldMtx,           // the frame draws no object: identity
        kViewMtx,            // world -> camera space
        kViewInverseMtx,
        kProjectionMtx,      // camera space -> clip space
        kProjectionInverseMtx,
        kViewProjMtx,        // world -> clip space
        kViewProjInverseMtx,
    };

    MDagPath getCurrentCameraPath(MStatus* status = nullptr) const;
    MStatus getViewportDimensions(int& originX, int& originY, int& width, int& height) const;
    // The viewport position of a world point, in continuous pixels; kFailure (and the position of
    // its mirror image) when the point is behind the camera.
    MStatus worldToViewport(const MPoint& world, double& x, double& y) const;
    MMatrix getMatrix(MatrixType type, MStatus* status = nullptr) const;

private:
    friend struct host::ViewportFactory;
    MFrameContext() = default;

    MDagPath camera_;
    int width_ = 0;
    int height_ = 0;
    bool orthographic_ = false;
    MMatrix view_;
    MMatrix projection_;
};

} // namespace MHWRender
