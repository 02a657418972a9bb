// Progress of long work (opening or importing a big file, a transfer, an operation over a whole mesh):
// a title and the steps done out of a total, told to the listener the program installs (the velmora program
// draws a line on standard error, or writes JSON events). Without a listener nothing is shown.
//
// A ProgressTask reports each change of its whole percentage and its end (also when it is left early, by
// an exception), so a listener hears at most about a hundred reports per task however many steps it
// advances. Work that ends quickly is not shown at all: a task reports nothing until the listener's delay
// has passed since it began (then its current state first), and if it ends before that, not its end
// either. Tasks may nest (a file read inside an import): each reports on its own. Tasks are driven from
// the main thread; the listener may be replaced at any time.
#pragma once

#include <host/values/HostExport.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace host {

struct ProgressEvent {
    std::string title;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool finished = false;
    // Whole percent of done / total (100 for a finished task or a total of 0).
    int percent() const {
        if (finished || total == 0) {
            return 100;
        }
        return static_cast<int>((done < total ? done : total) * 100 / total);
    }
};

using ProgressListener = std::function<void(const ProgressEvent&)>;

// Installs the listener (an empty one: progress is not shown) and the time a task must have run before it
// is shown.
HOST_EXPORT void setProgressListener(ProgressListener listener, double delaySeconds = 0.5);

class HOST_EXPORT ProgressTask {
public:
    ProgressTask(std::string title, std::uint64_t total);
    ~ProgressTask();
    ProgressTask(const ProgressTask&) = delete;
    ProgressTask& operator=(const ProgressTask&) = delete;

    // Steps done so far (clamped to the total); reports when the whole percentage changed.
    void setDone(std::uint64_t done);
    void advance(std::uint64_t steps = 1) { setDone(event_.done + steps); }
    // Reports the end (once; the destructor calls it too).
    void finish();

private:
    void report();

    ProgressEvent event_;
    int reportedPercent_ = -1;
    std::chrono::steady_clock::time_point start_;
    // The listener's delay when the task began.
    double delay_ = 0.0;
    bool shown_ = false;
};

} // namespace host
