/*
 * Builds, refits and casts rays through a binary tree of boxes over a triangle mesh. build sorts
 * the triangles by spatial code, lays out the nodes with buildRange, records which leaves use each
 * vertex, and only then fits the boxes. Each inner node is followed directly by its first child,
 * and both fitting and casting rely on that layout. refit uses the vertex-to-leaf table and the
 * parent links to find the boxes that moved points affect. The caller's points and triangles are
 * passed in again each time, so after points move a refit has to come before the next cast.
 */
#include "core/paintcontext/TriangleRayBvh.h"

#include "core/paintcontext/rayCasting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VectorMath {

namespace {

// Spreads the low 10 bits of v so that two zero bits follow each.
uint32_t spreadBits(uint32_t v) {
    // Each step doubles the number of groups and masks off the stray copies: 3 (binary 11) ends as
    // 9 (binary 1001).
    v &= 0x3ffu;
    v = (v | (v << 16)) & 0x030000ffu;
    v = (v | (v << 8)) & 0x0300f00fu;
    v = (v | (v << 4)) & 0x030c30c3u;
    v = (v | (v << 2)) & 0x09249249u;
    return v;
}

// Triangle indices ordered by their 30-bit codes, ties in index order (least significant byte first).
std::vector<uint32_t> sortByCode(const std::vector<uint32_t>& codes) {
    const size_t count = codes.size();
    std::vector<uint32_t> current(count);
    std::vector<uint32_t> next(count);
    for (size_t i = 0; i < count; i++) {
        current[i] = static_cast<uint32_t>(i);
    }
    for (unsigned int shift = 0; shift < 32; shift += 8) {
        size_t offsets[257] = {};
        for (size_t i = 0; i < count; i++) {
            offsets[((codes[i] >> shift) & 0xffu) + 1]++;
        }
        // The counts sit one slot ahead, so slot 1 holds the codes whose byte is 0. Skipping the
        // pass leaves current as it is, which is already the right order.
        if (offsets[1] == count) {
            continue; // every code has 0 in this byte
        }
        for (int b = 0; b < 256; b++) {
            offsets[b + 1] += offsets[b];
        }
        // Going through the triangles in their current order keeps the pass stable; without that,
        // sorting by a higher byte would undo the order of the lower ones.
        for (size_t i = 0; i < count; i++) {
            const uint32_t triangle = current[i];
            next[offsets[(codes[triangle] >> shift) & 0xffu]++] = triangle;
        }
        current.swap(next);
    }
    return current;
}

// Where the ray enters the box, or false when it misses it or enters it beyond maxT.
bool rayHitsBox(const Ray& ray, const float inverse[3], const float lo[3], const float hi[3], float maxT) {
    const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    // Starting at 0 rejects boxes wholly behind the origin, because their exit is negative.
    float enter = 0.0f;
    float exit = maxT;
    for (int axis = 0; axis < 3; axis++) {
        // Handled apart because an origin lying exactly on a slab plane would give 0 times
        // infinity, which is not a number.
        if (std::isinf(inverse[axis])) {
            // Parallel to this slab: inside it or a miss.
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) {
                return false;
            }
            continue;
        }
        float near = (lo[axis] - origin[axis]) * inverse[axis];
        float far = (hi[axis] - origin[axis]) * inverse[axis];
        if (near > far) {
            std::swap(near, far);
        }
        enter = std::max(enter, near);
        exit = std::min(exit, far);
        // The spans of all axes must overlap: 2 to 5 on one and 6 to 8 on another is a miss.
        // Equality still counts as a hit, so a box entered exactly at maxT is searched and an
        // equally near triangle with a lower index can still win.
        if (enter > exit) {
            return false;
        }
    }
    return true;
}

} // namespace

void TriangleRayBvh::clear() {
    nodes.clear();
    parents.clear();
    order.clear();
    leafOfTriangle.clear();
    vertexLeafStart.clear();
    vertexLeaves.clear();
}

