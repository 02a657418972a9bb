// The "camera" node type, reading a camera's settings, and the viewing math of ViewProjection.
#include <host/viewport/Camera.h>

#include <host/dag/BuiltInNodes.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPxNode.h>

#include "graph/BuiltInTypes.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// Film apertures are in inches and focal lengths in millimetres, so one must be converted before
// they are divided.
constexpr double kMillimetresPerInch = 25.4;

class CameraNode : public MPxNode {};

void addNumber(const char* longName, const char* shortName, MFnNumericData::Type type, double defaultValue) {
    MFnNumericAttribute fn;
    const MObject attribute = fn.create(longName, shortName, type, defaultValue);
    fn.setKeyable(type != MFnNumericData::kBoolean);
    MPxNode::addAttribute(attribute);
}

MStatus initializeCamera(NodeType&) {
    // The attribute defaults come from CameraSettings, the same source readCameraSettings falls
    // back on, so numeric defaults are changed there and not here.
    const CameraSettings defaults;
    addNumber("orthographic", "o", MFnNumericData::kBoolean, defaults.orthographic ? 1.0 : 0.0);
    addNumber("focalLength", "fl", MFnNumericData::kDouble, defaults.focalLength);
    addNumber("horizontalFilmAperture", "hfa", MFnNumericData::kDouble, defaults.horizontalFilmAperture);
    addNumber("verticalFilmAperture", "vfa", MFnNumericData::kDouble, defaults.verticalFilmAperture);
    addNumber("nearClipPlane", "ncp", MFnNumericData::kDouble, defaults.nearClipPlane);
    addNumber("farClipPlane", "fcp", MFnNumericData::kDouble, defaults.farClipPlane);
    addNumber("orthographicWidth", "ow", MFnNumericData::kDouble, defaults.orthographicWidth);
    addNumber("centerOfInterest", "coi", MFnNumericData::kDouble, defaults.centerOfInterest);
    return MStatus::kSuccess;
}

// The fallback is used when the attribute is missing, when its value is not held as a double, and
// when the number is infinite or NaN, so callers get a finite number as long as the fallback is
// one.
double readNumber(Node& node, const char* name, double fallback) {
    const Attribute* attribute = node.findAttribute(name);
    if (attribute == nullptr) {
        return fallback;
    }
    const Value value = node.readValue(PlugPath(attribute));
    const double* number = std::get_if<double>(&value);
    return number != nullptr && std::isfinite(*number) ? *number : fallback;
}

} // namespace

void registerCameraNodeType(NodeRegistry& registry) {
    auto type = std::make_shared<NodeType>();
    type->name = "camera";
    type->id = MTypeId(fourCharacterId("DCAM"));
    // The API has no camera function set yet: a camera is a plain shape to MObject::hasFn.
    type->apiType = MFn::kShape;
    type->kind = NodeKind::Shape;
    // Looked up at this moment, so the "shape" type has to be registered before the camera type.
    type->parent = registry.find("shape");
    type->create = [] { return std::make_unique<CameraNode>(); };
    registry.registerBuiltIn(type, initializeCamera);
}

// Compares the exact type name, so a type derived from camera would not match.
bool isCameraShape(const Node& node) {
    return node.type().name == "camera";
}

CameraSettings readCameraSettings(Node& camera) {
    CameraSettings s;
    s.orthographic = readNumber(camera, "orthographic", 0.0) != 0.0;
    s.focalLength = readNumber(camera, "focalLength", s.focalLength);
    s.horizontalFilmAperture = readNumber(camera, "horizontalFilmAperture", s.horizontalFilmAperture);
    s.verticalFilmAperture = readNumber(camera, "verticalFilmAperture", s.verticalFilmAperture);
    s.nearClipPlane = readNumber(camera, "nearClipPlane", s.nearClipPlane);
    s.farClipPlane = readNumber(camera, "farClipPlane", s.farClipPlane);
    s.orthographicWidth = readNumber(camera, "orthographicWidth", s.orthographicWidth);
    s.centerOfInterest = readNumber(camera, "centerOfInterest", s.centerOfInterest);
    return s;
}

// ---- ViewProjection ----

