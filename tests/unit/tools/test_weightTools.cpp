// The layer weight tools of vlm2Tools on the skinned cylinder of the tools command tests (rings of 8
// vertices at y = -2, -1.5, ..., 2; joints at y = -2, 0 and 2, influences 0 > 1 > 2):
// "closestJoint" binds vertices to the nearest bone, "unifyWeights" gives patches of selected vertices
// their average. Each through the command with undo and redo, and the selection rules through direct
// calls with hand-made selection weights.
#include "core/SelectionWeight.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/tools/assignToClosestJoint.h"
#include "core/tools/unifyWeights.h"
#include "tools/toolsCommandFixture.h"

#include <host/commands/UndoQueue.h>
#include <maya/MFnMesh.h>
#include <maya/MPoint.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Row = std::vector<float>;

// Every weight of the layer for the given influences, vertex-major; a missing column reads as zeros.
std::vector<float> layerWeights(const SkinLayer& layer, const std::vector<unsigned int>& influences) {
    const InfluenceWeightsMap& map = layer.influenceWeightList;
    std::vector<float> weights;
    for (unsigned int v = 0; v < map.getNumVerts(); v++) {
        for (unsigned int influence : influences) {
            const float* weight = map.getLogicalInfluence(influence, v);
            weights.push_back(weight != nullptr ? *weight : 0.0f);
        }
    }
    return weights;
}

std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
    std::vector<uint32_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

// Gives the layer columns for the influences (in this order) and row(v) as the weights of every vertex.
void setRows(SkinLayer& layer, const std::vector<unsigned int>& influences,
             const std::function<Row(unsigned int)>& row) {
    InfluenceWeightsMap& map = layer.influenceWeightList;
    for (unsigned int influence : influences) {
        map.addInfluenceMapping(influence);
    }
    for (unsigned int v = 0; v < map.getNumVerts(); v++) {
        const Row values = row(v);
        for (size_t k = 0; k < influences.size(); k++) {
            *map.getLogicalInfluence(influences[k], v) = values[k];
        }
    }
}

Row rowOf(const SkinLayer& layer, unsigned int v, const std::vector<unsigned int>& influences) {
    Row row;
    for (unsigned int influence : influences) {
        const float* weight = layer.influenceWeightList.getLogicalInfluence(influence, v);
        row.push_back(weight != nullptr ? *weight : 0.0f);
    }
    return row;
}

void expectRow(const Row& actual, const Row& expected, unsigned int v) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < expected.size(); k++) {
        EXPECT_NEAR(actual[k], expected[k], 1e-6f) << "vertex " << v << ", column " << k;
    }
}

const std::vector<unsigned int> ALL_INFLUENCES = {0, 1, 2};

class WeightToolsTest : public ToolsCommandTest {
protected:
    void SetUp() override {
        ToolsCommandTest::SetUp();
        ok("select -cl");
        own = target->getRootLayer()->getChildren().at(0);
    }

    SkinLayer& newLayer(const std::string& name) {
        addLayer(*target, name);
        return *target->getRootLayer()->getChildren().back();
    }

    std::string layerDocument(const char* tool, const SkinLayer& layer, const std::string& more) const {
        return std::string(R"({"tool": ")") + tool + R"(", "target": ")" + targetMesh +
               R"(", "layer": )" + std::to_string(layer.getId()) + more + "}";
    }

    // The height of a vertex of the bind pose.
    double heightOf(unsigned int v) {
        MPoint point;
        EXPECT_TRUE(MFnMesh(target->getInputMesh()).getPoint(static_cast<int>(v), point));
        return point.y;
    }

    SelectionWeight selectionOf(const std::function<float(unsigned int)>& weight) const {
        SelectionWeight selection;
        selection.weights.resize(vertexCount);
        for (unsigned int v = 0; v < vertexCount; v++) {
            selection.weights.set(v, weight(v));
        }
        return selection;
    }

    SkinLayer* own = nullptr;
};

// ---- closestJoint ----

class ClosestJointTest : public WeightToolsTest {};

struct NearestCase {
    const char* name;
    std::string influences;
    // The influence that must win at a vertex of the given height.
    std::function<unsigned int(double)> winner;
    bool prefilled;
};

