/*
 * Runs the tool from entry to exit as a chain of host callbacks that share the painted manager,
 * the mesh paths and the latest cursor state. toolOnSetup registers listeners together with the
 * actions that take them off again, then updateCurrentMesh picks the mesh to paint; toolOffCleanup
 * undoes both. Mouse events go through updateMouseInfo, which refreshes the settings and cursor
 * geometry that stamping, resizing and sampling read. A null manager means nothing is being
 * painted, and the mouse and draw handlers return early on it. Input's hotkey flags steer what the
 * next drag or draw does.
 */
#include "core/paintcontext/PaintContext.h"

#include "core/SkinClusterInfo.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/callbacks.h"
#include "core/entryPoint.h"
#include "core/paintcontext/MeshCache.h"
#include "core/paintcontext/MeshDisplayNode.h"
#include "core/paintcontext/PaintContextToolCommand.h"
#include "core/paintcontext/PaintSettingsCommand.h"
#include "core/utils.h"

#include <maya/M3dView.h>
#include <maya/MDagModifier.h>
#include <maya/MEulerRotation.h>
#include <maya/MEvent.h>
#include <maya/MEventMessage.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MMessage.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MRenderer.h>
#include <maya/MSelectionList.h>

const char* const PaintContext::CLASS_NAME = "vlm2PaintContext";
const char* const PaintContextCommand::COMMAND_NAME = "vlm2PaintContext";
PaintContext* PaintContext::currentInstance = nullptr;

namespace {

const char* const HOTKEY_SET = "Velmora2";

void setHotkeySetTo(const MString& name) {
    MGlobal::executeCommand("hotkeySet -e -current \"" + name + "\"");
}

// data is the context given at registration, so the callback must be removed before that context
// dies; toolOffActions does this.
void selectionChanged(void* data) {
    runEntryPoint("following the selection", [&] { static_cast<PaintContext*>(data)->updateCurrentMesh(); });
}

// The average position of the vertices whose value is at least 0.001; false when there is none.
bool calcBufferCenter(const float* first, const float* end, const MeshCache& cache, MVector& centre) {
    MVector sum;
    size_t count = 0;
    for (const float* value = first; value != end; ++value) {
        const auto v = static_cast<size_t>(value - first);
        // The value only decides whether a vertex counts, not how much: with values {0, 0.2, 1}
        // the result is the plain midpoint of the second and third points. Entries past the cached
        // points are skipped.
        if (*value >= 0.001f && v < cache.points.size) {
            const VectorMath::vector& p = *cache.points.get(v);
            sum += MVector(p.x, p.y, p.z);
            count++;
        }
    }
    if (count == 0) {
        return false;
    }
    centre = sum / static_cast<double>(count);
    return true;
}

// Where the paint target is: the painted influence's current pivot, or the centre of the painted list.
bool calcCenterOfInterest(SkinLayer& layer, MVector& centre) {
    // A target of 0 or more is an influence's logical id; the mask and the DQ weights have their
    // own constants and are looked up further down.
    const int target = layer.getCurrPaintTarget();
    if (target >= 0) {
        SkinClusterInfo info(layer.getManager().getSkinCluster());
        info.ensureInfluencesCached();
        if (info.getInfluenceByLogicalId(static_cast<unsigned int>(target)) == nullptr) {
            return false;
        }
        centre = info.getInfluenceCurrentPivot(static_cast<unsigned int>(target));
        return true;
    }
    const SkinLayerWeightList* list = target == PAINT_TARGET_MASK ? &layer.maskWeights
                                      : target == PAINT_TARGET_DQ ? &layer.dqWeights
                                                                  : nullptr;
    if (list == nullptr || !list->isInitialized()) {
        return false;
    }
    if (!calcBufferCenter(list->getWeights(), list->getWeights() + list->getSize(), MeshCache::current, centre)) {
        return false;
    }
    // The cached points are in object space while viewFit works in world space, so the averaged
    // centre is converted here.
    centre = MVector(MPoint(centre) * MeshCache::current.objectToWorld);
    return true;
}

// Gives the display mesh's transform the painted shape's world matrix (translation, rotation, scale), so
// that the display mesh, drawn from the shape's object-space points, lies over the hidden shape.
void placeDisplayTransform(const MObject& transform, const MMatrix& world) {
    double scale[3];
    MMatrix rotation;
    for (unsigned int row = 0; row < 3; row++) {
        // With row vectors, each of the first three rows is the image of one object axis, so its
        // length is the scale along that axis. A row (0, 2, 0) gives scale 2 and the rotation row
        // (0, 1, 0).
        const MVector axis(world(row, 0), world(row, 1), world(row, 2));
        scale[row] = axis.length();
        for (unsigned int column = 0; column < 3; column++) {
            // An axis scaled to zero has no direction left; the identity row stands in and avoids
            // a division by zero.
            rotation(row, column) = scale[row] > 0.0 ? world(row, column) / scale[row] : (row == column ? 1.0 : 0.0);
        }
    }
    MFnTransform fn(transform);
    fn.setScale(scale);
    fn.setRotation(MEulerRotation::decompose(rotation));
    fn.setTranslation(MVector(world(3, 0), world(3, 1), world(3, 2)), MSpace::kTransform);
}

} // namespace

