// Colouring a layer's weights for the painted mesh: the fixed colours, the default influence colours,
// the palette lookup that fills a display's influence colours, and LayersDisplay::recalcDirtyRange
// (declared with the display in core/LayersDisplay.h, defined in weightColors.cpp).
//
// What a vertex shows, for the layer's paint target t (its own weights, or with layerEffectsDisplay
// its effective ones):
// - t is the mask: the mask value m as (m, m, b) with b = m above 0.99, else 0.6 m, on a vertex that
//   has influence weights; (m, 0, 0) where it has none or the layer has no weights at all;
//   emptyMaskColor when the layer has no mask.
// - t is the dual-quaternion weights: a grey ramp of them; emptyMaskColor without them.
// - an influence, allInfluences mode: every influence's colour times its weight, summed (weights of
//   0.001 and below left out); the paint target's influence in white, the others in their colour of
//   influenceColors or the default table, chosen by column.
// - an influence, currentInfluence / currentInfluenceColored: a grey ramp / a colour ramp of t's
//   weight (blue 0, green 0.25, yellow 0.5, orange 0.75, red 1, pure black and white only at the very
//   ends); emptyInfluenceColor when the layer has no weights of t.
// - no layer: emptyInfluenceColor. A vertex beyond the layer's data: colorUnknownVertice.
// Only the colourized mode runs in parallel tasks (ParallelVertexRange), each writing the colours of
// its own vertices.
#pragma once

#include "core/LayersDisplay.h"

#include <maya/MColor.h>
#include <maya/MColorArray.h>
#include <maya/MObject.h>

#include <map>

class SkinLayerManager;

namespace DisplayColors {

using rgba = LayersDisplay::rgba;

// A mask or dual-quaternion paint target whose list has no values.
constexpr rgba emptyMaskColor{0.13333334f, 0.62352943f, 0.827451f, 1.0f};
// No current layer; an influence without weights in the single-influence modes.
constexpr rgba emptyInfluenceColor{0.0f, 0.0f, 0.0f, 1.0f};
// The paint target's column in the colourized mode.
constexpr rgba currentInfluenceColor{1.0f, 1.0f, 1.0f, 1.0f};
// A vertex beyond the layer's weights.
constexpr rgba colorUnknownVertice{0.0f, 0.0f, 0.0f, 1.0f};
// The colour ramp's ends: below 0.00001 and above 0.99999.
constexpr rgba rampAbsoluteZero{0.0f, 0.0f, 0.0f, 1.0f};
constexpr rgba rampAbsoluteFull{1.0f, 1.0f, 1.0f, 1.0f};
// The colour ramp's stops at 0, 0.25, 0.5, 0.75 and 1: blue, green, yellow, orange, red.
constexpr rgba rampColors[5] = {{0.0f, 0.0f, 1.0f, 1.0f},
                                {0.0f, 1.0f, 0.0f, 1.0f},
                                {1.0f, 1.0f, 0.0f, 1.0f},
                                {1.0f, 0.5f, 0.0f, 1.0f},
                                {1.0f, 0.0f, 0.0f, 1.0f}};

} // namespace DisplayColors

namespace WeightColors {

// The ten default influence colours, by column position modulo 10.
const MColorArray& influenceColorTemplate();

// a * (1 - f) + b * f on all four channels.
LayersDisplay::rgba blendColor(const LayersDisplay::rgba& a, const LayersDisplay::rgba& b, float f);
// (w, w, w, 1).
LayersDisplay::rgba greyRampColor(float weight);
// The colour ramp; weights that are no number count as 0.
LayersDisplay::rgba colorRampColor(float weight);

// Fills `colors` (it is emptied first) from the palette: for every influence connected to the skin
// cluster's "matrix" whose "useObjectColor" is on, the palette entry at its "objectColor" + 24, under
// the influence's logical index. Influences without those attributes or without a palette entry get
// none. A null skin cluster leaves the map empty.
void updateDisplayNodeColors(const MObject& skinCluster, std::map<unsigned int, MColor>& colors);

// The manager's display starts showing its mesh: sized to the mesh's vertex count (every vertex dirty)
// with its influence colours taken from the palette.
void takeMesh(SkinLayerManager& manager);

} // namespace WeightColors