void TriangleRayBvh::build(const vector* points, size_t pointCount, const unsigned int (*triangles)[3],
                           size_t triangleCount) {
    clear();
    // A tree has fewer than twice as many nodes as triangles, so this limit keeps node numbers
    // within 32 bits. With either bound broken the tree stays empty and casts find nothing.
    if (triangleCount == 0 || triangleCount >= std::numeric_limits<uint32_t>::max() / 2) {
        return;
    }
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-lo[0], -lo[1], -lo[2]};
    for (size_t v = 0; v < pointCount; v++) {
        const float p[3] = {points[v].x, points[v].y, points[v].z};
        for (int axis = 0; axis < 3; axis++) {
            lo[axis] = std::min(lo[axis], p[axis]);
            hi[axis] = std::max(hi[axis], p[axis]);
        }
    }
    // The longest side scales all three axes, so the grid cells are cubes. The 0 covers a call
    // without points, where hi is still below lo.
    const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 0.0f});
    const float largest = std::max({std::fabs(lo[0]), std::fabs(lo[1]), std::fabs(lo[2]), std::fabs(hi[0]),
                                    std::fabs(hi[1]), std::fabs(hi[2])});
    // Rounding grows with the size of the coordinates, not just of the mesh: an extent of 10
    // located near 1000 gets about 0.001 rather than 0.00001. The last term keeps the padding
    // above zero when every point is at the origin. Refits go on using this value.
    padding = std::max(extent * 1e-6f, largest * 1e-6f) + std::numeric_limits<float>::min();

    std::vector<uint32_t> codes(triangleCount);
    // When all points coincide the scale is 0, every code is 0 and the triangles stay in index
    // order.
    const float scale = extent > 0.0f ? 1023.0f / extent : 0.0f;
    for (size_t t = 0; t < triangleCount; t++) {
        uint32_t cell[3];
        for (int axis = 0; axis < 3; axis++) {
            float centre = 0.0f;
            for (int c = 0; c < 3; c++) {
                const vector& p = points[triangles[t][c]];
                centre += (axis == 0 ? p.x : axis == 1 ? p.y : p.z);
            }
            const float scaled = (centre / 3.0f - lo[axis]) * scale;
            // With a mesh from 0 to 10, a centre at 5 scales to 511.5 and lands in cell 511. The
            // comparison also sends a centre that is not a number to cell 0, since converting it
            // to an integer would be undefined.
            cell[axis] = scaled > 0.0f ? static_cast<uint32_t>(std::min(scaled, 1023.0f)) : 0u;
        }
        // x takes the highest bit of each group of three: cell (1, 0, 1) gives 4 + 1 = 5.
        codes[t] = (spreadBits(cell[0]) << 2) | (spreadBits(cell[1]) << 1) | spreadBits(cell[2]);
    }
    order = sortByCode(codes);

    // Only an estimate: halving can leave leaves less than full, and the vector then grows during
    // buildRange.
    nodes.reserve(2 * (triangleCount / LEAF_SIZE + 1));
    parents.reserve(nodes.capacity());
    leafOfTriangle.assign(triangleCount, 0);
    buildRange(0, static_cast<uint32_t>(triangleCount));

    // Vertex -> leaves, each leaf listed once per vertex (a counting pass, then a filling pass).
    vertexLeafStart.assign(pointCount + 1, 0);
    // Both passes go through this one function, so the filling pass makes exactly the visits that
    // were counted.
    const auto forEachLeafVertex = [&](auto visit) {
        for (uint32_t n = 0; n < nodes.size(); n++) {
            const Node& node = nodes[n];
            if (node.count == 0) {
                continue;
            }
            for (uint32_t i = node.firstOrSecond; i < node.firstOrSecond + node.count; i++) {
                for (int c = 0; c < 3; c++) {
                    const unsigned int vertex = triangles[order[i]][c];
                    // Listed already when an earlier corner in this leaf named the same vertex.
                    bool seen = false;
                    for (uint32_t j = node.firstOrSecond; j <= i && !seen; j++) {
                        // In the current triangle only the corners before c are compared. A leaf
                        // has at most twelve corners, so this rescan stays short.
                        for (int k = 0; k < (j == i ? c : 3) && !seen; k++) {
                            seen = triangles[order[j]][k] == vertex;
                        }
                    }
                    if (!seen) {
                        visit(vertex, n);
                    }
                }
            }
        }
    };
    forEachLeafVertex([&](unsigned int vertex, uint32_t) { vertexLeafStart[vertex + 1]++; });
    for (size_t v = 0; v < pointCount; v++) {
        vertexLeafStart[v + 1] += vertexLeafStart[v];
    }
    vertexLeaves.resize(vertexLeafStart[pointCount]);
    // Moving write positions, so that vertexLeafStart keeps the starts refit reads.
    std::vector<uint32_t> fill(vertexLeafStart.begin(), vertexLeafStart.end() - 1);
    forEachLeafVertex([&](unsigned int vertex, uint32_t leaf) { vertexLeaves[fill[vertex]++] = leaf; });

    // Between refits every mark is 0; refit depends on this and restores it.
    nodeDirty.assign(nodes.size(), 0);
    refitAll(points, triangles);
}