// ---- Input ----

void Input::setBrushSizeActive(bool on) {
    // While a mouse button is held the flag cannot become true, so a running stroke does not turn
    // into a resize.
    brushSizeActive = on && !mouseDown;
    context->initiateRedraw();
}

void Input::toggleHelpContext() {
    context->helpContext.visible = !context->helpContext.visible;
    context->initiateRedraw();
}

void Input::setInfluenceSamplingActive(bool on) {
    SelectInfluenceContext& picking = context->selectInfluence;
    picking.samplingActive = on && !mouseDown;
    if (picking.samplingActive) {
        // Called after the flag is set, and only when sampling really begins; a request made with
        // the button down does not get here.
        picking.samplingStarted();
    }
    context->initiateRedraw();
}

void Input::viewFit() {
    SkinLayerManager* manager = context->manager;
    SkinLayer* layer = manager != nullptr ? manager->getCurrentLayer() : nullptr;
    MVector centre;
    if (layer == nullptr || !calcCenterOfInterest(*layer, centre)) {
        return;
    }
    MStatus status;
    M3dView view = M3dView::active3dView(&status);
    MDagPath camera;
    if (!status || !view.getCamera(camera)) {
        return;
    }
    // The view returns the path of the camera shape. The position belongs to the transform above
    // it, while centerOfInterest is an attribute of the shape, so both paths are needed.
    MDagPath transform = camera;
    transform.pop();
    // The centre in the camera transform's space, moved onto its view axis (z = 0 there), back to world:
    // the camera slides sideways in its own plane until the centre lies straight ahead.
    const MMatrix toWorld = transform.inclusiveMatrix();
    // For an unrotated camera at the origin and a centre at (3, 2, -10), dropping z gives (3, 2,
    // 0) as the new camera position. The centre is then 10 units straight ahead, and that distance
    // is stored below.
    MPoint local = MPoint(centre) * toWorld.inverse();
    local.z = 0.0;
    const MPoint position = local * toWorld;
    MFnTransform(transform).setTranslation(MVector(position), MSpace::kWorld);
    // The matrix is read again because the camera has just moved; toWorld still describes the old
    // position.
    const MPoint centreLocal = MPoint(centre) * transform.inclusiveMatrix().inverse();
    MPlug coi = MFnDependencyNode(camera.node()).findPlug("centerOfInterest", true, &status);
    if (status) {
        coi.setValue(MVector(centreLocal).length());
    }
    view.refresh(false, false);
}

// ---- the context ----

PaintContext::PaintContext() {
    // The hotkey actions reach the tool through this pointer without checking it, so it is set
    // before anything can call them.
    input.context = this;
}

PaintContext::~PaintContext() {
    // Another context may be the current one by now, and its registration must survive the
    // destruction of this one.
    if (currentInstance == this) {
        currentInstance = nullptr;
    }
}

MString PaintContext::stringClassName() const {
    return CLASS_NAME;
}

