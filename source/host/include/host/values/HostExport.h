// The host's own entry points that the velmora program, the tests, the benchmarks and the fuzz targets call
// are exported from libhostapi.so with HOST_EXPORT, beside the API with HOSTAPI_EXPORT (<maya/MTypes.h>);
// everything else the library holds stays hidden.
#pragma once

#if defined(__GNUC__)
#define HOST_EXPORT __attribute__((visibility("default")))
#else
#define HOST_EXPORT
#endif
