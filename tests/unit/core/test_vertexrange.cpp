/*
 * Checks the two forms of VertexRange, a half-open interval of vertices and a set of single
 * indices, and the slices and iterators that walk them. The indexed form keeps a sorted cache
 * beside its set: adding a new member makes it stale, and it must be rebuilt before a sorted or
 * sliced walk. The helpers build ranges of either form, and sortedMembers reads them back through
 * the unsorted walk, so membership can be compared without a valid cache.
 */
#include "core/vertexrange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <vector>

namespace {

VertexRange indexed(std::initializer_list<unsigned int> members, unsigned int changeType = 0) {
    VertexRange range;
    for (unsigned int v : members) {
        range.addVertex(v);
    }
    range.changeType = changeType;
    return range;
}

VertexRange allVerts(unsigned int count, unsigned int changeType = 0) {
    VertexRange range;
    range.setToAllVerts(count);
    range.changeType = changeType;
    return range;
}

std::vector<unsigned int> sortedMembers(const VertexRange& range) {
    std::vector<unsigned int> members;
    range.forEach([&](unsigned int v) { members.push_back(v); });
    std::sort(members.begin(), members.end());
    return members;
}

// Half-open: `to` is left out. It must not be below `from`, as the unsigned difference would wrap
// to a huge size.
std::vector<unsigned int> sequence(unsigned int from, unsigned int to) {
    std::vector<unsigned int> values(to - from);
    std::iota(values.begin(), values.end(), from);
    return values;
}

} // namespace

TEST(VertexRange, DefaultAndResetAreEmptyIndexed) {
    VertexRange range;
    EXPECT_TRUE(range.empty());
    EXPECT_TRUE(range.isIndexed());
    EXPECT_EQ(range.size(), 0u);

    // Gives the range the other form and all change bits first, so that reset has something to
    // undo.
    range.setToAllVerts(5);
    range.changeType = VertexRange::CHANGE_TYPE_ALL;
    range.reset();
    EXPECT_TRUE(range.empty());
    EXPECT_TRUE(range.isIndexed());
    EXPECT_EQ(range.changeType, 0u);
    EXPECT_FALSE(range.sortedValuesCacheValid);
}

TEST(VertexRange, AllVertsIsTheRangeForm) {
    VertexRange range = indexed({3, 4}, VertexRange::CHANGE_TYPE_DQ);

    // Switching to the interval form drops the members 3 and 4 but leaves the change bits alone.
    range.setToAllVerts(10);
    EXPECT_FALSE(range.isIndexed());
    EXPECT_FALSE(range.empty());
    EXPECT_EQ(range.size(), 10u);
    EXPECT_TRUE(range.contains(0));
    EXPECT_TRUE(range.contains(9));
    EXPECT_FALSE(range.contains(10));
    EXPECT_EQ(range.changeType, VertexRange::CHANGE_TYPE_DQ);
    // Vertex 4 already lies inside the interval, so nothing is added and the form stays.
    EXPECT_FALSE(range.addVertex(4));
    EXPECT_EQ(sortedMembers(range), sequence(0, 10));

    // An interval of no vertices falls back to the empty indexed form.
    range.setToAllVerts(0);
    EXPECT_TRUE(range.empty());
    EXPECT_TRUE(range.isIndexed());
    EXPECT_FALSE(range.contains(3)); // the old members are gone
}

TEST(VertexRange, AddVertexInvalidatesTheSortedCacheOnlyForNewMembers) {
    VertexRange range = indexed({8, 2, 5});
    range.rebuildSortedCache();
    EXPECT_EQ(range.sortedValues, (std::vector<unsigned int>{2, 5, 8}));

    // A duplicate leaves the set as it was, so the cache still matches and need not be rebuilt.
    EXPECT_FALSE(range.addVertex(5));
    EXPECT_TRUE(range.sortedValuesCacheValid);

    EXPECT_TRUE(range.addVertex(1));
    EXPECT_FALSE(range.sortedValuesCacheValid);
    EXPECT_TRUE(range.contains(1));
    EXPECT_FALSE(range.contains(3));

    range.rebuildSortedCache();
    std::vector<unsigned int> visited;
    range.forEachSorted([&](unsigned int v) { visited.push_back(v); });
    EXPECT_EQ(visited, (std::vector<unsigned int>{1, 2, 5, 8}));
}

TEST(VertexRange, ChangeTypeBits) {
    const VertexRange range = indexed({1}, VertexRange::CHANGE_TYPE_MASK | VertexRange::CHANGE_TYPE_DQ);
    // One shared bit is enough: the range has mask and dq, the question is weights or mask, and
    // mask matches.
    EXPECT_TRUE(range.isChangeType(VertexRange::CHANGE_TYPE_WEIGHTS | VertexRange::CHANGE_TYPE_MASK));
    EXPECT_FALSE(range.isChangeType(VertexRange::CHANGE_TYPE_WEIGHTS));
    EXPECT_TRUE(VertexSubrange::all(range).isChangeType(VertexRange::CHANGE_TYPE_DQ));
    EXPECT_EQ(VertexRange::CHANGE_TYPE_ALL, 7u);
}

