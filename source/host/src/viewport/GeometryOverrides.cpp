/*
 * Runs the geometry overrides of the scene's shapes and keeps the resulting positions, colours,
 * indices and shader settings as a draw list. Each update drops entries whose node or registration
 * is gone, then takes every current, drawable shape with a registered creator through updateNode,
 * which populates geometry only when something requires it and then copies out what changed.
 * Entries are kept from update to update, and with them the override object, its render items and
 * its buffers. The draw list holds plain pointers into the entries, so an entry must leave the
 * list before it is destroyed. Exceptions from the creators and overrides called here are caught
 * and logged against the node.
 */
#include <host/viewport/GeometryOverrides.h>

#include "GeometryAccess.h"

#include <host/dag/BuiltInNodes.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <host/values/MessageLog.h>
#include <host/viewport/DrawRegistry.h>
#include <maya/MPxGeometryOverride.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MRenderItemList.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

namespace host {

using MHWRender::MGeometry;
using MHWRender::MIndexBuffer;
using MHWRender::MRenderItem;
using MHWRender::MVertexBuffer;
using MHWRender::MVertexBufferDescriptor;

// One override together with the node it serves and everything cached for it. The node is held
// weakly, so an entry does not keep a deleted node alive; key allows a quick address comparison,
// but counts only while the weak pointer still locks to the same node, since a new node may reuse
// an old address. Members are destroyed in reverse order, so the geometry and the items go before
// the override.
struct GeometryOverrides::Entry {
    std::weak_ptr<Node> node;
    const Node* key = nullptr;
    Creator creator = nullptr;
    // Null when the creator made none (reported once).
    std::unique_ptr<MHWRender::MPxGeometryOverride> geometryOverride;
    MHWRender::MRenderItemList items;
    std::unique_ptr<MGeometry> geometry;
    bool populated = false;
    // Both flags are set by markGeometryDirty and stay set until the next population, even if the
    // node is not drawn for several updates.
    bool geometryDirty = false;
    bool topologyDirty = false;
    // What the last population was asked for: the enabled items and the stream semantics.
    std::vector<std::string> populatedItems;
    std::vector<MGeometry::Semantic> populatedStreams;
    // Drawn in the last update, on this path.
    bool isDrawn = false;
    MDagPath path;
    // An item's indices were found unusable since the last population (reported once).
    bool reportedIndices = false;
    // What the node drew at the last update; streams and indices are refreshed only where their buffers
    // changed. indexSources[i] is the buffer drawn.items[i] was read from.
    DrawNode drawn;
    struct IndexSource {
        const MIndexBuffer* buffer = nullptr;
        // Kept so that carried indices can be checked against a new vertex count without scanning
        // them again.
        unsigned int largest = 0;
    };
    std::vector<IndexSource> indexSources;
};

namespace {

void reportError(const Node& node, const std::string& what) {
    MessageLog::instance().add(MessageKind::Error, "Geometry override of '" + node.name() + "': " + what);
}

bool flagSet(Node& node, const Attribute* attribute) {
    const Value value = node.readValue(PlugPath(attribute));
    // A value that holds no double counts as not set, so a visibility that cannot be read as a
    // number hides the node.
    const double* flag = std::get_if<double>(&value);
    return flag != nullptr && *flag != 0.0;
}

// Visible itself and through every DAG ancestor, and not an intermediate object.
bool isDrawable(Node& node) {
    if (flagSet(node, dagAttributes().intermediateObject)) {
        return false;
    }
    // The world node itself is not asked for its visibility; the walk ends there or at a node
    // without a parent.
    for (Node* n = &node; n != nullptr && n != &currentScene().world(); n = n->dagParent()) {
        if (!flagSet(*n, dagAttributes().visibility)) {
            return false;
        }
    }
    return true;
}

bool isCurrent(const Node& node) {
    // The name must lead back to this very node, so one that has been replaced under its name does
    // not pass.
    return node.inScene() && currentScene().findNode(node.name()) == &node;
}

// Positions always; colours when an enabled item draws with per-vertex colours.
std::vector<MVertexBufferDescriptor> requiredStreams(const MHWRender::MRenderItemList& items) {
    std::vector<MVertexBufferDescriptor> streams{
        MVertexBufferDescriptor("", MGeometry::kPosition, MGeometry::kFloat, 3)};
    for (int i = 0; i < items.length(); ++i) {
        const MRenderItem& item = *items.itemAt(i);
        const MHWRender::MShaderInstance* shader = item.getShader();
        if (item.isEnabled() && shader != nullptr &&
            GeometryAccess::stockShader(*shader) == MHWRender::MShaderManager::k3dCPVSolidShader) {
            streams.emplace_back("", MGeometry::kColor, MGeometry::kFloat, 4);
            // One colour stream serves all items, so the first enabled item that needs it settles
            // the question.
            break;
        }
    }
    return streams;
}

std::vector<std::string> enabledItemNames(const MHWRender::MRenderItemList& items) {
    std::vector<std::string> names;
    for (int i = 0; i < items.length(); ++i) {
        if (items.itemAt(i)->isEnabled()) {
            names.push_back(items.itemAt(i)->name().str());
        }
    }
    return names;
}

// Brings `values` up to date with the geometry's stream of that semantic and dimension: the ranges the
// override updated, or all of it when the buffer is new or was filled again; empty when there is none.
void refreshStream(MGeometry& geometry, MGeometry::Semantic semantic, int dimension, std::vector<float>& values) {
    for (int i = 0; i < geometry.vertexBufferCount(); ++i) {
        MVertexBuffer& buffer = *geometry.vertexBuffer(i);
        const MVertexBufferDescriptor& descriptor = buffer.descriptor();
        // Only the first buffer that matches in semantic, type and dimension is used.
        if (descriptor.semantic() != semantic || descriptor.dataType() != MGeometry::kFloat ||
            descriptor.dimension() != dimension) {
            continue;
        }
        std::vector<std::pair<unsigned int, unsigned int>> ranges;
        // Taking the changes also resets the buffer's record of them, so they must be applied
        // here; a second call would find nothing to copy.
        const bool whole = GeometryAccess::takeChanges(buffer, ranges);
        const std::size_t size = std::size_t(buffer.vertexCount()) * dimension;
        const auto* floats = reinterpret_cast<const float*>(GeometryAccess::bytes(buffer));
        // A differing size forces a full copy too: the ranges count on `values` already having the
        // buffer's layout, and copying them into a shorter vector would write past its end.
        if (whole || values.size() != size) {
            values.assign(floats, floats + size);
            return;
        }
        // Ranges count vertices, not floats: with dimension 3, the range [2, 4) copies the floats
        // 6 to 11.
        for (const auto& [first, end] : ranges) {
            std::copy(floats + std::size_t(first) * dimension, floats + std::size_t(end) * dimension,
                      values.begin() + std::ptrdiff_t(first) * dimension);
        }
        return;
    }
    values.clear();
}

// The item's indices when its buffer belongs to the geometry and stays within `vertexCount`.
bool readIndices(const MGeometry& geometry, const MRenderItem& item, std::size_t vertexCount,
                 std::vector<unsigned int>& indices) {
    indices.clear();
    const MIndexBuffer* buffer = GeometryAccess::indexBuffer(item);
    bool owned = false;
    // The pointer is only compared until it is found among the geometry's own buffers, and not
    // dereferenced before that, because an item may refer to a buffer of another geometry.
    for (int i = 0; i < geometry.indexBufferCount() && !owned; ++i) {
        owned = geometry.indexBuffer(i) == buffer;
    }
    if (!owned) {
        // An item without an index buffer is no error: it gets no indices and true is returned.
        return buffer == nullptr;
    }
    const unsigned char* bytes = GeometryAccess::bytes(*buffer);
    indices.resize(buffer->size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // Indices of 16 bits are widened, so the draw list has one index type whatever the
        // override chose.
        if (buffer->dataType() == MGeometry::kUnsignedInt16) {
            std::uint16_t index;
            std::memcpy(&index, bytes + i * sizeof index, sizeof index);
            indices[i] = index;
        } else {
            std::memcpy(&indices[i], bytes + i * sizeof(unsigned int), sizeof(unsigned int));
        }
        // With 8 vertices the largest valid index is 7. One index beyond it discards the whole
        // item, so that no partial primitive list is drawn.
        if (indices[i] >= vertexCount) {
            indices.clear();
            return false;
        }
    }
    return true;
}

std::array<float, 4> parameter4(const MHWRender::MShaderInstance& shader, const char* name) {
    // Starts at zero, so a missing parameter gives four zeros and a shorter one is padded: {2, 3}
    // becomes {2, 3, 0, 0}.
    std::array<float, 4> values{};
    if (const std::vector<float>* found = GeometryAccess::parameter(shader, name)) {
        std::copy_n(found->begin(), std::min<std::size_t>(found->size(), 4), values.begin());
    }
    return values;
}

} // namespace

GeometryOverrides& GeometryOverrides::instance() {
    // Never destroyed: overrides are plug-in objects, and at exit the plug-in's code may be gone.
    static auto* overrides = new GeometryOverrides;
    return *overrides;
}

GeometryOverrides::GeometryOverrides() = default;
GeometryOverrides::~GeometryOverrides() = default;

void GeometryOverrides::update() {
    // Has to come before the loop: an entry made by a creator that is no longer the registered one
    // would otherwise stay beside the new entry for the same node.
    dropDeparted();
    drawList_.clear();
    for (auto& entry : entries_) {
        entry->isDrawn = false;
    }
    // Plug-in code runs in the loop: walk a copy, the scene's list may change.
    const std::vector<std::shared_ptr<Node>> nodes = currentScene().nodes();
    for (const std::shared_ptr<Node>& node : nodes) {
        // The copy keeps the nodes alive, but an override run earlier in the loop may have taken a
        // later node out of the scene, so each is checked again when its turn comes.
        if (!node->type().isShape() || !isCurrent(*node)) {
            continue;
        }
        const Creator creator = DrawRegistry::instance().findGeometryOverride(node->type().classification);
        // A hidden node is only skipped. Its entry stays, so the override and its buffers are
        // there again when the node is shown.
        if (creator == nullptr || !isDrawable(*node)) {
            continue;
        }
        Entry* entry = entryFor(*node, creator);
        if (entry != nullptr && updateNode(*entry, *node)) {
            entry->isDrawn = true;
            // The address stays valid when entries_ grows, because the vector holds pointers to
            // the entries and not the entries themselves.
            drawList_.push_back(&entry->drawn);
        }
    }
}

GeometryOverrides::Entry* GeometryOverrides::entryFor(Node& node, Creator creator) {
    for (auto& entry : entries_) {
        if (entry->key == &node && entry->node.lock().get() == &node && entry->creator == creator) {
            // A matching entry without an override means that the creator failed before. Returning
            // null here keeps it from being called, and the error from being logged, at every
            // update.
            return entry->geometryOverride != nullptr ? entry.get() : nullptr;
        }
    }
    auto entry = std::make_unique<Entry>();
    entry->node = node.pointer();
    entry->key = &node;
    entry->creator = creator;
    try {
        entry->geometryOverride.reset(creator(node.object()));
        if (entry->geometryOverride == nullptr) {
            reportError(node, "the creator made no override");
        }
    } catch (const std::exception& error) {
        reportError(node, std::string("the creator failed: ") + error.what());
    } catch (...) {
        reportError(node, "the creator failed");
    }
    // Stored even when the creator failed, as the record that it has been tried; the entry lasts
    // until it is dropped, and only then can the creator run again for this node.
    entries_.push_back(std::move(entry));
    return entries_.back()->geometryOverride != nullptr ? entries_.back().get() : nullptr;
}

// Takes the override through one update in a fixed order: updateDG, updateRenderItems, population
// if needed, cleanUp, then the copy into the draw data. The items must be up to date first, since
// the required streams and the enabled names are derived from them. False, after an exception,
// leaves the node out of the draw list for this update only.
bool GeometryOverrides::updateNode(Entry& entry, Node& node) {
    MHWRender::MPxGeometryOverride& geometryOverride = *entry.geometryOverride;
    try {
        entry.path = MDagPath::getAPathTo(node.object());
        geometryOverride.updateDG();
        geometryOverride.updateRenderItems(entry.path, entry.items);
        const std::vector<MVertexBufferDescriptor> streams = requiredStreams(entry.items);
        const std::vector<std::string> names = enabledItemNames(entry.items);
        // Only additions count. If the last population had positions alone and an item now draws
        // with vertex colours, the colour stream is new and forces a population; a stream or item
        // that is no longer needed does not.
        const bool newStream = std::any_of(streams.begin(), streams.end(), [&](const auto& stream) {
            return std::find(entry.populatedStreams.begin(), entry.populatedStreams.end(), stream.semantic()) ==
                   entry.populatedStreams.end();
        });
        const bool newItem = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return std::find(entry.populatedItems.begin(), entry.populatedItems.end(), name) ==
                   entry.populatedItems.end();
        });
        // The first update always populates; later ones do so on a dirty mark or on something new,
        // and otherwise the buffers are used as they are.
        if (!entry.populated || entry.geometryDirty || newStream || newItem) {
            populate(entry, streams);
        }
        geometryOverride.cleanUp();
        refreshDrawn(entry, node);
        return true;
    } catch (const std::exception& error) {
        reportError(node, error.what());
    } catch (...) {
        reportError(node, "it threw an exception");
    }
    return false;
}

