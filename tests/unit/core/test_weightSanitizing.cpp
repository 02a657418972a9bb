// Weights from outside (JSON text, stored layer data) are brought into the shape layer mixing relies
// on: values in [0, 1], no vertex summing above 1. Bad input must read and flatten into a skin cluster
// without tripping the mixing's checks (which abort in checked builds).
#include "core/JsonSerialization.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/flattener.h"
#include "core/layerDataStream.h"
#include "core/normalization.h"
#include "core/weightSanitizing.h"

#include "core/skinnedMeshFixture.h"
#include "core/weightMapTestSupport.h"
#include "layerDataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The double constants go through the conversion routes, while the float ones below are written
// straight into weight rows, where no narrowing step can catch them first.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();
constexpr float FLOAT_NAN = std::numeric_limits<float>::quiet_NaN();
constexpr float FLOAT_INFINITE = std::numeric_limits<float>::infinity();

// Each value takes two routes that must agree: unitValue in one step, and narrowToFloat followed
// by sanitizeWeights over the stored list. Comparison is exact, so 0.1 must come out as the float
// nearest to it, and 1e-300, too small for a float, as 0.
TEST(WeightSanitizing, SingleValuesAndListsAreClampedIntoTheUnitRange) {
    const struct {
        double value;
        float expected;
    } cases[] = {
        {0.25, 0.25f},     {0.0, 0.0f},          {1.0, 1.0f},    {2.0, 1.0f},
        {-0.5, 0.0f},      {1e300, 1.0f},        {-1e300, 0.0f}, {INFINITE, 1.0f},
        {-INFINITE, 0.0f}, {NOT_A_NUMBER, 0.0f}, {1e-300, 0.0f}, {0.1, 0.1f},
    };
    SkinLayerWeightList list;
    list.resize(sizeof(cases) / sizeof(cases[0]), 0.0f);
    for (unsigned int i = 0; i < list.getSize(); i++) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(WeightSanitizing::unitValue(cases[i].value), cases[i].expected);
        list.setWeight(i, WeightSanitizing::narrowToFloat(cases[i].value));
    }
    WeightSanitizing::sanitizeWeights(list);
    for (unsigned int i = 0; i < list.getSize(); i++) {
        EXPECT_EQ(list.getWeight(i), cases[i].expected) << "entry " << i << " from " << cases[i].value;
    }
}

// Entries are clamped before the row is scaled, so the proportions kept are those of the clamped
// row. {3, 1, 0} becomes {1, 1, 0}, sums to 2 and ends as {0.5, 0.5, 0}; scaling first would give
// {0.75, 0.25, 0}. Infinity counts as 1 and NaN as 0. A row below 1 is not scaled up: {-0.5, 0.5,
// 0.25} sums to 0.75 once clamped and stays there.
TEST(WeightSanitizing, RowsAboveOneAreScaledToOneKeepingTheirProportions) {
    const struct {
        std::vector<float> row;
        std::vector<float> expected;
    } cases[] = {
        {{0.5f, 0.25f, 0.0f}, {0.5f, 0.25f, 0.0f}},
        {{0.75f, 0.75f, 0.0f}, {0.5f, 0.5f, 0.0f}},
        {{3.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.0f}},
        {{-0.5f, 0.5f, 0.25f}, {0.0f, 0.5f, 0.25f}},
        {{FLOAT_INFINITE, FLOAT_NAN, 1.0f}, {0.5f, 0.0f, 0.5f}},
        {{0.6f, 0.3f, 0.3f}, {0.5f, 0.25f, 0.25f}},
    };
    InfluenceWeightsMap map;
    map.setNumVerts(sizeof(cases) / sizeof(cases[0]));
    // Logical indices are unsorted and have gaps on purpose. A row is as wide as the number of
    // mappings, three here, and the test addresses it by column rather than by logical index. The
    // mappings must exist before the rows are filled below.
    for (unsigned int logical : {4u, 0u, 9u}) {
        map.addInfluenceMapping(logical);
    }
    for (unsigned int v = 0; v < map.getNumVerts(); v++) {
        std::copy(cases[v].row.begin(), cases[v].row.end(), map.getVertWeights(v));
    }
    WeightSanitizing::sanitizeWeights(map);
    for (unsigned int v = 0; v < map.getNumVerts(); v++) {
        const std::vector<float> row(map.getVertWeights(v), map.getVertWeights(v) + 3);
        for (unsigned int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(row[i], cases[v].expected[i]) << "vertex " << v << ", column " << i;
        }
    }
}