TEST(VertexRange, ExtendWith) {
    const unsigned int W = VertexRange::CHANGE_TYPE_WEIGHTS, M = VertexRange::CHANGE_TYPE_MASK;
    struct Case {
        const char* name;
        VertexRange target;
        VertexRange other;
        bool indexed;
        std::vector<unsigned int> members;
        unsigned int changeType;
    };
    // The target's form decides the result, unless the target is empty. An interval cannot hold a
    // gap, so it grows to span both sides: 15 added to 0..9 ends at 16 and takes in 10 to 14 as
    // well. An empty target becomes a copy of the other range, change bits included, so its own W
    // is lost instead of being joined with M.
    const std::vector<Case> cases = {
        {"range by disjoint range takes the hull", allVerts(10, W),
         [] {
             // The bounds are set by hand because setToAllVerts starts at 0. Joined with 0..9,
             // this gives 0..29, including 10 to 19, which neither range held.
             VertexRange r;
             r.changedFrom = 20;
             r.changedTo = 30;
             r.changeType = M;
             return r;
         }(),
         false, sequence(0, 30), W | M},
        {"range by set grows to the set's largest member", allVerts(10, W), indexed({15}, M), false,
         sequence(0, 16), W | M},
        {"set by set is the union", indexed({1, 5}, W), indexed({5, 9}, W), true, {1, 5, 9}, W},
        {"set by range adds every vertex", indexed({7}, M), allVerts(3, W), true, {0, 1, 2, 7}, W | M},
        {"empty by set copies it", indexed({}, W), indexed({4, 2}, M), true, {2, 4}, M},
        {"empty by range copies it", VertexRange(), allVerts(4, M), false, sequence(0, 4), M},
    };
    for (const Case& c : cases) {
        VertexRange target = c.target;
        target.extendWith(c.other);
        EXPECT_EQ(target.isIndexed(), c.indexed) << c.name;
        EXPECT_EQ(target.size(), c.members.size()) << c.name;
        EXPECT_EQ(sortedMembers(target), c.members) << c.name;
        EXPECT_EQ(target.changeType, c.changeType) << c.name;
    }
}

TEST(VertexRange, ExtendWithInvalidatesOrInheritsTheCache) {
    VertexRange sorted = indexed({3, 1});
    sorted.rebuildSortedCache();

    VertexRange fresh;
    // An empty target takes over the other range's valid cache along with its members.
    fresh.extendWith(sorted);
    EXPECT_TRUE(fresh.sortedValuesCacheValid);
    EXPECT_EQ(fresh.sortedValues, (std::vector<unsigned int>{1, 3}));

    fresh.extendWith(indexed({2}));
    EXPECT_FALSE(fresh.sortedValuesCacheValid);

    // Extending a range with itself must leave the members as they are, although source and target
    // are the same set.
    fresh.extendWith(fresh);
    EXPECT_EQ(sortedMembers(fresh), (std::vector<unsigned int>{1, 2, 3}));
}

TEST(VertexRange, CopyKeepsTheCache) {
    VertexRange range = indexed({4, 0});
    range.rebuildSortedCache();
    VertexRange copy(range);
    EXPECT_TRUE(copy.sortedValuesCacheValid);
    EXPECT_EQ(copy.sortedValues, range.sortedValues);

    VertexRange assigned;
    assigned = range;
    // The copy has its own set and cache, so a new member in it leaves the source's size and cache
    // untouched.
    assigned.addVertex(9);
    EXPECT_EQ(range.size(), 2u);
    EXPECT_TRUE(range.sortedValuesCacheValid);
}

