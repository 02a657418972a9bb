// The transform function set: translation, rotation and scale, in object or world space.
#include <maya/MDagPath.h>
#include <maya/MFnTransform.h>
#include <maya/MPoint.h>

#include <host/graph/Node.h>
#include <host/graph/Scene.h>

#include "dag/DagFunctionSetSupport.h"

#include <cmath>

namespace {

using host::report;
using host::scene;

// The rotate attribute holds degrees while MEulerRotation works in radians. Reading divides by
// this factor and writing multiplies: 90 / 57.2958 is about 1.5708.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// Reads a compound attribute child by child. A missing attribute, a missing child or a value that
// is not a double leaves zero in its place, without an error, so callers cannot tell that apart
// from a stored zero.
MVector tripleValue(host::Node& node, const char* name) {
    const host::Attribute* attribute = node.findAttribute(name);
    MVector result;
    if (attribute == nullptr) {
        return result;
    }
    const host::PlugPath path(attribute);
    for (std::size_t i = 0; i < 3 && i < attribute->children.size(); ++i) {
        const host::Value value = node.readValue(path.child(attribute->children[i].get()));
        const double* number = std::get_if<double>(&value);
        result[static_cast<unsigned int>(i)] = number != nullptr ? *number : 0.0;
    }
    return result;
}

// Stricter than tripleValue: the attribute must exist and have exactly three children. The
// components are set one after another, and a failure stops the loop with the earlier ones already
// written.
MStatus setTriple(host::Node& node, const char* name, const MVector& value) {
    const host::Attribute* attribute = node.findAttribute(name);
    if (attribute == nullptr || attribute->children.size() != 3) {
        return MStatus::kInvalidParameter;
    }
    const host::PlugPath path(attribute);
    for (std::size_t i = 0; i < 3; ++i) {
        const MStatus status = scene().setValue(node, path.child(attribute->children[i].get()),
                                                value[static_cast<unsigned int>(i)], nullptr);
        if (!status) {
            return status;
        }
    }
    return MStatus::kSuccess;
}

// The node's rotate order (.ro), xyz when it has none.
MEulerRotation::RotationOrder rotateOrderOf(host::Node& node) {
    const host::Attribute* attribute = node.findAttribute("rotateOrder");
    if (attribute == nullptr) {
        return MEulerRotation::kXYZ;
    }
    const host::Value value = node.readValue(host::PlugPath(attribute));
    const double* number = std::get_if<double>(&value);
    const int order = number != nullptr ? static_cast<int>(*number) : 0;
    // The cast to the enum is made only for 0 to 5; a stored 7, for example, gives kXYZ.
    return order >= 0 && order <= 5 ? static_cast<MEulerRotation::RotationOrder>(order)
                                    : MEulerRotation::kXYZ;
}

// The world matrix of the node's parent (identity under the world).
MMatrix parentWorldMatrix(const MObject& object) {
    MDagPath path;
    // Without a path the identity is used, and world space then equals the node's own space.
    if (!MDagPath::getAPathTo(object, path)) {
        return MMatrix();
    }
    // exclusiveMatrix leaves out the node's own matrix. With it included, getTranslation would
    // apply the node's placement twice.
    return path.exclusiveMatrix();
}

// The rotation part of a matrix, without scale or translation.
MMatrix rotationOnly(const MMatrix& matrix) {
    return MEulerRotation::decompose(matrix).asMatrix();
}

} // namespace

