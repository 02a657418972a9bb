// The distance "closestJoint" measures from a vertex to an influence's bone: one table of points around
// bones and point segments, each with the distance and the closest point the measure refers to.
#include "core/tools/influenceSegment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SegmentCase {
    const char* name;
    VectorMath::vector start, end, point;
    float distance;
    VectorMath::vector closest;
    bool isPoint;
};

TEST(InfluenceSegmentTest, DistanceAndClosestPointAroundBonesAndPoints) {
    const std::vector<SegmentCase> cases = {
        {"level with the middle, 2 off the line", {0, 0, 0}, {0, 4, 0}, {2, 2, 0}, 2.0f, {0, 2, 0}, false},
        {"1 before the start, 2 off the line", {0, 0, 0}, {0, 4, 0}, {0, -1, 2}, 3.0f, {0, 0, 0}, false},
        {"on the start", {1, 1, 1}, {1, 1, 5}, {1, 1, 1}, 0.0f, {1, 1, 1}, false},
        // Beyond the end the distance along is measured from the start: the bone's length is a penalty.
        {"on the line, 5 from the start of a bone of 4", {0, 0, 0}, {0, 4, 0}, {0, 5, 0}, 5.0f, {0, 4, 0}, false},
        {"beyond the end and off the line", {0, 0, 0}, {4, 0, 0}, {6, 0, 1}, 7.0f, {4, 0, 0}, false},
        {"point segment: Euclidean", {1, 2, 3}, {1, 2, 3}, {4, 6, 3}, 5.0f, {1, 2, 3}, true},
        {"pivots within 0.001: a point", {0, 0, 0}, {0.0005f, 0, 0}, {0, 3, 4}, 5.0f, {0, 0, 0}, true},
        {"pivots 0.002 apart: a bone", {0, 0, 0}, {0.002f, 0, 0}, {0.001f, 3, 0}, 3.0f, {0.001f, 0, 0}, false},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        InfluenceSegment segment;
        segment.start = c.start;
        segment.end = c.end;
        segment.cachePrecalculatedInfo();
        EXPECT_EQ(segment.isPoint, c.isPoint);
        VectorMath::vector closest{-100, -100, -100};
        EXPECT_NEAR(distanceToSegment(segment, c.point, &closest), c.distance, 1e-5f);
        EXPECT_NEAR(closest.x, c.closest.x, 1e-6f);
        EXPECT_NEAR(closest.y, c.closest.y, 1e-6f);
        EXPECT_NEAR(closest.z, c.closest.z, 1e-6f);
        EXPECT_NEAR(distanceToSegment(segment, c.point, nullptr), c.distance, 1e-5f);
    }
}

} // namespace
