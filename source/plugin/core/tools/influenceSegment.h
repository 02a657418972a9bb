// The bone shape of an influence for "closestJoint": a segment from the influence's bind-pose pivot to
// one of its children's, or a point when the influence has no child (or the child sits on its pivot).
//
// distanceToSegment measures how near a point is to a bone, in single precision:
//   - a point segment: the Euclidean distance to it;
//   - a point level with the bone (its projection falls inside it): the distance to the line;
//   - a point before the start: the distance along the line back to the start, plus the distance to
//     the line (a "Manhattan" measure that keeps the nearest bone unambiguous around joints);
//   - a point beyond the end: the distance along the line from the START, plus the distance to the
//     line. Measuring from the start on purpose: a point past a bone's tip is penalised by the whole
//     bone's length, so it goes to the next bone rather than back to the one it overshoots.
// `closest` (optional) receives the point of the segment the measure refers to.
#pragma once

#include "core/paintcontext/VectorMath.h"

#include <cmath>
#include <cstdint>

struct InfluenceSegment {
    // Below this length (scene units) a segment is treated as a point.
    static constexpr float POINT_LENGTH = 0.001f;

    uint32_t influence = 0; // logical index of the influence the segment belongs to
    VectorMath::vector start;
    VectorMath::vector end;
    VectorMath::vector delta;     // end - start
    VectorMath::vector direction; // delta of unit length; zero for a point
    float length = 0.0f;
    bool isPoint = true;

    // Derives delta, length, direction and isPoint from start and end.
    void cachePrecalculatedInfo() {
        delta = end - start;
        length = VectorMath::length(delta);
        isPoint = length < POINT_LENGTH;
        // A point has no direction; zero keeps a zero-length bone from dividing by zero.
        direction = isPoint ? VectorMath::vector{} : delta * (1.0f / length);
    }
};

inline float distanceToSegment(const InfluenceSegment& segment, const VectorMath::vector& point,
                               VectorMath::vector* closest) {
    const VectorMath::vector fromStart = point - segment.start;
    if (segment.isPoint) {
        if (closest != nullptr) {
            *closest = segment.start;
        }
        return VectorMath::length(fromStart);
    }
    const float along = VectorMath::dot(fromStart, segment.direction);
    const VectorMath::vector alongVector = segment.direction * along;
    const float perpendicular = VectorMath::length(fromStart - alongVector);
    if (along <= 0.0f) {
        if (closest != nullptr) {
            *closest = segment.start;
        }
        return std::fabs(along) + perpendicular;
    }
    if (along >= segment.length) {
        if (closest != nullptr) {
            *closest = segment.end;
        }
        return along + perpendicular;
    }
    if (closest != nullptr) {
        *closest = segment.start + alongVector;
    }
    return perpendicular;
}
