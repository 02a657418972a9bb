/*
 * Keeps one process-wide progress display and forwards its position to a host progress task. A
 * caller reserves it, sets range, title and status, starts it, moves the value, and ends it to
 * release both the task and the reservation. The setters merely store their values; startProgress
 * reads them to create the task, and later value changes reach it through update().
 */
#include <maya/MProgressWindow.h>

#include <host/values/Progress.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

struct Window {
    bool reserved = false;
    bool interruptable = false;
    int minValue = 0;
    int maxValue = 100;
    int value = 0;
    std::string title;
    std::string status;
    std::unique_ptr<host::ProgressTask> task;
};

Window& window() {
    static Window instance;
    return instance;
}

// Converts the value to an offset from the minimum: in the range 10 to 60, a value of 25 is
// reported as 15 of 50. Before startProgress there is no task, so the value is just kept.
MStatus update() {
    Window& w = window();
    if (w.task != nullptr) {
        w.task->setDone(static_cast<std::uint64_t>(std::max(0, w.value - w.minValue)));
    }
    return MStatus::kSuccess;
}

} // namespace

bool MProgressWindow::reserve() {
    if (window().reserved) {
        return false;
    }
    // Starts from defaults so that title, range and value of the previous user do not carry over;
    // they survive endProgress until this point.
    window() = Window();
    window().reserved = true;
    return true;
}

MStatus MProgressWindow::setProgressRange(int minValue, int maxValue) {
    // Keeps the minimum at or below the maximum, which std::clamp requires and which keeps the
    // task total from going negative.
    if (maxValue < minValue) {
        return MStatus::kInvalidParameter;
    }
    window().minValue = minValue;
    window().maxValue = maxValue;
    window().value = std::clamp(window().value, minValue, maxValue);
    return MStatus::kSuccess;
}

MStatus MProgressWindow::setTitle(const MString& title) {
    window().title = title.asChar();
    return MStatus::kSuccess;
}

MStatus MProgressWindow::setProgressStatus(const MString& status) {
    window().status = status.asChar();
    return MStatus::kSuccess;
}

MStatus MProgressWindow::setInterruptable(bool value) {
    window().interruptable = value;
    return MStatus::kSuccess;
}

bool MProgressWindow::isInterruptable() {
    return window().interruptable;
}

MStatus MProgressWindow::startProgress() {
    Window& w = window();
    if (!w.reserved) {
        return MStatus::kFailure;
    }
    // The label is fixed when the task is created: title "Export" with status "Meshes" gives
    // "Export: Meshes", and an empty title gives "Working: Meshes".
    std::string title = w.title.empty() ? std::string("Working") : w.title;
    if (!w.status.empty()) {
        title += ": " + w.status;
    }
    // Destroys a previous task before the next one is constructed; the assignment alone would
    // construct the new one first.
    w.task.reset();
    w.task = std::make_unique<host::ProgressTask>(title, static_cast<std::uint64_t>(w.maxValue - w.minValue));
    return update();
}

MStatus MProgressWindow::setProgress(int progress) {
    window().value = std::clamp(progress, window().minValue, window().maxValue);
    return update();
}

// Moves relative to the current value, clamped by setProgress: from 95 in the range 0 to 100,
// adding 10 gives 100.
MStatus MProgressWindow::advanceProgress(int amount) {
    return setProgress(window().value + amount);
}

int MProgressWindow::progress() {
    return window().value;
}

bool MProgressWindow::isCancelled() {
    return false;
}

MStatus MProgressWindow::endProgress() {
    Window& w = window();
    w.task.reset();
    w.reserved = false;
    return MStatus::kSuccess;
}