TEST_F(ClosestJointTest, EachVertexGoesWhollyToTheNearestListedBone) {
    const std::vector<NearestCase> cases = {
        {"bones 0 and 1: below or above the middle joint", "[0, 1]",
         [](double y) { return y < 0 ? 0u : 1u; }, true},
        // Bone 0 still ends at joint 1 although 1 is not listed; past that end it is measured from its
        // start, so the middle ring goes to joint 2's tip (2.06 away) rather than to bone 0 (2.5).
        {"bone 0 and the tip 2: past a bone's end its length counts", "[0, 2]",
         [](double y) { return y < 0 ? 0u : 2u; }, true},
        {"one influence takes everything", "[1]", [](double) { return 1u; }, true},
        {"a layer without weights gets rows for the whole mesh", "[1, 0]",
         [](double y) { return y < 0 ? 0u : 1u; }, false},
    };
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(c.name);
        SkinLayer& layer = newLayer(c.name);
        if (c.prefilled) {
            // Influence 2 is in the layer in every case, listed or not.
            setRows(layer, {2, 0}, [](unsigned int v) { return Row{0.3f, 0.01f * static_cast<float>(v)}; });
        }
        const Outcome outcome = tools(layerDocument("closestJoint", layer, R"(, "influences": )" + c.influences));
        ASSERT_TRUE(outcome.status) << outcome.error;
        ASSERT_EQ(layer.influenceWeightList.getNumVerts(), vertexCount);
        for (unsigned int v = 0; v < vertexCount; v++) {
            const unsigned int winner = c.winner(heightOf(v));
            Row expected;
            for (unsigned int influence : ALL_INFLUENCES) {
                expected.push_back(influence == winner ? 1.0f : 0.0f);
            }
            expectRow(rowOf(layer, v, ALL_INFLUENCES), expected, v);
        }
    }
    // The last layer, on top of the stack and at full opacity, is what the skin cluster now holds.
    for (unsigned int v = 0; v < vertexCount; v++) {
        EXPECT_NEAR(clusterWeight(v, heightOf(v) < 0 ? 0 : 1), 1.0, 1e-6) << "vertex " << v;
    }
}

TEST_F(ClosestJointTest, TiesGoToTheInfluenceListedFirst) {
    // Joint 2's bind pivot moved onto joint 1's: bone 1 shrinks to a point there, the very point that
    // joint 2 (no children) is; every vertex is equally near both.
    MPlug bindPreMatrix = MFnDependencyNode(cluster).findPlug("bindPreMatrix", true);
    ASSERT_TRUE(bindPreMatrix.elementByLogicalIndex(2).setValue(bindPreMatrix.elementByLogicalIndex(1).asMObject()));
    for (const unsigned int first : {1u, 2u}) {
        const unsigned int second = 3u - first;
        SCOPED_TRACE(first);
        const Outcome outcome = tools(layerDocument(
            "closestJoint", *own,
            R"(, "influences": [)" + std::to_string(first) + ", " + std::to_string(second) + "]"));
        ASSERT_TRUE(outcome.status) << outcome.error;
        for (unsigned int v = 0; v < vertexCount; v++) {
            expectRow(rowOf(*own, v, {first, second}), {1.0f, 0.0f}, v);
        }
    }
}

TEST_F(ClosestJointTest, SelectionWeightBlendsTowardTheWinner) {
    setRows(*own, {0, 1}, [](unsigned int) { return Row{0.2f, 0.8f}; });
    const float weights[] = {0.0f, 0.25f, 1.0f};
    const SelectionWeight selection = selectionOf([&](unsigned int v) { return weights[v % 3]; });
    LayerWeightsChange change;
    change.setLayer(*own);
    ASSERT_TRUE(assignToClosestJoint(*own, change, {0, 1}, selection));

    // Indexed by selection weight (0, 0.25, 1), then by winner (0 below the middle joint, 1 above).
    const Row expected[3][2] = {
        {{0.2f, 0.8f}, {0.2f, 0.8f}},
        {{0.4f, 0.6f}, {0.15f, 0.85f}},
        {{1.0f, 0.0f}, {0.0f, 1.0f}},
    };
    for (unsigned int v = 0; v < vertexCount; v++) {
        expectRow(rowOf(*own, v, {0, 1}), expected[v % 3][heightOf(v) < 0 ? 0 : 1], v);
    }
}

