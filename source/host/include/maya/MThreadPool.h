// The host's thread pool. A parallel region runs a callback on the calling thread; the callback
// queues tasks under the region's root task and runs them with executeAndJoin, which returns when
// every queued task has finished.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

typedef void* MThreadRetVal;
typedef MThreadRetVal (*MThreadFunc)(void* data);

class MThreadRootTask;
typedef void (*MThreadCallbackFunc)(void* data, MThreadRootTask* root);

class HOSTAPI_EXPORT MThreadPool {
public:
    // init/release are counted: the pool is ready from the first init to the matching last release.
    static MStatus init();
    static void release();
    static bool isInitialized();

    static MStatus newParallelRegion(MThreadCallbackFunc func, void* data);
    static MStatus createTask(MThreadFunc func, void* data, MThreadRootTask* root);
    static MStatus executeAndJoin(MThreadRootTask* root);
};
