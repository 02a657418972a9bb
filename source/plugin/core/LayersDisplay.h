// The weight display's bookkeeping kept by every manager: which vertices must be recoloured and how to
// ask for a redraw. The colouring itself belongs to the painting code, which reads `dirtyRange`.
#pragma once

#include "core/vertexrange.h"

class LayersDisplay {
public:
    VertexRange dirtyRange;
    // Called by refreshScreen; the paint context installs its redraw here.
    void (*redrawCallback)() = nullptr;

    // Every vertex of a mesh of `vertexCount` vertices needs recolouring.
    void markAll(unsigned int vertexCount) { dirtyRange.setToAllVerts(vertexCount); }
    // These vertices need recolouring too.
    void markRange(const VertexRange& range) { dirtyRange.extendWith(range); }
    void refreshScreen() {
        if (redrawCallback != nullptr) {
            redrawCallback();
        }
    }
};
