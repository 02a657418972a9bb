/*
 * Keeps one process-wide table from colour index to colour and notifies the weight displays when
 * it changes; setting an entry to the colour it already has returns without that notice.
 */
#include "core/SkinLayerPaintGlobals.h"

#include "core/LayersDisplay.h"

namespace SkinLayerPaintGlobals {

namespace {

std::map<int, MColor>& palette() {
    static std::map<int, MColor> colors;
    return colors;
}

} // namespace

const std::map<int, MColor>& influencesColorPallete() {
    return palette();
}

void setPaletteColor(int index, const MColor& color) {
    const auto found = palette().find(index);
    if (found != palette().end() && found->second == color) {
        return;
    }
    palette()[index] = color;
    LayersDisplay::paletteChanged();
}

void clearPalette() {
    palette().clear();
    LayersDisplay::paletteChanged();
}

} // namespace SkinLayerPaintGlobals
