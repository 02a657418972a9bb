// The colours of the painted mesh: ramps, the colourized mix of every influence, the mask and
// dual-quaternion displays, recolouring on settings changes, and the influence colour palette applied
// to the displays of a bound skin cluster.
#include "core/LayersDisplay.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/SkinLayerPaintGlobals.h"
#include "core/paintcontext/weightColors.h"

#include "core/skinnedMeshFixture.h"

#include <host/application/Application.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

using rgba = LayersDisplay::rgba;

namespace {

bool sameColor(const rgba& a, const rgba& b) {
    const float tolerance = 1e-5f;
    return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance &&
           std::abs(a.b - b.b) < tolerance && std::abs(a.a - b.a) < tolerance;
}

} // namespace

// Read by gtest's failure messages.
std::ostream& operator<<(std::ostream& out, const rgba& color) {
    return out << "(" << color.r << ", " << color.g << ", " << color.b << ", " << color.a << ")";
}

namespace {

#define EXPECT_COLOR(actual, expected) EXPECT_PRED2(sameColor, actual, expected)

TEST(WeightColorRamps, ColorRampRunsBlueToRedWithBlackAndWhiteOnlyAtTheEnds) {
    struct Case {
        float weight;
        rgba color;
    };
    const Case cases[] = {
        {0.0f, {0, 0, 0, 1}},
        {0.000009f, {0, 0, 0, 1}},
        {0.125f, {0, 0.5f, 0.5f, 1}},
        {0.25f, {0, 1, 0, 1}},
        {0.5f, {1, 1, 0, 1}},
        {0.75f, {1, 0.5f, 0, 1}},
        {0.99999f, {1, 0.00002f, 0, 1}},
        {0.999991f, {1, 1, 1, 1}},
        {1.0f, {1, 1, 1, 1}},
        {std::numeric_limits<float>::quiet_NaN(), {0, 0, 0, 1}},
        {-0.5f, {0, 0, 0, 1}},
        {7.0f, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_COLOR(WeightColors::colorRampColor(c.weight), c.color) << "weight " << c.weight;
    }
}

constexpr unsigned int VERTS = 4;

// A manager without host objects and a layer under its root; its display shows all VERTS vertices.
class WeightColorsTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        manager.setMeshVertCount(VERTS);
        layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        display().resize(VERTS);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    LayersDisplay& display() { return manager.getDisplay(); }

    void setWeight(unsigned int v, unsigned int influence, float value) {
        layer->influenceWeightList.addInfluenceMapping(influence);
        *layer->influenceWeightList.getLogicalInfluence(influence, v) = value;
    }

    static void setList(SkinLayerWeightList& list, const std::vector<float>& values) {
        list.resize(static_cast<unsigned int>(values.size()), 0);
        for (unsigned int v = 0; v < values.size(); v++) {
            list.setWeight(v, values[v]);
        }
    }

    // Sets the paint target without the layer's notifications and recolours every vertex.
    void recolour(int target, WeightsDisplayMode mode = WeightsDisplayMode::allInfluences) {
        layer->setCurrPaintTarget(target);
        LayersDisplay::Settings settings = display().settings;
        settings.weightsDisplayMode = mode;
        display().setSettings(settings);
        display().markAll();
        display().recalcDirtyRange(layer);
        EXPECT_TRUE(display().dirtyRange.empty());
    }

    rgba color(unsigned int v) { return *display().colors.get(v); }

    host::Application& app = host::Application::instance();
    SkinLayerManager manager;
    SkinLayer* layer = nullptr;
};

TEST_F(WeightColorsTest, ColorizedModeMixesInfluenceColoursByWeight) {
    // Columns in order of first use: influence 7 in column 0, 3 in column 1, 5 in column 2.
    setWeight(0, 7, 0.5f);
    setWeight(0, 3, 0.5f);
    setWeight(1, 5, 1.0f);
    setWeight(2, 7, 0.001f); // exactly the threshold: left out
    setWeight(2, 3, 0.999f);
    setWeight(3, 7, 0.25f);

    recolour(3);
    // The paint target white, the other columns by position in the default table (red, green, blue...),
    // not by logical index.
    EXPECT_COLOR(color(0), (rgba{1, 0.5f, 0.5f, 1}));
    EXPECT_COLOR(color(1), (rgba{0, 0, 1, 1}));
    EXPECT_COLOR(color(2), (rgba{0.999f, 0.999f, 0.999f, 1}));
    EXPECT_COLOR(color(3), (rgba{0.25f, 0, 0, 1}));

    // An influence colour of the display comes before the default one; with the paint target on no
    // column every column takes its own colour.
    display().influenceColors[7] = MColor(0.0f, 1.0f, 1.0f);
    recolour(PAINT_TARGET_UNDEFINED);
    EXPECT_COLOR(color(0), (rgba{0, 1, 0.5f, 1}));
    EXPECT_COLOR(color(3), (rgba{0, 0.25f, 0.25f, 1}));
}

TEST_F(WeightColorsTest, ColorizedModeRecoloursLargeRangesInParallelTasks) {
    constexpr unsigned int MANY = 1000;
    SkinLayerManager big;
    big.setMeshVertCount(MANY);
    SkinLayer* bigLayer = big.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
    bigLayer->setParent(big.getRootLayer(), LAYER_POSITION_LAST);
    bigLayer->influenceWeightList.addInfluenceMapping(0);
    bigLayer->influenceWeightList.addInfluenceMapping(1);
    for (unsigned int v = 0; v < MANY; v++) {
        const float w = static_cast<float>(v) / MANY;
        *bigLayer->influenceWeightList.getLogicalInfluence(0, v) = w;
        *bigLayer->influenceWeightList.getLogicalInfluence(1, v) = 1.0f - w;
    }
    LayersDisplay& bigDisplay = big.getDisplay();
    // One more vertex than the layer has, and a sparse dirty range beyond the colours.
    bigDisplay.resize(MANY + 1);
    VertexRange beyond;
    beyond.addVertex(MANY + 50);
    bigDisplay.markRange(beyond);
    bigDisplay.recalcDirtyRange(bigLayer);
    for (unsigned int v = 0; v < MANY; v += 37) {
        const float w = static_cast<float>(v) / MANY;
        // Weights at or below 0.001 are left out.
        const float red = w > 0.001f ? w : 0.0f;
        const float green = 1.0f - w > 0.001f ? 1.0f - w : 0.0f;
        EXPECT_COLOR(*bigDisplay.colors.get(v), (rgba{red, green, 0, 1})) << v;
    }
    EXPECT_COLOR(*bigDisplay.colors.get(MANY), DisplayColors::colorUnknownVertice);
}

TEST_F(WeightColorsTest, SingleInfluenceModesRampThePaintTargetsColumn) {
    setWeight(0, 2, 0.2f);
    setWeight(0, 4, 0.8f);
    setWeight(1, 4, 0.5f);
    setWeight(2, 4, 1.0f);

    recolour(4, WeightsDisplayMode::currentInfluence);
    EXPECT_COLOR(color(0), (rgba{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_COLOR(color(1), (rgba{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_COLOR(color(3), (rgba{0, 0, 0, 1}));

    recolour(4, WeightsDisplayMode::currentInfluenceColored);
    EXPECT_COLOR(color(0), WeightColors::colorRampColor(0.8f));
    EXPECT_COLOR(color(1), (rgba{1, 1, 0, 1}));
    EXPECT_COLOR(color(2), (rgba{1, 1, 1, 1}));
    EXPECT_COLOR(color(3), (rgba{0, 0, 0, 1}));

    // An influence the layer has no weights of, or no influence at all.
    for (const int target : {9, PAINT_TARGET_UNDEFINED}) {
        display().colors.setValues(rgba{0.5f, 0.5f, 0.5f, 1});
        recolour(target, WeightsDisplayMode::currentInfluenceColored);
        EXPECT_COLOR(color(0), DisplayColors::emptyInfluenceColor) << target;
    }
}

TEST_F(WeightColorsTest, MaskAndDqTargetsShowTheirLists) {
    // No values yet: the whole mesh in the empty mask colour, whatever the mode.
    for (const int target : {PAINT_TARGET_MASK, PAINT_TARGET_DQ}) {
        recolour(target, WeightsDisplayMode::currentInfluence);
        for (unsigned int v = 0; v < VERTS; v++) {
            EXPECT_COLOR(color(v), DisplayColors::emptyMaskColor) << target;
        }
    }

    // A mask over a layer without weights shows in red.
    setList(layer->maskWeights, {1.0f, 0.5f, 0.4f, 0.995f});
    recolour(PAINT_TARGET_MASK);
    EXPECT_COLOR(color(0), (rgba{1, 0, 0, 1}));
    EXPECT_COLOR(color(1), (rgba{0.5f, 0, 0, 1}));

    // Over weighted vertices: white when full, yellowish when partial; red where the vertex has no weight.
    setWeight(0, 0, 1.0f);
    setWeight(1, 0, 1.0f);
    setWeight(3, 1, 0.5f);
    setWeight(2, 1, 0.0000005f); // below the weight threshold
    recolour(PAINT_TARGET_MASK);
    EXPECT_COLOR(color(0), (rgba{1, 1, 1, 1}));
    EXPECT_COLOR(color(1), (rgba{0.5f, 0.5f, 0.3f, 1}));
    EXPECT_COLOR(color(2), (rgba{0.4f, 0, 0, 1}));
    EXPECT_COLOR(color(3), (rgba{0.995f, 0.995f, 0.995f, 1}));

    setList(layer->dqWeights, {0.25f, 1.0f, 0.0f, 0.5f});
    recolour(PAINT_TARGET_DQ);
    EXPECT_COLOR(color(0), (rgba{0.25f, 0.25f, 0.25f, 1}));
    EXPECT_COLOR(color(3), (rgba{0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(WeightColorsTest, WithoutALayerEveryDirtyVertexIsEmpty) {
    display().colors.setValues(rgba{0.5f, 0.5f, 0.5f, 1});
    VertexRange some;
    some.addVertex(1);
    some.addVertex(3);
    display().dirtyRange.reset();
    display().markRange(some);
    display().recalcDirtyRange(nullptr);
    EXPECT_COLOR(color(0), (rgba{0.5f, 0.5f, 0.5f, 1})) << "only dirty vertices are recoloured";
    EXPECT_COLOR(color(1), DisplayColors::emptyInfluenceColor);
    EXPECT_COLOR(color(3), DisplayColors::emptyInfluenceColor);
    EXPECT_TRUE(display().dirtyRange.empty());
}

int redraws = 0;

TEST_F(WeightColorsTest, NewSettingsRecolourEverythingOnceAndEqualSettingsNothing) {
    // The layer's effects hold a different mask: layerEffectsDisplay shows that one.
    setList(layer->maskWeights, {0.25f, 0.25f, 0.25f, 0.25f});
    setList(layer->getEffects().mirroredData.maskWeights, {0.75f, 0.75f, 0.75f, 0.75f});
    layer->getEffects().mirrorOptions.mirrorMask = true;
    recolour(PAINT_TARGET_MASK);
    EXPECT_COLOR(color(2), (rgba{0.25f, 0, 0, 1}));

    redraws = 0;
    display().redrawCallback = []() { redraws++; };
    LayersDisplay::Settings effects = display().settings;
    effects.layerEffectsDisplay = true;
    display().setSettings(effects);
    EXPECT_EQ(display().dirtyRange.size(), VERTS);
    EXPECT_EQ(redraws, 1);
    display().recalcDirtyRange(layer);
    EXPECT_COLOR(color(2), (rgba{0.75f, 0, 0, 1}));

    display().setSettings(effects);
    EXPECT_TRUE(display().dirtyRange.empty());
    EXPECT_EQ(redraws, 1);
}

TEST_F(WeightColorsTest, EveryVertexIsMarkedWhenTheCurrentLayerOrPaintTargetChanges) {
    display().dirtyRange.reset();
    layer->setCurrPaintTarget(PAINT_TARGET_MASK);
    EXPECT_EQ(display().dirtyRange.size(), VERTS);
    display().dirtyRange.reset();
    manager.setCurrentLayer(layer);
    EXPECT_EQ(display().dirtyRange.size(), VERTS);

    // A display that shows no mesh has nothing to mark.
    SkinLayerManager hidden;
    hidden.setMeshVertCount(VERTS);
    hidden.setCurrentLayer(nullptr);
    EXPECT_TRUE(hidden.getDisplay().dirtyRange.empty());
}

// ---- the palette on a bound skin cluster ----

class InfluencePaletteTest : public SkinnedCylinderTest {
protected:
    void TearDown() override {
        SkinLayerPaintGlobals::clearPalette();
        SkinnedCylinderTest::TearDown();
    }

    void useObjectColor(const MObject& joint, int index) {
        MFnDependencyNode node(joint);
        ASSERT_TRUE(node.findPlug("useObjectColor", false).setValue(true));
        ASSERT_TRUE(node.findPlug("objectColor", false).setValue(index));
    }
};

TEST_F(InfluencePaletteTest, ThePaletteColoursADisplayWhenItTakesItsMeshAndWheneverItChanges) {
    const MColor cyan(0.0f, 1.0f, 1.0f);
    const MColor grey(0.5f, 0.5f, 0.5f);
    SkinLayerPaintGlobals::setPaletteColor(26, cyan);
    SkinLayerPaintGlobals::setPaletteColor(27, grey);
    useObjectColor(joints[1], 2);
    // Joint 2 uses an index without a palette entry; joint 0 does not use its object colour.
    useObjectColor(joints[2], 9);
    MFnDependencyNode(joints[0]).findPlug("objectColor", false).setValue(3);

    auto manager = std::make_unique<SkinLayerManager>();
    bindManager(*manager);
    LayersDisplay& display = manager->getDisplay();
    WeightColors::takeMesh(*manager);
    EXPECT_EQ(display.colors.size, vertexCount);
    EXPECT_EQ(display.dirtyRange.size(), vertexCount);
    ASSERT_EQ(display.influenceColors.size(), 1u);
    EXPECT_EQ(display.influenceColors.at(1), cyan);

    // A layer with all its weight on joint 1, in the column of position 0 (default red).
    SkinLayer* layer = manager->createLayer(SkinLayer::UNDEFINED_LAYER_ID);
    layer->setParent(manager->getRootLayer(), LAYER_POSITION_LAST);
    layer->influenceWeightList.addInfluenceMapping(1);
    for (unsigned int v = 0; v < vertexCount; v++) {
        *layer->influenceWeightList.getLogicalInfluence(1, v) = 1.0f;
    }
    display.recalcDirtyRange(layer);
    EXPECT_COLOR(*display.colors.get(5), (rgba{0, 1, 1, 1}));

    // A change of the palette reaches every display that exists: all its vertices are recoloured
    // with the new colour, and one redraw is asked for.
    redraws = 0;
    display.redrawCallback = []() { redraws++; };
    SkinLayerPaintGlobals::setPaletteColor(26, grey);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(display.dirtyRange.size(), vertexCount);
    display.recalcDirtyRange(layer);
    EXPECT_EQ(display.influenceColors.at(1), grey);
    EXPECT_COLOR(*display.colors.get(5), (rgba{0.5f, 0.5f, 0.5f, 1}));

    // The same colour again changes nothing.
    SkinLayerPaintGlobals::setPaletteColor(26, grey);
    EXPECT_EQ(redraws, 1);

    // Clearing the palette brings the default colours back.
    SkinLayerPaintGlobals::clearPalette();
    EXPECT_EQ(redraws, 2);
    display.recalcDirtyRange(layer);
    EXPECT_TRUE(display.influenceColors.empty());
    EXPECT_COLOR(*display.colors.get(5), (rgba{1, 0, 0, 1}));

    // A display whose manager is gone is no longer reached.
    const LayersDisplay* gone = &display;
    manager.reset();
    const std::vector<LayersDisplay*> live = LayersDisplay::liveDisplays();
    EXPECT_EQ(std::find(live.begin(), live.end(), gone), live.end());
    SkinLayerPaintGlobals::setPaletteColor(26, cyan);
    EXPECT_EQ(redraws, 2) << "the destroyed display's callback is not called";
}

} // namespace
