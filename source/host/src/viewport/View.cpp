/*
 * Holds the viewport's port size and camera, turns them into a projection, and creates and moves
 * cameras in the current scene. The camera is held weakly and checked on use, so one that has left
 * the scene gives way to an existing perspShape or a newly made default. Camera edits pass through
 * two setters that refuse locked or connected attributes before they hand the value and the
 * journal to the scene. Errors found here are logged and returned as a status. The factory at the
 * end fills event and frame-context objects field by field, the latter from the view.
 */
#include <host/values/MatrixParts.h>
#include <host/viewport/View.h>

#include <host/graph/DataObjects.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <host/graph/Scene.h>
#include <host/values/MessageLog.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnNumericData.h>

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// Logs the text and puts it into the returned status as well, so callers can write "return
// fail(...)" and both places carry the same words.
MStatus fail(const std::string& text, MStatus::MStatusCode code = MStatus::kInvalidParameter) {
    MessageLog::instance().add(MessageKind::Error, text);
    return MStatus(code, MString(text));
}

// Holding a pointer does not prove that the node is in the current scene, so the scene must also
// return this very node for its name. Another node with the same name fails the pointer
// comparison.
bool inCurrentScene(const std::shared_ptr<Node>& node) {
    return node != nullptr && node->inScene() && currentScene().findNode(node->name()) == node.get();
}

MStatus setTriple(Node& node, const char* name, const MVector& value, Journal* journal) {
    const Attribute* attribute = node.findAttribute(name);
    // The value is written to the parent attribute as one k3Double, so the attribute must have
    // exactly three children.
    if (attribute == nullptr || attribute->children.size() != 3) {
        return fail("'" + node.name() + "' has no attribute '" + name + "'");
    }
    // Tested before the write, so a refused edit leaves the attribute as it was.
    if (node.hasIncomingOverlapping(PlugPath(attribute))) {
        return fail("The attribute '" + node.name() + "." + name + "' is locked or connected and cannot be modified.");
    }
    auto data = std::make_shared<NumericDataObject>(MFnNumericData::k3Double);
    // k3Double has three components; the fourth number is only padding.
    data->values = {value.x, value.y, value.z, 0.0};
    return currentScene().setValue(node, PlugPath(attribute), MObject(data), journal);
}

} // namespace

// Built on the first call and shared by later callers, so a size or camera set through one
// reference is seen through the others.
View& View::instance() {
    static View view;
    return view;
}

MStatus View::setPortSize(int width, int height) {
    // Both limits are inclusive, and both sizes are tested before either is stored, so a bad
    // height does not leave a new width behind.
    if (width < kMinPortSize || width > kMaxPortSize || height < kMinPortSize || height > kMaxPortSize) {
        return fail("The port size must be " + std::to_string(kMinPortSize) + " to " +
                    std::to_string(kMaxPortSize) + " pixels each way, not " + std::to_string(width) + " x " +
                    std::to_string(height));
    }
    width_ = width;
    height_ = height;
    return MStatus::kSuccess;
}

bool View::hasCamera() const {
    return inCurrentScene(camera_.lock());
}

// Finds a camera in three steps: the remembered one, a camera shape named perspShape, then a new
// default. The choice is remembered for the next call; if creation fails, the remembered camera is
// not changed.
MStatus View::camera(MDagPath& path) {
    std::shared_ptr<Node> shape = camera_.lock();
    if (!inCurrentScene(shape)) {
        Node* existing = currentScene().findNode("perspShape");
        // The name alone is not enough, since a node of another kind may be called perspShape.
        if (existing != nullptr && isCameraShape(*existing)) {
            shape = existing->pointer();
        } else {
            MStatus status;
            shape = makeDefaultCamera(&status);
            if (!status) {
                return status;
            }
        }
        camera_ = shape;
    }
    return MDagPath::getAPathTo(shape->object(), path);
}

