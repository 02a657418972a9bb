// The host's progress window, as plug-ins drive it for long work: reserve it, set a range and a title,
// start, set or advance the progress, end. In this headless host the window is the progress line of the
// velmora program (host/values/Progress.h); it is never cancelled. Main thread only.
#pragma once

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

class HOSTAPI_EXPORT MProgressWindow {
public:
    // False while another caller holds the window.
    static bool reserve();
    static MStatus setProgressRange(int minValue, int maxValue);
    static MStatus setTitle(const MString& title);
    static MStatus setProgressStatus(const MString& status);
    static MStatus setInterruptable(bool value);
    static bool isInterruptable();
    static MStatus startProgress();
    static MStatus setProgress(int progress);
    static MStatus advanceProgress(int amount);
    static int progress();
    static bool isCancelled();
    // Ends the progress and gives the window back.
    static MStatus endProgress();
};
