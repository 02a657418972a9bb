/*
 * Turns a layer's weights into vertex colours and fetches the influences' own colours from the
 * palette. LayersDisplay::recalcDirtyRange drives it: it refreshes outdated influence colours,
 * lets calculateColors choose a colouring by paint target and display mode, then adds the dirty
 * vertices to recoloured and resets dirtyRange. The colourings visit dirty vertices only and check
 * each against both the colour buffer and the layer's data, since the two can differ in vertex
 * count. Influence colours are keyed by logical index, whereas the default colours go by column
 * position.
 */
#include "core/paintcontext/weightColors.h"

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/SkinLayerPaintGlobals.h"
#include "core/threading.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <cmath>

using rgba = LayersDisplay::rgba;

namespace WeightColors {

namespace {

// An influence's "objectColor" is an index into the user colours, which start at 24 in the palette.
constexpr int OBJECT_COLOR_PALETTE_OFFSET = 24;

// Thresholds compared in single precision, as the weights are stored.
constexpr float HAS_WEIGHT_THRESHOLD = 0.000001f;
// Weights up to this limit add at most 0.001 to a channel, about a quarter of one step in an 8-bit
// colour.
constexpr float COLORIZED_WEIGHT_THRESHOLD = 0.001f;
constexpr float RAMP_ZERO_BELOW = 0.00001f;
constexpr float RAMP_FULL_ABOVE = 0.99999f;
constexpr float FULL_MASK_ABOVE = 0.99f;

MColorArray createInfluenceColors() {
    return MColorArray({MColor(1.0f, 0.0f, 0.0f), MColor(0.0f, 1.0f, 0.0f), MColor(0.0f, 0.0f, 1.0f),
                        MColor(1.0f, 0.5f, 0.0f), MColor(0.5f, 0.0f, 1.0f), MColor(1.0f, 1.0f, 0.0f),
                        MColor(1.0f, 0.0f, 1.0f), MColor(0.5f, 1.0f, 0.0f), MColor(0.0f, 0.5f, 1.0f),
                        MColor(1.0f, 0.0f, 0.5f)});
}

// The colours the layer is shown with: its own, or with its effects applied.
struct LayerSource {
    // These are references into the layer or its effects, so a LayerSource is good only for one
    // recolouring, while those lists stay in place.
    const InfluenceWeightsMap& weights;
    const SkinLayerWeightList& mask;
    const SkinLayerWeightList& dq;
};

LayerSource sourceOf(const SkinLayer& layer, bool effectsApplied) {
    if (effectsApplied) {
        const LayerEffects& effects = layer.getEffects();
        return {effects.getEffectiveInfluenceWeights(), effects.getEffectiveMask(), effects.getEffectiveDq()};
    }
    return {layer.influenceWeightList, layer.maskWeights, layer.dqWeights};
}

// Sets the colour of every dirty vertex that the display has to colorOf(vertex).
template <typename ColorOf> void colourDirtyVertices(LayersDisplay& display, ColorOf colorOf) {
    // The buffer and its size are read once, so colorOf must not resize the display. Dirty
    // vertices at or beyond the size are skipped, which keeps a range made for a larger mesh from
    // writing past the end.
    rgba* colors = display.colors.get();
    const size_t count = display.colors.size;
    display.dirtyRange.forEach([&](unsigned int v) {
        if (v < count) {
            colors[v] = colorOf(v);
        }
    });
}

void fillDirtyVertices(LayersDisplay& display, const rgba& color) {
    colourDirtyVertices(display, [&](unsigned int) { return color; });
}

// A ramp over values[v * stride] for the first `count` vertices.
template <typename Ramp>
void displayRamp(LayersDisplay& display, const Weight* values, unsigned int count, unsigned int stride,
                 Ramp ramp) {
    // values points at the wanted column in the first vertex's row, and stride is the width of a
    // row. With stride 4 and column 2, vertex 3 reads values[12], which is element 14 of the whole
    // table. The cast keeps the product from wrapping at 32 bits.
    colourDirtyVertices(display, [&](unsigned int v) {
        return v < count ? ramp(values[static_cast<size_t>(v) * stride]) : DisplayColors::colorUnknownVertice;
    });
}

// The two checks come first because the row may be read only for a vertex the weights have. The
// comparison is strict, so a row of zeros or of values at the threshold counts as unweighted.
bool vertexHasInfluenceWeights(const InfluenceWeightsMap& weights, unsigned int v) {
    if (!weights.isInitialized() || v >= weights.getNumVerts()) {
        return false;
    }
    const Weight* row = weights.getVertWeights(v);
    const unsigned int columns = weights.getNumMappedInfluences();
    return std::any_of(row, row + columns, [](Weight w) { return w > HAS_WEIGHT_THRESHOLD; });
}

// Partial mask values look yellowish and a full mask white over weighted vertices; a mask over
// vertices without weights shows in red.
void displayMaskWeights(LayersDisplay& display, const SkinLayerWeightList& mask,
                        const InfluenceWeightsMap& weights) {
    colourDirtyVertices(display, [&](unsigned int v) {
        if (v >= mask.getSize()) {
            return DisplayColors::colorUnknownVertice;
        }
        const float m = mask.getWeight(v);
        if (!vertexHasInfluenceWeights(weights, v)) {
            return rgba{m, 0.0f, 0.0f, 1.0f};
        }
        // A mask of 0.5 gives (0.5, 0.5, 0.3), which is yellowish; 1 gives pure white. Blue jumps
        // from 0.6 m to m just above 0.99, so a nearly full mask can be told from a full one.
        return rgba{m, m, m > FULL_MASK_ABOVE ? m : 0.6f * m, 1.0f};
    });
}

rgba toRgba(const MColor& color) {
    return rgba{color.r, color.g, color.b, 1.0f};
}

// The colour of a column that is not the paint target's: its influence's own colour if it has one,
// else the default colour of the column's position.
rgba inactiveInfluenceColor(const LayersDisplay& display, const InfluenceWeightsMap& weights,
                            unsigned int column) {
    const auto own = display.influenceColors.find(weights.getLogicalIndex(column));
    if (own != display.influenceColors.end()) {
        return toRgba(own->second);
    }
    // The position is used here, not the logical index, so an influence's default colour depends
    // on its place among the columns. Column 12 takes entry 2, blue.
    const MColorArray& defaults = influenceColorTemplate();
    return toRgba(defaults[column % defaults.length()]);
}

// Shared by all tasks of one recolouring. The pointers borrow the display's buffers, so neither
// buffer may be resized until the run has ended.
struct DisplayColorizedWeightsTask {
    const InfluenceWeightsMap* weights;
    rgba* colors;
    size_t colorCount;
    const float (*columnColors)[3];
    unsigned int columnCount;
};

// A task of the colourized mode: writes the colours of its own vertices only.
void calcColorizedWeights_parallel(unsigned int, const VertexRange& vertices,
                                   DisplayColorizedWeightsTask& task) {
    const InfluenceWeightsMap& weights = *task.weights;
    vertices.forEach([&](unsigned int v) {
        // The buffer's size is tested before the weights' vertex count, because the branch for
        // unknown vertices writes a colour too.
        if (v >= task.colorCount) {
            return;
        }
        if (v >= weights.getNumVerts()) {
            task.colors[v] = DisplayColors::colorUnknownVertice;
            return;
        }
        rgba color{0.0f, 0.0f, 0.0f, 1.0f};
        if (weights.isInitialized()) {
            const Weight* row = weights.getVertWeights(v);
            // columnCount is the number of mapped columns, the same number columnColors was filled
            // for, so both arrays are read within their ends. A row with 0.75 on the white target
            // and 0.25 on a red column sums to (1, 0.75, 0.75).
            for (unsigned int i = 0; i < task.columnCount; i++) {
                const Weight w = row[i];
                if (w > COLORIZED_WEIGHT_THRESHOLD) {
                    color.r += task.columnColors[i][0] * w;
                    color.g += task.columnColors[i][1] * w;
                    color.b += task.columnColors[i][2] * w;
                }
            }
        }
        task.colors[v] = color;
    });
}

void displayColorizedWeights(LayersDisplay& display, const InfluenceWeightsMap& weights, int paintTarget) {
    // The sign is tested before the cast, since a negative target would become a huge unsigned
    // index.
    const bool hasTarget =
        paintTarget >= 0 && weights.hasLogicalInfluence(static_cast<unsigned int>(paintTarget));
    const unsigned int highlighted =
        hasTarget ? weights.getPhysicalIndexIfExists(static_cast<unsigned int>(paintTarget))
                  : InfluenceWeightsMap::UNDEFINED_PHYSICAL_INFLUENCE;

    // Once per recolour, not per vertex.
    const unsigned int columnCount = weights.getNumMappedInfluences();
    // The map lookups happen here, before the tasks start, which then only read plain floats. The
    // resize must precede the get() calls below, as it may move the buffer.
    display.columnColors.resize(columnCount);
    for (unsigned int i = 0; i < columnCount; i++) {
        const rgba color = i == highlighted ? DisplayColors::currentInfluenceColor
                                            : inactiveInfluenceColor(display, weights, i);
        float* entry = *display.columnColors.get(i);
        entry[0] = color.r;
        entry[1] = color.g;
        entry[2] = color.b;
    }

    DisplayColorizedWeightsTask task{&weights, display.colors.get(), display.colors.size,
                                     display.columnColors.get(), columnCount};
    ParallelVertexRange::run(calcColorizedWeights_parallel, display.dirtyRange, task);
}

void calculateColors(LayersDisplay& display, const SkinLayer& layer) {
    const LayerSource source = sourceOf(layer, display.settings.layerEffectsDisplay);
    const int target = layer.getCurrPaintTarget();

    // The mask and dual-quaternion targets return before the display mode is looked at, so the
    // mode affects influences only.
    if (target == PAINT_TARGET_MASK) {
        if (source.mask.isInitialized()) {
            displayMaskWeights(display, source.mask, source.weights);
        } else {
            fillDirtyVertices(display, DisplayColors::emptyMaskColor);
        }
        return;
    }
    if (target == PAINT_TARGET_DQ) {
        if (source.dq.isInitialized()) {
            displayRamp(display, source.dq.getWeights(), source.dq.getSize(), 1, greyRampColor);
        } else {
            fillDirtyVertices(display, DisplayColors::emptyMaskColor);
        }
        return;
    }
    if (display.settings.weightsDisplayMode == WeightsDisplayMode::allInfluences) {
        displayColorizedWeights(display, source.weights, target);
        return;
    }

    // Null covers both a negative target and an influence the weights have no column for; either
    // way the vertices get one flat colour.
    const Weight* column =
        target >= 0 ? source.weights.getLogicalInfluence(static_cast<unsigned int>(target)) : nullptr;
    if (column == nullptr) {
        fillDirtyVertices(display, DisplayColors::emptyInfluenceColor);
        return;
    }
    const unsigned int count = source.weights.getNumVerts();
    // The step between rows is the full row width, getNumInfluences, and not the mapped count that
    // bounds the loops over columns.
    const unsigned int stride = source.weights.getNumInfluences();
    switch (display.settings.weightsDisplayMode) {
    case WeightsDisplayMode::currentInfluence:
        displayRamp(display, column, count, stride, greyRampColor);
        break;
    case WeightsDisplayMode::currentInfluenceColored:
        displayRamp(display, column, count, stride, colorRampColor);
        break;
    // Handled by the early return above; the case is here so that the switch names the mode.
    case WeightsDisplayMode::allInfluences:
        break;
    }
}

} // namespace

// The table is built on the first call and lives until the program or module ends, so callers may
// keep the reference.
const MColorArray& influenceColorTemplate() {
    static const MColorArray colors = createInfluenceColors();
    return colors;
}

// f is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate.
rgba blendColor(const rgba& a, const rgba& b, float f) {
    const float keep = 1.0f - f;
    return rgba{a.r * keep + b.r * f, a.g * keep + b.g * f, a.b * keep + b.b * f, a.a * keep + b.a * f};
}

rgba greyRampColor(float weight) {
    return rgba{weight, weight, weight, 1.0f};
}

rgba colorRampColor(float weight) {
    // Written so that a weight that is no number lands on the zero end.
    if (!(weight >= RAMP_ZERO_BELOW)) {
        return DisplayColors::rampAbsoluteZero;
    }
    if (weight > RAMP_FULL_ABOVE) {
        return DisplayColors::rampAbsoluteFull;
    }
    // The four segments between the five stops each cover 0.25 of weight. A weight of 0.3 gives
    // position 1.2, so stop 1 and a fraction of 0.2 between green and yellow: (0.2, 1, 0). The
    // limit of 3 keeps stop + 1 inside the table.
    const float position = 4.0f * weight;
    const int stop = std::min(3, static_cast<int>(std::floor(position)));
    return blendColor(DisplayColors::rampColors[stop], DisplayColors::rampColors[stop + 1], position - stop);
}

void updateDisplayNodeColors(const MObject& skinCluster, std::map<unsigned int, MColor>& colors) {
    colors.clear();
    MStatus status;
    // A null object fails here, after the map was emptied, so no colours of an earlier skin
    // cluster remain.
    const MFnDependencyNode clusterNode(skinCluster, &status);
    if (!status) {
        return;
    }
    const MPlug matrix = clusterNode.findPlug("matrix", false, &status);
    if (!status) {
        return;
    }
    const std::map<int, MColor>& palette = SkinLayerPaintGlobals::influencesColorPallete();
    MPlugArray sources;
    const unsigned int elementCount = matrix.numElements();
    for (unsigned int i = 0; i < elementCount; i++) {
        // The array may be sparse, so it is walked by physical index, while the colour is stored
        // below under the element's logical index, the key inactiveInfluenceColor searches by.
        const MPlug element = matrix.elementByPhysicalIndex(i);
        // The flags ask for the plug's source only, so elements that nothing drives are passed
        // over.
        if (!element.connectedTo(sources, true, false) || sources.length() == 0) {
            continue;
        }
        const MFnDependencyNode influence(sources[0].node());
        const MPlug useObjectColor = influence.findPlug("useObjectColor", false, &status);
        if (!status || !useObjectColor.asBool()) {
            continue;
        }
        const MPlug objectColor = influence.findPlug("objectColor", false, &status);
        if (!status) {
            continue;
        }
        // An objectColor of 3 looks up palette entry 27. An index the palette lacks leaves the
        // influence on its default colour.
        const auto entry = palette.find(objectColor.asInt() + OBJECT_COLOR_PALETTE_OFFSET);
        if (entry != palette.end()) {
            colors[element.logicalIndex()] = entry->second;
        }
    }
}

void takeMesh(SkinLayerManager& manager) {
    LayersDisplay& display = manager.getDisplay();
    display.resize(manager.getMeshVertCount());
    updateDisplayNodeColors(manager.getSkinCluster(), display.influenceColors);
    // The colours were just read, so the next recolouring need not walk the skin cluster again.
    display.influenceColorsOutdated = false;
}

} // namespace WeightColors

