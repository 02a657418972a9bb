// Records simple drawing (lines, circles, points, text, rectangles) for the viewport. Drawing happens
// between beginDrawable() and endDrawable(); calls outside a drawable are ignored. beginDrawable()
// starts from the default state (opaque white, line width 1, solid, depth priority 0, point size 1,
// font size kDefaultFontSize); the setters change the state for what follows.
//
// 3D calls take world-space positions. 2D calls (line2d, circle2d, point2d, text2d, rect2d) take port
// pixels with the origin at the bottom-left corner, y up (z is ignored) and draw on top of everything.
// A 3D primitive with a depth priority below 5 is hidden by nearer surfaces; 5 and above draws on top
// of the scene. Text uses the host's 5 x 7 bitmap font, scaled with the font size; 3D text is placed
// at the projection of its position when that point is not hidden. The host hands a manager to the
// code that draws (host side: built on a host::DrawList it records into). Main thread only.
#pragma once

#include <maya/MColor.h>
#include <maya/MPoint.h>
#include <maya/MString.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

namespace host {
struct DrawList;
struct DrawPrimitive;
} // namespace host

namespace MHWRender {

class HOSTAPI_EXPORT MUIDrawManager {
public:
    enum Selectability { kNonSelectable, kSelectable, kAutomatic };
    enum LineStyle { kSolid = 0, kShortDotted = 1, kShortDashed = 2, kDashed = 3, kDotted = 4 };
    enum TextAlignment { kLeft, kCenter, kRight };
    enum FontSize { kSmallFontSize = 9, kDefaultFontSize = 12 };

    // Host side: records into `target`, which must outlive the manager.
    explicit MUIDrawManager(host::DrawList& target);
    MUIDrawManager(const MUIDrawManager&) = delete;
    MUIDrawManager& operator=(const MUIDrawManager&) = delete;

    void beginDrawable(Selectability selectability = kAutomatic, unsigned int selectionName = 0);
    void endDrawable();

    void setColor(const MColor& color);
    void setLineWidth(float width);
    void setLineStyle(LineStyle style);
    // OpenGL-style stipple: bit i of `pattern` (lowest first) covers `factor` pixels of every 16*factor.
    void setLineStyle(unsigned int factor, unsigned short pattern);
    void setDepthPriority(unsigned int priority);
    void setPointSize(float size);
    void setFontSize(unsigned int size);

    void line(const MPoint& start, const MPoint& end);
    void line2d(const MPoint& start, const MPoint& end);
    void circle(const MPoint& centre, const MVector& normal, double radius, bool filled = false);
    void circle2d(const MPoint& centre, double radius, bool filled = false);
    void point(const MPoint& position);
    void point2d(const MPoint& position);
    // The background arguments are accepted and not drawn.
    void text(const MPoint& position, const MString& text, TextAlignment alignment = kLeft,
              const int* backgroundSize = nullptr, const MColor* backgroundColor = nullptr, bool dynamic = false);
    void text2d(const MPoint& position, const MString& text, TextAlignment alignment = kLeft,
                const int* backgroundSize = nullptr, const MColor* backgroundColor = nullptr,
                bool dynamic = false);
    // A rectangle centred at `centre`, its height along `up` (2 * scaleY) and its width across it
    // (2 * scaleX).
    void rect2d(const MPoint& centre, const MVector& up, double scaleX, double scaleY, bool filled = false);

private:
    // Stamps the current state on the primitive and appends it, inside a drawable only.
    void record(host::DrawPrimitive primitive);
    void resetState();

    host::DrawList* target_ = nullptr;
    bool open_ = false;
    unsigned int selectionName_ = 0;
    MColor color_;
    float lineWidth_ = 1.0f;
    unsigned int lineFactor_ = 1;
    unsigned short linePattern_ = 0xFFFF;
    unsigned int depthPriority_ = 0;
    float pointSize_ = 1.0f;
    unsigned int fontSize_ = kDefaultFontSize;
};

} // namespace MHWRender
