// Function set of DAG nodes: their place in the hierarchy and their paths.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>

class HOSTAPI_EXPORT MFnDagNode : public MFnDependencyNode {
public:
    static constexpr unsigned int kNextPos = 0xFFFFFFFFu;

    MFnDagNode() = default;
    explicit MFnDagNode(const MObject& object, MStatus* status = nullptr);
    explicit MFnDagNode(const MDagPath& path, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kDagNode; }
    MStatus setObject(const MObject& object) override;
    MStatus setObject(const MDagPath& path);

    // Creates a DAG node under `parent` (the world when null) and attaches to it. A shape without a
    // parent gets a new transform, which is returned.
    MObject create(const MString& typeName, const MObject& parent = MObject::kNullObj,
                   MStatus* status = nullptr);
    MObject create(const MString& typeName, const MString& name, const MObject& parent = MObject::kNullObj,
                   MStatus* status = nullptr);
    MObject create(const MTypeId& typeId, const MObject& parent = MObject::kNullObj,
                   MStatus* status = nullptr);

    unsigned int parentCount(MStatus* status = nullptr) const;
    // The parent: the world for a top-level node.
    MObject parent(unsigned int index, MStatus* status = nullptr) const;
    unsigned int childCount(MStatus* status = nullptr) const;
    MObject child(unsigned int index, MStatus* status = nullptr) const;
    // Moves `child` under this node (not undoable; use MDagModifier for that).
    MStatus addChild(const MObject& child, unsigned int index = kNextPos, bool keepExistingParents = false);
    bool hasChild(const MObject& child, MStatus* status = nullptr) const;
    bool isChildOf(const MObject& node, MStatus* status = nullptr) const;
    bool isParentOf(const MObject& node, MStatus* status = nullptr) const;

    MStatus getPath(MDagPath& path) const;
    MDagPath dagPath(MStatus* status = nullptr) const;
    MString fullPathName(MStatus* status = nullptr) const;
    MString partialPathName(MStatus* status = nullptr) const;

    bool isIntermediateObject(MStatus* status = nullptr) const;
    MStatus setIntermediateObject(bool flag);
    bool isInstanced(bool indirect = true, MStatus* status = nullptr) const;

protected:
    MDagPath path_;
};
