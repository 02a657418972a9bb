/*
 * Runs the thread pool through parallel regions: a callback receives a root task, queues work on
 * it with createTask, and executeAndJoin runs that batch and waits for it. The tests pass results
 * out through atomics, mutex-guarded state or separate vector elements, and read them after a join
 * or once the region has returned. They also cover nested regions, a throwing task, null arguments
 * and the balance of init against release. The pool is shared by the whole process, so one test's
 * init state can carry over into the next.
 */
#include <host/application/Application.h>
#include <maya/MThreadPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A region callback written as a lambda: newParallelRegion passes `data` through to it.
template <typename Body> MStatus runRegion(Body& body) {
    // The lambda captures nothing, so it converts to a plain function pointer, and the body
    // travels as the void pointer. The body is held by address and must outlive the region; the
    // callers keep it as a local and read its results after this returns.
    return MThreadPool::newParallelRegion(
        [](void* data, MThreadRootTask* root) { (*static_cast<Body*>(data))(root); }, &body);
}

struct Slot {
    std::atomic<int>* counter;
};

MThreadRetVal incrementSlot(void* data) {
    // Long enough that the tasks are still running when the caller would return early.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    // Counting after the sleep is what exposes an early return: a join that did not wait would
    // still find zeros.
    static_cast<Slot*>(data)->counter->fetch_add(1);
    return nullptr;
}

} // namespace

TEST(ThreadPool, EveryTaskRunsOnceAndExecuteAndJoinWaitsForAll) {
    ASSERT_EQ(MThreadPool::init(), MStatus::kSuccess);
    // Atomics can be neither copied nor moved, so the vector is created at its full size. The
    // addresses stored in the slots therefore stay valid.
    std::vector<std::atomic<int>> counters(64);
    std::vector<Slot> slots;
    for (auto& counter : counters) {
        slots.push_back({&counter});
    }
    bool allDoneAtJoin = false;
    auto body = [&](MThreadRootTask* root) {
        for (Slot& slot : slots) {
            // A failed ASSERT here leaves only the lambda. allDoneAtJoin then stays false, so the
            // test still fails after the region.
            ASSERT_EQ(MThreadPool::createTask(incrementSlot, &slot, root), MStatus::kSuccess);
        }
        ASSERT_EQ(MThreadPool::executeAndJoin(root), MStatus::kSuccess);
        allDoneAtJoin = true;
        // Checked inside the region, so that the join and not the end of the region has to do the
        // waiting. A counter at 0 means a task was not finished, and 2 means it ran twice.
        for (auto& counter : counters) {
            allDoneAtJoin = allDoneAtJoin && counter.load() == 1;
        }
    };
    ASSERT_EQ(runRegion(body), MStatus::kSuccess);
    EXPECT_TRUE(allDoneAtJoin);
    MThreadPool::release();
}

TEST(ThreadPool, TasksOverlapInTime) {
    // Each task arrives and then waits (bounded) for the other. On a machine with a second thread
    // both arrive; with one, the wait times out and the test only checks that both ran.
    struct Latch {
        std::mutex mutex;
        std::condition_variable arrived;
        int count = 0;
        bool sawOther[2] = {false, false};
    } latch;
    struct Arg {
        Latch* latch;
        int index;
    } args[2] = {{&latch, 0}, {&latch, 1}};
    auto task = [](void* data) -> MThreadRetVal {
        Arg& arg = *static_cast<Arg*>(data);
        std::unique_lock<std::mutex> lock(arg.latch->mutex);
        ++arg.latch->count;
        arg.latch->arrived.notify_all();
        // Waiting gives up the mutex, which lets the other task in. If the tasks overlap, the
        // first waits at count 1, the second raises it to 2, and both store true. If they run one
        // after the other, the first times out with false and only the second sees 2.
        arg.latch->sawOther[arg.index] = arg.latch->arrived.wait_for(lock, std::chrono::seconds(10),
                                                                     [&] { return arg.latch->count == 2; });
        return nullptr;
    };
    auto body = [&](MThreadRootTask* root) {
        MThreadPool::createTask(task, &args[0], root);
        MThreadPool::createTask(task, &args[1], root);
        EXPECT_EQ(MThreadPool::executeAndJoin(root), MStatus::kSuccess);
    };
    ASSERT_EQ(runRegion(body), MStatus::kSuccess);
    EXPECT_EQ(latch.count, 2);
    // hardware_concurrency may return 0 when the number is unknown; the overlap check is then
    // skipped too.
    if (std::thread::hardware_concurrency() >= 2) {
        EXPECT_TRUE(latch.sawOther[0] && latch.sawOther[1]) << "tasks did not run concurrently";
    }
}

