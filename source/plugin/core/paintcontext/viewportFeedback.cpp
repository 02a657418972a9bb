/*
 * Draws the brush outlines and the shortcut text, and turns a brush-size drag into a new radius in
 * the settings. Hit points, normals and surface radii are kept in the mesh's object space and pass
 * through MeshCache::current.objectToWorld just before drawing, while cursor positions and screen
 * radii stay in pixels. BrushSizeContext::resize goes the opposite way and takes the cursor ray
 * into object space, so the radius it stores has the units of the hit point. Colour and line style
 * set inside a beginDrawable/endDrawable pair apply to the shapes that follow, so the order of
 * calls there matters.
 */
#include "core/paintcontext/viewportFeedback.h"

#include "core/paintcontext/MeshCache.h"

#include <maya/M3dView.h>
#include <maya/MColor.h>
#include <maya/MFrameContext.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MRenderItem.h>
#include <maya/MUIDrawManager.h>
#include <maya/MVector.h>

#include <cmath>

namespace {

const MColor RED(1.0f, 0.0f, 0.0f, 1.0f);
const MColor WHITE(1.0f, 1.0f, 1.0f, 1.0f);
// The screen brush draws on top of everything.
constexpr unsigned int SCREEN_BRUSH_DEPTH_PRIORITY = 50;

// Object-space positions and directions of the painted mesh, in the world where they are drawn.
MPoint toWorldPoint(const VectorMath::vector& v) {
    return MPoint(v.x, v.y, v.z) * MeshCache::current.objectToWorld;
}

// A vector takes no translation from the matrix, and normalizing removes its scale, so only the
// direction is left for the circle's plane.
MVector toWorldVector(const VectorMath::vector& v) {
    MVector world = MVector(v.x, v.y, v.z) * MeshCache::current.objectToWorld;
    world.normalize();
    return world;
}

// Reduces the matrix to one factor, so the outline stays a circle even under a scale that differs
// between axes.
double toWorldLength(double length) {
    return length * meanScale(MeshCache::current.objectToWorld);
}

MPoint pixel(const EventPosition& position) {
    return MPoint(position.x, position.y, 0.0);
}

} // namespace

// A gaussian brush of radius 3 gets its inner circle at 0.33 * 3 = 0.99. The 0.0 of the other
// shapes makes the callers skip that circle.
double calcIntermediateBrushRadius(BrushShape shape) {
    switch (shape) {
    case BrushShape::smooth:
        return 0.66;
    case BrushShape::gaussian:
        return 0.33;
    default:
        return 0.0;
    }
}

void drawSurfaceBrush(MHWRender::MUIDrawManager& drawManager, bool, const MouseInfo& mouse,
                      const PaintModeSettings& settings) {
    drawManager.beginDrawable(MHWRender::MUIDrawManager::kAutomatic);
    drawManager.setDepthPriority(MHWRender::MRenderItem::sDormantWireDepthPriority);
    drawManager.setColor(RED);
    drawManager.circle(toWorldPoint(mouse.point), toWorldVector(mouse.normal), toWorldLength(settings.brushRadius),
                       false);
    // The dot's size is in pixels, so it does not change with the camera's distance, unlike the
    // circle above.
    drawManager.circle2d(pixel(mouse.position), 2.2, true);
    const double inner = calcIntermediateBrushRadius(settings.brushShape);
    if (inner > 0.0) {
        drawManager.setColor(WHITE);
        // The dashed style is set only after the outer circle is drawn, which therefore stays
        // solid.
        drawManager.setLineStyle(MHWRender::MUIDrawManager::kDashed);
        drawManager.circle(toWorldPoint(mouse.point), toWorldVector(mouse.normal),
                           toWorldLength(inner * settings.brushRadius), false);
    }
    drawManager.endDrawable();
}

void drawScreenBrush(MHWRender::MUIDrawManager& drawManager, bool, const MouseInfo& mouse,
                     const PaintModeSettings& settings) {
    drawManager.beginDrawable(MHWRender::MUIDrawManager::kAutomatic);
    drawManager.setDepthPriority(SCREEN_BRUSH_DEPTH_PRIORITY);
    drawManager.setColor(RED);
    drawManager.circle2d(pixel(mouse.position), settings.screenBrushRadius, false);
    const double inner = calcIntermediateBrushRadius(settings.brushShape);
    if (inner > 0.0) {
        drawManager.setColor(WHITE);
        drawManager.setLineStyle(MHWRender::MUIDrawManager::kDashed);
        drawManager.circle2d(pixel(mouse.position), inner * settings.screenBrushRadius, false);
    }
    drawManager.endDrawable();
}

