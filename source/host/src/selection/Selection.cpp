// The active and hilite lists, the rich selection (soft-selection falloff and symmetry) and the
// MGlobal functions that reach them.
#include <host/selection/Selection.h>

#include <host/graph/Component.h>
#include <host/values/Events.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <maya/MGlobal.h>
#include <maya/MRichSelection.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace host {

namespace {

// Holds the one state object. It is empty until currentSelection first needs it and again after
// resetSelection, so the next access starts from a fresh state.
std::unique_ptr<SelectionState>& selectionSlot() {
    static std::unique_ptr<SelectionState> selection;
    return selection;
}

SelectionState& state() {
    return currentSelection();
}

using Point = std::array<float, 3>;

Point pointOf(const MeshGeometry& mesh, int vertex) {
    const float* p = mesh.point(vertex);
    return {p[0], p[1], p[2]};
}

double squaredDistance(const Point& a, const Point& b) {
    const double dx = double(a[0]) - b[0];
    const double dy = double(a[1]) - b[1];
    const double dz = double(a[2]) - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Seeds bucketed in a grid of cells one radius wide: every seed within the radius of a point lies in
// the point's cell or one of its 26 neighbours.
class SeedGrid {
public:
    // Keeps a reference to seeds, which must outlive the grid; cellSize must be above zero because
    // cellOf divides by it. Entries are sorted by cell so that a cell's seeds form one run that a
    // binary search finds.
    SeedGrid(const std::vector<Point>& seeds, double cellSize) : seeds_(seeds), cellSize_(cellSize) {
        entries_.reserve(seeds.size());
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            entries_.push_back({cellOf(seeds[i]), static_cast<int>(i)});
        }
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.cell < b.cell; });
    }

    // The squared distance to the nearest seed within the cell neighbourhood, infinity when none.
    double nearestSquared(const Point& point) const {
        // A result above the cell size need not be the true nearest, since seeds outside the 27
        // cells are not seen. applyFalloff uses only distances below the radius, where none is
        // missed.
        const Cell centre = cellOf(point);
        double best = std::numeric_limits<double>::infinity();
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    const Cell cell{centre[0] + dx, centre[1] + dy, centre[2] + dz};
                    auto at = std::lower_bound(entries_.begin(), entries_.end(), cell,
                                               [](const Entry& e, const Cell& c) { return e.cell < c; });
                    for (; at != entries_.end() && at->cell == cell; ++at) {
                        best = std::min(best, squaredDistance(point, seeds_[at->seed]));
                    }
                }
            }
        }
        return best;
    }

private:
    using Cell = std::array<long long, 3>;
    struct Entry {
        Cell cell;
        int seed;
    };

    Cell cellOf(const Point& p) const {
        // Clamped so that far-away points with a tiny radius stay representable.
        auto coordinate = [this](float value) {
            // floor rather than truncation keeps cells equally wide across zero: with a cell size
            // of 2, 5 falls in cell 2 and -1 in cell -1.
            const double scaled = std::floor(double(value) / cellSize_);
            return static_cast<long long>(std::max(-1e15, std::min(1e15, scaled)));
        };
        return {coordinate(p[0]), coordinate(p[1]), coordinate(p[2])};
    }

    const std::vector<Point>& seeds_;
    double cellSize_;
    std::vector<Entry> entries_;
};

// Nearest mesh vertex to a point: an implicit k-d tree over the vertex indices.
class VertexTree {
public:
    explicit VertexTree(const MeshGeometry& mesh) : mesh_(mesh), order_(mesh.vertexCount()) {
        for (int i = 0; i < mesh.vertexCount(); ++i) {
            order_[i] = i;
        }
        build(0, order_.size(), 0);
    }

    // Gives -1 for a mesh without vertices; otherwise some vertex is returned, however far away it
    // is.
    int nearest(const Point& point) const {
        int best = -1;
        double bestSquared = std::numeric_limits<double>::infinity();
        search(0, order_.size(), 0, point, best, bestSquared);
        return best;
    }

private:
    // The middle of each range is its node, with smaller or equal coordinates before it and larger
    // or equal ones after, and the axis turns from x to y to z level by level. A range of 7 splits
    // at 3 into 0 to 2 and 4 to 6. search has to use the same middle and axis order, as no tree
    // links are stored.
    void build(std::size_t begin, std::size_t end, int axis) {
        if (end - begin <= 1) {
            return;
        }
        const std::size_t middle = begin + (end - begin) / 2;
        std::nth_element(order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
                         [&](int a, int b) { return mesh_.point(a)[axis] < mesh_.point(b)[axis]; });
        build(begin, middle, (axis + 1) % 3);
        build(middle + 1, end, (axis + 1) % 3);
    }

