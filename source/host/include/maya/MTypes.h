// Basic types and export macros shared by the host API headers.
#pragma once

#include <cstddef>

#if defined(__GNUC__)
#define HOSTAPI_EXPORT __attribute__((visibility("default")))
#else
#define HOSTAPI_EXPORT
#endif

// Tolerance the host uses for its equivalence tests (isEquivalent) of points, vectors and matrices.
constexpr double kHostEquivalenceTolerance = 1.0e-10;

// Coordinate spaces of points and transformations.
class MSpace {
public:
    enum Space {
        kInvalid = 0,
        kTransform = 1,
        kPreTransform = 2,
        kPostTransform = 3,
        kWorld = 4,
        kObject = kPreTransform,
        kLast = 5,
    };
};
