// The host's one 3D view (the state behind M3dView): the port size, the camera, the shading of
// snapshots, the count of refresh requests and the drawables recorded for it. Reset with the
// application (host::Application::reset). Main thread only.
//
// The camera is held weakly: when its node leaves the scene (deleted, a new scene, a file opened) the
// view falls back to a camera shape named "perspShape" if the scene has one, and otherwise makes the
// default "persp" camera, the first time a camera is needed. Nothing of the view is saved with a scene.
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Journal.h>
#include <host/viewport/Camera.h>
#include <host/viewport/DrawList.h>

#include <maya/MDagPath.h>
#include <maya/MEvent.h>
#include <maya/MFrameContext.h>
#include <maya/MStatus.h>

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class Node;

enum class Shading { Flat, Smooth };

class HOST_EXPORT View {
public:
    static constexpr int kDefaultWidth = 640;
    static constexpr int kDefaultHeight = 480;
    static constexpr int kMinPortSize = 16;
    static constexpr int kMaxPortSize = 8192;

    static View& instance();

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Each of 16..8192; kInvalidParameter (nothing changed) otherwise.
    MStatus setPortSize(int width, int height);

    // The camera shape's path, made or found as the header says when none is set.
    MStatus camera(MDagPath& path);
    // A camera shape or a transform with one camera shape below it; refused with a message otherwise.
    MStatus setCamera(const MDagPath& path);
    // True when a camera is set and still in the scene (nothing is made).
    bool hasCamera() const;

    // The current camera seen through the port.
    MStatus projection(ViewProjection& out);

    Shading shading() const { return shading_; }
    void setShading(Shading shading) { shading_ = shading; }

    std::uint64_t refreshCount() const { return refreshCount_; }
    void requestRefresh() { ++refreshCount_; }

    DrawList& drawables() { return drawables_; }
    // What the current tool drew while handling the latest mouse event (emptied at every event).
    DrawList& eventDrawables() { return eventDrawables_; }

    // Back to the default port, no camera, flat counters and no drawables.
    void reset();

private:
    View() = default;

    int width_ = kDefaultWidth;
    int height_ = kDefaultHeight;
    std::weak_ptr<Node> camera_;
    Shading shading_ = Shading::Smooth;
    std::uint64_t refreshCount_ = 0;
    DrawList drawables_;
    DrawList eventDrawables_;
};

// Makes the default perspective camera ("persp" / "perspShape" at (28, 21, 28) looking at the
// origin) in the current scene, unrecorded. Returns the shape.
HOST_EXPORT std::shared_ptr<Node> makeDefaultCamera(MStatus* status = nullptr);

// A world rotation (rows: the camera's x, y and z axes) that looks from `eye` at `target` with +Y up;
// straight up or down it keeps +X as the camera's x axis.
HOST_EXPORT MMatrix lookAtRotation(const MPoint& eye, const MPoint& target);

// Moves a camera's transform so that its world position (when given) and world orientation (when
// given: rows are the camera's x, y, z axes) become these; the changes go into `journal` (may be null).
HOST_EXPORT MStatus placeCamera(const MDagPath& cameraShape, const MPoint* worldPosition,
                                const MMatrix* worldRotation, Journal* journal);
// Sets one number attribute of a camera shape ("centerOfInterest", "orthographicWidth", ...).
HOST_EXPORT MStatus setCameraNumber(Node& cameraShape, const char* attribute, double value, Journal* journal);

// Builds the API's event and frame context objects.
struct HOST_EXPORT ViewportFactory {
    // A negative pressure makes a mouse event; 0..1 a tablet event with that pressure.
    static MEvent mouseEvent(short x, short y, MEvent::MouseButtonType button = MEvent::kLeftMouse,
                             unsigned int modifiers = MEvent::kNoModifier, float pressure = -1.0f);
    // A snapshot of the view now (its camera is made when none is set).
    static MHWRender::MFrameContext frameContext(View& view, MStatus* status = nullptr);
};

} // namespace host
