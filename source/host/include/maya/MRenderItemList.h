// The render items of one drawn node, kept by the host between draw updates and handed to the node's
// geometry override to add, change or remove items. The list owns its items: append takes ownership
// (refused for null, an item already in a list or a name the list already has); removeAt and clear
// delete them.
#pragma once

#include <maya/MGeometry.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

#include <memory>
#include <vector>

namespace MHWRender {

class MRenderItem;

class HOSTAPI_EXPORT MRenderItemList {
public:
    MRenderItemList();
    ~MRenderItemList();
    MRenderItemList(const MRenderItemList&) = delete;
    MRenderItemList& operator=(const MRenderItemList&) = delete;

    int length() const { return static_cast<int>(items_.size()); }
    // -1 when no item has the name.
    int indexOf(const MString& name) const;
    int indexOf(const MString& name, MGeometry::Primitive primitive, MGeometry::DrawMode mode) const;
    // Null for an index out of range.
    const MRenderItem* itemAt(int index) const;
    MRenderItem* itemAt(int index);

    bool append(MRenderItem* item);
    bool removeAt(int index);
    void clear();

private:
    std::vector<std::unique_ptr<MRenderItem>> items_;
};

} // namespace MHWRender
