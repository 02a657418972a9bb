/*
 * Finds the triangle a ray hits first by testing the triangles one after another.
 * closestIntersection drops unselected ones through triangleSelected before it spends a
 * rayIntersectsTriangle call on them.
 */
#include "core/paintcontext/rayCasting.h"

#include "core/SelectionWeight.h"

namespace VectorMath {

bool rayIntersectsTriangle(const Ray& ray, const vector& a, const vector& b, const vector& c, float& u, float& v,
                           float& t) {
    const vector e1 = b - a;
    const vector e2 = c - a;
    const vector h = cross(ray.direction, e2);
    const float det = dot(e1, h);
    if (static_cast<double>(det) > -0.000001 && static_cast<double>(det) < 0.000001) {
        return false;
    }
    const float f = 1.0f / det;
    const vector s = ray.origin - a;
    u = f * dot(s, h);
    if (u < 0.0f || u > 1.0f) {
        return false;
    }
    const vector q = cross(s, e1);
    v = f * dot(ray.direction, q);
    // u and v may each be in range while the point lies beyond the edge from b to c: 0.7 and 0.4
    // sum to 1.1, which is outside.
    if (v < 0.0f || u + v > 1.0f) {
        return false;
    }
    t = f * dot(e2, q);
    return t > 0.0f;
}

bool triangleSelected(const SelectionWeight& selection, const unsigned int* corners) {
    if (selection.allVerts()) {
        return true;
    }
    for (int k = 0; k < 3; k++) {
        // The size test comes first, so a corner with no entry in the weights counts as unselected
        // and is not read.
        if (corners[k] < selection.weights.size && *selection.weights.get(corners[k]) > 0.001f) {
            return true;
        }
    }
    return false;
}

const unsigned int* closestIntersection(const Ray& ray, const vector* positions,
                                        const unsigned int (*triangles)[3], size_t triangleCount, float& u,
                                        float& v, const SelectionWeight& selection) {
    const unsigned int* winner = nullptr;
    float bestT = 0.0f;
    for (size_t i = 0; i < triangleCount; i++) {
        const unsigned int* corners = triangles[i];
        if (!triangleSelected(selection, corners)) {
            continue;
        }
        // The test may write its outputs even on a miss, so every try gets its own locals. The
        // caller's u and v change only with a new best hit and stay untouched if nothing is hit.
        float hitU = 0.0f;
        float hitV = 0.0f;
        float t = 0.0f;
        if (rayIntersectsTriangle(ray, positions[corners[0]], positions[corners[1]], positions[corners[2]], hitU,
                                  hitV, t) &&
            (winner == nullptr || t < bestT)) {
            winner = corners;
            bestT = t;
            u = hitU;
            v = hitV;
        }
    }
    return winner;
}

} // namespace VectorMath
