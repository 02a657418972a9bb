// An axis-aligned box in double precision, given by its min and max corners. A default box is empty
// (contains nothing) until a point is added with expand; width, height and depth of an empty box are 0.
#pragma once

#include <maya/MPoint.h>
#include <maya/MTypes.h>

class MMatrix;

class HOSTAPI_EXPORT MBoundingBox {
public:
    MBoundingBox() = default;
    // The box spanning both corners, in any order.
    MBoundingBox(const MPoint& corner1, const MPoint& corner2);

    void clear();
    bool isEmpty() const { return empty_; }
    void expand(const MPoint& point);
    void expand(const MBoundingBox& box);
    bool contains(const MPoint& point) const;
    // The box around the eight transformed corners.
    void transformUsing(const MMatrix& matrix);

    MPoint min() const { return min_; }
    MPoint max() const { return max_; }
    MPoint center() const;
    double width() const { return empty_ ? 0.0 : max_.x - min_.x; }
    double height() const { return empty_ ? 0.0 : max_.y - min_.y; }
    double depth() const { return empty_ ? 0.0 : max_.z - min_.z; }

private:
    MPoint min_;
    MPoint max_;
    bool empty_ = true;
};
