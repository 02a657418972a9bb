/*
 * Pins down how a limiter cuts a weight row in place to its largest entries and scales the
 * survivors so that the row total stays the same. The row length is set once through prepare,
 * because applyLimit receives only a raw pointer and the limit; one prepare then serves many rows
 * of that length. Hand-written rows cover the edge cases, a full sort serves as reference for
 * lengths 1 to 40, and a death test covers a skipped prepare where assertions are compiled in.
 */
#include "core/weightsLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

TEST(WeightsLimit, KeepsTheLargestWeightsAndTheRowTotal) {
    struct Case {
        std::string name;
        std::vector<float> row;
        size_t numWeights;
        unsigned int limit;
        std::vector<float> expected;
    };
    // In the first case 0.8 of a total of 1.0 is kept, so the survivors grow by 1.25: 0.5 to 0.625
    // and 0.3 to 0.375. The all-zero row has nothing to scale by and must not turn into NaN.
    const std::vector<Case> cases = {
        {"drops the smallest", {0.5f, 0.3f, 0.2f}, 3, 2, {0.625f, 0.375f, 0}},
        {"largest may come last", {0.1f, 0.2f, 0.3f, 0.4f}, 4, 1, {0, 0, 0, 1.0f}},
        {"limit equal to the count", {0.5f, 0.3f, 0.2f}, 3, 3, {0.5f, 0.3f, 0.2f}},
        {"fewer weights than the limit", {0.5f, 0.3f}, 2, 3, {0.5f, 0.3f}},
        {"zeros stay zeros", {0, 0, 0}, 3, 1, {0, 0, 0}},
        {"an unnormalised total is kept", {0.2f, 0.1f, 0.1f}, 3, 1, {0.4f, 0, 0}},
        {"columns past numWeights are left alone", {0.1f, 0.6f, 0.3f, 0.9f}, 3, 1, {0, 1.0f, 0, 0.9f}},
    };
    for (const Case& c : cases) {
        WeightsLimit::Limiter limiter;
        limiter.prepare(c.numWeights);
        std::vector<float> row = c.row;
        limiter.applyLimit(row.data(), c.limit);
        ASSERT_EQ(row.size(), c.expected.size());
        for (size_t i = 0; i < row.size(); i++) {
            EXPECT_NEAR(row[i], c.expected[i], 1e-6) << c.name << ", column " << i;
        }
    }
}

TEST(WeightsLimit, LimiterIsReusedAcrossRows) {
    WeightsLimit::Limiter limiter;
    limiter.prepare(3);
    std::vector<float> first{0.2f, 0.3f, 0.5f};
    std::vector<float> second{0.6f, 0.1f, 0.3f};
    limiter.applyLimit(first.data(), 2);
    // The first row keeps columns 1 and 2, this one columns 0 and 2, so an ordering left over from
    // the first call would drop the largest weight.
    limiter.applyLimit(second.data(), 2);
    EXPECT_NEAR(first[0], 0, 1e-6);
    EXPECT_NEAR(first[2], 0.625f, 1e-6);
    EXPECT_NEAR(second[0], 0.6667f, 1e-4);
    EXPECT_NEAR(second[1], 0, 1e-6);
    EXPECT_NEAR(second[2], 0.3333f, 1e-4);
}

// Short rows, long rows, small and large limits: the result must match a full sort of the row.
TEST(WeightsLimit, MatchesAFullSortForEveryRowLengthAndLimit) {
    // The fixed seed repeats the same rows on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    for (unsigned int numWeights = 1; numWeights <= 40; numWeights++) {
        WeightsLimit::Limiter limiter;
        limiter.prepare(numWeights);
        for (unsigned int limit = 0; limit <= numWeights + 1; limit++) {
            std::vector<float> row(numWeights);
            for (float& w : row) {
                w = weight(random); // distinct with overwhelming probability: no ties at the cut-off
            }
            std::vector<unsigned int> order(numWeights);
            std::iota(order.begin(), order.end(), 0u);
            std::sort(order.begin(), order.end(),
                      [&](unsigned int a, unsigned int b) { return row[a] > row[b]; });
            std::vector<float> expected(numWeights, 0.0f);
            // Only a limit above the length skips scaling here. At limit 0 the loops below do not
            // run, so expected stays all zeros and nothing is divided by the zero kept sum.
            if (limit > numWeights) {
                expected = row;
            } else {
                float total = 0, kept = 0;
                for (unsigned int i = 0; i < numWeights; i++) {
                    total += row[i];
                }
                for (unsigned int i = 0; i < limit; i++) {
                    kept += row[order[i]];
                }
                for (unsigned int i = 0; i < limit; i++) {
                    expected[order[i]] = row[order[i]] * (total / kept);
                }
            }

            limiter.applyLimit(row.data(), limit);
            for (unsigned int i = 0; i < numWeights; i++) {
                ASSERT_NEAR(row[i], expected[i], 1e-5f)
                    << numWeights << " weights, limit " << limit << ", column " << i;
            }
        }
    }
}

#ifdef VELMORA_ASSERTIONS
TEST(WeightsLimitDeathTest, RequiresPrepare) {
    WeightsLimit::Limiter limiter;
    // Set directly, bypassing prepare, so that the length is known but the sorting buffer was
    // never sized to match.
    limiter.numWeights = 3;
    float row[3] = {0.5f, 0.3f, 0.2f};
    EXPECT_DEATH(limiter.applyLimit(row, 2), "sortingBuffer.size\\(\\) == numWeights");
}
#endif