ViewProjection::ViewProjection(const MMatrix& cameraWorldMatrix, const CameraSettings& settings, int width,
                               int height)
    : settings_(settings), width_(std::max(width, 1)), height_(std::max(height, 1)), camera_(cameraWorldMatrix),
      view_(cameraWorldMatrix.inverse()) {
    // Settings a user could type that make no projection are kept usable rather than refused: a
    // snapshot of a badly set camera should still come out.
    CameraSettings& s = settings_;
    // The near plane is settled first because the far plane is checked against it. Near 0 becomes
    // 0.1, and a far plane of 0.05 then becomes 10000. The result keeps 0 < near < far, so the
    // divisions by f - n below never divide by zero.
    s.nearClipPlane = s.nearClipPlane > 0.0 ? s.nearClipPlane : 0.1;
    s.farClipPlane = s.farClipPlane > s.nearClipPlane ? s.farClipPlane : s.nearClipPlane * 1.0e5;
    const double aspect = static_cast<double>(height_) / static_cast<double>(width_);
    if (s.orthographic) {
        // Half the visible width in world units, the same at every distance.
        halfWidth_ = s.orthographicWidth > 0.0 ? s.orthographicWidth / 2.0 : 15.0;
    } else {
        const double focal = s.focalLength > 0.0 ? s.focalLength : 35.0;
        const double aperture = s.horizontalFilmAperture > 0.0 ? s.horizontalFilmAperture : 1.417;
        // Half the visible width at distance 1, the tangent of half the horizontal angle. With the
        // fallbacks, 1.417 * 25.4 / 2 / 35 is about 0.514.
        halfWidth_ = (aperture * kMillimetresPerInch / 2.0) / focal;
    }
    // The height follows the port's shape, not verticalFilmAperture, which keeps pixels square: a
    // 960 x 540 port has an aspect of 0.5625.
    halfHeight_ = halfWidth_ * aspect;

    const double n = s.nearClipPlane;
    const double f = s.farClipPlane;
    // Laid out for row vectors, so the depth offset sits in row 3. Both forms map the near plane
    // to depth -1 and the far plane to +1 (after the division by w in perspective).
    MMatrix p;
    p[0][0] = 1.0 / halfWidth_;
    p[1][1] = 1.0 / halfHeight_;
    if (s.orthographic) {
        p[2][2] = -2.0 / (f - n);
        p[3][2] = -(f + n) / (f - n);
        p[3][3] = 1.0;
    } else {
        p[2][2] = -(f + n) / (f - n);
        // Makes w equal to -z, the distance in front of the camera; dividing by it shrinks far
        // objects.
        p[2][3] = -1.0;
        p[3][2] = -2.0 * f * n / (f - n);
        p[3][3] = 0.0;
    }
    projection_ = p;
    // Row vectors meet the left matrix first: world to camera, then camera to clip space.
    viewProjection_ = view_ * projection_;
}

MPoint ViewProjection::eye() const {
    return MPoint(camera_[3][0], camera_[3][1], camera_[3][2]);
}

// The camera looks down its own negative Z axis, which is row 2 negated; normal() removes any
// scale in the matrix.
MVector ViewProjection::viewDirection() const {
    return MVector(-camera_[2][0], -camera_[2][1], -camera_[2][2]).normal();
}

bool ViewProjection::worldToPort(const MPoint& world, double& x, double& y, double* depth) const {
    const MPoint local = world * view_;
    const double distance = -local.z;
    // Written before the early return below, so the caller gets the depth even for a point behind
    // a perspective camera.
    if (depth != nullptr) {
        *depth = distance;
    }
    double ndcX = local.x / halfWidth_;
    double ndcY = local.y / halfHeight_;
    if (!settings_.orthographic) {
        // At distance 0 the division is impossible, and a negative distance would mirror the point
        // into the port, so the position is set to 0, 0 instead.
        if (distance <= 0.0) {
            x = y = 0.0;
            return false;
        }
        ndcX /= distance;
        ndcY /= distance;
    }
    // Maps -1..1 to 0..width without clamping, so points outside the view land outside the port. y
    // grows upwards, with 0 at the bottom edge.
    x = (ndcX + 1.0) * 0.5 * width_;
    y = (ndcY + 1.0) * 0.5 * height_;
    // An orthographic view still places points behind it in the port; they are reported as behind.
    return distance > 0.0;
}

// Reverses worldToPort: the two points are where the line of sight through a port position meets
// the near and far planes. In a port 960 wide, x = 480 gives ndcX 0, the centre.
void ViewProjection::portToWorld(double x, double y, MPoint& nearPoint, MPoint& farPoint) const {
    const double ndcX = 2.0 * x / width_ - 1.0;
    const double ndcY = 2.0 * y / height_ - 1.0;
    const double n = settings_.nearClipPlane;
    const double f = settings_.farClipPlane;
    if (settings_.orthographic) {
        nearPoint = MPoint(ndcX * halfWidth_, ndcY * halfHeight_, -n);
        farPoint = MPoint(ndcX * halfWidth_, ndcY * halfHeight_, -f);
    } else {
        // The half sizes hold at distance 1, so they are scaled by each plane's distance; the
        // orthographic branch needs no such scaling.
        nearPoint = MPoint(ndcX * halfWidth_ * n, ndcY * halfHeight_ * n, -n);
        farPoint = MPoint(ndcX * halfWidth_ * f, ndcY * halfHeight_ * f, -f);
    }
    // camera_ is the inverse of view_, so this takes the points from camera space to world space.
    nearPoint = nearPoint * camera_;
    farPoint = farPoint * camera_;
}

} // namespace host