TEST_F(ClosestJointTest, UndoRestoresEveryVertexBitForBitAndRedoReappliesIt) {
    setRows(*own, {2, 0}, [](unsigned int v) {
        return Row{0.1f + 0.003f * static_cast<float>(v), 1.0f / static_cast<float>(v + 3)};
    });
    const std::vector<float> before = layerWeights(*own, ALL_INFLUENCES);
    const size_t undoSteps = host::UndoQueue::instance().size();
    const Outcome outcome = tools(layerDocument("closestJoint", *own, R"(, "influences": [0, 1])"));
    ASSERT_TRUE(outcome.status) << outcome.error;
    EXPECT_EQ(host::UndoQueue::instance().size(), undoSteps + 1);
    const std::vector<float> after = layerWeights(*own, ALL_INFLUENCES);
    ASSERT_NE(bitsOf(after), bitsOf(before));

    for (int round = 0; round < 2; ++round) {
        ok("undo");
        EXPECT_EQ(bitsOf(layerWeights(*own, ALL_INFLUENCES)), bitsOf(before));
        EXPECT_GT(clusterWeight(0, 2), 0.0); // the skin cluster follows
        ok("redo");
        EXPECT_EQ(bitsOf(layerWeights(*own, ALL_INFLUENCES)), bitsOf(after));
        EXPECT_NEAR(clusterWeight(0, 2), 0.0, 1e-6);
    }
}

// ---- unifyWeights ----

class UnifyWeightsTest : public WeightToolsTest {};

// Ring r holds vertices 8r .. 8r + 7; rings 1 and 5 share no edge.
bool inRing(unsigned int v, unsigned int ring) {
    return v / 8 == ring;
}

struct UnifyCase {
    const char* name;
    std::map<unsigned int, float> selection; // every other vertex: 0
    std::map<unsigned int, Row> rows;        // every other vertex: (0, 0)
    UnifyWeightsOptions options;
    std::map<unsigned int, Row> expected; // every other vertex: unchanged
};

std::map<unsigned int, float> ringSelection(std::initializer_list<unsigned int> rings) {
    std::map<unsigned int, float> selection;
    for (unsigned int ring : rings) {
        for (unsigned int v = 8 * ring; v < 8 * ring + 8; v++) {
            selection[v] = 1.0f;
        }
    }
    return selection;
}

// Ring 1 alternates (1, 0) and (0, 1); ring 5 is all (1, 0).
std::map<unsigned int, Row> ringRows() {
    std::map<unsigned int, Row> rows;
    for (unsigned int v = 8; v < 16; v++) {
        rows[v] = v % 2 == 0 ? Row{1, 0} : Row{0, 1};
    }
    for (unsigned int v = 40; v < 48; v++) {
        rows[v] = Row{1, 0};
    }
    return rows;
}

std::map<unsigned int, Row> ringsTo(std::initializer_list<std::pair<unsigned int, Row>> rings) {
    std::map<unsigned int, Row> rows;
    for (const auto& [ring, row] : rings) {
        for (unsigned int v = 8 * ring; v < 8 * ring + 8; v++) {
            rows[v] = row;
        }
    }
    return rows;
}