    void search(std::size_t begin, std::size_t end, int axis, const Point& point, int& best,
                double& bestSquared) const {
        if (begin >= end) {
            return;
        }
        const std::size_t middle = begin + (end - begin) / 2;
        const int vertex = order_[middle];
        const double squared = squaredDistance(point, pointOf(mesh_, vertex));
        // Ties go to the lower vertex number, so that the answer does not depend on the tree's shape.
        if (squared < bestSquared || (squared == bestSquared && vertex < best)) {
            bestSquared = squared;
            best = vertex;
        }
        const double offset = double(point[axis]) - mesh_.point(vertex)[axis];
        const int nextAxis = (axis + 1) % 3;
        const bool lowFirst = offset < 0;
        if (lowFirst) {
            search(begin, middle, nextAxis, point, best, bestSquared);
        } else {
            search(middle + 1, end, nextAxis, point, best, bestSquared);
        }
        // The far side can hold something nearer only if the splitting plane is within the best
        // distance: offset 3 against bestSquared 4 gives 9 and is skipped. Equality still
        // searches, since a vertex at the same distance with a lower number must win.
        if (offset * offset <= bestSquared) {
            if (lowFirst) {
                search(middle + 1, end, nextAxis, point, best, bestSquared);
            } else {
                search(begin, middle, nextAxis, point, best, bestSquared);
            }
        }
    }

    const MeshGeometry& mesh_;
    std::vector<int> order_;
};

std::shared_ptr<ComponentObject> componentOf(const MObject& object) {
    return std::dynamic_pointer_cast<ComponentObject>(object.object());
}

// The vertices a mesh component stands for.
void addSeedVertices(const ComponentObject& component, const MeshGeometry& mesh, std::vector<char>& isSeed) {
    // Elements at or beyond the mesh's count are passed over, as they would index outside its
    // data. Flags rather than a list mean that a vertex shared by several edges or faces counts
    // once.
    for (const int element : component.elements) {
        if (component.type == MFn::kMeshVertComponent && element < mesh.vertexCount()) {
            isSeed[element] = 1;
        } else if (component.type == MFn::kMeshEdgeComponent && element < mesh.edgeCount()) {
            isSeed[mesh.edgeVertices(element)[0]] = 1;
            isSeed[mesh.edgeVertices(element)[1]] = 1;
        } else if (component.type == MFn::kMeshPolygonComponent && element < mesh.faceCount()) {
            for (const int vertex : mesh.faceVertices(element)) {
                isSeed[vertex] = 1;
            }
        }
    }
}

bool isMeshComponentItem(const MSelectionList::Item& item) {
    return item.isDag && item.node.hasFn(MFn::kMesh) && !item.component.isNull() &&
           (item.component.hasFn(MFn::kMeshVertComponent) || item.component.hasFn(MFn::kMeshEdgeComponent) ||
            item.component.hasFn(MFn::kMeshPolygonComponent));
}

// One mesh's selected vertices and the weight of each vertex (negative: not selected).
struct MeshSelection {
    MDagPath path;
    std::shared_ptr<const MeshGeometry> mesh;
    std::vector<char> isSeed;
    // Has one slot per vertex, like isSeed. A weight of 0 would still count as selected, hence the
    // negative value for the rest.
    std::vector<float> weights;
};

// Seeds get weight 1 and unselected vertices within the radius get a falloff weight; the rest keep
// the -1 they came with, so weights must be filled beforehand.
void applyFalloff(MeshSelection& selection, double radius) {
    const MeshGeometry& mesh = *selection.mesh;
    const int count = mesh.vertexCount();
    std::vector<Point> seeds;
    for (int v = 0; v < count; ++v) {
        if (selection.isSeed[v] != 0) {
            seeds.push_back(pointOf(mesh, v));
            selection.weights[v] = 1.0f;
        }
    }
    // Written as a negated test so that a NaN radius also stops here, before it could become the
    // cell size. The seeds keep their full weight.
    if (!(radius > 0.0) || seeds.empty()) {
        return;
    }
    const SeedGrid grid(seeds, radius);
    for (int v = 0; v < count; ++v) {
        if (selection.isSeed[v] == 0) {
            const double distance = std::sqrt(grid.nearestSquared(pointOf(mesh, v)));
            // The infinity of a vertex with no seed near fails this test. At the radius itself the
            // falloff is 0, which vertexComponent would take as selected, so the bound is strict.
            if (distance < radius) {
                selection.weights[v] = softSelectFalloff(distance, radius);
            }
        }
    }
}