// Builds a fresh geometry, moves into it the buffers that can be kept, and asks the override to
// fill only the rest. With a clean position stream and a newly needed colour stream, the
// requirements passed on name colours alone.
void GeometryOverrides::populate(Entry& entry, const std::vector<MVertexBufferDescriptor>& streams) {
    // Streams the override calls clean carry over into the new geometry, unless the topology changed.
    std::unique_ptr<MGeometry> geometry = GeometryAccess::makeGeometry();
    std::vector<MVertexBufferDescriptor> toFill;
    for (const MVertexBufferDescriptor& stream : streams) {
        const bool mayKeep = entry.populated && !entry.topologyDirty && entry.geometry != nullptr;
        // The override is asked only when there is something to keep. A changed topology rules out
        // reuse without asking, because old buffers would no longer fit the new vertex count or
        // order.
        if (mayKeep && !entry.geometryOverride->isStreamDirty(stream)) {
            if (auto kept = GeometryAccess::takeVertexBuffer(*entry.geometry, stream.semantic())) {
                GeometryAccess::addVertexBuffer(*geometry, std::move(kept));
                continue;
            }
        }
        toFill.push_back(stream);
    }
    // Index buffers of items the override calls clean move over; the others go with the old geometry.
    for (int i = 0; i < entry.items.length(); ++i) {
        MRenderItem& item = *entry.items.itemAt(i);
        const MIndexBuffer* buffer = GeometryAccess::indexBuffer(item);
        const bool mayKeep = entry.populated && !entry.topologyDirty && entry.geometry != nullptr;
        if (buffer != nullptr && mayKeep && !entry.geometryOverride->isIndexingDirty(item)) {
            bool moved = false;
            // Two items may share one index buffer. The first moves it to the new geometry, so for
            // the second it is no longer in the old one and has to be looked for here, or that
            // item would lose its indices.
            for (int k = 0; k < geometry->indexBufferCount() && !moved; ++k) {
                moved = geometry->indexBuffer(k) == buffer; // shared with an item kept before
            }
            if (auto kept = GeometryAccess::takeIndexBuffer(*entry.geometry, buffer)) {
                GeometryAccess::addIndexBuffer(*geometry, std::move(kept));
                moved = true;
            }
            if (moved) {
                continue;
            }
        }
        // The buffer is about to be destroyed with the old geometry, so the item must not keep
        // pointing at it. The cleared pointer stays null unless the override associates a new
        // buffer.
        GeometryAccess::clearIndexBuffer(item);
    }
    // Destroys the old geometry and whatever buffers were not moved out, so both loops above have
    // to be finished.
    entry.geometry = std::move(geometry);
    // The state is recorded before the override's code runs, so a dirty mark made during
    // populateGeometry survives and leads to another population at the next update.
    entry.populated = true;
    entry.geometryDirty = false;
    entry.topologyDirty = false;
    entry.reportedIndices = false;
    entry.populatedItems = enabledItemNames(entry.items);
    entry.populatedStreams.clear();
    for (const MVertexBufferDescriptor& stream : streams) {
        entry.populatedStreams.push_back(stream.semantic());
    }
    entry.geometryOverride->populateGeometry(GeometryAccess::makeRequirements(toFill), entry.items,
                                             *entry.geometry);
}

