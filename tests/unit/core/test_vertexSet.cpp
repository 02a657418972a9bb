// The flat vertex set against std::set under random inserts, clears of small and large sets, removals,
// growth, and the one value its table cannot hold.
#include "core/vertexSet.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>
#include <vector>

TEST(VertexSet, behavesAsASetThroughGrowthClearsAndRemovals) {
    std::mt19937 random(7);
    VertexSet set;
    std::set<unsigned int> reference;
    std::vector<unsigned int> order;
    const auto check = [&](const char* when) {
        ASSERT_EQ(set.size(), reference.size()) << when;
        EXPECT_EQ(std::vector<unsigned int>(set.begin(), set.end()), order) << when << ": insertion order";
        for (unsigned int v = 0; v < 3000; v += 7) {
            EXPECT_EQ(set.contains(v), reference.count(v) != 0) << when << " " << v;
        }
    };
    for (int round = 0; round < 6; round++) {
        // Rounds alternate small and large fills, so that clear takes both of its ways.
        const int count = round % 2 == 0 ? 20 : 2500;
        for (int i = 0; i < count; i++) {
            const unsigned int v = random() % 3000;
            const bool added = reference.insert(v).second;
            EXPECT_EQ(set.insert(v), added);
            if (added) {
                order.push_back(v);
            }
        }
        check("filled");
        if (round == 3) {
            set.removeIf([](unsigned int v) { return v % 3 == 0; });
            std::vector<unsigned int> kept;
            for (unsigned int v : order) {
                if (v % 3 != 0) {
                    kept.push_back(v);
                } else {
                    reference.erase(v);
                }
            }
            order = kept;
            check("after removeIf");
        }
        set.clear();
        reference.clear();
        order.clear();
        check("cleared");
    }

    const unsigned int largest = std::numeric_limits<unsigned int>::max();
    EXPECT_FALSE(set.contains(largest));
    EXPECT_TRUE(set.insert(largest));
    EXPECT_FALSE(set.insert(largest));
    EXPECT_TRUE(set.insert(0));
    EXPECT_TRUE(set.contains(largest));
    EXPECT_EQ(set.size(), 2u);
    set.clear();
    EXPECT_FALSE(set.contains(largest));
}
