// What the paint tool draws in the viewport besides the coloured mesh: the brush outline (a circle on the
// surface, or a circle around the cursor for the screen brush, with a dashed inner circle where the
// falloff shape has one), the interactive brush resizing, and the on-screen list of shortcuts.
// Drawn through the host's MUIDrawManager; port pixels have their origin bottom-left. Main thread only.
#pragma once

#include "core/paintcontext/MouseInfo.h"
#include "core/paintcontext/PaintSettings.h"

#include <maya/MString.h>

#include <cstdint>

namespace MHWRender {
class MUIDrawManager;
class MFrameContext;
} // namespace MHWRender

// The fraction of the radius at which the dashed inner circle is drawn: 0.66 smooth, 0.33 gaussian, 0
// (none) otherwise.
double calcIntermediateBrushRadius(BrushShape shape);

// The surface brush: a red circle of brushRadius around the hit point in the plane of its normal, a red
// dot at the cursor, and the dashed white inner circle. Draws only what the caller checked (a hit).
void drawSurfaceBrush(MHWRender::MUIDrawManager& drawManager, bool mouseDown, const MouseInfo& mouse,
                      const PaintModeSettings& settings);
// The screen brush: a red circle of screenBrushRadius pixels around the cursor and the dashed inner one.
void drawScreenBrush(MHWRender::MUIDrawManager& drawManager, bool mouseDown, const MouseInfo& mouse,
                     const PaintModeSettings& settings);

// Resizing the brush by dragging while the brush-size hotkey is held. The drag events resize (the radius
// must not wait for a redraw: a release may come before any), the feedback drawing only shows the result.
class BrushSizeContext {
public:
    // Sets the settings' radius from the press to the current cursor: screen brush, the distance in
    // pixels; surface brush, the distance from the press hit to the current cursor ray, in the mesh's
    // object space (where the surface brush measures). False, with nothing set, for a surface brush whose
    // press missed the mesh or when the view cannot turn the cursor into a ray.
    bool resize(PaintModeSettings& settings, const MouseInfo& press, const MouseInfo& current) const;
    // The press point and the brush of the settings' radius around it (a surface brush only when the
    // press hit the mesh).
    void updateScreen(const PaintModeSettings& settings, const MouseInfo& press,
                      MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frame) const;
};

// The list of shortcuts at the left of the view: one line ("h: toggle help") until toggled, then all.
class OnScreenHelpContext {
public:
    bool visible = false;
    int32_t viewportX = 0;
    int32_t viewportY = 0;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    double textBase = 0.0;

    void updateScreen(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frame);
    void hotkeyText(MHWRender::MUIDrawManager& drawManager, int line, const MString& key, const MString& text);
};
