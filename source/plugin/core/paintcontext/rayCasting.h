// Casting the cursor ray onto the painted mesh.
//
// rayIntersectsTriangle: the Moller-Trumbore test. A ray parallel to the triangle's plane (|det| below
// 0.000001) misses; a hit on an edge or a corner counts (u, v >= 0, u + v <= 1); only hits in front of the
// origin count (t > 0, in units of the ray's direction).
//
// closestIntersection: every triangle in order; a triangle none of whose corners has a selection weight
// above 0.001 is skipped (the cursor passes through unselected parts); the smallest t wins, the first
// found on a tie. Triangle indices must lie below the positions' count (the mesh cache guarantees it).
// Main thread; nothing is allocated.
#pragma once

#include "core/paintcontext/VectorMath.h"

#include <cstddef>

class SelectionWeight;

namespace VectorMath {

bool rayIntersectsTriangle(const Ray& ray, const vector& a, const vector& b, const vector& c, float& u, float& v,
                           float& t);

// Whether a triangle takes part in the cast: every vertex is selected, or a corner's weight is above 0.001.
bool triangleSelected(const SelectionWeight& selection, const unsigned int* corners);

// The winning triangle (its three indices) or null; u and v are its barycentric coordinates of the hit.
const unsigned int* closestIntersection(const Ray& ray, const vector* positions,
                                        const unsigned int (*triangles)[3], size_t triangleCount, float& u,
                                        float& v, const SelectionWeight& selection);

} // namespace VectorMath
