// An ordered list of selected things: dependency nodes, DAG paths and DAG paths with a component
// (vertices, edges or faces of a mesh). Items are added by object, by path or by name, including
// component strings such as "pPlaneShape1.vtx[3:7]".
#pragma once

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MTypes.h>

#include <vector>

class HOSTAPI_EXPORT MSelectionList {
public:
    enum MergeStrategy { kMergeNormal, kXORWithList, kRemoveFromList };

    MSelectionList() = default;

    // A node name, a DAG path name ("|group|arm", "group|arm" or the node's own name) or a
    // component string: "name.vtx[3]", "name.vtx[3:7]", "name.vtx[*]", and likewise ".e[...]" and
    // ".f[...]". Components given on a transform go to its mesh shape. Unknown names, bad syntax and
    // indices out of range fail with kInvalidParameter and leave the list unchanged.
    MStatus add(const MString& pattern, bool searchChildNamespaces = false);
    MStatus add(const MObject& object, bool mergeWithExisting = false);
    // With `mergeWithExisting`, a component joins the item of the same path and component type.
    MStatus add(const MDagPath& path, const MObject& component = MObject::kNullObj,
                bool mergeWithExisting = false);
    // Adds the other list's items, uniting components of the same path and type (kMergeNormal),
    // toggling them (kXORWithList) or taking them away (kRemoveFromList).
    MStatus merge(const MSelectionList& other, MergeStrategy strategy = kMergeNormal);
    MStatus merge(const MDagPath& path, const MObject& component, MergeStrategy strategy = kMergeNormal);

    MStatus remove(unsigned int index);
    MStatus clear();
    unsigned int length(MStatus* status = nullptr) const;
    bool isEmpty(MStatus* status = nullptr) const;

    MStatus getDependNode(unsigned int index, MObject& node) const;
    // Fails for an item that is not a DAG node.
    MStatus getDagPath(unsigned int index, MDagPath& path, MObject& component) const;
    MStatus getDagPath(unsigned int index, MDagPath& path) const;
    // One string per item: the path's shortest name, with the component's elements as ranges.
    MStatus getSelectionStrings(MStringArray& strings) const;
    MStatus getSelectionStrings(unsigned int index, MStringArray& strings) const;

    // Whether the node (or the path with every element of the component) is in the list.
    bool hasItem(const MObject& object, MStatus* status = nullptr) const;
    bool hasItem(const MDagPath& path, const MObject& component = MObject::kNullObj,
                 MStatus* status = nullptr) const;

    // Host side: one selected thing. A DAG item has a non-empty path; `node` is its last node.
    struct Item {
        MObject node;
        MDagPath path;
        bool isDag = false;
        MObject component; // null for a whole object
    };
    const std::vector<Item>& items() const { return items_; }
    // Drops items whose nodes have left the scene.
    void removeDeleted();

private:
    MStatus addItem(Item item, MergeStrategy strategy);

    std::vector<Item> items_;
};
