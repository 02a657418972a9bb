// The "camera" shape and the viewing math of one view.
//
// A camera is a shape under a transform; it looks down its transform's -Z axis with +Y up. Its lens:
// perspective with a horizontal field of view of 2*atan((horizontalFilmAperture * 25.4 / 2) /
// focalLength) (aperture in inches, focal length in mm), or orthographic with orthographicWidth scene
// units across. The port's aspect decides the vertical extent (horizontal fit).
//
// Port coordinates are pixels with the origin at the bottom-left corner and y up; pixel (i, j) covers
// [i, i+1) x [j, j+1) and its centre is (i + 0.5, j + 0.5). Matrices act on row vectors (p * M), as
// everywhere in the host; the projection matrix maps camera space to clip space with the OpenGL
// conventions (near plane at z_ndc = -1, far at +1). Main thread only, like the scene.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

namespace host {

class Node;

struct CameraSettings {
    bool orthographic = false;
    double focalLength = 35.0;             // mm
    double horizontalFilmAperture = 1.417; // inches
    double verticalFilmAperture = 0.945;   // inches
    double nearClipPlane = 0.1;
    double farClipPlane = 10000.0;
    double orthographicWidth = 30.0;
    double centerOfInterest = 5.0;
};

HOST_EXPORT bool isCameraShape(const Node& node);
// The attribute values of a camera shape; defaults for what cannot be read.
HOST_EXPORT CameraSettings readCameraSettings(Node& cameraShape);

// A camera's world placement and lens seen through a port of width x height pixels.
class HOST_EXPORT ViewProjection {
public:
    ViewProjection(const MMatrix& cameraWorldMatrix, const CameraSettings& settings, int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool orthographic() const { return settings_.orthographic; }
    const CameraSettings& settings() const { return settings_; }

    const MMatrix& cameraMatrix() const { return camera_; }     // camera space -> world
    const MMatrix& viewMatrix() const { return view_; }         // world -> camera space
    const MMatrix& projectionMatrix() const { return projection_; } // camera space -> clip space
    const MMatrix& viewProjectionMatrix() const { return viewProjection_; }

    MPoint eye() const;                // the camera's world position
    MVector viewDirection() const;     // unit world vector along the camera's -Z

    // Half the extent of the view at distance 1 (perspective) or in scene units (orthographic).
    double halfWidthFactor() const { return halfWidth_; }
    double halfHeightFactor() const { return halfHeight_; }

    // Port position (continuous pixels) of a world point and its distance in front of the camera
    // along the view axis. False when the point is not in front of the camera (distance <= 0).
    bool worldToPort(const MPoint& world, double& x, double& y, double* depth = nullptr) const;
    // The ray through a port position: its points on the near and the far clip plane.
    void portToWorld(double x, double y, MPoint& nearPoint, MPoint& farPoint) const;

private:
    CameraSettings settings_;
    int width_ = 0;
    int height_ = 0;
    double halfWidth_ = 1.0;
    double halfHeight_ = 1.0;
    MMatrix camera_;
    MMatrix view_;
    MMatrix projection_;
    MMatrix viewProjection_;
};

} // namespace host
