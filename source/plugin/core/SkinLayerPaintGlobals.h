// The influence colour palette shared by every weight display: entries set by the layers command
// ("-indexedColorIndex"/"-indexedColorValue"), looked up by an influence's object colour index.
#pragma once

#include <maya/MColor.h>

#include <map>

namespace SkinLayerPaintGlobals {

// Index -> colour; starts empty.
const std::map<int, MColor>& influencesColorPallete();

// Sets one entry and recolours the displays that take their influence colours from the palette.
void setPaletteColor(int index, const MColor& color);

// Empties the palette (the plug-in's unload).
void clearPalette();

} // namespace SkinLayerPaintGlobals
