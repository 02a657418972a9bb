// A mouse cursor shape a tool context shows over the viewport. The host keeps the shape only as state
// (there is no window to show it in): tests and scripts can read which one a tool set.
#pragma once

#include <maya/MTypes.h>

class HOSTAPI_EXPORT MCursor {
public:
    static const MCursor defaultCursor;
    static const MCursor crossHairCursor;
    static const MCursor editCursor;
    static const MCursor handCursor;

    bool operator==(const MCursor& other) const { return shape_ == other.shape_; }
    bool operator!=(const MCursor& other) const { return shape_ != other.shape_; }
    // "default", "crossHair", "edit", "hand".
    const char* name() const;

private:
    explicit MCursor(int shape) : shape_(shape) {}
    int shape_;
};