MStatus View::setCamera(const MDagPath& given) {
    MStatus status;
    const std::shared_ptr<Node> node = nodeOf(given.node(&status));
    if (!status || node == nullptr) {
        return fail("The view's camera must be a camera shape or its transform: the path is not valid");
    }
    std::shared_ptr<Node> shape;
    if (isCameraShape(*node)) {
        shape = node;
    } else {
        // For a transform, the search goes on after the first hit, because two camera shapes would
        // leave the choice open. One camera beside a mesh resolves to the camera; two cameras are
        // refused and the view keeps the camera it had.
        for (Node* child : node->dagChildren()) {
            if (isCameraShape(*child)) {
                if (shape != nullptr) {
                    return fail("'" + node->name() + "' has more than one camera shape: name the shape");
                }
                shape = child->pointer();
            }
        }
    }
    if (shape == nullptr) {
        return fail("'" + node->name() + "' is not a camera");
    }
    camera_ = shape;
    return MStatus::kSuccess;
}

// Goes through camera(), so asking for a projection can add the default camera to the scene. The
// output is written only on success.
MStatus View::projection(ViewProjection& out) {
    MDagPath path;
    const MStatus status = camera(path);
    if (!status) {
        return status;
    }
    out = ViewProjection(path.inclusiveMatrix(), readCameraSettings(*nodeOf(path.node())), width_, height_);
    return MStatus::kSuccess;
}

// Dropping the weak camera reference does not delete the node; the next camera() call chooses
// again.
void View::reset() {
    width_ = kDefaultWidth;
    height_ = kDefaultHeight;
    camera_.reset();
    shading_ = Shading::Smooth;
    refreshCount_ = 0;
    drawables_.clear();
    eventDrawables_.clear();
}

// The rows of the result are the camera's X, Y and Z axes in world space. Eye (0, 0, 5) and target
// (0, 0, 0) give back (0, 0, 1), right (1, 0, 0) and up (0, 1, 0), which is the identity.
MMatrix lookAtRotation(const MPoint& eye, const MPoint& target) {
    MVector back = eye - target; // the camera's +Z points away from what it looks at
    // With the eye on the target there is no direction to normalize, so the camera stays
    // unrotated.
    if (back.length() == 0.0) {
        return MMatrix();
    }
    back.normalize();
    MVector right = MVector(0.0, 1.0, 0.0) ^ back;
    // Looking straight up or down makes the cross product with world Y vanish, so world X stands
    // in. From directly above, back is (0, 1, 0) and up becomes (0, 0, -1).
    if (right.length() < 1.0e-9) {
        right = MVector(1.0, 0.0, 0.0);
    }
    right.normalize();
    const MVector up = (back ^ right).normal();
    MMatrix rotation;
    const MVector rows[3] = {right, up, back};
    for (unsigned int row = 0; row < 3; ++row) {
        rotation(row, 0) = rows[row].x;
        rotation(row, 1) = rows[row].y;
        rotation(row, 2) = rows[row].z;
    }
    return rotation;
}

// Each step runs only if the one before it succeeded, and the transform is added first because the
// shape goes under it. Null is passed for the journal throughout, and a failure yields a null
// node.
std::shared_ptr<Node> makeDefaultCamera(MStatus* status) {
    Scene& scene = currentScene();
    MStatus result;
    std::shared_ptr<Node> transform = scene.makeNode("transform", &result);
    std::shared_ptr<Node> shape = result ? scene.makeNode("camera", &result) : nullptr;
    if (result) {
        transform->setName("persp");
        shape->setName("perspShape");
        result = scene.addNode(transform, nullptr, nullptr);
    }
    if (result) {
        result = scene.addNode(shape, transform.get(), nullptr);
    }
    if (result) {
        const MPoint eye(28.0, 21.0, 28.0);
        const MMatrix rotation = lookAtRotation(eye, MPoint::origin);
        result = placeCamera(MDagPath::getAPathTo(shape->object()), &eye, &rotation, nullptr);
        if (result) {
            // The camera aims at the origin, so its distance to the origin, about 44.8, puts the
            // centre of interest there.
            result = setCameraNumber(*shape, "centerOfInterest", MVector(eye).length(), nullptr);
        }
    }
    if (status != nullptr) {
        *status = result;
    }
    return result ? shape : nullptr;
}

