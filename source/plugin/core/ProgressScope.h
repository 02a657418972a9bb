// Progress of long plug-in work shown in the host's progress window: reserved and started when the scope
// begins, ended when it ends (also by an exception). When the window is held by someone else the scope
// shows nothing and its steps do nothing. Main thread only (never from per-vertex tasks).
#pragma once

#include <maya/MProgressWindow.h>
#include <maya/MString.h>

class ProgressScope {
public:
    ProgressScope(const MString& title, int steps) : owned(MProgressWindow::reserve()) {
        if (owned) {
            MProgressWindow::setTitle(title);
            MProgressWindow::setProgressRange(0, steps);
            MProgressWindow::setProgress(0);
            MProgressWindow::startProgress();
        }
    }
    ~ProgressScope() {
        if (owned) {
            MProgressWindow::endProgress();
        }
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    void step(int count = 1) {
        if (owned) {
            MProgressWindow::advanceProgress(count);
        }
    }

private:
    bool owned;
};
