// The painted mesh's triangles and edges reduced to the part that the selection weights cover, so the
// draw override draws only that part. One per draw override.
//
// It is recomputed only when the selection weights carry a new revision tag; changes of the mesh cache
// in between are ignored (the selection is refreshed whenever the painted mesh changes). A cache
// computed while the mesh cache had no valid topology yet counts as not computed.
//
// Threads: main thread only (the draw override).
#pragma once

#include "core/SelectionWeight.h"
#include "core/paintcontext/MeshCache.h"

#include <cstdint>

class MeshSelectionCache : public MeshTopology {
public:
    // The selection weights' revision the lists were computed for.
    int32_t revision = 0;
    // Whether the lists were computed at all (a selection weights' revision can be 0 too).
    bool computed = false;

    // A selection weight below this leaves a vertex out.
    static constexpr float MIN_SELECTION_WEIGHT = 0.001f;

    // Brings the lists up to date for `selection`: with every vertex selected, the mesh cache's lists
    // unchanged; otherwise, in their order, every triangle with at least one selected vertex and every
    // edge with both vertices selected. A vertex beyond the selection's array counts as unselected.
    void calculate(const MeshCache& mesh, const SelectionWeight& selection);
};
