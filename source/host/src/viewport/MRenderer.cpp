/*
 * Gives access to the single renderer and shader manager, passes geometry change notices to the
 * override registry, and works out how a DAG path should be displayed from the current selection.
 * The display status is computed afresh on each call from the active and hilite lists, and nothing
 * is cached here.
 */
#include <maya/MGeometryUtilities.h>
#include <maya/MRenderer.h>
#include <maya/MShaderManager.h>

#include <host/graph/Node.h>
#include <host/selection/Selection.h>
#include <host/viewport/GeometryOverrides.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MSelectionList.h>

#include <algorithm>

namespace MHWRender {

MRenderer* MRenderer::theRenderer(bool) {
    static MRenderer renderer;
    return &renderer;
}

const MShaderManager* MRenderer::getShaderManager() const {
    static const MShaderManager manager;
    return &manager;
}

MStatus MRenderer::setGeometryDrawDirty(const MObject& object, bool topologyChanged) {
    const std::shared_ptr<host::Node> node = host::nodeOf(object);
    if (node == nullptr) {
        return MStatus(MStatus::kInvalidParameter, "setGeometryDrawDirty: not a node");
    }
    // This marks the node; the snapshot code calls update on the same registry before it reads the
    // draw list.
    host::GeometryOverrides::instance().markGeometryDirty(*node, topologyChanged);
    return MStatus::kSuccess;
}

namespace {

// Whether the selected item stands for the path: the same node, or a DAG ancestor on the path.
bool covers(const MSelectionList::Item& item, const MDagPath& path) {
    // A selected item without a DAG path can match just the last node of the drawn path, not its
    // ancestors.
    if (!item.isDag) {
        return !path.nodes().empty() && item.node == path.nodes().back();
    }
    const auto& selected = item.path.nodes();
    const auto& drawn = path.nodes();
    // Prefix test: a selected path a, b covers a, b, c but not a, d. The size comparison must come
    // first, since std::equal would otherwise read past the end of the shorter drawn path.
    return !selected.empty() && selected.size() <= drawn.size() &&
           std::equal(selected.begin(), selected.end(), drawn.begin());
}

} // namespace

DisplayStatus MGeometryUtilities::displayStatus(const MDagPath& path, MStatus* status) {
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
    if (!path.isValid() || path.length() == 0) {
        if (status != nullptr) {
            *status = MStatus::kInvalidParameter;
        }
        return kNoStatus;
    }
    MFnDagNode dagNode(path);
    // Tested before the selection, so an intermediate object reports that status even when it is
    // selected.
    if (dagNode.isIntermediateObject()) {
        return kIntermediateObject;
    }
    const host::SelectionState& selection = host::currentSelection();
    const auto& active = selection.active.items();
    bool componentSelected = false;
    // Walks from the newest selection to the oldest. With three active items, a match on the last
    // gives kLead and a match on the first gives kActive.
    for (std::size_t i = active.size(); i-- > 0;) {
        if (!covers(active[i], path)) {
            continue;
        }
        // A component match is remembered but does not end the search, because an older item
        // selecting the whole object takes precedence.
        if (!active[i].component.isNull()) {
            componentSelected = true;
            continue;
        }
        return i + 1 == active.size() ? kLead : kActive;
    }
    if (componentSelected) {
        return kActiveComponent;
    }
    const auto& hilite = selection.hilite.items();
    if (std::any_of(hilite.begin(), hilite.end(), [&](const auto& item) { return covers(item, path); })) {
        return kHilite;
    }
    return kDormant;
}

} // namespace MHWRender