void PaintContext::toolOnSetup(MEvent&) {
    runEntryPoint("starting the paint tool", [&] {
        currentInstance = this;
        Callbacks::paintToolStarted();
        MString previousHotkeySet;
        // The user's own set is read before the switch below, so that toolOffActions can restore
        // it.
        MGlobal::executeCommand("hotkeySet -q -current", previousHotkeySet);
        // The user interface makes the set with its keys; without it (a script session) an empty set
        // stands in, so that entering the tool never fails on it.
        int exists = 0;
        MGlobal::executeCommand(MString("hotkeySet -exists \"") + HOTKEY_SET + "\"", exists);
        if (exists == 0) {
            MGlobal::executeCommand(MString("hotkeySet \"") + HOTKEY_SET + "\"");
        }
        setHotkeySetTo(HOTKEY_SET);
        MStatus status;
        const MCallbackId selectionCallback =
            MEventMessage::addEventCallback("SelectionChanged", selectionChanged, this, &status);
        // The connection holds this context's pointer, so it is kept for toolOffActions to
        // disconnect.
        const uint64_t settingsConnection = PaintSettings::global.settingsChanged.connect([this] {
            if (manager != nullptr) {
                manager->getDisplay().setSettings(PaintSettings::global.displaySettings);
            }
        });
        // This listener and the two visibility functions look up currentInstance at each call
        // instead of capturing the context, so they do nothing once the tool has stopped.
        Callbacks::paintTargetChangedListener = [] {
            if (currentInstance != nullptr && currentInstance->manager != nullptr) {
                currentInstance->selectInfluence.currentPaintTargetChanged();
            }
        };
        PaintSettingsCommand::displayNodeVisibility.isVisible = [] {
            return currentInstance != nullptr && currentInstance->isDisplayNodeVisible();
        };
        PaintSettingsCommand::displayNodeVisibility.setVisible = [](bool visible) {
            if (currentInstance != nullptr) {
                currentInstance->setDisplayNodeVisible(visible);
            }
        };
        // The captures are copies, because these locals are gone by the time the tool stops. The
        // selection callback's status goes along so that only a callback that was really added is
        // removed.
        toolOffActions = [previousHotkeySet, selectionCallback, settingsConnection, status] {
            setHotkeySetTo(previousHotkeySet);
            PaintSettings::global.settingsChanged.disconnect(settingsConnection);
            PaintSettingsCommand::displayNodeVisibility = PaintSettingsCommand::DisplayNodeVisibility();
            Callbacks::paintTargetChangedListener = nullptr;
            if (status) {
                MMessage::removeCallback(selectionCallback);
            }
        };
        // The callback reports later selection changes only, so the object already selected on
        // entry is picked up here.
        updateCurrentMesh();
    });
}

void PaintContext::toolOffCleanup() {
    runEntryPoint("stopping the paint tool", [&] {
        Callbacks::paintToolStopped();
        // Cleared before the teardown, so that a redraw callback fired during it finds no context
        // to act on.
        currentInstance = nullptr;
        if (toolOffActions) {
            toolOffActions();
            // Emptied after running, so that a second cleanup does not remove the same callbacks
            // twice.
            toolOffActions = nullptr;
        }
        releaseCurrentMesh();
    });
}

void PaintContext::updateCurrentMesh() {
    MSelectionList selected;
    MGlobal::getActiveSelectionList(selected);
    if (selected.length() != 1) {
        releaseCurrentMesh();
        return;
    }
    MDagPath transform;
    MDagPath shape;
    if (!selected.getDagPath(0, transform)) {
        releaseCurrentMesh();
        return;
    }
    shape = transform;
    Utils::saferExtendToShape(shape);
    SkinLayerManager* found = SkinLayerManager::findManager(selected);
    // Selecting the painted mesh again keeps the display mesh and its caches as they are. Two null
    // managers match as well: nothing was painted and nothing paintable is selected.
    if (found == manager) {
        return;
    }
    selectInfluence.managerChanged(found);
    MeshCache::current.layerManagerChanged();
    // The old mesh is released while shapePath still names it, because releaseCurrentMesh turns
    // that shape's visibility back on. It also clears manager, so the new one is stored
    // afterwards.
    if (manager != nullptr) {
        releaseCurrentMesh();
    }
    transformPath = transform;
    shapePath = shape;
    manager = found;
    if (manager == nullptr) {
        return;
    }
    manager->getMirrorConfiguration().requestInfluencesMapping();
    manager->getDisplay().resize(manager->getMeshVertCount());
    // The callback is a plain function that finds the context through currentInstance;
    // releaseCurrentMesh takes it off again before the manager is dropped.
    manager->getDisplay().redrawCallback = displayChangedInCurrentPaintContext;
    cloud.init(manager->getInputMesh());
    selection.init(manager->getTargetMesh());
    handler.startTool(*manager, cloud);
    // Set before the display mesh is placed, which uses this matrix, and before any mouse event
    // casts a ray with it.
    MeshCache::current.objectToWorld = shapePath.inclusiveMatrix();
    if (createDisplayNode(manager->getSkinCluster(), displayTransform, displayNode)) {
        placeDisplayTransform(displayTransform, MeshCache::current.objectToWorld);
        MeshCache::current.updateRayTree();
    }
    setDisplayNodeVisible(true);
}