MFnTransform::MFnTransform(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MFnTransform::MFnTransform(const MDagPath& path, MStatus* status) {
    report(status, setObject(path).statusCode());
}

MObject MFnTransform::create(const MObject& parent, MStatus* status) {
    return MFnDagNode::create("transform", parent, status);
}

// Only kWorld is converted; every other space returns the stored value. Points multiply from the
// left, so a local (1, 0, 0) under a parent moved by (0, 5, 0) gives (1, 5, 0).
MVector MFnTransform::getTranslation(MSpace::Space space, MStatus* status) const {
    VLM_DAG_NODE_OR(MVector())
    const MVector local = tripleValue(*node, "translate");
    if (space != MSpace::kWorld) {
        return local;
    }
    const MPoint world = MPoint(local) * parentWorldMatrix(object_);
    return MVector(world.x, world.y, world.z);
}

// The reverse of getTranslation: a world position goes through the inverse parent matrix before it
// is stored. With the parent moved by (0, 5, 0), a world (1, 5, 0) is stored as (1, 0, 0).
MStatus MFnTransform::setTranslation(const MVector& translation, MSpace::Space space) {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    MVector local = translation;
    if (space == MSpace::kWorld) {
        const MPoint p = MPoint(translation) * parentWorldMatrix(object_).inverse();
        local = MVector(p.x, p.y, p.z);
    }
    return setTriple(*node, "translate", local);
}

// Reads, adds and writes in the same space, so the offset is measured along that space's axes. If
// the read fails, nothing is written.
MStatus MFnTransform::translateBy(const MVector& offset, MSpace::Space space) {
    MStatus status;
    const MVector current = getTranslation(space, &status);
    return status ? setTranslation(current + offset, space) : status;
}

// The result carries the node's own rotate order in both spaces; rotateBy relies on this when it
// decomposes again.
MStatus MFnTransform::getRotation(MEulerRotation& rotation, MSpace::Space space) const {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    const MEulerRotation::RotationOrder order = rotateOrderOf(*node);
    rotation = MEulerRotation(tripleValue(*node, "rotate") / kDegreesPerRadian, order);
    if (space == MSpace::kWorld) {
        // The parent's rotation goes on the right, so it applies after the node's own. Only its
        // rotation part is used, because scale or translation must not enter the angles.
        rotation =
            MEulerRotation::decompose(rotation.asMatrix() * rotationOnly(parentWorldMatrix(object_)), order);
    }
    return MStatus::kSuccess;
}

MStatus MFnTransform::setRotation(const MEulerRotation& rotation, MSpace::Space space) {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    // The angles are stored in the node's own rotate order.
    const MEulerRotation::RotationOrder order = rotateOrderOf(*node);
    // Angles already in the node's order are kept as they are, so in object space a turn of 450
    // degrees stays 450. Another order goes through a matrix, since the same three numbers would
    // mean a different rotation.
    MEulerRotation local =
        rotation.order == order ? rotation : MEulerRotation::decompose(rotation.asMatrix(), order);
    // Multiplying on the right by the inverse undoes the parent rotation that getRotation appends
    // in world space.
    if (space == MSpace::kWorld) {
        local = MEulerRotation::decompose(
            local.asMatrix() * rotationOnly(parentWorldMatrix(object_)).inverse(), order);
    }
    return setTriple(*node, "rotate", local.asVector() * kDegreesPerRadian);
}

// The added rotation stands on the right and so applies after the current one. asMatrix takes each
// rotation's own order into account, so the two may differ. The product is decomposed in
// current.order, the order in which setRotation stores the angles.
MStatus MFnTransform::rotateBy(const MEulerRotation& rotation, MSpace::Space space) {
    MEulerRotation current;
    const MStatus status = getRotation(current, space);
    if (!status) {
        return status;
    }
    return setRotation(MEulerRotation::decompose(current.asMatrix() * rotation.asMatrix(), current.order),
                       space);
}

// The caller's array must have room for three doubles. Scale has no space argument: these are the
// stored values, without the parent's scale.
MStatus MFnTransform::getScale(double scale[3]) const {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    tripleValue(*node, "scale").get(scale);
    return MStatus::kSuccess;
}

// Reads three doubles from the array; as in setTriple, a failure part way leaves the earlier
// components changed.
MStatus MFnTransform::setScale(const double scale[3]) {
    MStatus* status = nullptr;
    VLM_DAG_NODE_OR(MStatus::kInvalidParameter)
    return setTriple(*node, "scale", MVector(scale));
}