uint32_t TriangleRayBvh::buildRange(uint32_t begin, uint32_t end) {
    // The node is addressed by index throughout, because the recursive calls may reallocate the
    // vector and invalidate a reference.
    const auto index = static_cast<uint32_t>(nodes.size());
    nodes.push_back(Node{});
    parents.push_back(index); // the root is its own parent; the caller sets the others
    if (end - begin <= LEAF_SIZE) {
        nodes[index].firstOrSecond = begin;
        nodes[index].count = end - begin;
        for (uint32_t i = begin; i < end; i++) {
            leafOfTriangle[order[i]] = index;
        }
        return index;
    }
    // Ten triangles split into 0-5 and 5-10, then 0-2, 2-5, 5-7 and 7-10: seven nodes, with the
    // root's second child at node 4. Only ranges of five or more are split, so no leaf is empty.
    const uint32_t middle = begin + (end - begin) / 2;
    const uint32_t first = buildRange(begin, middle);
    const uint32_t second = buildRange(middle, end);
    parents[first] = index;
    parents[second] = index;
    nodes[index].firstOrSecond = second;
    // A count of 0 is what marks an inner node.
    nodes[index].count = 0;
    return index;
}

void TriangleRayBvh::fitLeaf(Node& node, const vector* points, const unsigned int (*triangles)[3]) const {
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-lo[0], -lo[1], -lo[2]};
    for (uint32_t i = node.firstOrSecond; i < node.firstOrSecond + node.count; i++) {
        for (int c = 0; c < 3; c++) {
            const vector& p = points[triangles[order[i]][c]];
            lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
            lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
            lo[2] = std::min(lo[2], p.z), hi[2] = std::max(hi[2], p.z);
        }
    }
    for (int axis = 0; axis < 3; axis++) {
        // Padding is added to leaves only; inner boxes take it over from their children, so
        // repeated refits don't widen them.
        node.lo[axis] = lo[axis] - padding;
        node.hi[axis] = hi[axis] + padding;
    }
}

void TriangleRayBvh::fitInner(uint32_t index) {
    Node& node = nodes[index];
    // The first child was pushed right after its parent, so its position needs no field.
    const Node& first = nodes[index + 1];
    const Node& second = nodes[node.firstOrSecond];
    for (int axis = 0; axis < 3; axis++) {
        node.lo[axis] = std::min(first.lo[axis], second.lo[axis]);
        node.hi[axis] = std::max(first.hi[axis], second.hi[axis]);
    }
}

void TriangleRayBvh::refitAll(const vector* points, const unsigned int (*triangles)[3]) {
    // Children follow their parent, so walking backwards fits children first.
    for (size_t n = nodes.size(); n-- > 0;) {
        if (nodes[n].count > 0) {
            fitLeaf(nodes[n], points, triangles);
        } else {
            fitInner(static_cast<uint32_t>(n));
        }
    }
}

