/*
 * Filters the mesh cache's index lists in two passes per list: the first marks and counts the
 * elements to keep, the second copies them into a buffer of exactly that size. A call at the
 * revision of a finished computation returns at once.
 */
#include "core/paintcontext/MeshSelectionCache.h"

#include <vector>

namespace {

template <typename Element>
void copyWhere(SimpleBuffer<Element>& target, const SimpleBuffer<Element>& source,
               const std::vector<bool>& keep, size_t kept) {
    // kept must equal the number of true entries in keep, because target holds no more than that.
    target.resize(kept);
    size_t written = 0;
    for (size_t i = 0; i < source.size; i++) {
        if (keep[i]) {
            target.set(written++, *source.get(i));
        }
    }
}

} // namespace

void MeshSelectionCache::calculate(const MeshCache& mesh, const SelectionWeight& selection) {
    if (computed && revision == selection.revision) {
        return;
    }
    revision = selection.revision;
    computed = mesh.topologyValid;

    if (selection.allVerts()) {
        triangles.set(mesh.triangles);
        edges.set(mesh.edges);
        return;
    }

    const SimpleBuffer<float>& weights = selection.weights;
    const auto selected = [&weights](unsigned int vertex) {
        return vertex < weights.size && *weights.get(vertex) >= MIN_SELECTION_WEIGHT;
    };

    std::vector<bool> keep(mesh.triangles.size);
    size_t kept = 0;
    for (size_t t = 0; t < mesh.triangles.size; t++) {
        const unsigned int* corners = *mesh.triangles.get(t);
        keep[t] = selected(corners[0]) || selected(corners[1]) || selected(corners[2]);
        kept += keep[t] ? 1 : 0;
    }
    copyWhere(triangles, mesh.triangles, keep, kept);

    keep.assign(mesh.edges.size, false);
    kept = 0;
    for (size_t e = 0; e < mesh.edges.size; e++) {
        const unsigned int* ends = *mesh.edges.get(e);
        // With weights {1, 0, 1}, triangle 0-1-2 stays, edge 0-2 stays and edge 0-1 goes.
        keep[e] = selected(ends[0]) && selected(ends[1]);
        kept += keep[e] ? 1 : 0;
    }
    copyWhere(edges, mesh.edges, keep, kept);
}
