// viewport: the host's one 3D view, from a script.
//   viewport [-size W H] [-camera NAME] [-position X Y Z] [-lookAt X Y Z] [-fit]
//            [-shading "flat"|"smooth"] [-snapshot FILE]
//   viewport -q -size | -q -camera
// -size sets the port (16..8192 pixels each way); -camera takes a camera shape or its transform;
// -position moves the camera's transform to a world position, -lookAt turns it to look at a world
// point with +Y up, -fit moves it along and across its view axis (orientation kept) until everything a
// snapshot would draw fits (every visible mesh, and what shapes drawn through geometry overrides show:
// host/viewport/Snapshot.h drawnBounds), and sets its centerOfInterest (an orthographic camera also gets
// its width); -shading sets how snapshots shade meshes; -snapshot renders the view (meshes, the geometry
// overrides' render items and UI drawables, the view's drawables: host/viewport/Snapshot.h) and writes a
// PNG file (result: the path).
// Flags act in that order. Every flag is checked before anything changes; a failure changes nothing.
// Camera moves are undoable; the port, camera choice and shading are view settings, outside undo.
// -q -size gives the port's width and height; -q -camera the camera's transform (both make the default
// camera when none is set).
// Mouse events for the current tool context (setToolTo): -move X Y (the pointer moves, no button),
// -press X Y, -drag X Y (any number, in order), -release X Y, in that order, in port pixels (origin
// bottom-left), with -modifiers "ctrl,shift,alt" (any of them, comma-separated) and -pressure P (a tablet
// pen's pressure, 0..1; without it the events come from a mouse). They act after the camera flags and
// before -snapshot; what the tool draws while handling the last event, and its feedback, appear in the
// snapshot.
#include "SceneCommands.h"

#include <host/commands/Commands.h>
#include <host/commands/ToolContexts.h>
#include <host/viewport/Snapshot.h>
#include <host/viewport/SoftwareRenderer.h>
#include <host/viewport/View.h>
#include <maya/MDagPath.h>
#include <maya/MEvent.h>
#include <maya/MFrameContext.h>
#include <maya/MUIDrawManager.h>
#include <maya/MIntArray.h>
#include <maya/MSyntax.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