// A null position or rotation leaves that part alone. The attributes hold values relative to the
// parent, so world values are converted before they are written.
MStatus placeCamera(const MDagPath& cameraShape, const MPoint* worldPosition, const MMatrix* worldRotation,
                    Journal* journal) {
    MStatus status;
    MDagPath transformPath = MDagPath::getAPathTo(cameraShape.transform(&status));
    const std::shared_ptr<Node> transform = status ? nodeOf(transformPath.node()) : nullptr;
    if (transform == nullptr || transform->type().kind != NodeKind::Transform) {
        return fail("The camera has no transform to move");
    }
    const MMatrix parent = transformPath.exclusiveMatrix();
    if (worldPosition != nullptr) {
        // Points are row vectors, so the parent's inverse goes on the right: under a parent moved
        // by (10, 0, 0), world (12, 0, 0) becomes local (2, 0, 0).
        const MPoint local = *worldPosition * transformPath.exclusiveMatrixInverse();
        status = setTriple(*transform, "translate", MVector(local.x, local.y, local.z), journal);
        if (!status) {
            return status;
        }
    }
    if (worldRotation != nullptr) {
        // The transpose of a pure rotation is its inverse, so this takes the parent's rotation off
        // the world rotation. It would not hold if scale were left in the matrix.
        const MMatrix local = *worldRotation * rotationOnly(parent).transpose();
        const MEulerRotation euler = MEulerRotation::decompose(local);
        // The Euler angles are in radians and rotate is written in degrees: pi / 2 becomes 90.
        status = setTriple(*transform, "rotate",
                           MVector(euler.x, euler.y, euler.z) * kDegreesPerRadian, journal);
    }
    return status;
}

MStatus setCameraNumber(Node& cameraShape, const char* name, double value, Journal* journal) {
    const Attribute* attribute = cameraShape.findAttribute(name);
    if (attribute == nullptr) {
        return fail("'" + cameraShape.name() + "' has no attribute '" + name + "'");
    }
    if (cameraShape.hasIncomingOverlapping(PlugPath(attribute))) {
        return fail("The attribute '" + cameraShape.name() + "." + name +
                    "' is locked or connected and cannot be modified.");
    }
    return currentScene().setValue(cameraShape, PlugPath(attribute), value, journal);
}

// ---- ViewportFactory ----

MEvent ViewportFactory::mouseEvent(short x, short y, MEvent::MouseButtonType button, unsigned int modifiers,
                                   float pressure) {
    MEvent event;
    event.x_ = x;
    event.y_ = y;
    event.button_ = button;
    event.modifiers_ = modifiers;
    // Negative pressure stands for a plain mouse, which reports full pressure. From 0 up it is a
    // tablet, capped at 1: 1.4 becomes 1.0, while 0 stays a tablet event.
    event.tablet_ = pressure >= 0.0f;
    event.pressure_ = event.tablet_ ? std::min(pressure, 1.0f) : 1.0f;
    return event;
}

MHWRender::MFrameContext ViewportFactory::frameContext(View& view, MStatus* status) {
    MHWRender::MFrameContext context;
    // Starts from default camera settings, so the matrices are still filled in when no camera can
    // be found; the status then carries the failure.
    ViewProjection projection(MMatrix(), CameraSettings(), view.width(), view.height());
    MStatus result = view.camera(context.camera_);
    if (result) {
        result = view.projection(projection);
    }
    context.width_ = view.width();
    context.height_ = view.height();
    context.orthographic_ = projection.orthographic();
    context.view_ = projection.viewMatrix();
    context.projection_ = projection.projectionMatrix();
    if (status != nullptr) {
        *status = result;
    }
    return context;
}

} // namespace host