// Copies the entry's current state into the record that the draw list points to. Streams come
// first, because the vertex count that bounds all indices is derived from the positions; without a
// position stream it is 0 and no index is valid.
void GeometryOverrides::refreshDrawn(Entry& entry, Node& node) {
    DrawNode& drawn = entry.drawn;
    drawn.name = node.name();
    drawn.path = entry.path;
    drawn.worldMatrix = entry.path.inclusiveMatrix();
    drawn.bounded = false;
    drawn.boundingBox = MBoundingBox();
    // Bounds come from surface shapes only; other nodes keep bounded false and a default box, so
    // nothing stale remains from the last update.
    if (const auto* shape = dynamic_cast<const MPxSurfaceShape*>(&node.implementation())) {
        drawn.bounded = shape->isBounded();
        if (drawn.bounded) {
            drawn.boundingBox = shape->boundingBox();
        }
    }
    refreshStream(*entry.geometry, MGeometry::kPosition, 3, drawn.positions);
    refreshStream(*entry.geometry, MGeometry::kColor, 4, drawn.colors);
    const std::size_t vertexCount = drawn.positions.size() / 3;

    // Index buffers written since the last update.
    std::vector<const MIndexBuffer*> rewritten;
    for (int i = 0; i < entry.geometry->indexBufferCount(); ++i) {
        auto* buffer = const_cast<MIndexBuffer*>(entry.geometry->indexBuffer(i));
        std::vector<std::pair<unsigned int, unsigned int>> ranges;
        // Asked once per buffer ahead of the items, because asking clears the record: with two
        // items on one buffer, a check per item would show the change only to the first.
        if (GeometryAccess::takeChanges(*buffer, ranges) || !ranges.empty()) {
            rewritten.push_back(buffer);
        }
    }

    std::vector<DrawItem> items;
    std::vector<Entry::IndexSource> sources;
    for (int i = 0; i < entry.items.length(); ++i) {
        const MRenderItem& item = *entry.items.itemAt(i);
        if (!item.isEnabled()) {
            continue;
        }
        DrawItem& drawItem = items.emplace_back();
        drawItem.name = item.name().str();
        drawItem.primitive = item.primitive();
        drawItem.depthPriority = item.depthPriority();
        drawItem.drawMode = item.drawMode();
        if (const MHWRender::MShaderInstance* shader = item.getShader()) {
            drawItem.stockShader = GeometryAccess::stockShader(*shader);
            drawItem.solidColor = parameter4(*shader, "solidColor");
            const std::array<float, 4> lineWidth = parameter4(*shader, "lineWidth");
            drawItem.lineWidth = {lineWidth[0], lineWidth[1]};
            drawItem.transparent = shader->isTransparent();
        }
        Entry::IndexSource& source = sources.emplace_back();
        source.buffer = GeometryAccess::indexBuffer(item);

        // Indices read at the last update from the same, unwritten buffer carry over.
        bool carried = false;
        // Matching goes by name as well as by buffer, so items may be reordered, or others
        // enabled, without reading indices again.
        for (std::size_t k = 0; k < entry.drawn.items.size() && !carried; ++k) {
            const Entry::IndexSource& previous = entry.indexSources[k];
            if (entry.drawn.items[k].name == drawItem.name && previous.buffer == source.buffer &&
                source.buffer != nullptr && !entry.drawn.items[k].indices.empty() &&
                std::find(rewritten.begin(), rewritten.end(), source.buffer) == rewritten.end() &&
                previous.largest < vertexCount) {
                drawItem.indices = std::move(entry.drawn.items[k].indices);
                source.largest = previous.largest;
                carried = true;
            }
        }
        if (carried) {
            continue;
        }
        // The flag covers the whole entry and is reset by a population, so several bad items, or
        // one bad item over many updates, give a single message.
        if (!readIndices(*entry.geometry, item, vertexCount, drawItem.indices) && !entry.reportedIndices) {
            entry.reportedIndices = true;
            reportError(node, "the render item '" + drawItem.name +
                                  "' indexes past the last vertex or another geometry; it draws nothing");
        }
        source.largest = drawItem.indices.empty()
                             ? 0
                             : *std::max_element(drawItem.indices.begin(), drawItem.indices.end());
    }
    // Replaced only now, since the loop takes indices out of the old items. Both vectors must
    // change together: the same position in each describes the same item.
    drawn.items = std::move(items);
    entry.indexSources = std::move(sources);
}

