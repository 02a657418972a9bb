// The paint tool: the host tool context (vlm2PaintContext) in which the user paints layer weights with
// the mouse. While current it follows the selection to the skinned mesh whose layer stack is painted,
// shows a coloured display mesh in its place (MeshDisplayNode), switches to the plug-in's hotkey set,
// turns presses and drags into strokes of the stroke engine (one PaintContextToolCommand, one undo step,
// per stroke) and draws the brush and the on-screen help.
//
// At most one context is current (currentInstance); the settings command, the display's draw override,
// the hotkey command and the script callbacks reach it there. Main thread only; the stamps run their
// kernels on the thread pool.
#pragma once

#include "core/SelectionWeight.h"
#include "core/paintcontext/BrushHandler.h"
#include "core/paintcontext/MouseInfo.h"
#include "core/paintcontext/PaintSettings.h"
#include "core/paintcontext/SelectInfluenceContext.h"
#include "core/paintcontext/SurfaceNeighbourPointCloud.h"
#include "core/paintcontext/viewportFeedback.h"

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MString.h>

#include <functional>

class PaintContext;
class PaintContextToolCommand;
class SkinLayerManager;

// What the hotkeys of the paint tool do (the hotkey command calls these on the current context).
class Input {
public:
    PaintContext* context = nullptr;
    // A mouse button is held.
    bool mouseDown = false;
    // The brush-size hotkey is held: drags resize the brush instead of painting.
    bool brushSizeActive = false;

    void setBrushSizeActive(bool on);
    void toggleHelpContext();
    void setInfluenceSamplingActive(bool on);
    // Moves the active view's camera sideways until the paint target lies straight ahead.
    void viewFit();
};

class PaintContext : public MPxContext {
public:
    static const char* const CLASS_NAME; // "vlm2PaintContext"
    // The current paint context, or null.
    static PaintContext* currentInstance;

    PaintModeSettings currentSettings;
    std::function<void()> toolOffActions;
    bool displayNodeVisible = false;
    MObject displayTransform;
    MObject displayNode;
    SkinLayerManager* manager = nullptr;
    MouseInfo pressInfo;
    MouseInfo mouseInfo;
    SurfaceNeighbourPointCloud cloud;
    BrushSizeContext brushSizeContext;
    OnScreenHelpContext helpContext;
    SelectInfluenceContext selectInfluence;
    MDagPath transformPath;
    MDagPath shapePath;
    SelectionWeight selection;
    BrushHandler handler;
    Input input;
    PaintContextToolCommand* toolCommand = nullptr;

    PaintContext();
    ~PaintContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                    const MHWRender::MFrameContext& context) override;
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                      const MHWRender::MFrameContext& context) override;
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                   const MHWRender::MFrameContext& context) override;
    MStatus drawFeedback(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& context) override;
    MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                       const MHWRender::MFrameContext& context) override;
    MString stringClassName() const override;

    // Follows the selection: one selected object with a layer stack is painted; anything else releases
    // the painted mesh.
    void updateCurrentMesh();
    void releaseCurrentMesh();

    void setDisplayNodeVisible(bool visible);
    bool isDisplayNodeVisible() const { return displayNodeVisible; }
    // Presses and drags paint only when neither the brush-size nor the sampling hotkey is held.
    bool isDefaultPaintMode() const { return !input.brushSizeActive && !selectInfluence.samplingActive; }
    void applyPaintStamp();
    // A drag with the brush-size hotkey held: the current paint mode's radius follows the cursor.
    void resizeBrush();
    // Refreshes the active view: the tool's drawing changed, the display mesh did not.
    void initiateRedraw();
    // The display mesh's colours or visibility changed: marks its geometry for the next draw (only what
    // changed is sent again) and refreshes the active view.
    void displayChanged();

private:
    void updateMouseInfo(const MEvent& event);
};

// displayChanged of the current paint context, if any: the redraw callback of the painted stack's
// weight display.
void displayChangedInCurrentPaintContext();

// vlm2PaintContext: makes a PaintContext.
class PaintContextCommand : public MPxContextCommand {
public:
    static const char* const COMMAND_NAME; // "vlm2PaintContext"
    static void* creator();
    MPxContext* makeObj() override;
};