void PaintContext::releaseCurrentMesh() {
    if (shapePath.isValid()) {
        MPlug visibility = MFnDagNode(shapePath).findPlug("visibility", true);
        if (!visibility.isNull()) {
            visibility.setValue(true);
        }
    }
    // The handles are reset after the deletion, so a repeated release skips this block and
    // displayChanged no longer marks a deleted node.
    if (!displayTransform.isNull()) {
        MDagModifier modifier;
        if (modifier.deleteNode(displayTransform)) {
            modifier.doIt();
        }
        displayTransform = MObject();
        displayNode = MObject();
    }
    if (manager != nullptr) {
        manager->getDisplay().redrawCallback = nullptr;
    }
    manager = nullptr;
    displayNodeVisible = false;
    MeshCache::current.objectToWorld = MMatrix();
}

void PaintContext::setDisplayNodeVisible(bool visible) {
    if (shapePath.isValid()) {
        MPlug visibility = MFnDagNode(shapePath).findPlug("visibility", true);
        if (!visibility.isNull()) {
            // The shape gets the opposite of the display mesh's state, so the two are not drawn
            // over each other.
            visibility.setValue(!visible);
        }
    }
    displayNodeVisible = visible;
    displayChanged();
}

void PaintContext::initiateRedraw() {
    MStatus status;
    M3dView view = M3dView::active3dView(&status);
    if (status) {
        view.refresh(false, false);
    }
}

void PaintContext::displayChanged() {
    if (!displayNode.isNull()) {
        // The false argument tells the renderer that the topology is unchanged, so only the vertex
        // data needs an update.
        MHWRender::MRenderer::setGeometryDrawDirty(displayNode, false);
    }
    initiateRedraw();
}

void displayChangedInCurrentPaintContext() {
    if (PaintContext::currentInstance != nullptr) {
        PaintContext::currentInstance->displayChanged();
    }
}

// Refreshes the matrix first, then the settings, then the cursor, because calcMouseInfo reads both
// of the others. Every handler that uses mouseInfo or currentSettings for an event calls this
// beforehand.
void PaintContext::updateMouseInfo(const MEvent& event) {
    // The painted shape may have been moved since the last event: the display mesh and the cursor follow.
    if (shapePath.isValid()) {
        const MMatrix world = shapePath.inclusiveMatrix();
        if (world != MeshCache::current.objectToWorld) {
            MeshCache::current.objectToWorld = world;
            if (!displayTransform.isNull()) {
                placeDisplayTransform(displayTransform, world);
            }
        }
    }
    EventPosition position;
    position.readFrom(event);
    // The settings are made anew for each event, so holding or letting go of Control or Shift
    // takes effect in the middle of a drag, and changes made only to currentSettings are lost at
    // the next event.
    currentSettings = PaintSettings::global.variationForInput(event.isModifierControl(), event.isModifierShift());
    mouseInfo = calcMouseInfo(position, currentSettings, selection);
}

MStatus PaintContext::doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return runEntryPoint("painting", [&] {
        if (manager == nullptr) {
            return;
        }
        input.mouseDown = true;
        toolCommand = static_cast<PaintContextToolCommand*>(newToolCommand());
        setCursor(MCursor::crossHairCursor);
        updateMouseInfo(event);
        // Remembers where the button went down; resizeBrush and the brush-size drawing measure
        // against this point while mouseInfo moves on.
        pressInfo = mouseInfo;
        if (selectInfluence.samplingActive) {
            selectInfluence.mouseClicked();
        }
        if (isDefaultPaintMode() && toolCommand != nullptr) {
            if (currentSettings.sampleJointOnStrokeStart) {
                // The influence under the cursor is found and picked before beginStroke, so that
                // the stroke starts with the sampled target.
                selectInfluence.mouseMoved(mouseInfo);
                selectInfluence.sampleCurrentInfluence();
            }
            handler.beginStroke(toolCommand->change, currentSettings);
            // Stamps at once, so a click without any drag still paints.
            applyPaintStamp();
        }
        initiateRedraw();
    });
}

MStatus PaintContext::doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return runEntryPoint("painting", [&] {
        if (manager == nullptr) {
            return;
        }
        updateMouseInfo(event);
        if (isDefaultPaintMode()) {
            applyPaintStamp();
            return;
        }
        if (input.brushSizeActive) {
            resizeBrush();
        }
        initiateRedraw();
    });
}