// Visits vertices in number order, which gives the ascending elements that MSelectionList needs
// for merging.
MObject vertexComponent(const std::vector<float>& weights, bool withWeights) {
    auto component = std::make_shared<ComponentObject>(MFn::kMeshVertComponent);
    for (std::size_t v = 0; v < weights.size(); ++v) {
        if (weights[v] >= 0.0f) {
            component->elements.push_back(static_cast<int>(v));
            if (withWeights) {
                component->weights.push_back({weights[v], 0.0f});
            }
        }
    }
    return MObject(component);
}

std::vector<float> mirrored(const MeshSelection& selection, SymmetryAxis axis) {
    const MeshGeometry& mesh = *selection.mesh;
    const VertexTree tree(mesh);
    const int axisIndex = static_cast<int>(axis);
    std::vector<float> result(selection.weights.size(), -1.0f);
    for (std::size_t v = 0; v < selection.weights.size(); ++v) {
        if (selection.weights[v] >= 0.0f) {
            Point reflected = pointOf(mesh, static_cast<int>(v));
            // Reflects across the plane through the origin of the mesh's points: on axis index 0,
            // (2, 1, 0) becomes (-2, 1, 0).
            reflected[axisIndex] = -reflected[axisIndex];
            const int counterpart = tree.nearest(reflected);
            // No distance limit applies, so several vertices may share a counterpart on an uneven
            // mesh; the largest weight wins whatever the order. The index is valid, because a
            // selected vertex means the tree is not empty.
            result[counterpart] = std::max(result[counterpart], selection.weights[v]);
        }
    }
    return result;
}

} // namespace

void setActiveSelection(const MSelectionList& list) {
    state().active = list;
    // Deleted entries go before the event fires, so listeners that read the list find it already
    // pruned.
    state().active.removeDeleted();
    fireEvent("SelectionChanged");
}

void setSoftSelect(bool enabled, double radius) {
    state().softSelect = {enabled, radius};
}

void setSymmetry(bool enabled, SymmetryAxis axis) {
    state().symmetry = {enabled, axis};
}

float softSelectFalloff(double distance, double radius) {
    if (!(radius > 0.0) || distance >= radius) {
        return distance <= 0.0 ? 1.0f : 0.0f;
    }
    const double t = std::max(0.0, distance / radius);
    // A smooth step down from 1 to 0, flat at both ends. Radius 4 and distance 1 give t = 0.25 and
    // 1 - (0.1875 - 0.03125) = 0.84375; halfway it is 0.5.
    return static_cast<float>(1.0 - (3.0 * t * t - 2.0 * t * t * t));
}

void buildRichSelection(const MSelectionList& list, const SoftSelectSettings& softSelect,
                        const SymmetrySettings& symmetry, MRichSelection& rich) {
    MSelectionList selection;
    MSelectionList symmetric;
    // Components of one mesh are gathered first, so that the falloff sees all of them at once.
    std::vector<MeshSelection> meshes;
    for (const MSelectionList::Item& item : list.items()) {
        if (!isMeshComponentItem(item)) {
            if (item.isDag) {
                selection.add(item.path, item.component);
            } else {
                selection.add(item.node);
            }
            continue;
        }
        // With soft selection off the entry keeps its own type, so edges stay edges. With it on,
        // the second pass adds weighted vertices in its place.
        if (!softSelect.enabled) {
            selection.add(item.path, item.component, true);
        }
        auto found = std::find_if(meshes.begin(), meshes.end(),
                                  [&](const MeshSelection& m) { return m.path.node() == item.node; });
        if (found == meshes.end()) {
            MeshSelection added;
            added.path = item.path;
            // nodeOf must find a node here, so the list has to be pruned with removeDeleted
            // beforehand.
            added.mesh = nodeOf(item.node)->meshGeometry();
            if (added.mesh == nullptr) {
                continue;
            }
            added.isSeed.assign(static_cast<std::size_t>(added.mesh->vertexCount()), 0);
            added.weights.assign(added.isSeed.size(), -1.0f);
            meshes.push_back(std::move(added));
            found = meshes.end() - 1;
        }
        addSeedVertices(*componentOf(item.component), *found->mesh, found->isSeed);
    }
    for (MeshSelection& mesh : meshes) {
        if (softSelect.enabled) {
            applyFalloff(mesh, softSelect.radius);
            selection.add(mesh.path, vertexComponent(mesh.weights, true), true);
        } else {
            for (std::size_t v = 0; v < mesh.isSeed.size(); ++v) {
                // mirrored reads weights, which applyFalloff fills in the other branch; here seeds
                // get 1 and the rest -1.
                mesh.weights[v] = mesh.isSeed[v] != 0 ? 1.0f : -1.0f;
            }
        }
        if (symmetry.enabled) {
            // Mirrors the weights after falloff rather than the bare seeds, so the far side gets
            // the softened vertices too. They are written out only with soft selection on.
            symmetric.add(mesh.path, vertexComponent(mirrored(mesh, symmetry.axis), softSelect.enabled),
                          true);
        }
    }
    rich.set(std::move(selection), std::move(symmetric));
}

