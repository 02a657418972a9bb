/*
 * Keeps an axis-aligned box as a minimum and a maximum corner plus an empty flag. All growth goes
 * through expand for a point, which the constructor, box merging and transformation build on. The
 * corners mean something only while the box is not empty.
 */
#include <maya/MBoundingBox.h>

#include <maya/MMatrix.h>

#include <algorithm>

MBoundingBox::MBoundingBox(const MPoint& corner1, const MPoint& corner2) {
    expand(corner1);
    expand(corner2);
}

void MBoundingBox::clear() {
    *this = MBoundingBox();
}

void MBoundingBox::expand(const MPoint& point) {
    // A point with another w is divided by it, so (2, 4, 6, 2) counts as (1, 2, 3); w of 0 is left
    // undivided.
    const MPoint p = point.w != 0.0 && point.w != 1.0 ? MPoint(point.x / point.w, point.y / point.w, point.z / point.w)
                                                      : MPoint(point.x, point.y, point.z);
    if (empty_) {
        min_ = p;
        max_ = p;
        empty_ = false;
        return;
    }
    min_ = MPoint(std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z));
    max_ = MPoint(std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z));
}

void MBoundingBox::expand(const MBoundingBox& box) {
    if (!box.empty_) {
        expand(box.min_);
        expand(box.max_);
    }
}

bool MBoundingBox::contains(const MPoint& point) const {
    return !empty_ && point.x >= min_.x && point.x <= max_.x && point.y >= min_.y && point.y <= max_.y &&
           point.z >= min_.z && point.z <= max_.z;
}

void MBoundingBox::transformUsing(const MMatrix& matrix) {
    if (empty_) {
        return;
    }
    const MPoint low = min_;
    const MPoint high = max_;
    *this = MBoundingBox();
    // The bits of corner choose low or high per axis: 5 takes high x, low y, high z.
    for (int corner = 0; corner < 8; ++corner) {
        expand(MPoint((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z) *
               matrix);
    }
}

MPoint MBoundingBox::center() const {
    return empty_ ? MPoint() : MPoint((min_.x + max_.x) / 2, (min_.y + max_.y) / 2, (min_.z + max_.z) / 2);
}