void PaintContext::resizeBrush() {
    // When resize reports no change, the stored settings stay untouched and no settings callback
    // is sent.
    if (!brushSizeContext.resize(currentSettings, pressInfo, mouseInfo)) {
        return;
    }
    // The current paint mode keeps the new size; the next event's settings are made from it.
    PaintModeSettings& stored = PaintSettings::global.currentPaintModeSettings();
    stored.brushRadius = currentSettings.brushRadius;
    stored.screenBrushRadius = currentSettings.screenBrushRadius;
    Callbacks::toolSettingsChanged();
}

MStatus PaintContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return runEntryPoint("painting", [&] {
        if (manager == nullptr) {
            return;
        }
        // The stroke ends before the command is finalized, because the handler was given the
        // command's change at beginStroke and must be finished with it by then.
        handler.endStroke();
        if (toolCommand != nullptr) {
            toolCommand->finalize();
        }
        setCursor(MCursor::defaultCursor);
        // Cleared before the redraw, so that the brush is drawn in its released state and the
        // hotkeys can switch modes again.
        input.mouseDown = false;
        updateMouseInfo(event);
        initiateRedraw();
    });
}

MStatus PaintContext::doPtrMoved(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return runEntryPoint("moving the brush", [&] {
        if (manager == nullptr) {
            return;
        }
        updateMouseInfo(event);
        // Needs the mouseInfo computed just above; sampling follows the cursor even when no button
        // is held.
        selectInfluence.mouseMoved(mouseInfo);
        initiateRedraw();
    });
}

void PaintContext::applyPaintStamp() {
    // A stroke whose layer left the stack (deleted by a command meanwhile) paints nothing more.
    if (!handler.strokeLayerIsInStack()) {
        return;
    }
    BrushHandler::StampInput input;
    input.projectionMode = currentSettings.brushProjectionMode;
    // The first stamp of a mirrored stroke decides the side it paints from.
    input.lockMirrorSide = true;
    input.centre = mouseInfo.point;
    const int32_t starts[3] = {static_cast<int32_t>(mouseInfo.triangle[0]), static_cast<int32_t>(mouseInfo.triangle[1]),
                               static_cast<int32_t>(mouseInfo.triangle[2])};
    // input only points at starts and, below, at mouseInfo's cone; both have to stay alive and
    // unchanged until the stamp has been collected.
    input.vertices = starts;
    // A surface stamp needs a hit; off the mesh it collects nothing and the stroke goes on.
    input.vertexCount = mouseInfo.hit ? 3 : 0;
    input.frustum = &mouseInfo.frustum;
    const MeshCache& cache = MeshCache::current;
    // Gathers the vertices this stamp covers from the object-space points, the same space as the
    // centre and the cone; stamp then works on that range, so the order matters.
    handler.collectStampRange(cache.points.get(), cache.points.size, input, selection);
    handler.stamp();
}

MStatus PaintContext::drawFeedback(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frame) {
    return runEntryPoint("drawing the brush", [&] {
        if (manager == nullptr) {
            return;
        }
        // The modes exclude one another: brush sizing comes first, then sampling, then the normal
        // brush. While the brush-size key is held with no button down, no brush is drawn.
        if (!input.brushSizeActive) {
            if (selectInfluence.samplingActive) {
                selectInfluence.updateScreen(mouseInfo, drawManager, frame);
                return;
            }
            // The screen brush needs no hit because it surrounds the cursor itself; the surface
            // brush is placed at the hit point and is left out when the cursor is off the mesh.
            if (currentSettings.brushProjectionMode == BrushProjectionMode::screen) {
                drawScreenBrush(drawManager, input.mouseDown, mouseInfo, currentSettings);
            } else if (mouseInfo.hit) {
                drawSurfaceBrush(drawManager, input.mouseDown, mouseInfo, currentSettings);
            }
            return;
        }
        if (input.mouseDown) {
            // Gets the press position rather than the present cursor, so the drawing stays where
            // the drag began.
            brushSizeContext.updateScreen(currentSettings, pressInfo, drawManager, frame);
        }
    });
}

// ---- the context command ----

void* PaintContextCommand::creator() {
    return new PaintContextCommand();
}

// The host can ask for several contexts; currentInstance is set when one is entered, not when it
// is made here.
MPxContext* PaintContextCommand::makeObj() {
    return new PaintContext();
}
