// M3dView, MEvent and MFrameContext over the host's view.
#include <host/viewport/View.h>

#include <maya/M3dView.h>
#include <maya/MEvent.h>
#include <maya/MFrameContext.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

void setStatus(MStatus* status, const MStatus& value) {
    if (status != nullptr) {
        *status = value;
    }
}

// The pixel a continuous port position falls in. Positions within rounding error of a pixel's edge
// count as inside the pixel above it, so that a point computed to lie on the centre line lands there.
short clampToShort(double value) {
    // Clamping comes before the cast, because converting a double outside the range of short is
    // undefined. 319.99999999 gives 320, -0.5 gives -1 and 40000 gives 32767.
    return static_cast<short>(std::clamp(std::floor(value + 1.0e-7), static_cast<double>(SHRT_MIN),
                                         static_cast<double>(SHRT_MAX)));
}

} // namespace

// ---- M3dView ----

M3dView M3dView::active3dView(MStatus* status) {
    // The returned object names no particular view; the methods below go to the host's single
    // view.
    setStatus(status, MStatus::kSuccess);
    return M3dView();
}

MStatus M3dView::getCamera(MDagPath& camera) {
    return host::View::instance().camera(camera);
}

MStatus M3dView::setCamera(const MDagPath& camera) {
    return host::View::instance().setCamera(camera);
}

int M3dView::portWidth(MStatus* status) const {
    setStatus(status, MStatus::kSuccess);
    return host::View::instance().width();
}

int M3dView::portHeight(MStatus* status) const {
    setStatus(status, MStatus::kSuccess);
    return host::View::instance().height();
}

MStatus M3dView::viewToWorld(short x, short y, MPoint& nearPoint, MPoint& farPoint) const {
    // A placeholder that projection() overwrites on success. On failure the two points are not
    // touched.
    host::ViewProjection projection(MMatrix(), host::CameraSettings(), 1, 1);
    const MStatus status = host::View::instance().projection(projection);
    if (status) {
        // Half a pixel is added to aim through the pixel's centre: pixel 0 becomes 0.5, which
        // worldToView's rounding down takes back to 0.
        projection.portToWorld(x + 0.5, y + 0.5, nearPoint, farPoint);
    }
    return status;
}

bool M3dView::worldToView(const MPoint& world, short& x, short& y, MStatus* status) const {
    host::ViewProjection projection(MMatrix(), host::CameraSettings(), 1, 1);
    const MStatus result = host::View::instance().projection(projection);
    setStatus(status, result);
    if (!result) {
        return false;
    }
    double px = 0.0;
    double py = 0.0;
    // The pixel is written for a point behind the camera too, so the return value must be checked
    // before it is used. Without a projection the result is also false, and only the status tells
    // the two cases apart.
    const bool inFront = projection.worldToPort(world, px, py);
    x = clampToShort(px);
    y = clampToShort(py);
    return inFront;
}

MStatus M3dView::refresh(bool, bool) {
    // Both flags are ignored; each call passes one request to the view.
    host::View::instance().requestRefresh();
    return MStatus::kSuccess;
}

// ---- MEvent ----

MStatus MEvent::getPosition(short& x, short& y) const {
    x = x_;
    y = y_;
    return MStatus::kSuccess;
}

MEvent::MouseButtonType MEvent::mouseButton(MStatus* status) const {
    setStatus(status, MStatus::kSuccess);
    return button_;
}

// ---- MFrameContext ----

namespace MHWRender {

MDagPath MFrameContext::getCurrentCameraPath(MStatus* status) const {
    // An invalid path is still returned, so the status is what tells the caller that the context
    // has no camera.
    setStatus(status, camera_.isValid() ? MStatus::kSuccess : MStatus::kFailure);
    return camera_;
}

MStatus MFrameContext::getViewportDimensions(int& originX, int& originY, int& width, int& height) const {
    originX = 0;
    originY = 0;
    width = width_;
    height = height_;
    return MStatus::kSuccess;
}

MStatus MFrameContext::worldToViewport(const MPoint& world, double& x, double& y) const {
    // Row vectors again: the view matrix applies first, then the projection.
    const MPoint clip = MPoint(world.x, world.y, world.z) * (view_ * projection_);
    const double w = clip.w != 0.0 ? clip.w : 1.0e-12;
    // Maps -1 to 1 onto 0 to the port size: 0 in a port 640 wide gives 320.
    x = (clip.x / w + 1.0) * 0.5 * width_;
    y = (clip.y / w + 1.0) * 0.5 * height_;
    // The camera looks along -Z, so a point 5 units ahead has z = -5 and distance 5. The sign of w
    // would not do, as it stays 1 in an orthographic projection. On failure x and y have still
    // been written.
    const double distance = -(MPoint(world.x, world.y, world.z) * view_).z;
    return distance > 0.0 ? MStatus::kSuccess : MStatus::kFailure;
}

MMatrix MFrameContext::getMatrix(MatrixType type, MStatus* status) const {
    setStatus(status, MStatus::kSuccess);
    switch (type) {
    case kWorldMtx:
        return MMatrix();
    case kViewMtx:
        return view_;
    case kViewInverseMtx:
        return view_.inverse();
    case kProjectionMtx:
        return projection_;
    case kProjectionInverseMtx:
        return projection_.inverse();
    case kViewProjMtx:
        return view_ * projection_;
    case kViewProjInverseMtx:
        return (view_ * projection_).inverse();
    }
    // Reached only by a type without a case above; it replaces the success set at the start, and
    // the identity is returned.
    setStatus(status, MStatus::kInvalidParameter);
    return MMatrix();
}

} // namespace MHWRender