bool BrushSizeContext::resize(PaintModeSettings& settings, const MouseInfo& press,
                              const MouseInfo& current) const {
    if (settings.brushProjectionMode == BrushProjectionMode::screen) {
        // The cast makes the subtraction run in double, so a cursor left of or below the press
        // gives a plain negative difference. A drag from (100, 100) to (130, 140) gives 30 and 40,
        // hence a radius of 50.
        const double dx = static_cast<double>(current.position.x) - press.position.x;
        const double dy = static_cast<double>(current.position.y) - press.position.y;
        settings.screenBrushRadius = std::sqrt(dx * dx + dy * dy);
        return true;
    }
    if (!press.hit) {
        return false;
    }
    MPoint nearPoint, farPoint;
    if (!M3dView::active3dView().viewToWorld(current.position.x, current.position.y, nearPoint, farPoint)) {
        return false;
    }
    // The point of the cursor ray nearest to the press hit: its distance to the hit is the radius.
    const MMatrix toObject = MeshCache::current.objectToWorld.inverse();
    // Both ends of the ray are moved before the direction is taken, because the hit is in object
    // space and a world-space distance would be wrong on a scaled mesh.
    nearPoint *= toObject;
    farPoint *= toObject;
    const MPoint hit(press.point.x, press.point.y, press.point.z);
    MVector direction = farPoint - nearPoint;
    direction.normalize();
    // The product of two vectors is their dot product, which is a length along the ray only
    // because direction has length 1. With nearPoint (0, 0, 10), direction (0, 0, -1) and hit (3,
    // 0, 0) it is 10, so closest is the origin and the radius 3.
    const MPoint closest = nearPoint + direction * ((hit - nearPoint) * direction);
    settings.brushRadius = closest.distanceTo(hit);
    return true;
}

// The circle is centred on the press, not on the moving cursor, so the brush grows around a fixed
// point. After a surface press that missed, only the dot appears.
void BrushSizeContext::updateScreen(const PaintModeSettings& settings, const MouseInfo& press,
                                    MHWRender::MUIDrawManager& drawManager,
                                    const MHWRender::MFrameContext&) const {
    drawManager.beginDrawable();
    drawManager.setColor(RED);
    drawManager.circle2d(pixel(press.position), 3.0, true);
    if (settings.brushProjectionMode == BrushProjectionMode::screen) {
        drawManager.circle2d(pixel(press.position), settings.screenBrushRadius, false);
    } else if (press.hit) {
        drawManager.circle(toWorldPoint(press.point), toWorldVector(press.normal), toWorldLength(settings.brushRadius),
                           false);
    }
    drawManager.endDrawable();
}

void OnScreenHelpContext::updateScreen(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frame) {
    int x = 0, y = 0, width = 0, height = 0;
    frame.getViewportDimensions(x, y, width, height);
    viewportX = x;
    viewportY = y;
    viewportWidth = width;
    viewportHeight = height;
    // Must be set before hotkeyText, which places its rows from it. The division is in integers: a
    // height of 600 gives 290.
    textBase = static_cast<double>(height / 2 - 10);
    if (!visible) {
        hotkeyText(drawManager, 3, "h", "toggle help");
        return;
    }
    static const char* const lines[][2] = {
        {"Shortcuts:", ""},       {"b", "brush size"},    {"i", "brush intensity"},
        {"Shift", "smooth"},      {"Ctrl", "invert brush"}, {"Ctrl+f", "flood"},
        {"s", "select influence"}, {"f", "focus viewport to influence"}, {"h", "toggle help"},
    };
    int line = 0;
    for (const auto& entry : lines) {
        hotkeyText(drawManager, line++, entry[0], entry[1]);
    }
}

void OnScreenHelpContext::hotkeyText(MHWRender::MUIDrawManager& drawManager, int line, const MString& key,
                                     const MString& text) {
    // Pixels count upwards, so later rows subtract. With textBase 290, row 0 is at 330 and row 3,
    // used by the lone hint, at 270.
    const double y = 40.0 - 20.0 * line + textBase;
    drawManager.beginDrawable();
    drawManager.text2d(MPoint(10.0, y), key);
    drawManager.endDrawable();
    drawManager.beginDrawable();
    drawManager.text2d(MPoint(50.0, y), text);
    drawManager.endDrawable();
}
