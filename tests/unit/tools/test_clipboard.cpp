// The weight clipboard on a real bound mesh: cut, copy and the three paste rules, the rebalancing after a
// paste, undo and redo through the layer's undo record, and the refusal of values of the wrong length.
#include "core/tools/copypaste.h"

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"

#include "core/skinnedMeshFixture.h"
#include "core/weightMapTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace VelmoraClipboard;
using testing::Each;
using testing::FloatNear;

// It lies outside the 0 to 1 range of weights and is only copied, never computed, so the exact
// comparisons with it below are reliable.
constexpr float NONE = -1.0f; // a mask or dq list that holds no values
constexpr float TOLERANCE = 1e-6f;

// Every vertex of a layer alike: influence weights by logical index, and the mask and dq values.
struct LayerState {
    // The map is ordered, so setState adds influences by ascending logical index whatever order a
    // case lists them in: {2, 0} is mapped as 0, then 2.
    std::map<unsigned int, float> rows;
    float mask = NONE;
    float dq = NONE;
};

class ClipboardTest : public SkinnedCylinderTest {
protected:
    // The base fixture goes first because the manager is bound to what it sets up, and the layers
    // need a bound manager.
    void SetUp() override {
        SkinnedCylinderTest::SetUp();
        bindManager(manager);
        freshLayers();
    }

    // Two new layers on top of the stack (a table of cases makes a pair per case).
    void freshLayers() {
        source = addLayer("source");
        // Added last, so the destination lies above the source. The test that reads the skin
        // cluster relies on this order.
        destination = addLayer("destination");
    }

    SkinLayer* addLayer(const char* name) {
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        layer->name = name;
        return layer;
    }

    void setState(SkinLayer& layer, const LayerState& state) {
        // The guard lives until the function returns, so it still covers the wholeLayerChanged
        // call at the end.
        FlushUpdates flush(manager);
        for (const auto& [logical, value] : state.rows) {
            // Weights are addressed by the physical column returned here, not by the logical
            // index. The two can differ, for instance when a layer maps only influence 2.
            const unsigned int physical = layer.influenceWeightList.addInfluenceMapping(logical);
            for (unsigned int v = 0; v < vertexCount; v++) {
                *layer.influenceWeightList.getVertWeights(v, physical) = value;
            }
        }
        // A value of 0 still creates a list, which is a different state from having none:
        // expectList asks for an initialized list in the first case and an uninitialized one in
        // the second.
        if (state.mask != NONE) {
            layer.maskWeights.resize(vertexCount, state.mask);
        }
        if (state.dq != NONE) {
            layer.dqWeights.resize(vertexCount, state.dq);
        }
        // The weights above are written through raw pointers, so the layer has to be told of the
        // change explicitly once they are all in place.
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
    }

    void expectList(const SkinLayerWeightList& list, float expected, const char* name) {
        SCOPED_TRACE(name);
        if (expected == NONE) {
            EXPECT_FALSE(list.isInitialized());
            return;
        }
        // An ASSERT, because the next statement reads vertexCount floats from the list and would
        // run past the end of a shorter one.
        ASSERT_EQ(list.getSize(), vertexCount);
        EXPECT_THAT(std::vector<float>(list.getWeights(), list.getWeights() + vertexCount),
                    Each(FloatNear(expected, TOLERANCE)));
    }

    // The layer holds exactly the state: every mapped influence not named in it is 0 everywhere.
    void expectState(const SkinLayer& layer, const LayerState& expected) {
        const InfluenceWeightsMap& map = layer.influenceWeightList;
        // The loop after this one walks only the influences that are mapped, so a named influence
        // that is missing altogether would go unnoticed without this check.
        for (const auto& [logical, value] : expected.rows) {
            EXPECT_TRUE(map.hasLogicalInfluence(logical)) << "influence " << logical;
        }
        // Influences outside the expected state may stay mapped as long as they are 0. After an
        // undo, for example, a column that the paste added passes whether it was removed or just
        // zeroed.
        for (unsigned int logical : map.getPhysicalToLogicalMapping()) {
            const auto named = expected.rows.find(logical);
            const float value = named == expected.rows.end() ? 0.0f : named->second;
            EXPECT_THAT(column(map, logical), Each(FloatNear(value, TOLERANCE))) << "influence " << logical;
        }
        expectList(layer.maskWeights, expected.mask, "mask");
        expectList(layer.dqWeights, expected.dq, "dq");
    }