namespace host::commands {
namespace {

// What the flags ask for, read and checked before anything changes.
struct ViewportRequest {
    std::optional<std::pair<int, int>> size;
    std::optional<MDagPath> camera;
    std::optional<Shading> shading;
    std::optional<MPoint> position;
    std::optional<MPoint> lookAt;
    bool fit = false;
    std::optional<std::string> snapshot;
    // Mouse events, in the order they are delivered.
    struct MouseEvent {
        enum Kind { Move, Press, Drag, Release } kind;
        short x;
        short y;
    };
    std::vector<MouseEvent> events;
    unsigned int modifiers = MEvent::kNoModifier;
    float pressure = -1.0f;
};

MPoint flagPoint(const ArgumentReader& arguments, const char* flag) {
    return MPoint(arguments.flagArgumentDouble(flag, 0), arguments.flagArgumentDouble(flag, 1),
                  arguments.flagArgumentDouble(flag, 2));
}

bool finite(const MPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// ---- reading each flag ----

MStatus readSize(const ArgumentReader& arguments, ViewportRequest& request) {
    MStatus status;
    const int width = arguments.flagArgumentInt("-size", 0, &status);
    const int height = status ? arguments.flagArgumentInt("-size", 1, &status) : 0;
    if (!status || width < View::kMinPortSize || width > View::kMaxPortSize || height < View::kMinPortSize ||
        height > View::kMaxPortSize) {
        return fail("viewport: -size takes a width and a height of " + std::to_string(View::kMinPortSize) +
                        " to " + std::to_string(View::kMaxPortSize) + " pixels",
                    MStatus::kInvalidParameter);
    }
    request.size = std::make_pair(width, height);
    return MStatus::kSuccess;
}

MStatus readCamera(const ArgumentReader& arguments, ViewportRequest& request) {
    const std::string name = arguments.flagArgumentString("-camera", 0).asChar();
    Node* node = findNode(name);
    if (node == nullptr) {
        return noObjectMatches(name);
    }
    Node* shape = isCameraShape(*node) ? node : nullptr;
    for (Node* child : node->dagChildren()) {
        if (shape == nullptr && isCameraShape(*child)) {
            shape = child;
        }
    }
    if (shape == nullptr) {
        return fail("viewport: '" + name + "' is not a camera", MStatus::kInvalidParameter);
    }
    request.camera = MDagPath::getAPathTo(shape->object());
    return MStatus::kSuccess;
}

MStatus readShading(const ArgumentReader& arguments, ViewportRequest& request) {
    const std::string name = arguments.flagArgumentString("-shading", 0).asChar();
    if (name == "flat") {
        request.shading = Shading::Flat;
    } else if (name == "smooth") {
        request.shading = Shading::Smooth;
    } else {
        return fail("viewport: -shading takes \"flat\" or \"smooth\", not \"" + name + "\"",
                    MStatus::kInvalidParameter);
    }
    return MStatus::kSuccess;
}

MStatus readPoint(const ArgumentReader& arguments, const char* flag, std::optional<MPoint>& into) {
    const MPoint point = flagPoint(arguments, flag);
    if (!finite(point)) {
        return fail(std::string("viewport: ") + flag + " takes three finite numbers", MStatus::kInvalidParameter);
    }
    into = point;
    return MStatus::kSuccess;
}

MStatus readSnapshot(const ArgumentReader& arguments, ViewportRequest& request) {
    const std::string path = arguments.flagArgumentString("-snapshot", 0).asChar();
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code error;
    if (path.empty() || !std::filesystem::is_directory(folder, error)) {
        return fail("viewport: cannot write '" + path + "': the folder '" + folder.string() + "' does not exist",
                    MStatus::kInvalidParameter);
    }
    request.snapshot = path;
    return MStatus::kSuccess;
}

// A pixel of the port from a flag's use: whole numbers within the 16-bit range events carry.
MStatus readPixel(const ArgumentReader& arguments, const char* flag, unsigned int use, short& x, short& y) {
    MArgList values;
    MStatus status = arguments.getFlagArgumentList(flag, use, values);
    int xValue = 0;
    int yValue = 0;
    if (status) {
        xValue = values.asInt(0, &status);
    }
    if (status) {
        yValue = values.asInt(1, &status);
    }
    if (!status || xValue < -32768 || xValue > 32767 || yValue < -32768 || yValue > 32767) {
        return fail(std::string("viewport: ") + flag + " takes two whole numbers, a pixel of the port",
                    MStatus::kInvalidParameter);
    }
    x = static_cast<short>(xValue);
    y = static_cast<short>(yValue);
    return MStatus::kSuccess;
}

MStatus readModifiers(const std::string& text, unsigned int& modifiers) {
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find(',', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string word = text.substr(begin, end - begin);
        word.erase(0, word.find_first_not_of(" \t"));
        word.erase(word.find_last_not_of(" \t") + 1);
        if (word == "ctrl" || word == "control") {
            modifiers |= MEvent::controlKey;
        } else if (word == "shift") {
            modifiers |= MEvent::shiftKey;
        } else if (word == "alt") {
            modifiers |= MEvent::altKey;
        } else if (!word.empty()) {
            return fail("viewport: -modifiers takes ctrl, shift and alt, comma-separated, not '" + word + "'",
                        MStatus::kInvalidParameter);
        }
        begin = end + 1;
    }
    return MStatus::kSuccess;
}

MStatus readMouseEvents(const ArgumentReader& arguments, ViewportRequest& request) {
    using Event = ViewportRequest::MouseEvent;
    const std::pair<const char*, Event::Kind> flags[] = {
        {"-move", Event::Move}, {"-press", Event::Press}, {"-drag", Event::Drag}, {"-release", Event::Release}};
    MStatus status;
    for (const auto& [flag, kind] : flags) {
        const unsigned int uses = arguments.isFlagSet(flag) ? arguments.numberOfFlagUses(flag) : 0;
        for (unsigned int use = 0; use < uses; use++) {
            Event event{kind, 0, 0};
            if (!(status = readPixel(arguments, flag, use, event.x, event.y))) {
                return status;
            }
            request.events.push_back(event);
        }
    }
    if (arguments.isFlagSet("-modifiers") &&
        !(status = readModifiers(arguments.flagArgumentString("-modifiers", 0).asChar(), request.modifiers))) {
        return status;
    }
    if (arguments.isFlagSet("-pressure")) {
        const double pressure = arguments.flagArgumentDouble("-pressure", 0);
        if (!(pressure >= 0.0 && pressure <= 1.0)) {
            return fail("viewport: -pressure takes a pen pressure from 0 to 1", MStatus::kInvalidParameter);
        }
        request.pressure = static_cast<float>(pressure);
    }
    return MStatus::kSuccess;
}

MStatus readRequest(const ArgumentReader& arguments, ViewportRequest& request) {
    MStatus status;
    if (arguments.isFlagSet("-size") && !(status = readSize(arguments, request))) {
        return status;
    }
    if (arguments.isFlagSet("-camera") && !(status = readCamera(arguments, request))) {
        return status;
    }
    if (arguments.isFlagSet("-shading") && !(status = readShading(arguments, request))) {
        return status;
    }
    if (arguments.isFlagSet("-position") && !(status = readPoint(arguments, "-position", request.position))) {
        return status;
    }
    if (arguments.isFlagSet("-lookAt") && !(status = readPoint(arguments, "-lookAt", request.lookAt))) {
        return status;
    }
    if (arguments.isFlagSet("-snapshot") && !(status = readSnapshot(arguments, request))) {
        return status;
    }
    request.fit = arguments.isFlagSet("-fit");
    if (request.fit) {
        MPoint centre;
        double radius = 0.0;
        if (!drawnBounds(scene(), centre, radius)) {
            return fail("viewport: -fit found no visible mesh or drawn shape to frame",
                        MStatus::kInvalidParameter);
        }
    }
    return readMouseEvents(arguments, request);
}

// ---- each flag's action ----

MStatus currentCamera(MDagPath& camera) {
    return View::instance().camera(camera);
}

MStatus applyPosition(const MPoint& position, Journal& journal) {
    MDagPath camera;
    MStatus status = currentCamera(camera);
    return status ? placeCamera(camera, &position, nullptr, &journal) : status;
}

MStatus applyLookAt(const MPoint& target, Journal& journal) {
    MDagPath camera;
    MStatus status = currentCamera(camera);
    if (!status) {
        return status;
    }
    const MMatrix world = camera.inclusiveMatrix();
    const MPoint eye(world(3, 0), world(3, 1), world(3, 2));
    if (eye.distanceTo(target) < 1.0e-9) {
        return fail("viewport: -lookAt needs a point away from the camera", MStatus::kInvalidParameter);
    }
    const MMatrix rotation = lookAtRotation(eye, target);
    status = placeCamera(camera, nullptr, &rotation, &journal);
    if (status) {
        status = setCameraNumber(*nodeOf(camera.node()), "centerOfInterest", eye.distanceTo(target), &journal);
    }
    return status;
}

// Puts the bounding sphere of what is drawn in the middle of the view, as large as the narrower field
// allows.
MStatus applyFit(Journal& journal) {
    MPoint centre;
    double radius = 0.0;
    if (!drawnBounds(scene(), centre, radius)) {
        return fail("viewport: -fit found no visible mesh or drawn shape to frame",
                    MStatus::kInvalidParameter);
    }
    radius = std::max(radius, 1.0e-3);
    View& view = View::instance();
    ViewProjection projection(MMatrix(), CameraSettings(), view.width(), view.height());
    MStatus status = view.projection(projection);
    if (!status) {
        return status;
    }
    MDagPath camera;
    view.camera(camera);
    Node& shape = *nodeOf(camera.node());
    double distance = 0.0;
    if (projection.orthographic()) {
        distance = 2.0 * radius + projection.settings().nearClipPlane;
        const double aspect = static_cast<double>(view.width()) / view.height();
        status = setCameraNumber(shape, "orthographicWidth", 2.0 * radius * std::max(1.0, aspect), &journal);
    } else {
        const double halfAngle = std::atan(std::min(projection.halfWidthFactor(), projection.halfHeightFactor()));
        distance = radius / std::sin(halfAngle);
    }
    if (status) {
        const MPoint eye = centre - projection.viewDirection() * distance;
        status = placeCamera(camera, &eye, nullptr, &journal);
    }
    if (status) {
        status = setCameraNumber(shape, "centerOfInterest", distance, &journal);
    }
    return status;
}

MStatus applySnapshot(const std::string& path) {
    View& view = View::instance();
    // What was drawn for the view, what the tool drew for the latest event, and its feedback now; the
    // snapshot draws the geometry overrides below them.
    DrawList drawables = view.drawables();
    appendDrawList(drawables, view.eventDrawables());
    MStatus status;
    const MHWRender::MFrameContext frame = ViewportFactory::frameContext(view, &status);
    if (status) {
        MHWRender::MUIDrawManager drawManager(drawables);
        ToolContexts::instance().drawFeedback(drawManager, frame);
    }
    RgbaImage image;
    status = renderSnapshot(scene(), view, drawables, image);
    if (!status) {
        return status;
    }
    return writePng(image, path);
}

// ---- mouse events ----

// Each event goes to the current tool context with a draw manager recording into the view's event
// drawables (what the tool draws while handling the latest event) and a frame context of the view now.
MStatus applyMouseEvents(const ViewportRequest& request) {
    View& view = View::instance();
    ToolContexts& tools = ToolContexts::instance();
    for (const ViewportRequest::MouseEvent& each : request.events) {
        MStatus status;
        const MHWRender::MFrameContext frame = ViewportFactory::frameContext(view, &status);
        if (!status) {
            return status;
        }
        MEvent event = ViewportFactory::mouseEvent(each.x, each.y, MEvent::kLeftMouse, request.modifiers,
                                                   request.pressure);
        view.eventDrawables().clear();
        MHWRender::MUIDrawManager drawManager(view.eventDrawables());
        switch (each.kind) {
        case ViewportRequest::MouseEvent::Move:
            status = tools.move(event, drawManager, frame);
            break;
        case ViewportRequest::MouseEvent::Press:
            status = tools.press(event, drawManager, frame);
            break;
        case ViewportRequest::MouseEvent::Drag:
            status = tools.drag(event, drawManager, frame);
            break;
        case ViewportRequest::MouseEvent::Release:
            status = tools.release(event, drawManager, frame);
            break;
        }
        if (!status) {
            return fail("viewport: the current tool failed to handle the mouse event", status.statusCode());
        }
    }
    return MStatus::kSuccess;
}

class ViewportCommand : public JournaledCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-s", "-size", MSyntax::kLong, MSyntax::kLong);
        syntax.addFlag("-c", "-camera", MSyntax::kString);
        syntax.addFlag("-p", "-position", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        syntax.addFlag("-la", "-lookAt", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        syntax.addFlag("-f", "-fit");
        syntax.addFlag("-sh", "-shading", MSyntax::kString);
        syntax.addFlag("-ss", "-snapshot", MSyntax::kString);
        syntax.addFlag("-mv", "-move", MSyntax::kLong, MSyntax::kLong);
        syntax.addFlag("-pr", "-press", MSyntax::kLong, MSyntax::kLong);
        syntax.addFlag("-dr", "-drag", MSyntax::kLong, MSyntax::kLong);
        syntax.addFlag("-rl", "-release", MSyntax::kLong, MSyntax::kLong);
        syntax.addFlag("-mod", "-modifiers", MSyntax::kString);
        syntax.addFlag("-prs", "-pressure", MSyntax::kDouble);
        syntax.makeFlagMultiUse("-move");
        syntax.makeFlagMultiUse("-drag");
        syntax.enableQuery(true);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        if (arguments.isQuery()) {
            return query(arguments);
        }
        ViewportRequest request;
        if (!(status = readRequest(arguments, request))) {
            return status;
        }
        View& view = View::instance();
        const int widthBefore = view.width();
        const int heightBefore = view.height();
        const Shading shadingBefore = view.shading();
        MDagPath cameraBefore;
        const bool hadCamera = view.hasCamera() && view.camera(cameraBefore);
        status = apply(request);
        if (!status) {
            journal_.undo();
            view.setPortSize(widthBefore, heightBefore);
            view.setShading(shadingBefore);
            if (hadCamera) {
                view.setCamera(cameraBefore);
            }
        }
        return status;
    }

private:
    MStatus apply(const ViewportRequest& request) {
        View& view = View::instance();
        MStatus status;
        if (request.size) {
            status = view.setPortSize(request.size->first, request.size->second);
        }
        if (status && request.camera) {
            status = view.setCamera(*request.camera);
        }
        if (status && request.shading) {
            view.setShading(*request.shading);
        }
        if (status && request.position) {
            status = applyPosition(*request.position, journal_);
        }
        if (status && request.lookAt) {
            status = applyLookAt(*request.lookAt, journal_);
        }
        if (status && request.fit) {
            status = applyFit(journal_);
        }
        if (status) {
            status = applyMouseEvents(request);
        }
        if (status && request.snapshot) {
            status = applySnapshot(*request.snapshot);
            if (status) {
                setResult(MString(request.snapshot->c_str()));
            }
        }
        return status;
    }

    static MStatus query(const ArgumentReader& arguments) {
        View& view = View::instance();
        if (arguments.isFlagSet("-size")) {
            MIntArray size;
            size.append(view.width());
            size.append(view.height());
            setResult(size);
            return MStatus::kSuccess;
        }
        if (arguments.isFlagSet("-camera")) {
            MDagPath camera;
            const MStatus status = view.camera(camera);
            if (!status) {
                return status;
            }
            const std::shared_ptr<Node> transform = nodeOf(camera.transform());
            setResult(MString(transform != nullptr ? transform->name().c_str() : ""));
            return MStatus::kSuccess;
        }
        return fail("viewport: query -size or -camera", MStatus::kInvalidParameter);
    }
};

} // namespace
} // namespace host::commands

using host::commands::ViewportCommand;
HOST_BUILTIN_COMMAND(viewport, ViewportCommand);
