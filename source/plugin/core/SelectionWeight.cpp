#include "core/SelectionWeight.h"

#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MRichSelection.h>

#include <algorithm>
#include <atomic>

namespace {

// A tag no earlier init gave: caches compare it to know whether their view of the selection is current.
int32_t nextRevision() {
    static std::atomic<uint32_t> counter{0};
    return static_cast<int32_t>(counter.fetch_add(1, std::memory_order_relaxed) + 1);
}

// Weights handed to components by hand (or by another tool) may lie outside [0, 1]; the users of the
// selection multiply by it, so it is kept a fraction.
float unitWeight(float weight) {
    return weight > 0.0f ? std::min(weight, 1.0f) : 0.0f;
}

} // namespace

void SelectionWeight::init(const MObject& mesh) {
    revision = nextRevision();
    weights.release();

    MRichSelection selection;
    if (!MGlobal::getRichSelection(selection, true)) {
        return;
    }
    MSelectionList list;
    if (selection.getSelection(list)) {
        addWeightFromSelectionList(weights, mesh, list);
    }
    if (selection.getSymmetry(list)) {
        addWeightFromSelectionList(weights, mesh, list);
    }
}

void SelectionWeight::getWeights(MDoubleArray& out) const {
    out.setLength(static_cast<unsigned int>(weights.size));
    for (unsigned int v = 0; v < weights.size; v++) {
        out[v] = *weights.get(v);
    }
}

float getComponentWeight(const MFnComponent& component, int index) {
    return component.hasWeights() ? component.weight(index).influence() : 1.0f;
}

void addWeightFromSelectionList(SimpleBuffer<float>& weights, const MObject& mesh,
                                const MSelectionList& list) {
    iterateSelectionList(mesh, list, [&](int vertex, float weight) {
        if (weights.empty()) {
            const int vertexCount = MFnMesh(mesh).numVertices();
            weights.resize(static_cast<size_t>(std::max(vertexCount, 0)));
            weights.setValues(0.0f);
        }
        if (vertex < 0 || static_cast<size_t>(vertex) >= weights.size) {
            return;
        }
        float& current = *weights.get(static_cast<size_t>(vertex));
        current = std::max(current, unitWeight(weight));
    });
}
