// The 3D view: the one process-wide viewport of this host (the host has no windows: a view is a
// camera and a port size, rendered on request into a picture). Port coordinates are pixels with the
// origin at the bottom-left corner, y up; pixel (x, y) is sampled at its centre. The default port is
// 640 x 480. When no camera was set, the first call that needs one makes the host's default
// perspective camera "persp" (shape "perspShape"), at (28, 21, 28) looking at the origin. Main thread
// only.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class HOSTAPI_EXPORT M3dView {
public:
    M3dView() = default;

    static M3dView active3dView(MStatus* status = nullptr);

    // The camera shape's path.
    MStatus getCamera(MDagPath& camera);
    // A camera shape or a transform with a camera shape below it; kInvalidParameter otherwise.
    MStatus setCamera(const MDagPath& camera);

    int portWidth(MStatus* status = nullptr) const;
    int portHeight(MStatus* status = nullptr) const;

    // The ray under a port pixel: its points on the near and the far clip plane, in world space.
    MStatus viewToWorld(short x, short y, MPoint& nearPoint, MPoint& farPoint) const;
    // The port pixel a world point falls in (values past the port are given as they are, clamped to
    // the range of short). False when the point is behind the camera.
    bool worldToView(const MPoint& world, short& x, short& y, MStatus* status = nullptr) const;

    // Asks for the view to be drawn again; the host counts the requests.
    MStatus refresh(bool all = false, bool force = false);
};
