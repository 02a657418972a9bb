/*
 * Builds the cursor's geometry in steps: the active view turns pixels into a world-space cone,
 * toObjectSpace brings that cone to the mesh, and the cone's ray is cast against the cached
 * triangles. calcMouseInfo runs these steps and leaves hit false when the ray meets nothing, with
 * the cone still filled in. MeshCache::current must hold the mesh's present objectToWorld before
 * the call, since both the cone and the hit depend on it.
 */
#include "core/paintcontext/MouseInfo.h"

#include "core/paintcontext/MeshCache.h"
#include "core/paintcontext/rayCasting.h"

#include <maya/M3dView.h>
#include <maya/MEvent.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

VectorMath::vector toVector(const MPoint& p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

VectorMath::vector toVector(const MVector& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

} // namespace

void EventPosition::readFrom(const MEvent& event) {
    short eventX = 0;
    short eventY = 0;
    event.getPosition(eventX, eventY);
    x = eventX;
    y = eventY;
}

VectorMath::ConicalFrustum MouseInfo::calcFrustum(int radiusPixels) const {
    VectorMath::ConicalFrustum result;
    MStatus status;
    const M3dView view = M3dView::active3dView(&status);
    MPoint nearPoint, farPoint, nearSide, farSide;
    // A radius beyond the 16-bit range events use is clamped, not wrapped round.
    const int sideX = std::clamp(static_cast<int>(position.x) + radiusPixels,
                                 static_cast<int>(std::numeric_limits<short>::min()),
                                 static_cast<int>(std::numeric_limits<short>::max()));
    if (!status || !view.viewToWorld(position.x, position.y, nearPoint, farPoint) ||
        !view.viewToWorld(static_cast<short>(sideX), position.y, nearSide, farSide)) {
        return result;
    }
    result.origin = toVector(nearPoint);
    result.direction = toVector(farPoint) - result.origin;
    // The radius is the world distance between the cursor's pixel and the one radiusPixels to its
    // right, measured on each clip plane; in a perspective view the far radius comes out larger.
    result.nearRadius = static_cast<float>(nearPoint.distanceTo(nearSide));
    result.farRadius = static_cast<float>(farPoint.distanceTo(farSide));
    return result;
}

double meanScale(const MMatrix& m) {
    const double determinant = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                               m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                               m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    // Scales of 1, 1 and 8 give a determinant of 8 and a mean scale of 2; the absolute value gives
    // a mirrored matrix the same result.
    const double scale = std::cbrt(std::fabs(determinant));
    // A flattened matrix has volume 0; returning 1 keeps toObjectSpace from dividing by zero.
    return scale > 0.0 ? scale : 1.0;
}

VectorMath::ConicalFrustum toObjectSpace(const VectorMath::ConicalFrustum& world, const MMatrix& objectToWorld) {
    const MMatrix toObject = objectToWorld.inverse();
    VectorMath::ConicalFrustum result;
    result.origin = toVector(MPoint(world.origin.x, world.origin.y, world.origin.z) * toObject);
    // As an MVector the direction takes no translation, unlike the origin, which is transformed as
    // a point.
    result.direction = toVector(MVector(world.direction.x, world.direction.y, world.direction.z) * toObject);
    // With a mean scale of 2, a world radius of 6 becomes 3 in object space.
    const auto shrink = static_cast<float>(1.0 / meanScale(objectToWorld));
    result.nearRadius = world.nearRadius * shrink;
    result.farRadius = world.farRadius * shrink;
    return result;
}

MouseInfo calcMouseInfo(const EventPosition& position, const PaintModeSettings& settings,
                        const SelectionWeight& selection) {
    MouseInfo info;
    info.position = position;
    MeshCache& cache = MeshCache::current;
    info.frustum = toObjectSpace(
        info.calcFrustum(static_cast<int>(std::clamp(settings.screenBrushRadius, 0.0, 32767.0))), cache.objectToWorld);
    if (cache.points.empty() || cache.triangles.empty()) {
        return info;
    }
    float u = 0.0f;
    float v = 0.0f;
    const unsigned int* triangle = cache.closestIntersection(info.frustum.asRay(), u, v, selection);
    if (triangle == nullptr) {
        return info;
    }
    info.hit = true;
    info.u = u;
    info.v = v;
    std::copy(triangle, triangle + 3, info.triangle);
    const VectorMath::vector& p0 = *cache.points.get(triangle[0]);
    const VectorMath::vector& p1 = *cache.points.get(triangle[1]);
    const VectorMath::vector& p2 = *cache.points.get(triangle[2]);
    info.point = VectorMath::uvBlend(p0, p1, p2, u, v);
    info.normal = VectorMath::normalized(VectorMath::normal(p0, p1, p2));
    return info;
}