// With nothing dirty, even outdated influence colours stay unread; the flag waits for a call that
// has both dirty vertices and a layer.
void LayersDisplay::recalcDirtyRange(const SkinLayer* layer) {
    if (dirtyRange.empty()) {
        return;
    }
    if (layer == nullptr) {
        WeightColors::fillDirtyVertices(*this, DisplayColors::emptyInfluenceColor);
    } else {
        if (influenceColorsOutdated) {
            WeightColors::updateDisplayNodeColors(layer->getManager().getSkinCluster(), influenceColors);
            influenceColorsOutdated = false;
        }
        WeightColors::calculateColors(*this, *layer);
    }
    // Past an eighth of the mesh the record switches from an index list to all vertices. With 8000
    // colours, 600 recorded plus 400 dirty is exactly 8000 and stays a list; one more switches.
    // Vertices in both ranges count twice, so the switch can come early but not late.
    if (!dirtyRange.isIndexed() || (recoloured.size() + dirtyRange.size()) * 8 > colors.size) {
        recoloured.setToAllVerts(static_cast<unsigned int>(colors.size));
    } else if (recoloured.isIndexed()) {
        // Reached only while recoloured is still a list; one that already covers the mesh needs no
        // additions.
        recoloured.extendWith(dirtyRange);
    }
    // Comes last, because the colourings and the merge into recoloured both read dirtyRange.
    dirtyRange.reset();
}
