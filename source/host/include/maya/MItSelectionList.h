// Walks a selection list, optionally only the items of one function-set type (a node type such as
// kMesh, or a component type such as kMeshVertComponent).
#pragma once

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class HOSTAPI_EXPORT MItSelectionList {
public:
    enum selItemType { kDagSelectionItem, kAnimSelectionItem, kDNselectionItem, kPlugSelectionItem };

    // The iterator keeps its own copy of the list.
    explicit MItSelectionList(const MSelectionList& list, MFn::Type filter = MFn::kInvalid,
                              MStatus* status = nullptr);

    bool isDone(MStatus* status = nullptr) const;
    MStatus next();
    MStatus reset();
    MStatus setFilter(MFn::Type filter);

    MStatus getDagPath(MDagPath& path, MObject& component) const;
    MStatus getDagPath(MDagPath& path) const;
    MStatus getDependNode(MObject& node) const;
    MStatus getStrings(MStringArray& strings) const;
    bool hasComponents(MStatus* status = nullptr) const;
    selItemType itemType(MStatus* status = nullptr) const;

private:
    bool matches(const MSelectionList::Item& item) const;
    void skipUnmatched();

    MSelectionList list_;
    MFn::Type filter_ = MFn::kInvalid;
    unsigned int index_ = 0;
};
