/*
 * Reports the progress of long tasks to one process-wide listener, staying silent for tasks that
 * end before a delay has passed. A task tries to report when constructed, whenever its percentage
 * changes, and when it finishes.
 */
#include <host/values/Progress.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace host {

namespace {

std::mutex listenerMutex;
ProgressListener& listener() {
    static ProgressListener installed;
    return installed;
}
// Guarded by listenerMutex. Each task copies it when constructed, so a new delay affects later
// tasks only.
double delay = 0.5;

} // namespace

void setProgressListener(ProgressListener newListener, double delaySeconds) {
    const std::lock_guard<std::mutex> lock(listenerMutex);
    listener() = std::move(newListener);
    delay = delaySeconds;
}

ProgressTask::ProgressTask(std::string title, std::uint64_t total) : start_(std::chrono::steady_clock::now()) {
    event_.title = std::move(title);
    event_.total = total;
    {
        const std::lock_guard<std::mutex> lock(listenerMutex);
        delay_ = delay;
    }
    report();
}

// A task abandoned early, say by an exception, is still reported as finished with its full total.
ProgressTask::~ProgressTask() {
    finish();
}

void ProgressTask::setDone(std::uint64_t done) {
    if (event_.finished) {
        return;
    }
    event_.done = std::min(done, event_.total);
    if (event_.percent() != reportedPercent_) {
        report();
    }
}

void ProgressTask::finish() {
    if (event_.finished) {
        return;
    }
    event_.done = event_.total;
    event_.finished = true;
    // A task that was never shown ends silently: with a delay of 0.5, one lasting 0.3 seconds
    // reports nothing.
    if (shown_) {
        report();
    }
}

void ProgressTask::report() {
    if (!shown_ && std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() < delay_) {
        return; // not shown yet: the next step looks again
    }
    ProgressListener current;
    {
        const std::lock_guard<std::mutex> lock(listenerMutex);
        // Copied so that the call below runs unlocked; a listener that starts another task would
        // otherwise deadlock on listenerMutex.
        current = listener();
    }
    if (!current) {
        reportedPercent_ = event_.percent(); // nobody listens: look again at the next percent
        return;
    }
    shown_ = true;
    reportedPercent_ = event_.percent();
    current(event_);
}

} // namespace host