TEST_F(UnifyWeightsTest, SelectedPatchesTakeTheirNormalisedAverage) {
    const UnifyWeightsOptions full{1.0f, false};
    const UnifyWeightsOptions single{1.0f, true};

    std::map<unsigned int, Row> halfway;
    for (unsigned int v = 8; v < 16; v++) {
        halfway[v] = v % 2 == 0 ? Row{0.75f, 0.25f} : Row{0.25f, 0.75f};
    }
    std::map<unsigned int, float> softFirst = ringSelection({1});
    softFirst[8] = 0.2f;
    std::map<unsigned int, Row> fifth = ringsTo({{1, {0.5f, 0.5f}}});
    fifth[8] = {0.9f, 0.1f}; // (1, 0) moved a fifth of the way to (0.5, 0.5)
    std::map<unsigned int, Row> zeroRows = ringRows();
    for (unsigned int v = 56; v < 64; v++) {
        zeroRows[v] = {0, 0};
    }
    // Vertex 9 (between 8 and 10 on ring 1) is selected too faintly to count.
    const std::map<unsigned int, float> split = {{8, 1.0f}, {9, 0.0005f}, {10, 1.0f}};
    const std::map<unsigned int, Row> splitRows = {{8, {1, 0}}, {9, {0.3f, 0.3f}}, {10, {0, 1}}};

    const std::vector<UnifyCase> cases = {
        {"two patches, each its own average", ringSelection({1, 5}), ringRows(), full,
         ringsTo({{1, {0.5f, 0.5f}}, {5, {1, 0}}})},
        {"single cluster mode: one average for both", ringSelection({1, 5}), ringRows(), single,
         ringsTo({{1, {0.75f, 0.25f}}, {5, {0.75f, 0.25f}}})},
        {"half the effect goes half way", ringSelection({1}), ringRows(), {0.5f, false}, halfway},
        {"no effect changes nothing", ringSelection({1}), ringRows(), {0.0f, false}, {}},
        {"a vertex selected at 0.2 moves a fifth", softFirst, ringRows(), full, fifth},
        {"a vertex below 0.001 keeps its row and splits the patch", split, splitRows, full, {}},
        {"in single cluster mode the split parts still share", split, splitRows, single,
         {{8, {0.5f, 0.5f}}, {10, {0.5f, 0.5f}}}},
        {"all-zero rows stay zero", ringSelection({1, 7}), zeroRows, full,
         ringsTo({{1, {0.5f, 0.5f}}, {7, {0, 0}}})},
    };
    for (const UnifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SkinLayer& layer = newLayer(c.name);
        setRows(layer, {0, 1}, [&](unsigned int v) {
            const auto row = c.rows.find(v);
            return row != c.rows.end() ? row->second : Row{0, 0};
        });
        const SelectionWeight selection = selectionOf([&](unsigned int v) {
            const auto weight = c.selection.find(v);
            return weight != c.selection.end() ? weight->second : 0.0f;
        });
        std::vector<Row> before;
        for (unsigned int v = 0; v < vertexCount; v++) {
            before.push_back(rowOf(layer, v, {0, 1}));
        }
        LayerWeightsChange change;
        change.setLayer(layer);
        ASSERT_TRUE(unifyWeights(layer, change, selection, c.options));
        for (unsigned int v = 0; v < vertexCount; v++) {
            const auto expected = c.expected.find(v);
            expectRow(rowOf(layer, v, {0, 1}), expected != c.expected.end() ? expected->second : before[v], v);
        }
    }
}

TEST_F(UnifyWeightsTest, TheCommandUnifiesTheHostSelectionAndUndoesBitForBit) {
    setRows(*own, {0, 1, 2}, [](unsigned int v) {
        return Row{0.7f - 0.001f * static_cast<float>(v), 0.2f, 0.1f + 0.001f * static_cast<float>(v)};
    });
    const std::vector<float> before = layerWeights(*own, ALL_INFLUENCES);

    // An integer 0 is an effect of zero, not an absent key: nothing moves.
    ok("select -r " + targetMesh + ".vtx[8:15] " + targetMesh + ".vtx[40:47]");
    Outcome outcome = tools(layerDocument("unifyWeights", *own, R"(, "overallEffect": 0)"));
    ASSERT_TRUE(outcome.status) << outcome.error;
    EXPECT_EQ(bitsOf(layerWeights(*own, ALL_INFLUENCES)), bitsOf(before));

    outcome = tools(layerDocument("unifyWeights", *own, R"(, "overallEffect": 1, "singleClusterMode": false)"));
    ASSERT_TRUE(outcome.status) << outcome.error;
    const std::vector<float> after = layerWeights(*own, ALL_INFLUENCES);
    // Each ring's rows sum to 1, so its average is its plain mean: ring 1 around v = 11.5, ring 5
    // around v = 43.5; the unselected rings keep their rows.
    for (unsigned int v = 0; v < vertexCount; v++) {
        const float centre = inRing(v, 1) ? 11.5f : inRing(v, 5) ? 43.5f : static_cast<float>(v);
        expectRow(rowOf(*own, v, ALL_INFLUENCES), {0.7f - 0.001f * centre, 0.2f, 0.1f + 0.001f * centre}, v);
    }

    for (int round = 0; round < 2; ++round) {
        ok("undo");
        EXPECT_EQ(bitsOf(layerWeights(*own, ALL_INFLUENCES)), bitsOf(before));
        ok("redo");
        EXPECT_EQ(bitsOf(layerWeights(*own, ALL_INFLUENCES)), bitsOf(after));
    }
}