void TriangleRayBvh::refit(const vector* points, const unsigned int (*triangles)[3],
                           const std::vector<unsigned int>& changed) {
    if (nodes.empty() || changed.empty()) {
        return;
    }
    // Past an eighth of the vertices, one pass over every node costs less than the bookkeeping.
    if (changed.size() * 8 > vertexLeafStart.size()) {
        refitAll(points, triangles);
        return;
    }
    dirtyNodes.clear();
    for (const unsigned int vertex : changed) {
        if (vertex + 1 >= vertexLeafStart.size()) {
            continue;
        }
        // A vertex that no triangle uses has an empty range here and marks nothing.
        for (uint32_t k = vertexLeafStart[vertex]; k < vertexLeafStart[vertex + 1]; k++) {
            // The leaf and its ancestors, up to the first one already marked.
            for (uint32_t n = vertexLeaves[k]; nodeDirty[n] == 0; n = parents[n]) {
                nodeDirty[n] = 1;
                dirtyNodes.push_back(n);
                if (n == 0) {
                    break;
                }
            }
        }
    }
    // Children have higher numbers than their parents, so descending order refits them first.
    std::sort(dirtyNodes.begin(), dirtyNodes.end(), std::greater<uint32_t>());
    for (const uint32_t n : dirtyNodes) {
        if (nodes[n].count > 0) {
            fitLeaf(nodes[n], points, triangles);
        } else {
            fitInner(n);
        }
        nodeDirty[n] = 0;
    }
}

const unsigned int* TriangleRayBvh::closestIntersection(const Ray& ray, const vector* points,
                                                        const unsigned int (*triangles)[3], float& u, float& v,
                                                        const SelectionWeight& selection) const {
    if (nodes.empty()) {
        return nullptr;
    }
    // A zero component gives infinity here, which rayHitsBox treats as a parallel slab.
    const float inverse[3] = {1.0f / ray.direction.x, 1.0f / ray.direction.y, 1.0f / ray.direction.z};
    const unsigned int* winner = nullptr;
    uint32_t winnerIndex = 0;
    float bestT = std::numeric_limits<float>::max();

    // Depth of a halving tree over < 2^31 triangles stays far below 64.
    uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes[stack[--top]];
        // Passing bestT drops boxes that begin beyond the nearest hit so far.
        if (!rayHitsBox(ray, inverse, node.lo, node.hi, bestT)) {
            continue;
        }
        if (node.count == 0) {
            const auto index = static_cast<uint32_t>(&node - nodes.data());
            // Pushed first so that the first child is popped next. Each inner node removes one
            // entry and adds two, so the stack grows by at most one per level. The visiting order
            // affects the speed, not the winner.
            stack[top++] = node.firstOrSecond;
            stack[top++] = index + 1;
            continue;
        }
        for (uint32_t i = node.firstOrSecond; i < node.firstOrSecond + node.count; i++) {
            const uint32_t triangle = order[i];
            const unsigned int* corners = triangles[triangle];
            if (!triangleSelected(selection, corners)) {
                continue;
            }
            float hitU = 0.0f;
            float hitV = 0.0f;
            float t = 0.0f;
            // The index comparison makes ties independent of the visiting order: if triangles 7
            // and 3 are both hit at t = 2, triangle 3 wins either way.
            if (rayIntersectsTriangle(ray, points[corners[0]], points[corners[1]], points[corners[2]], hitU, hitV,
                                      t) &&
                (winner == nullptr || t < bestT || (t == bestT && triangle < winnerIndex))) {
                // This points into the caller's triangle array and is valid only as long as that
                // array. u and v are written only with a winner, so a miss leaves them untouched.
                winner = corners;
                winnerIndex = triangle;
                bestT = t;
                u = hitU;
                v = hitV;
            }
        }
    }
    return winner;
}

} // namespace VectorMath
