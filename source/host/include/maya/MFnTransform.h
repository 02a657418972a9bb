// Function set of transforms: translation, rotation (Euler angles in radians; the rotate attribute
// holds degrees) and scale. Changes made here are not undoable.
#pragma once

#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MVector.h>

class HOSTAPI_EXPORT MFnTransform : public MFnDagNode {
public:
    MFnTransform() = default;
    explicit MFnTransform(const MObject& object, MStatus* status = nullptr);
    explicit MFnTransform(const MDagPath& path, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kTransform; }

    MObject create(const MObject& parent = MObject::kNullObj, MStatus* status = nullptr);

    // kTransform (and kObject): the translate attribute. kWorld: the position of the node's origin in
    // the world.
    MVector getTranslation(MSpace::Space space, MStatus* status = nullptr) const;
    MStatus setTranslation(const MVector& translation, MSpace::Space space);
    MStatus translateBy(const MVector& offset, MSpace::Space space);

    // kTransform: the rotate attribute. kWorld: the rotation relative to the world axes.
    MStatus getRotation(MEulerRotation& rotation, MSpace::Space space = MSpace::kTransform) const;
    MStatus setRotation(const MEulerRotation& rotation, MSpace::Space space = MSpace::kTransform);
    // Rotates further by `rotation`, applied after the current rotation.
    MStatus rotateBy(const MEulerRotation& rotation, MSpace::Space space = MSpace::kTransform);

    MStatus getScale(double scale[3]) const;
    MStatus setScale(const double scale[3]);
};