void GeometryOverrides::addUIDrawables(MHWRender::MUIDrawManager& drawManager,
                                       const MHWRender::MFrameContext& frameContext) {
    for (auto& entry : entries_) {
        const std::shared_ptr<Node> node = entry->node.lock();
        // Uses the path and the drawn mark set by the last update, so that update has to run
        // first; nodes hidden or failed in it add nothing.
        if (!entry->isDrawn || node == nullptr || entry->geometryOverride == nullptr) {
            continue;
        }
        // The try block is inside the loop, so an override that throws does not keep the others
        // from drawing.
        try {
            if (entry->geometryOverride->hasUIDrawables()) {
                entry->geometryOverride->addUIDrawables(entry->path, drawManager, frameContext);
            }
        } catch (const std::exception& error) {
            reportError(*node, error.what());
        } catch (...) {
            reportError(*node, "addUIDrawables threw an exception");
        }
    }
}

void GeometryOverrides::markGeometryDirty(const Node& node, bool topologyChanged) {
    for (auto& entry : entries_) {
        if (entry->key == &node && entry->node.lock().get() == &node) {
            entry->geometryDirty = true;
            // A topology mark is not lowered by a later call without one: true followed by false
            // stays true until the next population.
            entry->topologyDirty = entry->topologyDirty || topologyChanged;
        }
    }
}

