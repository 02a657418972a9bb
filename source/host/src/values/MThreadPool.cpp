// The host's thread pool on oneTBB. Each executeAndJoin hands its batch of tasks to a
// tbb::task_group: TBB's worker threads take tasks while the calling thread works on the batch
// too, and wait() returns once all of them have finished.
//
// init/release only count users. The pool itself is TBB's, created on first use, so a region run
// before init (or after the last release) still runs all its tasks: callers of the host API rarely
// check these statuses, and refusing the work would silently lose their results.
#include <maya/MGlobal.h>
#include <maya/MThreadPool.h>

#include <tbb/task_group.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The tasks queued under one parallel region and not yet executed. Valid only while the region's
// callback runs.
class MThreadRootTask {
public:
    struct Task {
        MThreadFunc func = nullptr;
        void* data = nullptr;
    };

    void add(Task task) {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back(task);
    }

    // Takes the queued tasks out, so that tasks queued from now on form the next batch.
    std::vector<Task> takeBatch() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Task> batch;
        batch.swap(queued_);
        return batch;
    }

private:
    std::mutex mutex_;
    std::vector<Task> queued_;
};

namespace {

std::mutex initMutex;
int initCount = 0;

// Collects the exceptions thrown by tasks of one batch; the first message is reported.
class TaskFailures {
public:
    void record(const char* what) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_++ == 0) {
            firstMessage_ = what;
        }
    }
    int count() const { return count_; }
    const std::string& firstMessage() const { return firstMessage_; }

private:
    std::mutex mutex_;
    int count_ = 0;
    std::string firstMessage_;
};

void runGuarded(const MThreadRootTask::Task& task, TaskFailures& failures) {
    // An exception must not cross into TBB (it would cancel the other tasks) nor end the process.
    try {
        task.func(task.data);
    } catch (const std::exception& e) {
        failures.record(e.what());
    } catch (...) {
        failures.record("unknown exception");
    }
}

} // namespace

MStatus MThreadPool::init() {
    std::lock_guard<std::mutex> lock(initMutex);
    ++initCount;
    return MStatus::kSuccess;
}

void MThreadPool::release() {
    std::lock_guard<std::mutex> lock(initMutex);
    if (initCount > 0) {
        --initCount;
    }
}

bool MThreadPool::isInitialized() {
    std::lock_guard<std::mutex> lock(initMutex);
    return initCount > 0;
}

MStatus MThreadPool::newParallelRegion(MThreadCallbackFunc func, void* data) {
    if (func == nullptr) {
        return MStatus::kInvalidParameter;
    }
    MThreadRootTask root;
    MStatus status = MStatus::kSuccess;
    try {
        func(data, &root);
    } catch (const std::exception& e) {
        MGlobal::displayError(MString("Thread pool: a parallel region threw an exception: ") + e.what());
        status = MStatus::kFailure;
    } catch (...) {
        MGlobal::displayError("Thread pool: a parallel region threw an exception");
        status = MStatus::kFailure;
    }
    // Tasks queued but never joined would be lost work (and dangling data once the caller
    // returns), so the region finishes them before it ends.
    const MStatus leftover = executeAndJoin(&root);
    return status.error() ? status : leftover;
}

MStatus MThreadPool::createTask(MThreadFunc func, void* data, MThreadRootTask* root) {
    if (func == nullptr || root == nullptr) {
        return MStatus::kInvalidParameter;
    }
    root->add({func, data});
    return MStatus::kSuccess;
}

MStatus MThreadPool::executeAndJoin(MThreadRootTask* root) {
    if (root == nullptr) {
        return MStatus::kInvalidParameter;
    }
    const std::vector<MThreadRootTask::Task> batch = root->takeBatch();
    if (batch.empty()) {
        return MStatus::kSuccess;
    }
    TaskFailures failures;
    tbb::task_group group;
    for (const MThreadRootTask::Task& task : batch) {
        group.run([&task, &failures] { runGuarded(task, failures); });
    }
    group.wait();

    if (failures.count() == 0) {
        return MStatus::kSuccess;
    }
    MString message("Thread pool: ");
    message += failures.count();
    message += failures.count() == 1 ? " task" : " tasks";
    message += " of ";
    message += static_cast<int>(batch.size());
    message += " threw an exception: ";
    message += failures.firstMessage().c_str();
    MGlobal::displayError(message);
    return MStatus::kFailure;
}
