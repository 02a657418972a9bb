// MDGModifier for DAG nodes: creates them under a parent and moves them in the hierarchy.
#pragma once

#include <maya/MDGModifier.h>

class HOSTAPI_EXPORT MDagModifier : public MDGModifier {
public:
    MDagModifier() = default;

    // Creates a DAG node under `parent` (the world when null). A shape without a parent gets a new
    // transform above it, and the transform is what is returned, as the host does.
    MObject createNode(const MString& typeName, const MObject& parent = MObject::kNullObj,
                       MStatus* status = nullptr);
    MObject createNode(const MTypeId& typeId, const MObject& parent = MObject::kNullObj,
                       MStatus* status = nullptr);
    // Moves a DAG node under `newParent` (the world when null).
    MStatus reparentNode(const MObject& node, const MObject& newParent = MObject::kNullObj);

private:
    MObject createDagNode(const MObject& node, const MObject& parent, MStatus* status);
};