TEST(ThreadPool, RegionRunsSeveralBatchesInOrderAndFinishesUnjoinedTasks) {
    // Not initialised on purpose: the pool is created on first use.
    std::vector<int> values(32, 1);
    struct Item {
        std::vector<int>* values;
        int index;
    };
    std::vector<Item> items;
    for (int i = 0; i < 32; ++i) {
        items.push_back({&values, i});
    }
    // Each task of a batch writes a different element, so no lock is needed. The join between
    // batches keeps two tasks off the same element.
    auto doubleValue = [](void* data) -> MThreadRetVal {
        Item& item = *static_cast<Item*>(data);
        (*item.values)[item.index] *= 2;
        return nullptr;
    };
    int batches = 0;
    auto body = [&](MThreadRootTask* root) {
        for (; batches < 3; ++batches) {
            for (Item& item : items) {
                MThreadPool::createTask(doubleValue, &item, root);
            }
            EXPECT_EQ(MThreadPool::executeAndJoin(root), MStatus::kSuccess);
        }
        // An empty batch is fine, and tasks queued without a join still run before the region ends.
        EXPECT_EQ(MThreadPool::executeAndJoin(root), MStatus::kSuccess);
        for (Item& item : items) {
            MThreadPool::createTask(doubleValue, &item, root);
        }
    };
    ASSERT_EQ(runRegion(body), MStatus::kSuccess);
    // Three joined batches take 1 to 2, 4 and 8; the unjoined fourth makes 16.
    EXPECT_EQ(values, std::vector<int>(32, 16));
}

namespace {

MThreadRetVal countOne(void* data) {
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
    return nullptr;
}

// A task that opens a region of its own, as a per-vertex routine called from a task would.
MThreadRetVal runInnerRegion(void* data) {
    // The counter pointer is captured by value, and innerBody stays alive on this task's stack
    // until its region returns.
    auto innerBody = [data](MThreadRootTask* root) {
        for (int i = 0; i < 4; ++i) {
            MThreadPool::createTask(countOne, data, root);
        }
        MThreadPool::executeAndJoin(root);
    };
    runRegion(innerBody);
    return nullptr;
}

} // namespace

TEST(ThreadPool, RegionsNestInsideTasks) {
    std::atomic<int> count{0};
    auto body = [&](MThreadRootTask* root) {
        for (int i = 0; i < 8; ++i) {
            MThreadPool::createTask(runInnerRegion, &count, root);
        }
        // Outer tasks block in their own inner joins, so the inner tasks must get done even while
        // outer tasks occupy the pool's threads.
        MThreadPool::executeAndJoin(root);
    };
    ASSERT_EQ(runRegion(body), MStatus::kSuccess);
    // 8 outer tasks each queue 4 inner ones.
    EXPECT_EQ(count.load(), 32);
}

TEST(ThreadPool, ThrowingTaskFailsTheJoinButNotTheOtherTasks) {
    host::Application& app = host::Application::instance();
    app.reset();
    app.setConsoleEcho(false);
    std::atomic<int> ran{0};
    struct Arg {
        std::atomic<int>* ran;
        bool fail;
    };
    std::vector<Arg> args;
    for (int i = 0; i < 8; ++i) {
        // Only the task at index 3 throws, which leaves 7 to count.
        args.push_back({&ran, i == 3});
    }
    auto task = [](void* data) -> MThreadRetVal {
        Arg& arg = *static_cast<Arg*>(data);
        if (arg.fail) {
            throw std::runtime_error("bad vertex");
        }
        arg.ran->fetch_add(1);
        return nullptr;
    };
    MStatus joined;
    auto body = [&](MThreadRootTask* root) {
        for (Arg& arg : args) {
            MThreadPool::createTask(task, &arg, root);
        }
        joined = MThreadPool::executeAndJoin(root);
    };
    // The failure is reported by the join alone; the region itself still succeeds.
    EXPECT_EQ(runRegion(body), MStatus::kSuccess);
    EXPECT_EQ(joined, MStatus::kFailure);
    EXPECT_EQ(ran.load(), 7);
    const auto log = app.logEntries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, host::MessageKind::Error);
    EXPECT_NE(log[0].text.find("bad vertex"), std::string::npos);
    app.reset();
    app.setConsoleEcho(true);
}

TEST(ThreadPool, InitAndReleaseAreCounted) {
    // Works off inits left over from earlier tests, since the exact checks below need a count of
    // zero. The bound of 100 ends the loop if release has no effect.
    for (int i = 0; i < 100 && MThreadPool::isInitialized(); ++i) {
        MThreadPool::release();
    }
    ASSERT_FALSE(MThreadPool::isInitialized());
    MThreadPool::release(); // without init: harmless
    EXPECT_FALSE(MThreadPool::isInitialized());
    MThreadPool::init();
    MThreadPool::init();
    EXPECT_TRUE(MThreadPool::isInitialized());
    // Two inits need two releases: the first must leave the pool up.
    MThreadPool::release();
    EXPECT_TRUE(MThreadPool::isInitialized());
    MThreadPool::release();
    EXPECT_FALSE(MThreadPool::isInitialized());
    MThreadPool::init();
    EXPECT_TRUE(MThreadPool::isInitialized());
    MThreadPool::release();
}

TEST(ThreadPool, NullArgumentsAreInvalidParameters) {
    EXPECT_EQ(MThreadPool::newParallelRegion(nullptr, nullptr), MStatus::kInvalidParameter);
    EXPECT_EQ(MThreadPool::executeAndJoin(nullptr), MStatus::kInvalidParameter);
    auto noop = [](void*) -> MThreadRetVal { return nullptr; };
    EXPECT_EQ(MThreadPool::createTask(noop, nullptr, nullptr), MStatus::kInvalidParameter);
    auto body = [&](MThreadRootTask* root) {
        // The root is a real one here, so the refusal has to come from the null function.
        EXPECT_EQ(MThreadPool::createTask(nullptr, nullptr, root), MStatus::kInvalidParameter);
    };
    EXPECT_EQ(runRegion(body), MStatus::kSuccess);
}