SelectionState& currentSelection() {
    std::unique_ptr<SelectionState>& slot = selectionSlot();
    if (slot == nullptr) {
        slot = std::make_unique<SelectionState>();
    }
    return *slot;
}

void resetSelection() {
    selectionSlot().reset();
}

} // namespace host

MStatus MRichSelection::getSelection(MSelectionList& selection) const {
    selection = selection_;
    // Prunes the caller's copy, because nodes may have been deleted since the list was built and
    // this const method leaves its own list alone.
    selection.removeDeleted();
    return MStatus::kSuccess;
}

MStatus MRichSelection::getSymmetry(MSelectionList& symmetry) const {
    symmetry = symmetry_;
    symmetry.removeDeleted();
    return MStatus::kSuccess;
}

MStatus MRichSelection::clear() {
    selection_.clear();
    symmetry_.clear();
    return MStatus::kSuccess;
}

MStatus MGlobal::getActiveSelectionList(MSelectionList& list, bool /*orderedSelectionIfAvailable*/) {
    host::state().active.removeDeleted();
    list = host::state().active;
    return MStatus::kSuccess;
}

MStatus MGlobal::setActiveSelectionList(const MSelectionList& list, ListAdjustment adjustment) {
    MSelectionList result;
    // Starts from the pruned current list and works on a local copy, so one event covers the whole
    // change. With A B active and B C given, replacing gives B C, adding A B C, adding at the head
    // B C A, toggling A C and removing A.
    getActiveSelectionList(result);
    switch (adjustment) {
    case kReplaceList:
        result = list;
        break;
    case kAddToList:
        result.merge(list, MSelectionList::kMergeNormal);
        break;
    case kAddToHeadOfList: {
        MSelectionList head = list;
        head.merge(result, MSelectionList::kMergeNormal);
        result = std::move(head);
        break;
    }
    case kXORWithList:
        result.merge(list, MSelectionList::kXORWithList);
        break;
    case kRemoveFromList:
        result.merge(list, MSelectionList::kRemoveFromList);
        break;
    default:
        // Returns before setActiveSelection, so the selection stays as it was and no event fires.
        return MStatus::kInvalidParameter;
    }
    host::setActiveSelection(result);
    return MStatus::kSuccess;
}

MStatus MGlobal::selectByName(const MString& name, ListAdjustment adjustment) {
    MSelectionList named;
    const MStatus status = named.add(name);
    // A name that fails to resolve leaves the active selection alone, even for kReplaceList.
    if (!status) {
        return status;
    }
    return setActiveSelectionList(named, adjustment);
}

MStatus MGlobal::clearSelectionList() {
    host::setActiveSelection(MSelectionList());
    return MStatus::kSuccess;
}

MStatus MGlobal::getHiliteList(MSelectionList& list) {
    host::state().hilite.removeDeleted();
    list = host::state().hilite;
    return MStatus::kSuccess;
}

MStatus MGlobal::setHiliteList(const MSelectionList& list) {
    host::state().hilite = list;
    host::state().hilite.removeDeleted();
    return MStatus::kSuccess;
}

MStatus MGlobal::getRichSelection(MRichSelection& selection, bool defaultToActiveSelection) {
    const host::SelectionState& settings = host::state();
    MSelectionList active;
    // Fetched through this call because it drops deleted nodes, which buildRichSelection needs.
    getActiveSelectionList(active);
    // Either setting alone is enough for a rich selection. With both off the result is cleared,
    // then either the call fails or the plain active list stands in, with an empty symmetry list.
    if (!settings.softSelect.enabled && !settings.symmetry.enabled) {
        selection.clear();
        if (!defaultToActiveSelection) {
            return MStatus(MStatus::kFailure, MString("There is no rich selection"));
        }
        selection.set(std::move(active), MSelectionList());
        return MStatus::kSuccess;
    }
    host::buildRichSelection(active, settings.softSelect, settings.symmetry, selection);
    return MStatus::kSuccess;
}