TEST(VertexRange, ForEachSubrangeClipsToTheEnd) {
    VertexRange fortyIndexed;
    for (unsigned int v = 0; v < 40; v++) {
        // Added from the largest down, so insertion order and sorted order differ.
        fortyIndexed.addVertex(100 - 2 * v); // 22, 24, ..., 100
    }
    fortyIndexed.rebuildSortedCache();
    const VertexRange fortyRange = allVerts(40);

    struct Case {
        const VertexRange* range;
        unsigned int offset, count;
        std::vector<unsigned int> expected;
    };
    std::vector<unsigned int> lastTenIndexed;
    // Position 30 of the sorted members is 22 + 2 * 30 = 82, and the count of 32 is cut to the 10
    // members left.
    for (unsigned int v = 82; v <= 100; v += 2) {
        lastTenIndexed.push_back(v);
    }
    const std::vector<Case> cases = {
        {&fortyRange, 30, 32, sequence(30, 40)},
        {&fortyRange, 0, 3, sequence(0, 3)},
        {&fortyRange, 39, 1, {39}},
        {&fortyIndexed, 30, 32, lastTenIndexed},
        {&fortyIndexed, 0, 2, {22, 24}},
        {&fortyIndexed, 5, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned int> visited;
        c.range->forEachSubrange(c.offset, c.count, [&](unsigned int v) { visited.push_back(v); });
        EXPECT_EQ(visited, c.expected) << "offset " << c.offset << " count " << c.count;
    }
}

TEST(VertexSubrange, SlicesCoverTheRangeExactlyOnce) {
    VertexRange range;
    // Holds 17 members, 0 to 48. In slices of 4 the offsets are 0, 4, 8, 12 and 16, and the last
    // slice visits one vertex.
    for (unsigned int v = 0; v < 50; v += 3) {
        range.addVertex(v);
    }
    range.rebuildSortedCache();

    std::vector<unsigned int> visited;
    const unsigned int sliceSize = 4;
    for (unsigned int offset = 0; offset < range.size(); offset += sliceSize) {
        VertexSubrange{&range, offset, sliceSize}.forEach([&](unsigned int v) { visited.push_back(v); });
    }
    EXPECT_EQ(visited, range.sortedValues);

    std::vector<unsigned int> all;
    VertexSubrange::all(range).forEach([&](unsigned int v) { all.push_back(v); });
    EXPECT_EQ(all, range.sortedValues);

    // The cache of this range was never rebuilt, yet walking it whole is allowed and makes no
    // calls.
    const VertexRange empty;
    int calls = 0;
    VertexSubrange::all(empty).forEach([&](unsigned int) { calls++; });
    EXPECT_EQ(calls, 0);
}

TEST(VertexRange, SetToSubsetOf) {
    VertexRange source = indexed({9, 3, 7, 1}, VertexRange::CHANGE_TYPE_MASK);
    source.rebuildSortedCache();

    VertexRange middle;
    // The numbers are begin and end positions in sorted order, not an offset and a count as in
    // forEachSubrange. Of {1, 3, 7, 9}, positions 1 and 2 are 3 and 7.
    middle.setTosubsetOf(source, 1, 3);
    EXPECT_TRUE(middle.isIndexed());
    EXPECT_EQ(sortedMembers(middle), (std::vector<unsigned int>{3, 7}));
    EXPECT_EQ(middle.changeType, VertexRange::CHANGE_TYPE_MASK);

    VertexRange tail;
    tail.setTosubsetOf(source, 2, 100);
    EXPECT_EQ(sortedMembers(tail), (std::vector<unsigned int>{7, 9}));

    VertexRange emptySource;
    emptySource.rebuildSortedCache();
    VertexRange none;
    none.setTosubsetOf(emptySource, 0, 8);
    EXPECT_TRUE(none.empty());

    const VertexRange all = allVerts(10, VertexRange::CHANGE_TYPE_DQ);
    VertexRange slice;
    slice.setTosubsetOf(all, 8, 16);
    EXPECT_FALSE(slice.isIndexed());
    EXPECT_EQ(sortedMembers(slice), sequence(8, 10));
    EXPECT_EQ(slice.changeType, VertexRange::CHANGE_TYPE_DQ);

    VertexRange pastTheEnd;
    // A begin past the end must give size 0; a plain unsigned end minus begin, 10 - 12, would wrap
    // to a huge size.
    pastTheEnd.setTosubsetOf(all, 12, 16);
    EXPECT_TRUE(pastTheEnd.empty());
    EXPECT_EQ(pastTheEnd.size(), 0u);
}

#ifdef VELMORA_ASSERTIONS
TEST(VertexRangeDeathTest, RefusesAStaleSortedCache) {
    VertexRange range = indexed({1, 2});
    EXPECT_DEATH(range.forEachSorted([](unsigned int) {}), "sortedValuesCacheValid");
    EXPECT_DEATH(range.forEachSubrange(0, 1, [](unsigned int) {}), "sortedValuesCacheValid");

    VertexRange all = allVerts(4);
    // An interval of 4 holds 0 to 3. Adding 4 would have to widen it, which addVertex refuses.
    EXPECT_DEATH(all.addVertex(4), "v < changedTo");
}
#endif

TEST(VertIndexIterator, RangeAndRandomOrder) {
    auto collect = [](AbstractVertIndexIterator<unsigned int>& it) {
        std::vector<unsigned int> values;
        // Leaves the iterator at its end, so it needs a reset before a second walk.
        for (; !it.isDone(); it.next()) {
            values.push_back(it.index());
        }
        return values;
    };

    // Both bounds are included here, unlike the half-open interval of VertexRange.
    VertIndexIteratorRange<unsigned int> range(3, 5);
    EXPECT_EQ(collect(range), (std::vector<unsigned int>{3, 4, 5}));
    range.reset();
    EXPECT_EQ(collect(range), (std::vector<unsigned int>{3, 4, 5}));

    const unsigned int indices[] = {9, 2};
    // Visits the indices in the order given, without sorting them.
    VertIndexIteratorRandom<unsigned int> random(indices, 2);
    EXPECT_EQ(collect(random), (std::vector<unsigned int>{9, 2}));
    random.reset();
    EXPECT_FALSE(random.isDone());
    EXPECT_EQ(random.index(), 9u);

    VertIndexIteratorRandom<unsigned int> none(nullptr, 0);
    EXPECT_TRUE(none.isDone());
}