TEST(WeightSanitizing, RowsOfManyInfluencesEndWithinTheMixingBound) {
    // Dividing by the sum alone leaves some of these float sums above 1.000001.
    constexpr unsigned int INFLUENCES = 1000;
    constexpr unsigned int VERTICES = 64;
    // Values step through 0.00 to 1.00 in hundredths, repeating every 101 influences, so a row
    // sums to roughly 500. They already lie in [0, 1], so clamping changes nothing and the
    // expected result is simply each value's share of its row.
    auto original = [](unsigned int v, unsigned int i) { return float((i * 7 + v * 13) % 101) / 100.0f; };
    InfluenceWeightsMap map;
    map.setNumVerts(VERTICES);
    map.reserveInfluenceMappingMemory(INFLUENCES, false);
    // Influences are added in index order, so column i is logical influence i. Each column is
    // filled as soon as it is added, which relies on later mappings leaving earlier columns
    // intact.
    for (unsigned int i = 0; i < INFLUENCES; i++) {
        map.addInfluenceMapping(i);
        for (unsigned int v = 0; v < VERTICES; v++) {
            *map.getVertWeights(v, i) = original(v, i);
        }
    }
    WeightSanitizing::sanitizeWeights(map);
    for (unsigned int v = 0; v < VERTICES; v++) {
        // Mixing sums in lanes, other code in index order: the bound holds either way.
        const float sum = calcWeightSum(map.getVertWeights(v), INFLUENCES);
        const float laneSum = calcWeightSumInLanes(map.getVertWeights(v), INFLUENCES);
        EXPECT_TRUE(isNormalized(sum)) << "vertex " << v << " sums to " << sum;
        EXPECT_TRUE(isNormalized(laneSum)) << "vertex " << v << " sums in lanes to " << laneSum;
        // The checks above only limit the sum from above; this one also catches a correction that
        // shrinks the row too far.
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        // Proportions kept: each weight is its share of the original row.
        double originalSum = 0;
        // Summed in double so that the reference share does not carry the float rounding error
        // this test is about.
        for (unsigned int i = 0; i < INFLUENCES; i++) {
            originalSum += original(v, i);
        }
        double largestDeviation = 0;
        for (unsigned int i = 0; i < INFLUENCES; i++) {
            const double share = original(v, i) / originalSum;
            largestDeviation = std::max(largestDeviation, std::fabs(*map.getVertWeights(v, i) - share));
        }
        // Shares are at most about 1 / 500 = 0.002, so the tolerance has to be far smaller than
        // that to notice a correction dumped on a single weight.
        EXPECT_LT(largestDeviation, 1e-7) << "vertex " << v;
    }
}

// A manager bound to the skinned cylinder, with one layer under the root.
class SanitizedInputTest : public SkinnedCylinderTest {
protected:
    void SetUp() override {
        SkinnedCylinderTest::SetUp();
        // Binding needs the skin cluster, so it has to follow the base class's SetUp.
        bindManager(manager);
    }

    // Each call appends after the existing children, so layers stand under the root in the order
    // of the calls. The manager keeps the layer; callers only borrow the reference.
    SkinLayer& addLayer() {
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        return *layer;
    }

    // Mixes every layer into the skin cluster again.
    void flattenAll() {
        // Declared before the loop so that it outlives all the change marks, and gone when the
        // function returns, before a caller reads the cluster's weights.
        FlushUpdates flush(manager);
        for (SkinLayer* layer : manager.getRootLayer()->getChildren()) {
            layer->wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
        }
    }

    // What the skin cluster received can itself be mixed again: weights in [0, 1], rows within 1.
    void expectMixableClusterWeights() {
        // The weights come as one flat array, a row per vertex, so influence i of vertex v is at v
        // * influences + i. The remainder check makes sure the division gives whole rows.
        const MDoubleArray weights = clusterWeights();
        ASSERT_EQ(weights.length() % vertexCount, 0u);
        const unsigned int influences = weights.length() / vertexCount;
        for (unsigned int v = 0; v < vertexCount; v++) {
            double sum = 0;
            for (unsigned int i = 0; i < influences; i++) {
                const double weight = weights[v * influences + i];
                // Written as two comparisons that must both hold, so a NaN weight fails as well.
                EXPECT_TRUE(weight >= 0.0 && weight <= 1.0) << "vertex " << v << ": " << weight;
                sum += weight;
            }
            EXPECT_LE(sum, 1.000001) << "vertex " << v;
        }
    }

    // The same text for every vertex: "x,x,...,x".
    std::string everyVertex(const std::string& value) const {
        // Starts with one value and adds vertexCount - 1 more, each behind its comma, so the JSON
        // array gets exactly one entry per vertex and no trailing comma.
        std::string values = value;
        for (unsigned int v = 1; v < vertexCount; v++) {
            values += "," + value;
        }
        return values;
    }

    SkinLayerManager manager;
};