TEST_F(UnifyWeightsTest, ALayerWithoutWeightsIsLeftAsItIs) {
    const Outcome outcome = tools(layerDocument("unifyWeights", *own, ""));
    ASSERT_TRUE(outcome.status) << outcome.error;
    EXPECT_FALSE(own->influenceWeightList.isInitialized());
}

// ---- floodWeights ----

class FloodWeightsTest : public WeightToolsTest {
protected:
    static std::string paintKeys(int mode, const char* influence, int iterations = 1) {
        return R"(, "mode": )" + std::to_string(mode) + R"(, "intensity": 0.5, "iterations": )" +
               std::to_string(iterations) +
               R"(, "influencesLimit": 0, "mirror": false, "distributeRemovedWeight": false, )"
               R"("fixedInfluencesPerVertex": false, "influence": )" + influence;
    }
};

// One stamp over the selection: selected vertices are painted at full opacity, the others not at all;
// one undo restores the layer bit for bit. A mask flood creates the mask.
TEST_F(FloodWeightsTest, TheSelectionIsPaintedInOneUndoableStep) {
    setRows(*own, {0, 1, 2}, [](unsigned int) { return Row{0.7f, 0.2f, 0.1f}; });
    const std::vector<float> before = layerWeights(*own, ALL_INFLUENCES);

    ok("select -r " + targetMesh + ".vtx[8:15]");
    Outcome outcome = tools(layerDocument("floodWeights", *own, paintKeys(1, "2")));
    ASSERT_TRUE(outcome.status) << outcome.error;
    // replace 0.5 on influence 2: the other two shrink to fit, keeping their ratio 7 : 2.
    for (unsigned int v = 0; v < vertexCount; v++) {
        const Row expected = inRing(v, 1) ? Row{0.5f * 7 / 9, 0.5f * 2 / 9, 0.5f} : Row{0.7f, 0.2f, 0.1f};
        expectRow(rowOf(*own, v, ALL_INFLUENCES), expected, v);
    }
    const std::vector<float> after = layerWeights(*own, ALL_INFLUENCES);
    ok("undo");
    EXPECT_EQ(bitsOf(layerWeights(*own, ALL_INFLUENCES)), bitsOf(before));
    ok("redo");
    EXPECT_EQ(bitsOf(layerWeights(*own, ALL_INFLUENCES)), bitsOf(after));

    ok("select -cl");
    outcome = tools(layerDocument("floodWeights", *own, paintKeys(1, R"("mask")")));
    ASSERT_TRUE(outcome.status) << outcome.error;
    ASSERT_TRUE(own->maskWeights.isInitialized());
    EXPECT_FLOAT_EQ(own->maskWeights.getWeight(0), 0.5f);
    ok("undo");
    EXPECT_FALSE(own->maskWeights.isInitialized());
}

TEST_F(FloodWeightsTest, FloodsThatCannotPaintAreRefusedAndChangeNothing) {
    setRows(*own, {0, 1, 2}, [](unsigned int) { return Row{0.7f, 0.2f, 0.1f}; });
    const std::vector<float> before = layerWeights(*own, ALL_INFLUENCES);
    struct Case {
        const char* name;
        std::string keys;
        const char* message;
    };
    const std::vector<Case> cases{
        {"a mode outside 1..5", paintKeys(7, "0"), "paint mode 7 is not a paint mode"},
        {"no iterations", paintKeys(1, "0", 0), "\"iterations\" must be at least 1"},
        {"a name for the influence", paintKeys(1, R"("left")"), "\"influence\" must be null"},
        {"an influence the cluster lacks", paintKeys(1, "9"), "no influence 9"},
        {"replace without a target", paintKeys(1, "null"), "need an influence"},
        {"smoothing a missing mask", paintKeys(4, R"("mask")"), "no mask to scale, smooth or sharpen"},
        {"a missing key", R"(, "mode": 1, "intensity": 0.5, "influence": 0)", "\"iterations\" is required"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = tools(layerDocument("floodWeights", *own, c.keys));
        EXPECT_FALSE(outcome.status) << c.name;
        EXPECT_NE(outcome.error.find(c.message), std::string::npos) << c.name << ": " << outcome.error;
        EXPECT_EQ(bitsOf(layerWeights(*own, ALL_INFLUENCES)), bitsOf(before)) << c.name;
        EXPECT_FALSE(own->maskWeights.isInitialized()) << c.name;
    }
}

} // namespace