std::size_t GeometryOverrides::overrideCount() {
    // Departed entries go first, so that the count covers live nodes only; entries whose creator
    // made nothing are left out.
    dropDeparted();
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) {
        return entry->geometryOverride != nullptr;
    }));
}

template <typename Predicate>
void GeometryOverrides::eraseEntries(Predicate shouldErase) {
    // The draw list is cleaned while the entries still exist. The predicate runs twice for each
    // entry, here and in the erase below, and must give the same answer both times, or a pointer
    // to a destroyed entry could stay in the list.
    for (const auto& entry : entries_) {
        if (shouldErase(entry)) {
            const DrawNode* drawn = &entry->drawn;
            drawList_.erase(std::remove(drawList_.begin(), drawList_.end(), drawn), drawList_.end());
        }
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), shouldErase), entries_.end());
}

void GeometryOverrides::dropDeparted() {
    eraseEntries([](const std::unique_ptr<Entry>& entry) {
        const std::shared_ptr<Node> node = entry->node.lock();
        return node == nullptr || !isCurrent(*node) ||
               DrawRegistry::instance().findGeometryOverride(node->type().classification) != entry->creator;
    });
}

void GeometryOverrides::forgetCreator(Creator creator) {
    eraseEntries([&](const std::unique_ptr<Entry>& entry) { return entry->creator == creator; });
}

void GeometryOverrides::clear() {
    // The list points into the entries, so it is emptied before they are destroyed.
    drawList_.clear();
    entries_.clear();
}

} // namespace host
