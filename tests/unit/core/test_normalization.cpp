/*
 * Builds small weight maps, runs a normalization rule on one vertex's row, and compares the row
 * left behind with the expected one. The singleRow helper makes a one-vertex map, the rule changes
 * it in place, and expectRow reads it back through rowOf and compares with a tolerance. The
 * comparison helpers and the two sum functions are tested on plain floats, without a map. The
 * masked rules take a bool array with one entry per column, usually built by makeMask.
 */
#include "core/normalization.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One vertex whose row holds the given weights, one mapped column per weight.
InfluenceWeightsMap singleRow(const std::vector<float>& row) {
    InfluenceWeightsMap map;
    map.setNumVerts(1);
    // Each column is mapped before its weight is written, and weights already written must survive
    // the mapping of the next column. Column i maps influence i here, so column and influence
    // numbers can be used alike.
    for (unsigned int i = 0; i < row.size(); i++) {
        map.addInfluenceMapping(i);
        *map.getVertWeights(0, i) = row[i];
    }
    return map;
}

std::vector<float> rowOf(const InfluenceWeightsMap& map, unsigned int v = 0) {
    const Weight* row = map.getVertWeights(v);
    return std::vector<float>(row, row + map.getNumInfluences());
}

void expectRow(const InfluenceWeightsMap& map, const std::vector<float>& expected, const std::string& name) {
    const std::vector<float> actual = rowOf(map);
    // A fatal assertion leaves this helper, which keeps the loop below from indexing past a
    // shorter row. The calling test still goes on to its next case.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << name << ", column " << i;
    }
}

} // namespace

TEST(WeightComparisons, TolerancesAreStrictAndInFloat) {
    EXPECT_TRUE(isNormalized(1.0f));
    EXPECT_TRUE(isNormalized(1.0000005f));
    // Floats just above 1 are 2^-23 apart, so 1.000001f is stored as 1 plus 8 steps, about
    // 0.00000095 more. That is why it passes even a strict bound of one millionth.
    EXPECT_TRUE(isNormalized(1.000001f));
    EXPECT_FALSE(isNormalized(1.00001f));

    EXPECT_TRUE(isCloseTo(1.0f, 1.0000005f));
    EXPECT_FALSE(isCloseTo(1.0f, 1.000002f));
    EXPECT_FALSE(isCloseTo(0.0, SMALL_NUMBER_LAMBDA)); // the bounds are excluded
    EXPECT_TRUE(isCloseToZero(-0.0000009));
    EXPECT_FALSE(isCloseToZero(0.00001f));

    const float weights[] = {0.25f, 0.5f, 0.125f};
    // These fractions are exact in binary, so the sum can be compared without a tolerance.
    EXPECT_EQ(calcWeightSum(weights, 3), 0.875f);
    EXPECT_EQ(calcWeightSum(weights, 0), 0.0f);
}

// The lane sum must visit every weight once, whole blocks of eight and the rest after them alike:
// whole numbers keep every partial sum exact, so any order gives n(n + 1) / 2.
TEST(WeightComparisons, LaneSumCoversEveryWeight) {
    std::vector<float> weights;
    // Counts from 0 to 70 give each possible remainder after blocks of eight, with up to eight
    // whole blocks before it. For 11 weights, one block sums to 36 and the rest 9 + 10 + 11 to 30,
    // which makes 66 = 11 * 12 / 2.
    for (unsigned int count = 0; count <= 70; count++) {
        EXPECT_EQ(calcWeightSumInLanes(weights.data(), count), static_cast<float>(count * (count + 1) / 2))
            << count << " weights";
        // Added after the check, so each pass starts with exactly the weights 1 to count, and the
        // first pass with none.
        weights.push_back(static_cast<float>(count + 1));
    }
}

TEST(Normalization, MakeMask) {
    auto all = Normalization::makeMask(3);
    EXPECT_TRUE(all[0] && all[1] && all[2]);

    auto skipOne = Normalization::makeMask(3, 1);
    EXPECT_TRUE(skipOne[0]);
    EXPECT_FALSE(skipOne[1]);
    EXPECT_TRUE(skipOne[2]);
}

