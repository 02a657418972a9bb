// The ray tree gives the scan's answer (the same triangle, u and v) for rays over a bumpy grid, through
// vertices and shared edges (ties), along the grid's plane and past it, with a selection filter, and
// after the points moved (a few, refitted in part, and all of them).
#include "core/paintcontext/TriangleRayBvh.h"
#include "core/paintcontext/rayCasting.h"

#include "core/SelectionWeight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using VectorMath::Ray;
using VectorMath::TriangleRayBvh;
using VectorMath::vector;

namespace {

// A side x side grid of vertices over [0, side - 1]^2 in XY, two triangles per cell.
struct Grid {
    explicit Grid(unsigned int side) : side(side) {
        for (unsigned int y = 0; y < side; y++) {
            for (unsigned int x = 0; x < side; x++) {
                points.push_back({static_cast<float>(x), static_cast<float>(y), 0.0f});
            }
        }
        for (unsigned int y = 0; y + 1 < side; y++) {
            for (unsigned int x = 0; x + 1 < side; x++) {
                const unsigned int v = y * side + x;
                triangles.push_back({v, v + 1, v + side + 1});
                triangles.push_back({v, v + side + 1, v + side});
            }
        }
    }
    const unsigned int (*tris() const)[3] { return reinterpret_cast<const unsigned int (*)[3]>(triangles.data()); }

    struct Triangle {
        unsigned int corners[3];
    };
    unsigned int side;
    std::vector<vector> points;
    std::vector<Triangle> triangles;
};

// Compares tree and scan for every ray; returns how many hit.
int expectSameAnswers(const TriangleRayBvh& tree, const Grid& grid, const std::vector<Ray>& rays,
                      const SelectionWeight& selection, const char* stage) {
    int hits = 0;
    for (size_t i = 0; i < rays.size(); i++) {
        float scanU = -1, scanV = -1, treeU = -1, treeV = -1;
        const unsigned int* scan = VectorMath::closestIntersection(rays[i], grid.points.data(), grid.tris(),
                                                                   grid.triangles.size(), scanU, scanV, selection);
        const unsigned int* found = tree.closestIntersection(rays[i], grid.points.data(), grid.tris(), treeU, treeV,
                                                             selection);
        EXPECT_EQ(found, scan) << stage << ", ray " << i;
        if (scan != nullptr && found == scan) {
            EXPECT_EQ(treeU, scanU) << stage << ", ray " << i;
            EXPECT_EQ(treeV, scanV) << stage << ", ray " << i;
            hits++;
        }
    }
    return hits;
}

std::vector<Ray> raysOver(const Grid& grid, std::mt19937& random) {
    const float extent = static_cast<float>(grid.side - 1);
    std::uniform_real_distribution<float> across(-0.5f, extent + 0.5f);
    std::uniform_real_distribution<float> tilt(-0.3f, 0.3f);
    std::vector<Ray> rays;
    for (int i = 0; i < 300; i++) {
        rays.push_back({{across(random), across(random), 20.0f}, {tilt(random), tilt(random), -1.0f}});
    }
    // Straight down onto vertices and the middles of shared edges: several triangles tie.
    for (unsigned int k = 0; k < 20; k++) {
        const float x = static_cast<float>(k % (grid.side - 1));
        const float y = static_cast<float>((k * 7) % (grid.side - 1));
        rays.push_back({{x, y, 5.0f}, {0.0f, 0.0f, -1.0f}});
        rays.push_back({{x + 0.5f, y + 0.5f, 5.0f}, {0.0f, 0.0f, -2.0f}});
        rays.push_back({{x + 0.5f, y, 5.0f}, {0.0f, 0.0f, -1.0f}});
    }
    // Upwards from below, along the grid's plane, and pointing away.
    rays.push_back({{3.2f, 4.7f, -3.0f}, {0.0f, 0.0f, 1.0f}});
    rays.push_back({{-2.0f, 3.5f, 0.0f}, {1.0f, 0.0f, 0.0f}});
    rays.push_back({{3.2f, 4.7f, 5.0f}, {0.0f, 0.0f, 1.0f}});
    return rays;
}

} // namespace

TEST(TriangleRayBvh, AnswersAsTheScanBeforeAndAfterThePointsMove) {
    Grid grid(24);
    std::mt19937 random(7);
    // Bumps, so that rays pass over nearer and farther triangles.
    std::uniform_real_distribution<float> bump(-0.4f, 0.4f);
    for (size_t v = 0; v < grid.points.size(); v += 3) {
        grid.points[v].z = bump(random);
    }
    TriangleRayBvh tree;
    tree.build(grid.points.data(), grid.points.size(), grid.tris(), grid.triangles.size());
    EXPECT_FALSE(tree.empty());

    const std::vector<Ray> rays = raysOver(grid, random);
    SelectionWeight everything;
    EXPECT_GT(expectSameAnswers(tree, grid, rays, everything, "built"), 250);

    // Half the mesh unselected: triangles with no selected corner let the ray through.
    SelectionWeight half;
    half.weights.resize(grid.points.size());
    for (size_t v = 0; v < grid.points.size(); v++) {
        *half.weights.get(v) = grid.points[v].x < 10.0f ? 1.0f : 0.0f;
    }
    expectSameAnswers(tree, grid, rays, half, "half selected");

    // A few vertices lifted far up (a refit of their leaves and ancestors only): rays now meet them first.
    std::vector<unsigned int> moved;
    for (unsigned int v = 30; v < 60; v += 5) {
        grid.points[v].z = 6.0f;
        moved.push_back(v);
        moved.push_back(v); // repeats are allowed
    }
    tree.refit(grid.points.data(), grid.tris(), moved);
    expectSameAnswers(tree, grid, rays, everything, "a few moved");

    // Every vertex moved: the whole grid raised and sheared.
    for (vector& p : grid.points) {
        p.z += 2.0f + 0.1f * p.x;
    }
    tree.refitAll(grid.points.data(), grid.tris());
    expectSameAnswers(tree, grid, rays, everything, "all moved");
}

TEST(TriangleRayBvh, AnEmptyMeshHitsNothing) {
    TriangleRayBvh tree;
    const vector points[1] = {};
    tree.build(points, 1, nullptr, 0);
    EXPECT_TRUE(tree.empty());
    float u = 0, v = 0;
    SelectionWeight everything;
    EXPECT_EQ(tree.closestIntersection({{0, 0, 1}, {0, 0, -1}}, points, nullptr, u, v, everything), nullptr);
}