    void copy(SkinLayer& layer, const std::vector<int>& targets) {
        // Each cutCopyFrom call adds an item to the clipboard, so the items of the previous case
        // have to go first.
        clipboard.clear();
        for (int target : targets) {
            // The false makes this a copy, which leaves the layer as it is, so there is no change
            // to record and the last argument is null.
            clipboard.cutCopyFrom(layer, false, target, nullptr);
        }
    }

    SkinLayerManager manager;
    // This reference is initialized from the manager, so it must stay declared after it: members
    // are initialized in declaration order.
    Clipboard& clipboard = manager.getClipboard();
    SkinLayer* source = nullptr;
    SkinLayer* destination = nullptr;
};

TEST_F(ClipboardTest, PasteRulesAndTheRebalancingOfTheOtherInfluences) {
    // Pasted influences keep their value and the others share the rest. In the first case 0.7
    // leaves 0.3 for others that sum to 0.8, so 0.6 becomes 0.6 * 0.3 / 0.8 = 0.225 and 0.2
    // becomes 0.075. Others that fit are not scaled up, as the second case and the subtraction
    // show. When the pasted influences alone exceed 1, they are divided by their sum: 0.4 + 0.4
    // and 0.3 + 0.3 make 0.8 and 0.6, each over 1.4.
    const struct {
        const char* name;
        LayerState source;
        LayerState destination;
        std::vector<int> targets;
        PasteOperation operation;
        LayerState expected;
    } cases[] = {
        {"replace scales the others into what remains of 1",
         {{{2, 0.7f}}},
         {{{0, 0.6f}, {1, 0.2f}}},
         {2},
         pasteReplace,
         {{{2, 0.7f}, {0, 0.225f}, {1, 0.075f}}}},
        {"replace leaves others that already fit",
         {{{2, 0.7f}}},
         {{{0, 0.2f}, {1, 0.1f}}},
         {2},
         pasteReplace,
         {{{2, 0.7f}, {0, 0.2f}, {1, 0.1f}}}},
        {"add over 1 is capped and zeroes the others",
         {{{1, 0.6f}}},
         {{{1, 0.6f}, {0, 0.4f}}},
         {1},
         pasteAdd,
         {{{1, 1.0f}, {0, 0.0f}}}},
        {"subtract never goes below 0",
         {{{1, 0.5f}}},
         {{{1, 0.3f}, {0, 0.7f}}},
         {1},
         pasteSubtract,
         {{{1, 0.0f}, {0, 0.7f}}}},
        {"two pasted influences over 1 are scaled together",
         {{{1, 0.4f}, {2, 0.3f}}},
         {{{1, 0.4f}, {2, 0.3f}, {0, 0.3f}}},
         {1, 2},
         pasteAdd,
         {{{1, 0.8f / 1.4f}, {2, 0.6f / 1.4f}, {0, 0.0f}}}},
        {"an influence the source lacks adds a zero column",
         {{{0, 1.0f}}},
         {{{0, 0.5f}, {1, 0.5f}}},
         {2},
         pasteReplace,
         {{{0, 0.5f}, {1, 0.5f}, {2, 0.0f}}}},
        {"mask add is clamped at 1",
         {{{0, 1.0f}}, 0.7f},
         {{{0, 1.0f}}, 0.6f},
         {PAINT_TARGET_MASK},
         pasteAdd,
         {{{0, 1.0f}}, 1.0f}},
        {"mask subtract never goes below 0",
         {{}, 0.5f},
         {{}, 0.3f},
         {PAINT_TARGET_MASK},
         pasteSubtract,
         {{}, 0.0f}},
        {"mask replace gives a layer without a mask the copied one",
         {{}, 0.4f},
         {{{1, 1.0f}}},
         {PAINT_TARGET_MASK},
         pasteReplace,
         {{{1, 1.0f}}, 0.4f}},
        {"dq add onto a layer without dq weights starts from 0",
         {{}, NONE, 0.3f},
         {{{0, 1.0f}}},
         {PAINT_TARGET_DQ},
         pasteAdd,
         {{{0, 1.0f}}, NONE, 0.3f}},
        {"influence, mask and dq in one paste",
         {{{1, 0.9f}}, 0.2f, 0.8f},
         {{{0, 1.0f}}, 0.5f, 0.1f},
         {1, PAINT_TARGET_MASK, PAINT_TARGET_DQ},
         pasteReplace,
         {{{1, 0.9f}, {0, 0.1f}}, 0.2f, 0.8f}},
        {"the mask of a layer without one leaves a destination without a mask opaque",
         {{{0, 1.0f}}},
         {{{0, 1.0f}}},
         {PAINT_TARGET_MASK, PAINT_TARGET_DQ},
         pasteReplace,
         {{{0, 1.0f}}}},
        {"an empty clipboard changes nothing",
         {},
         {{{0, 0.6f}, {1, 0.4f}}},
         {},
         pasteAdd,
         {{{0, 0.6f}, {1, 0.4f}}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // New layers for each case, because influences mapped and lists created by an earlier case
        // would otherwise still be there.
        freshLayers();
        setState(*source, testCase.source);
        setState(*destination, testCase.destination);
        copy(*source, testCase.targets);

        LayerWeightsChange record;
        clipboard.restoreTo(*destination, testCase.operation, record);
        expectState(*destination, testCase.expected);
        // The source must come out of the copy and the paste unchanged.
        expectState(*source, testCase.source);
        // Each part is recorded once, and only when the paste writes it.
        EXPECT_EQ(record.influenceWeightsChange.numChanges(), clipboard.hasInfluenceTargets() ? 1u : 0u);
        // This follows the targets on the clipboard, not whether values differ: pasting the mask
        // of a layer without one still counts as one change, although the destination looks the
        // same afterwards.
        EXPECT_EQ(record.maskChange.numChanges(), clipboard.hasTarget(PAINT_TARGET_MASK) ? 1u : 0u);
        EXPECT_EQ(record.dqWeightsChange.numChanges(), clipboard.hasTarget(PAINT_TARGET_DQ) ? 1u : 0u);
        // Whatever suspension the paste took must be released again by the time it returns.
        EXPECT_EQ(manager.getSuspendState().getRefCount(), 0u);

        record.undo();
        // The undo has to bring back missing lists as well as values: a mask that the paste
        // created must be uninitialized again.
        expectState(*destination, testCase.destination);
        record.redo();
        expectState(*destination, testCase.expected);
        EXPECT_EQ(clipboard.items.size(), testCase.targets.size()) << "a paste keeps the clipboard";
    }
}

TEST_F(ClipboardTest, ACopiedColumnReplacesTheDestinationsAndReachesTheSkinCluster) {
    // The source holds the bound weights, which vary along the cylinder.
    {
        // The inner scope ends this guard before the weights are read and the destination is
        // filled.
        FlushUpdates flush(manager);
        source->initializeFromSkinCluster();
    }
    setState(*destination, {{{0, 0.5f}, {2, 0.5f}}});
    const std::vector<float> copied = column(source->influenceWeightList, 1);
    // Guards the test itself: without some weight strictly between 0 and 1, the sharing among the
    // other influences would only be tried at its two extremes.
    ASSERT_NE(std::count_if(copied.begin(), copied.end(), [](float w) { return w > 0.0f && w < 1.0f; }), 0);

    copy(*source, {1});
    LayerWeightsChange record;
    clipboard.restoreTo(*destination, pasteReplace, record);

    const InfluenceWeightsMap& pasted = destination->influenceWeightList;
    // Compared exactly, without a tolerance: a single replaced influence that does not exceed 1 is
    // taken over as it is, with no scaling.
    EXPECT_EQ(column(pasted, 1), copied);
    for (unsigned int v = 0; v < vertexCount; v++) {
        // The others shared 1 and now share what the pasted weight leaves.
        const float share = 0.5f * (1.0f - copied[v]);
        // The arguments are the logical index and then the vertex, the reverse of getVertWeights.
        // With a copied weight of 0.4, influences 0 and 2 should each hold 0.5 * 0.6 = 0.3.
        ASSERT_NEAR(*pasted.getLogicalInfluence(0, v), share, TOLERANCE) << v;
        ASSERT_NEAR(*pasted.getLogicalInfluence(2, v), share, TOLERANCE) << v;
        // The destination is the top layer and fills every row, so it alone reaches the skin cluster.
        ASSERT_NEAR(clusterWeight(v, 1), copied[v], 1e-5) << v;
    }
}

TEST_F(ClipboardTest, ACutIsUndoneAndRedoneWhileTheClipboardKeepsTheCutValues) {
    const LayerState before{{{0, 0.25f}, {1, 0.75f}}, 0.6f};
    setState(*source, before);
    // Taken before the cut, as the value that the skin cluster must have moved away from
    // afterwards.
    const double clusterBefore = clusterWeight(0, 1);
    LayerWeightsChange cut;
    {
        // One guard spans all three cuts, and its scope closes before the skin cluster is read
        // below.
        FlushUpdates flush(manager);
        clipboard.clear();
        // Influence 1 comes before 0 on purpose here: the check on the item order can then tell
        // the order of cutting from the order of the indices.
        for (int target : {1, 0, PAINT_TARGET_MASK}) {
            clipboard.cutCopyFrom(*source, true, target, &cut);
        }
    }
    // A cut zeroes but does not remove: both influences stay mapped and the mask stays initialized
    // at 0. The dq value is left at NONE, as the layer never had that list.
    const LayerState emptied{{{0, 0.0f}, {1, 0.0f}}, 0.0f};
    expectState(*source, emptied);
    EXPECT_EQ(cut.influenceWeightsChange.numChanges(), 1u) << "recorded once for both influences";
    EXPECT_EQ(cut.maskChange.numChanges(), 1u);
    EXPECT_EQ(cut.dqWeightsChange.numChanges(), 0u);
    EXPECT_NE(clusterWeight(0, 1), clusterBefore) << "the cut reached the skin cluster";

    // The second undo shows that a redo leaves the record usable, and it returns the source to its
    // full weights before the paste below.
    cut.undo();
    expectState(*source, before);
    cut.redo();
    expectState(*source, emptied);
    cut.undo();
    expectState(*source, before);

    // The clipboard still holds what was cut, in the order it was cut.
    ASSERT_EQ(clipboard.items.size(), 3u);
    EXPECT_EQ(clipboard.items[0].target, 1);
    EXPECT_EQ(clipboard.items[2].target, PAINT_TARGET_MASK);
    LayerWeightsChange paste;
    clipboard.restoreTo(*destination, pasteReplace, paste);
    // The destination was empty, so it ends up equal to the source. The pasted 0.25 and 0.75 sum
    // to 1 and need no scaling.
    expectState(*destination, before);
}

TEST_F(ClipboardTest, APasteOfTheWrongLengthIsRefusedBeforeAnythingChanges) {
    const LayerState state{{{0, 1.0f}}, 0.5f};
    const std::vector<float> fits(vertexCount, 0.5f);
    // In the last case the first item fits and the second does not. It can only pass if the
    // lengths of all items are checked before the first one is written.
    const struct {
        const char* name;
        std::vector<ClipboardItem> items;
        std::vector<std::string> message;
    } cases[] = {
        {"an influence shorter than the layer",
         {{1, std::vector<float>(10, 0.5f)}},
         {"influence 1", "10", "72"}},
        {"a mask longer than the mesh",
         {{PAINT_TARGET_MASK, std::vector<float>(73, 0.5f)}},
         {"mask", "73", "72"}},
        {"a fitting influence before a dq list that does not fit",
         {{1, fits}, {PAINT_TARGET_DQ, std::vector<float>(3, 0.5f)}},
         {"dq", "3", "72"}},
    };
    // The cases spell out 72 and 73, so they make sense only for a mesh of exactly this size. The
    // test stops here if the fixture's mesh ever changes.
    ASSERT_EQ(vertexCount, 72u);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        freshLayers();
        setState(*destination, state);
        // The items are set directly, since copying from a layer of this same mesh would give
        // lists that fit.
        clipboard.items = testCase.items;

        LayerWeightsChange record;
        try {
            clipboard.restoreTo(*destination, pasteReplace, record);
            ADD_FAILURE() << "the paste was accepted";
        } catch (const StatusException& error) {
            EXPECT_EQ(error.getStatus(), MStatus::kInvalidParameter);
            for (const std::string& part : testCase.message) {
                EXPECT_THAT(error.what(), testing::HasSubstr(part));
            }
        }
        expectState(*destination, state);
        // Checked separately because expectState accepts an extra influence whose weights are 0,
        // and a refused paste must not even add the mapping.
        EXPECT_FALSE(destination->influenceWeightList.hasLogicalInfluence(1));
        EXPECT_FALSE(record.isUndoable());
        EXPECT_EQ(record.influenceWeightsChange.numChanges() + record.maskChange.numChanges() +
                      record.dqWeightsChange.numChanges(),
                  0u);
        // The suspension must also be released when the paste leaves by an exception.
        EXPECT_EQ(manager.getSuspendState().getRefCount(), 0u);
    }
}

TEST(PasteOperationWords, OnlyTheThreePasteWordsAreRead) {
    const struct {
        const char* word;
        bool known;
        PasteOperation operation;
    } cases[] = {
        {"pasteReplace", true, pasteReplace},   {"pasteAdd", true, pasteAdd},
        {"pasteSubtract", true, pasteSubtract}, {"pasteadd", false, pasteSubtract},
        {"copy", false, pasteSubtract},         {"", false, pasteSubtract},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.word);
        // Unknown words must leave this starting value alone, which is why their rows expect
        // pasteSubtract. The row "pasteadd" shows that case matters.
        PasteOperation operation = pasteSubtract;
        EXPECT_EQ(pasteOperationFromWord(testCase.word, operation), testCase.known);
        EXPECT_EQ(operation, testCase.operation);
    }
}

} // namespace
