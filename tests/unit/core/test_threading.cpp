/*
 * Runs both generations of the parallel vertex loop over ranges of known size and checks how the
 * work is cut into tasks. Each task gathers the vertices it visits in a local Slice and hands it
 * to a Recorder shared by all tasks, which takes it under a mutex. After the run has returned, the
 * test sorts the slices by start and joins them, so the order in which tasks finished has no
 * effect on the result.
 */
#include "core/threading.h"
#include "core/threading2.h"

#include <maya/MThreadPool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What one task saw: where its slice starts and the vertices it visited, in visiting order.
struct Slice {
    unsigned int start = 0;
    std::vector<unsigned int> vertices;
    std::thread::id thread;
};

struct Recorder {
    std::mutex mutex;
    std::vector<Slice> slices;

    void add(Slice slice) {
        std::lock_guard<std::mutex> lock(mutex);
        slices.push_back(std::move(slice));
    }
    // Slices in range order.
    std::vector<Slice> sorted() {
        // Takes no lock, so call it only after the run has returned and no task can still add a
        // slice.
        std::sort(slices.begin(), slices.end(),
                  [](const Slice& a, const Slice& b) { return a.start < b.start; });
        return slices;
    }
};

void recordGen1(unsigned int start, const VertexRange& slice, Recorder& recorder) {
    Slice seen{start, {}, std::this_thread::get_id()};
    // An indexed slice is a hash set of its own: its iteration order is unspecified.
    slice.forEach([&](unsigned int v) { seen.vertices.push_back(v); });
    std::sort(seen.vertices.begin(), seen.vertices.end());
    recorder.add(std::move(seen));
}

void recordGen2(const VertexSubrange& slice, Recorder& recorder) {
    Slice seen{slice.offset, {}, std::this_thread::get_id()};
    slice.forEach([&](unsigned int v) { seen.vertices.push_back(v); });
    recorder.add(std::move(seen));
}

VertexRange rangeOf(unsigned int count) {
    VertexRange range;
    range.setToAllVerts(count);
    return range;
}

// Slices are consecutive, in ascending order, and together visit `expected` exactly once.
void expectCovers(const std::vector<Slice>& slices, const std::vector<unsigned int>& expected) {
    std::vector<unsigned int> all;
    for (const Slice& slice : slices) {
        // The start is a position within the range, not a vertex number, so it must equal the
        // count of vertices visited by the slices before it. A gap, an overlap or a wrong offset
        // shows here.
        EXPECT_EQ(slice.start, all.size());
        all.insert(all.end(), slice.vertices.begin(), slice.vertices.end());
    }
    EXPECT_EQ(all, expected);
}

std::vector<unsigned int> iota(unsigned int from, unsigned int to) {
    std::vector<unsigned int> values;
    for (unsigned int v = from; v < to; ++v) {
        values.push_back(v);
    }
    return values;
}

class ParallelVertexRangeTest : public ::testing::Test {
protected:
    // The thread pool counts its users, so each init needs its release.
    void SetUp() override { MThreadPool::init(); }
    void TearDown() override { MThreadPool::release(); }
};

} // namespace

TEST_F(ParallelVertexRangeTest, TaskVertexCount) {
    struct Case {
        unsigned int size, gen1, gen2;
    };
    // The task size is the vertex count divided by 16 (first generation) or 32 (second), rounded
    // up and at least 1. For 100 vertices, 6.25 gives 7 and 3.125 gives 4.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 1, 1}, Case{100, 7, 4}, Case{1000, 63, 32},
                          Case{10000000, 625000, 312500}}) {
        const VertexRange range = rangeOf(c.size);
        EXPECT_EQ(ParallelVertexRange::calcTaskVertexCount(range), c.gen1) << c.size;
        EXPECT_EQ(ParallelVertexRange2::calcTaskVertexCount(range), c.gen2) << c.size;
    }
}

