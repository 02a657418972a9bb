// The cursor ray against triangles: hits inside, on an edge and a corner, misses beside and behind, a ray
// parallel to the plane; the nearest of several triangles, the first on a tie, and triangles skipped
// because none of their corners is selected.
#include "core/paintcontext/rayCasting.h"

#include "core/SelectionWeight.h"

#include <gtest/gtest.h>

#include <vector>

using VectorMath::Ray;
using VectorMath::vector;

TEST(RayCasting, rayAgainstOneTriangle) {
    // The triangle (0,0,0), (1,0,0), (0,1,0) in the z = 0 plane; rays come down from z = 5.
    const vector a{0, 0, 0}, b{1, 0, 0}, corner{0, 1, 0};
    struct Case {
        const char* name;
        Ray ray;
        bool hit;
        float u, v, t;
    };
    const std::vector<Case> cases{
        {"inside", {{0.25f, 0.25f, 5}, {0, 0, -1}}, true, 0.25f, 0.25f, 5},
        {"on the long edge (u + v = 1)", {{0.5f, 0.5f, 5}, {0, 0, -2}}, true, 0.5f, 0.5f, 2.5f},
        {"on a corner", {{1, 0, 5}, {0, 0, -1}}, true, 1, 0, 5},
        {"beside", {{0.75f, 0.75f, 5}, {0, 0, -1}}, false, 0, 0, 0},
        {"behind the origin", {{0.25f, 0.25f, 5}, {0, 0, 1}}, false, 0, 0, 0},
        {"parallel to the plane", {{0.25f, 0.25f, 0}, {1, 0, 0}}, false, 0, 0, 0},
        {"from below", {{0.25f, 0.5f, -1}, {0, 0, 1}}, true, 0.25f, 0.5f, 1},
    };
    for (const Case& c : cases) {
        float u = -1, v = -1, t = -1;
        ASSERT_EQ(VectorMath::rayIntersectsTriangle(c.ray, a, b, corner, u, v, t), c.hit)
            << c.name;
        if (c.hit) {
            EXPECT_NEAR(u, c.u, 1e-6) << c.name;
            EXPECT_NEAR(v, c.v, 1e-6) << c.name;
            EXPECT_NEAR(t, c.t, 1e-6) << c.name;
        }
    }
}

TEST(RayCasting, closestOfManyTrianglesWithASelectionFilter) {
    // Three unit triangles stacked along z at 3, 1 and 1 (a tie), seen from z = 10 looking down.
    const std::vector<vector> positions{
        {0, 0, 3}, {1, 0, 3}, {0, 1, 3}, //
        {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, //
        {0, 0, 1}, {1, 0, 1}, {0, 1, 1},
    };
    const unsigned int triangles[][3] = {{6, 7, 8}, {3, 4, 5}, {0, 1, 2}};
    const Ray ray{{0.2f, 0.3f, 10}, {0, 0, -1}};
    float u = 0, v = 0;
    SelectionWeight everything;
    const unsigned int* winner =
        VectorMath::closestIntersection(ray, positions.data(), triangles, 3, u, v, everything);
    ASSERT_EQ(winner, triangles[2]) << "the nearest";
    EXPECT_NEAR(u, 0.2f, 1e-6);
    EXPECT_NEAR(v, 0.3f, 1e-6);

    // Unselect the nearest: the ray passes through it and hits the tie behind, the first listed wins.
    SelectionWeight selection;
    selection.weights.resize(positions.size());
    for (unsigned int i = 0; i < positions.size(); i++) {
        selection.weights.set(i, i < 3 ? 0.0005f : 1.0f);
    }
    winner = VectorMath::closestIntersection(ray, positions.data(), triangles, 3, u, v, selection);
    EXPECT_EQ(winner, triangles[0]);

    const Ray away{{5, 5, 10}, {0, 0, -1}};
    EXPECT_EQ(VectorMath::closestIntersection(away, positions.data(), triangles, 3, u, v, everything), nullptr);
}