TEST(Normalization, RowRules) {
    using namespace Normalization;
    // The lambdas below capture these masks by reference and pass on raw pointers, so the masks
    // must stay alive until the last case has run.
    const auto skipFirstOf3 = makeMask(3, 0);
    const auto skipFirstOf2 = makeMask(2, 0);
    struct Case {
        std::string name;
        std::vector<float> row;
        std::function<void(InfluenceWeightsMap&)> rule;
        std::vector<float> expected;
    };
    // In the masked cap, 0.6 stays and leaves 0.4 of the limit 1 for the others. They sum to 1.0,
    // so 0.5 becomes 0.5 * 0.4 = 0.2. Scaling cannot raise a row of zeros, which is why those
    // cases stay at zero instead of reaching the target.
    const std::vector<Case> cases = {
        {"exact sum scales up", {0.2f, 0.2f}, [](auto& m) { normalizeToExactSum(m, 0, 1); }, {0.5f, 0.5f}},
        {"exact sum scales down", {0.6f, 0.9f}, [](auto& m) { normalizeToExactSum(m, 0, 1); }, {0.4f, 0.6f}},
        {"exact sum of zeros stays zero", {0, 0}, [](auto& m) { normalizeToExactSum(m, 0, 1); }, {0, 0}},
        {"a tiny target clears the row",
         {0.3f, 0.2f},
         [](auto& m) { normalizeToExactSum(m, 0, 0.0000005f); },
         {0, 0}},
        {"cap leaves a smaller row",
         {0.3f, 0.3f},
         [](auto& m) { capWeightsToMaxValue(m, 0, 1); },
         {0.3f, 0.3f}},
        {"cap scales a larger row down",
         {0.8f, 0.8f},
         [](auto& m) { capWeightsToMaxValue(m, 0, 1); },
         {0.5f, 0.5f}},
        {"masked cap keeps the skipped column",
         {0.6f, 0.5f, 0.5f},
         [&](auto& m) { capWeightsToMaxValue_masked<true>(m, 0, 1, skipFirstOf3.get()); },
         {0.6f, 0.2f, 0.2f}},
        {"masked cap with no room left clears the others",
         {1.0f, 0.5f, 0.5f},
         [&](auto& m) { capWeightsToMaxValue_masked<true>(m, 0, 1, skipFirstOf3.get()); },
         {1.0f, 0, 0}},
        {"masked cap leaves a row that fits",
         {0.5f, 0.1f, 0.1f},
         [&](auto& m) { capWeightsToMaxValue_masked<true>(m, 0, 1, skipFirstOf3.get()); },
         {0.5f, 0.1f, 0.1f}},
        {"masked exact sum fills the others",
         {0.3f, 0.1f},
         [&](auto& m) { normalizeToExactSum_masked<true>(m, 0, 1, skipFirstOf2.get()); },
         {0.3f, 0.7f}},
        {"masked exact sum cannot fill zeros",
         {0.3f, 0},
         [&](auto& m) { normalizeToExactSum_masked<true>(m, 0, 1, skipFirstOf2.get()); },
         {0.3f, 0}},
        {"only-masked cap ignores the other columns",
         {0.9f, 0.6f, 0.6f},
         [&](auto& m) {
             // With the template argument false, the columns flagged false are capped. Their sum
             // 1.5 is scaled by 2/3 to 0.6 and 0.4, while the third keeps 0.6 and does not count
             // towards the limit.
             const bool capFirstTwo[] = {false, false, true};
             capWeightsToMaxValue_onlyMasked<false>(m, 0, 1, capFirstTwo);
         },
         {0.6f, 0.4f, 0.6f}},
    };
    for (const Case& c : cases) {
        InfluenceWeightsMap map = singleRow(c.row);
        c.rule(map);
        expectRow(map, c.expected, c.name);
    }
}

TEST(Normalization, RulesTouchOnlyTheirOwnRow) {
    InfluenceWeightsMap map;
    map.setNumVerts(2);
    map.addInfluenceMapping(0);
    map.addInfluenceMapping(1);
    for (unsigned int v = 0; v < 2; v++) {
        *map.getVertWeights(v, 0) = 0.8f;
        *map.getVertWeights(v, 1) = 0.8f;
    }
    Normalization::capWeightsToMaxValue(map, 1, 1);
    // Compared exactly, because a row the rule was not asked to change must keep its very bits.
    EXPECT_EQ(rowOf(map, 0), (std::vector<float>{0.8f, 0.8f}));
    EXPECT_EQ(rowOf(map, 1), (std::vector<float>{0.5f, 0.5f}));
}

#ifdef VELMORA_ASSERTIONS
TEST(NormalizationDeathTest, Preconditions) {
    InfluenceWeightsMap map = singleRow({0.5f, 0.5f});
    const auto mask = Normalization::makeMask(2, 0);
    // The death check runs the statement in a child process, so the failing assertion does not end
    // the test program. The target sum of 0 breaks the precondition here, not the row.
    EXPECT_DEATH(Normalization::normalizeToExactSum_masked<true>(map, 0, 0, mask.get()),
                 "totalSum > SMALL_NUMBER_LAMBDA");
    EXPECT_DEATH(Normalization::makeMask(2, 2), "skippedElement < size");
}
#endif