TEST_F(ParallelVertexRangeTest, TinyRangesRunOnTheCallingThread) {
    for (unsigned int size : {0u, 1u}) {
        Recorder gen1, gen2;
        ParallelVertexRange::run(recordGen1, rangeOf(size), gen1);
        ParallelVertexRange2::run(recordGen2, rangeOf(size), gen2);
        for (Recorder* recorder : {&gen1, &gen2}) {
            // An empty range still calls the task function once, with no vertices to visit.
            ASSERT_EQ(recorder->slices.size(), 1u) << size;
            EXPECT_EQ(recorder->slices[0].thread, std::this_thread::get_id());
            EXPECT_EQ(recorder->slices[0].vertices, iota(0, size));
        }
    }
}

TEST_F(ParallelVertexRangeTest, RangeFormIsCutIntoConsecutiveSlices) {
    struct Case {
        unsigned int size;
        size_t gen1Tasks, gen2Tasks;
        size_t gen1Last, gen2Last; // length of the last slice
    };
    // With 1000 vertices the first generation takes 63 a task: 15 full slices cover 945 and the
    // 16th holds the other 55. The second takes 32: 31 slices cover 992 and the last holds 8.
    for (const Case& c : {Case{2, 2, 2, 1, 1}, Case{100, 15, 25, 2, 4}, Case{1000, 16, 32, 55, 8},
                          Case{100000, 16, 32, 6250, 3125}}) {
        const VertexRange range = rangeOf(c.size);
        Recorder gen1, gen2;
        ParallelVertexRange::run(recordGen1, range, gen1);
        ParallelVertexRange2::run(recordGen2, range, gen2);

        const auto slices1 = gen1.sorted();
        ASSERT_EQ(slices1.size(), c.gen1Tasks) << c.size;
        EXPECT_EQ(slices1.back().vertices.size(), c.gen1Last) << c.size;
        expectCovers(slices1, iota(0, c.size));

        const auto slices2 = gen2.sorted();
        ASSERT_EQ(slices2.size(), c.gen2Tasks) << c.size;
        EXPECT_EQ(slices2.back().vertices.size(), c.gen2Last) << c.size;
        expectCovers(slices2, iota(0, c.size));
    }
}

TEST_F(ParallelVertexRangeTest, IndexedRangeIsSlicedInAscendingOrder) {
    VertexRange range;
    std::vector<unsigned int> expected;
    for (unsigned int i = 0; i < 40; ++i) {
        // 37 and 1000 share no factor, so the 40 values are distinct and `expected` needs no
        // removal of duplicates. The order first breaks at i = 27, where 1010 wraps to 10.
        const unsigned int v = (i * 37 + 11) % 1000; // scattered, inserted out of order
        range.addVertex(v);
        expected.push_back(v);
    }
    std::sort(expected.begin(), expected.end());

    // The first generation sorts its own copy; the caller's range keeps a stale cache.
    Recorder gen1;
    ParallelVertexRange::run(recordGen1, range, gen1);
    const auto slices1 = gen1.sorted();
    EXPECT_EQ(slices1.size(), 14u); // ceil(40 / 16) = 3 vertices a task
    expectCovers(slices1, expected);

    // The second generation reads its slices from the caller's sorted cache, so the cache must be
    // current before the run. 40 / 32 rounds up to 2 vertices a task, hence 20 slices.
    range.rebuildSortedCache();
    Recorder gen2;
    ParallelVertexRange2::run(recordGen2, range, gen2);
    const auto slices2 = gen2.sorted();
    ASSERT_EQ(slices2.size(), 20u);
    for (const Slice& slice : slices2) {
        EXPECT_EQ(slice.vertices.size(), 2u);
    }
    expectCovers(slices2, expected);
}

TEST_F(ParallelVertexRangeTest, TasksWriteTheirOwnVerticesOfSharedData) {
    // The pattern every caller follows: shared output sized beforehand, each task writes its own rows.
    const VertexRange range = rangeOf(100003);
    // No expected value is negative, so a vertex that no task wrote keeps -1 and fails the check.
    // The size does not divide evenly: 31 tasks take 3126 vertices and the last takes 3097.
    std::vector<float> output(100003, -1.0f);
    ParallelVertexRange2::run(
        [](const VertexSubrange& slice, std::vector<float>& out) {
            slice.forEach([&](unsigned int v) { out[v] = static_cast<float>(v) * 0.5f; });
        },
        range, output);
    for (unsigned int v = 0; v < output.size(); ++v) {
        ASSERT_EQ(output[v], static_cast<float>(v) * 0.5f) << v;
    }
}
