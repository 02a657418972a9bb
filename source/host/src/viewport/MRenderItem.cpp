/*
 * Manages render items and the list that owns them. An item starts out owned by whoever called
 * Create; append passes it to a list, and from then on it goes away through removeAt, clear or the
 * list itself, not through Destroy. The inList_ flag records that handover. Items share ownership
 * of their shader but hold a plain pointer to their index buffer.
 */
#include <maya/MRenderItem.h>
#include <maya/MRenderItemList.h>

#include "GeometryAccess.h"

#include <host/values/MessageLog.h>

#include <algorithm>

namespace MHWRender {

// These values rise without gaps or ties from filled surfaces through wires and lines to points
// and selection, so inserting a new level means renumbering those above it.
const unsigned int MRenderItem::sDormantFilledDepthPriority = 0;
const unsigned int MRenderItem::sDormantWireDepthPriority = 1;
const unsigned int MRenderItem::sHiliteWireDepthPriority = 2;
const unsigned int MRenderItem::sActiveWireDepthPriority = 3;
const unsigned int MRenderItem::sActiveLineDepthPriority = 4;
const unsigned int MRenderItem::sDormantPointDepthPriority = 5;
const unsigned int MRenderItem::sActivePointDepthPriority = 6;
const unsigned int MRenderItem::sSelectionDepthPriority = 7;

// The name is required because lists look items up by it and refuse duplicates. The caller must
// pass the result to Destroy or to a list.
MRenderItem* MRenderItem::Create(const MString& name, RenderItemType type, MGeometry::Primitive primitive) {
    if (name.length() == 0 || primitive == MGeometry::kInvalidPrimitive) {
        host::MessageLog::instance().add(host::MessageKind::Error,
                                         "MRenderItem::Create: an item needs a name and a primitive");
        return nullptr;
    }
    return new MRenderItem(name, type, primitive);
}

// Takes the pointer by reference so it can be nulled after deletion. A null item is accepted
// quietly, while a refused one keeps its pointer.
void MRenderItem::Destroy(MRenderItem*& item) {
    // Deleting a listed item would leave the list with a dangling pointer that it would delete
    // again.
    if (item != nullptr && item->inList_) {
        host::MessageLog::instance().add(host::MessageKind::Error,
                                         "MRenderItem::Destroy: '" + item->name_.str() +
                                             "' belongs to a render item list");
        return;
    }
    delete item;
    item = nullptr;
}

MRenderItem::MRenderItem(const MString& name, RenderItemType type, MGeometry::Primitive primitive)
    : name_(name), type_(type), primitive_(primitive) {}

MRenderItem::~MRenderItem() = default;

// Null clears the shader and counts as success. If the shader is unknown, the item keeps the one
// it had.
bool MRenderItem::setShader(const MShaderInstance* shader, const MString*) {
    if (shader == nullptr) {
        shader_.reset();
        return true;
    }
    // The raw pointer is exchanged for a shared one, so the shader outlives a releaseShader by the
    // caller for as long as this item uses it.
    std::shared_ptr<MShaderInstance> held = host::GeometryAccess::sharedShader(shader);
    if (held == nullptr) {
        host::MessageLog::instance().add(host::MessageKind::Error,
                                         "setShader: '" + name_.str() +
                                             "' was given a shader the shader manager does not hold");
        return false;
    }
    shader_ = std::move(held);
    return true;
}

// The item does not own the buffer, so the buffer has to outlive its use here. Passing null
// removes the association and returns false.
bool MRenderItem::associateWithIndexBuffer(const MIndexBuffer* buffer) const {
    indexBuffer_ = buffer;
    return buffer != nullptr;
}

MRenderItemList::MRenderItemList() = default;
MRenderItemList::~MRenderItemList() = default;

int MRenderItemList::indexOf(const MString& name) const {
    for (int i = 0; i < length(); ++i) {
        if (items_[i]->name() == name) {
            return i;
        }
    }
    return -1;
}

// Names are unique within a list at the time of append, so the primitive and draw mode act as an
// extra check on the one match.
int MRenderItemList::indexOf(const MString& name, MGeometry::Primitive primitive, MGeometry::DrawMode mode) const {
    for (int i = 0; i < length(); ++i) {
        const MRenderItem& item = *items_[i];
        if (item.name() == name && item.primitive() == primitive && item.drawMode() == mode) {
            return i;
        }
    }
    return -1;
}

const MRenderItem* MRenderItemList::itemAt(int index) const {
    return index >= 0 && index < length() ? items_[index].get() : nullptr;
}

MRenderItem* MRenderItemList::itemAt(int index) {
    return index >= 0 && index < length() ? items_[index].get() : nullptr;
}

// Takes ownership on success. On failure the caller still owns the item, unless a list already
// did.
bool MRenderItemList::append(MRenderItem* item) {
    if (item == nullptr || item->inList_ || indexOf(item->name()) >= 0) {
        host::MessageLog::instance().add(host::MessageKind::Error,
                                         "MRenderItemList::append: the item is null, in a list already or "
                                         "its name is taken");
        return false;
    }
    item->inList_ = true;
    items_.emplace_back(item);
    return true;
}

bool MRenderItemList::removeAt(int index) {
    if (index < 0 || index >= length()) {
        return false;
    }
    // Drops the list's hold on the item, so pointers from itemAt must not be used afterwards, and
    // later items move down by one.
    items_.erase(items_.begin() + index);
    return true;
}

void MRenderItemList::clear() {
    items_.clear();
}

} // namespace MHWRender