// JSON numbers cannot spell NaN or infinity, so these cases use finite values only, up to 1e300,
// which fits a double but not a float.
TEST_F(SanitizedInputTest, JsonWeightsAndOpacityOutOfRangeReadAndFlatten) {
    const struct {
        const char* description;
        const char* weight0;
        const char* weight1;
        const char* opacity;
        float expected0;
        float expected1;
        float expectedOpacity;
    } cases[] = {
        {"weight above 1, opacity 5", "2.0", "0", "5.0", 1.0f, 0.0f, 1.0f},
        {"negative weight and opacity", "-0.5", "0.5", "-2.0", 0.0f, 0.5f, 0.0f},
        {"beyond float range", "1e300", "0", "1e300", 1.0f, 0.0f, 1.0f},
        {"beyond float range, negative", "-1e300", "0.25", "0.5", 0.0f, 0.25f, 0.5f},
        {"row summing above 1", "0.75", "0.75", "1.0", 0.5f, 0.5f, 1.0f},
        {"above 1 and summing above 1", "3.0", "1", "0.75", 0.5f, 0.5f, 0.75f},
    };
    // Both layers read the description, so that a repaired layer is also mixed over another one.
    SkinLayer& base = addLayer();
    // Both layers are reused for all cases, so each read must also replace what the previous case
    // left, such as the opacity of 0 after the second one.
    SkinLayer& layer = addLayer();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.description);
        for (SkinLayer* each : {&base, &layer}) {
            rapidjson::Document document;
            // The first case yields {"opacity": 5.0, "influences": {"0": [2.0,2.0,...], "1":
            // [0,0,...]}}.
            document.Parse((std::string(R"({"opacity": )") + testCase.opacity + R"(, "influences": {"0": [)" +
                            everyVertex(testCase.weight0) + R"(], "1": [)" + everyVertex(testCase.weight1) +
                            "]}}")
                               .c_str());
            ASSERT_FALSE(document.HasParseError());
            std::string error;
            ASSERT_TRUE(JsonSerialization::unserializeLayer(document, *each, &error)) << error;
        }
        // Exact comparison works because the scaled cases divide evenly in binary: 0.75 / 1.5 and
        // 1 / 2 are both 0.5.
        EXPECT_EQ(column(layer.influenceWeightList, 0), std::vector<float>(vertexCount, testCase.expected0));
        EXPECT_EQ(column(layer.influenceWeightList, 1), std::vector<float>(vertexCount, testCase.expected1));
        EXPECT_EQ(layer.getOpacity(), testCase.expectedOpacity);
        expectMixableClusterWeights();
    }
}

TEST_F(SanitizedInputTest, StoredMaskDqWeightsAndOpacityOutOfRangeLoadAndFlatten) {
    // One layer: opacity 5; mask 2, NaN, -1, 0.5 in turn; dq 3 and NaN; influence 0 at 3 and 0.75,
    // influence 1 at 1e300 and 0.75 (rows far above 1, and 1.5).
    const double maskValues[] = {2.0, NOT_A_NUMBER, -1.0, 0.5};
    // The order of the writes is the format, so fields cannot be swapped. Mask and dq weights each
    // carry their own count; the influence block gives vertex count and influence count once, then
    // a logical index before each column. Values are written as doubles, so 1e300 reaches the
    // loader unnarrowed.
    StreamBuilder stream;
    stream.u32(vertexCount).u32(1);
    stream.text("damaged").u32(1).f64(5.0);
    stream.u32(vertexCount);
    for (unsigned int v = 0; v < vertexCount; v++) {
        stream.f64(maskValues[v % 4]);
    }
    stream.u32(vertexCount);
    for (unsigned int v = 0; v < vertexCount; v++) {
        stream.f64(v % 2 == 0 ? 3.0 : NOT_A_NUMBER);
    }
    stream.u32(vertexCount).u32(2);
    stream.u32(0);
    for (unsigned int v = 0; v < vertexCount; v++) {
        stream.f64(v % 2 == 0 ? 3.0 : 0.75);
    }
    stream.u32(1);
    for (unsigned int v = 0; v < vertexCount; v++) {
        stream.f64(v % 2 == 0 ? 1e300 : 0.75);
    }
    stream.flag(false).flag(false).flag(false).u32(0);
    stream.u32(0).u32(0).f64(0.0).f64(0.1).text("x").text("closestPoint").u32(0);
    const std::string bytes = stream.bytes();

    ASSERT_EQ(loadManager(manager, bytes.data(), bytes.size(), LayerDataFormat::CurrVersion), 0u);
    ASSERT_EQ(manager.getRootLayer()->getChildren().size(), 1u);
    const SkinLayer& layer = *manager.getRootLayer()->getChildren().front();
    EXPECT_EQ(layer.getOpacity(), 1.0f);
    const float expectedMask[] = {1.0f, 0.0f, 0.0f, 0.5f};
    // The mask pattern repeats every four vertices and the others every two, so four vertices
    // cover all combinations.
    for (unsigned int v = 0; v < 4; v++) {
        EXPECT_EQ(layer.maskWeights.getWeight(v), expectedMask[v]);
        EXPECT_EQ(layer.dqWeights.getWeight(v), v % 2 == 0 ? 1.0f : 0.0f);
        // Even and odd vertices reach 0.5 differently: 3 and 1e300 are clamped to 1 and 1, then
        // halved, while 0.75 and 0.75 are only divided by their sum of 1.5.
        EXPECT_EQ(*layer.influenceWeightList.getLogicalInfluence(0, v), 0.5f);
        EXPECT_EQ(*layer.influenceWeightList.getLogicalInfluence(1, v), 0.5f);
    }
    flattenAll();
    expectMixableClusterWeights();
}

} // namespace
