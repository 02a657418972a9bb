// The per-vertex colours that show a layer's weights while it is painted, kept by every manager.
//
// The core only keeps the bookkeeping: the flattener marks the vertices it changed, the manager and
// the layers mark everything when the current layer or paint target changes, and refreshScreen asks
// for a redraw. Computing colours (recalcDirtyRange) belongs to the painting code and is defined in
// paintcontext/weightColors.cpp; core code never calls it.
//
// Every display that exists is known (liveDisplays), so that a change of the influence colour
// palette reaches them all: each re-reads its influence colours at its next recolour.
#pragma once

#include "core/simpleBuffer.h"
#include "core/vertexrange.h"

#include <maya/MColor.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class SkinLayer;

// How a display colours the weights of the paint target (the numbers are those of the paint settings
// command).
enum class WeightsDisplayMode : int32_t {
    allInfluences = 0,           // each influence in its own colour, mixed by weight
    currentInfluence = 1,        // grey ramp of the paint target's weight
    currentInfluenceColored = 2, // colour ramp of the paint target's weight
};

class LayersDisplay {
public:
    // The vertex buffer's colour format.
    struct rgba {
        float r, g, b, a;
    };

    struct Settings {
        WeightsDisplayMode weightsDisplayMode = WeightsDisplayMode::allInfluences;
        // Show the layer's effective weights (its mirror effect applied) instead of its own.
        bool layerEffectsDisplay = false;
        // Draw only the part of the mesh that the selection weights cover.
        bool showSelectedVertsOnly = false;

        bool operator==(const Settings& other) const {
            return weightsDisplayMode == other.weightsDisplayMode &&
                   layerEffectsDisplay == other.layerEffectsDisplay &&
                   showSelectedVertsOnly == other.showSelectedVertsOnly;
        }
        bool operator!=(const Settings& other) const { return !(*this == other); }
    };

    LayersDisplay();
    ~LayersDisplay();
    LayersDisplay(const LayersDisplay&) = delete;
    LayersDisplay& operator=(const LayersDisplay&) = delete;

    // Colours of logical influences that override the default table; filled from the palette.
    std::map<unsigned int, MColor> influenceColors;
    Settings settings;
    // One colour per mesh vertex; empty until the display takes a mesh (resize).
    SimpleBuffer<rgba> colors;
    // Scratch of the colourized mode: the colour of each influence column of the layer.
    SimpleBuffer<float[3]> columnColors;
    // Called by refreshScreen; the paint context installs its redraw here.
    void (*redrawCallback)() = nullptr;
    // Vertices whose colour must be recomputed.
    VertexRange dirtyRange;
    // Vertices recoloured since the draw override last took the colours (it empties the range); turns into
    // every vertex once it holds more than an eighth of them.
    VertexRange recoloured;
    // Set when the palette changed after the display took its mesh: the next recolour re-reads
    // influenceColors from the palette before it colours.
    bool influenceColorsOutdated = false;

    // Sizes the colours for a mesh of `vertexCount` vertices (all black) and marks every vertex.
    void resize(size_t vertexCount);
    // Every vertex of the display needs recolouring.
    void markAll() { dirtyRange.setToAllVerts(static_cast<unsigned int>(colors.size)); }
    // These vertices need recolouring too (the flattener's changed vertices).
    void markRange(const VertexRange& range) { dirtyRange.extendWith(range); }
    void refreshScreen() {
        if (redrawCallback != nullptr) {
            redrawCallback();
        }
    }
    // New settings recolour every vertex and redraw; the same settings again do nothing.
    void setSettings(const Settings& newSettings);

    // Recolours the dirty vertices for `layer` (null: no current layer) and empties the dirty range.
    // Vertices beyond the colours are skipped. Painting code: paintcontext/weightColors.cpp.
    void recalcDirtyRange(const SkinLayer* layer);

    // Every display that exists, oldest first.
    static std::vector<LayersDisplay*> liveDisplays();
    // The palette changed: every display re-reads its influence colours at its next recolour, marks
    // every vertex and asks for a redraw.
    static void paletteChanged();

private:
    // The live displays form a list through the displays themselves: it needs no storage that static
    // destruction could take away before the last display goes (displays in static holders exist).
    LayersDisplay* olderDisplay = nullptr;
    LayersDisplay* newerDisplay = nullptr;
};
