// The cursor of the paint tool turned into geometry: where it is in the view, what it hits on the
// painted mesh (MeshCache::current) and the cone of the screen brush around it.
//
// The view is the host's active 3D view. point, normal and frustum are in the painted mesh's object space
// (the space of MeshCache::current's points; MeshCache::current.objectToWorld takes them to the world).
// Main thread only.
#pragma once

#include "core/paintcontext/PaintSettings.h"
#include "core/paintcontext/VectorMath.h"

#include <cstdint>

class MEvent;
class MMatrix;
class SelectionWeight;

// The cursor in viewport pixels (origin bottom-left), as the host's events give it.
struct EventPosition {
    int16_t x = 0;
    int16_t y = 0;

    void readFrom(const MEvent& event);
    VectorMath::vector asPoint() const {
        return {static_cast<float>(x), static_cast<float>(y), 0.0f};
    }
};

struct MouseInfo {
    bool hit = false;
    EventPosition position;
    VectorMath::vector point;
    VectorMath::vector normal;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t triangle[3] = {0, 0, 0};
    VectorMath::ConicalFrustum frustum;

    // The cone around the cursor ray whose radius is radiusPixels at the cursor's depth on both clip
    // planes, in world space (converted through the active view; a view that cannot convert gives an
    // empty cone).
    VectorMath::ConicalFrustum calcFrustum(int radiusPixels) const;
};

// A world-space cone in the object space of `objectToWorld` (radii scaled by the matrix's mean scale).
VectorMath::ConicalFrustum toObjectSpace(const VectorMath::ConicalFrustum& world, const MMatrix& objectToWorld);
// The cube root of the matrix's volume scale: how much longer a length is in the world.
double meanScale(const MMatrix& objectToWorld);

// The cursor at `position`: its screen brush cone (screenBrushRadius pixels) and, when the mesh cache has
// points, the nearest hit among the triangles with a selected corner.
MouseInfo calcMouseInfo(const EventPosition& position, const PaintModeSettings& settings,
                        const SelectionWeight& selection);
