/*
 * Builds a bounding volume hierarchy over an indexed triangle mesh and finds the point on it
 * closest to a query point. The constructor copies the corner positions and computes one build
 * record per triangle. The recursive build() then reorders those records, writing inner nodes to
 * nodes_ and leaf ranges to triangles_. closest() walks the nodes nearer child first, and a
 * shrinking squared-distance bound prunes boxes that lie out of reach. closestByScan() applies the
 * same acceptance rule to every triangle without using the tree. Queries only read what the
 * constructor left behind.
 */
#include <host/geometry/TriangleBvh.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace host {

namespace {

// Twelve bins give eleven candidate split planes per axis. The binning loop and the partition in
// build() both use this count and must agree on it.
constexpr int kBinCount = 12;
// Leaves hold at most this many triangles when the heuristic would rather stop splitting.
constexpr int kMaxLeafSize = 8;
// Below this depth splits follow the surface-area heuristic; deeper, they halve the triangle count,
// which bounds the depth whatever the input.
constexpr int kHeuristicDepthLimit = 64;

// Starts inverted (lo at the largest float, hi at the lowest), so the first grow() sets it and
// merging an empty box into another changes nothing. The bin sweeps in build() rely on that for
// bins without triangles.
struct Box {
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                   -std::numeric_limits<float>::max()};

    void grow(const float* lower, const float* upper) {
        for (int axis = 0; axis < 3; ++axis) {
            // The running bound must stay the first argument: std::min and std::max return the
            // first one when the comparison is false, so a NaN coordinate leaves the box as it
            // was.
            lo[axis] = std::min(lo[axis], lower[axis]);
            hi[axis] = std::max(hi[axis], upper[axis]);
        }
    }
    void grow(const float* p) { grow(p, p); }
    double halfArea() const {
        const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
        // The negated tests catch the inverted empty box as well as NaN extents, so both count as
        // zero area instead of spoiling the split costs.
        if (!(dx >= 0.0) || !(dy >= 0.0) || !(dz >= 0.0)) {
            return 0.0;
        }
        return dx * dy + dy * dz + dz * dx;
    }
};

// NaN sorts first, so that the ordering stays strict and weak whatever the input holds.
inline float orderKey(float value) {
    return value == value ? value : -std::numeric_limits<float>::infinity();
}

inline double dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Squared distance from p to the box; 0 inside.
inline double boxDistanceSquared(const double* p, const float* lo, const float* hi) {
    double sum = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double below = lo[axis] - p[axis];
        const double above = p[axis] - hi[axis];
        // For lo 0, hi 1 and p 3, below is -3 and above is 2, so the gap is 2 and adds 4 to the
        // sum. With 0.0 as the first argument, a NaN query coordinate adds nothing and so cannot
        // prune a box.
        const double gap = std::max(0.0, std::max(below, above));
        sum += gap * gap;
    }
    return sum;
}

// Closest point of segment [a, b] to p as the weight t of b (a + t (b - a)).
inline double segmentParameter(const double* p, const double* a, const double* b) {
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double length2 = dot(ab, ab);
    // Coinciding end points would divide by zero, so a stands for the whole segment. Otherwise the
    // parameter is clamped: for a at 0, b at 4 and p at 6 it is 24 / 16 = 1.5, which becomes 1.
    if (!(length2 > 0.0)) {
        return 0.0;
    }
    return std::min(1.0, std::max(0.0, dot(ap, ab) / length2));
}

inline void weightsToPoint(const double* a, const double* b, const double* c, const double* w, double* out) {
    for (int axis = 0; axis < 3; ++axis) {
        out[axis] = w[0] * a[axis] + w[1] * b[axis] + w[2] * c[axis];
    }
}

inline double squaredDistance(const double* a, const double* b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return dot(d, d);
}

// Degenerate (zero-area) triangle: the nearest of its three edges.
void closestOnDegenerateTriangle(const double* p, const double* a, const double* b, const double* c,
                                 double* out, double* weights) {
    const double* corners[3] = {a, b, c};
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int edge = 0; edge < 3; ++edge) {
        const int from = edge;
        const int to = (edge + 1) % 3;
        const double t = segmentParameter(p, corners[from], corners[to]);
        double w[3] = {0.0, 0.0, 0.0};
        // The weights stay in corner order a, b, c whichever edge is tested, so the corner
        // opposite the edge keeps weight 0.
        w[from] = 1.0 - t;
        w[to] = t;
        double candidate[3];
        weightsToPoint(a, b, c, w, candidate);
        const double distance = squaredDistance(p, candidate);
        // The first edge is accepted unconditionally, so out and weights are written even when
        // every distance is NaN.
        if (distance < bestDistance || edge == 0) {
            bestDistance = distance;
            std::copy(w, w + 3, weights);
            std::copy(candidate, candidate + 3, out);
        }
    }
}

} // namespace

// Voronoi-region walk over the triangle's vertices, edges and face (Ericson, Real-Time Collision
// Detection, 5.1.5), in double precision.
void closestPointOnTriangle(const double p[3], const float af[3], const float bf[3], const float cf[3],
                            double out[3], double weights[3]) {
    const double a[3] = {af[0], af[1], af[2]};
    const double b[3] = {bf[0], bf[1], bf[2]};
    const double c[3] = {cf[0], cf[1], cf[2]};
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};

    // Fills weights before computing out from them, so the returned point and its barycentric
    // weights always describe the same position.
    auto result = [&](double wa, double wb, double wc) {
        weights[0] = wa;
        weights[1] = wb;
        weights[2] = wc;
        weightsToPoint(a, b, c, weights, out);
    };

    const double d1 = dot(ab, ap);
    const double d2 = dot(ac, ap);
    // p projects behind a along both edges that leave it, so vertex a is the closest point. The
    // tests for b and c below follow the same pattern.
    if (d1 <= 0.0 && d2 <= 0.0) {
        return result(1.0, 0.0, 0.0);
    }
    const double bp[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
    const double d3 = dot(ab, bp);
    const double d4 = dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        return result(0.0, 1.0, 0.0);
    }
    // vc, vb and va are the unnormalised weights of c, b and a for the projection of p. A value of
    // zero or less puts p on or beyond the edge opposite that corner.
    const double vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals the squared length of ab, so requiring it to be positive avoids 0 / 0 when a
    // and b coincide. With a (0,0,0), b (4,0,0), c (0,4,0) and p (1,-1,0), d1 is 4, d3 is -12 and
    // vc is -64, so t = 4 / 16 = 0.25 and the closest point is (1,0,0).
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0 && d1 - d3 > 0.0) {
        const double t = d1 / (d1 - d3);
        return result(1.0 - t, t, 0.0);
    }
    const double cp[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const double d5 = dot(ab, cp);
    const double d6 = dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        return result(0.0, 0.0, 1.0);
    }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0 && d2 - d6 > 0.0) {
        const double t = d2 / (d2 - d6);
        return result(1.0 - t, 0.0, t);
    }
    const double va = d3 * d6 - d5 * d4;
    // This is the projection of bp onto bc, and awayFromC is the projection of cp onto cb. Their
    // sum is the squared length of bc, so t runs from 0 at b to 1 at c.
    const double towardC = d4 - d3;
    const double awayFromC = d5 - d6;
    if (va <= 0.0 && towardC >= 0.0 && awayFromC >= 0.0 && towardC + awayFromC > 0.0) {
        const double t = towardC / (towardC + awayFromC);
        return result(0.0, 1.0 - t, t);
    }
    const double sum = va + vb + vc;
    // The sum is the squared length of the cross product of ab and ac, which is zero for collinear
    // corners. The negated test sends NaN to the edge fallback too, so nothing is divided by an
    // unusable sum.
    if (!(sum > 0.0)) {
        closestOnDegenerateTriangle(p, a, b, c, out, weights);
        return;
    }
    const double v = vb / sum;
    const double w = vc / sum;
    result(1.0 - v - w, v, w);
}

// What build() needs to know about one triangle. Partitioning moves these records, while the
// corner positions stay in the constructor's source array and are found again through the triangle
// index.
struct TriangleBvh::BuildItem {
    float lo[3];
    float hi[3];
    float centroid[3];
    int triangle;
};

// Expects three floats per vertex in positions and three vertex indices per triangle in
// cornerVertices, each naming an existing vertex. A negative triangleCount is treated as zero.
TriangleBvh::TriangleBvh(const float* positions, const int* cornerVertices, int triangleCount) {
    std::vector<Triangle> source(static_cast<size_t>(std::max(0, triangleCount)));
    std::vector<BuildItem> items(source.size());
    for (size_t t = 0; t < source.size(); ++t) {
        Triangle& triangle = source[t];
        float* corners[3] = {triangle.a, triangle.b, triangle.c};
        for (int corner = 0; corner < 3; ++corner) {
            // The index is widened to size_t before it is multiplied by 3, so a large vertex index
            // cannot overflow int.
            const float* p = positions + 3 * static_cast<size_t>(cornerVertices[3 * t + corner]);
            std::copy(p, p + 3, corners[corner]);
        }
        triangle.id = static_cast<int32_t>(t);
        BuildItem& item = items[t];
        for (int axis = 0; axis < 3; ++axis) {
            item.lo[axis] = std::min({triangle.a[axis], triangle.b[axis], triangle.c[axis]});
            item.hi[axis] = std::max({triangle.a[axis], triangle.b[axis], triangle.c[axis]});
            // This is the centre of the triangle's box, not the mean of its corners: x values 0, 0
            // and 3 give 1.5, not 1.
            item.centroid[axis] = 0.5f * (item.lo[axis] + item.hi[axis]);
        }
        item.triangle = static_cast<int>(t);
    }
    // build() needs at least one item. With none, root_ keeps its initial value, and closest()
    // checks for empty triangles_ before it reads root_.
    if (items.empty()) {
        return;
    }
    nodes_.reserve(items.size() / 2);
    triangles_.reserve(items.size());
    root_ = build(items, 0, static_cast<int>(items.size()), 1);
    // build() wrote the item order into triangles_' ids; fill in the corner positions.
    for (Triangle& triangle : triangles_) {
        // Each id is the triangle's position in source, so copying the whole record keeps the id
        // and adds the corners.
        triangle = source[static_cast<size_t>(triangle.id)];
    }
}

// Builds the subtree for the non-empty range [begin, end), reordering items only within it. The
// returned reference carries the subtree's bounds. A positive count marks a leaf, with index
// pointing into triangles_; a count of 0 marks an inner node, with index pointing into nodes_.
TriangleBvh::Reference TriangleBvh::build(std::vector<BuildItem>& items, int begin, int end, int depth) {
    depth_ = std::max(depth_, depth);
    Box bounds;
    Box centroids;
    for (int i = begin; i < end; ++i) {
        bounds.grow(items[i].lo, items[i].hi);
        centroids.grow(items[i].centroid);
    }
    Reference reference;
    std::copy(bounds.lo, bounds.lo + 3, reference.lo);
    std::copy(bounds.hi, bounds.hi + 3, reference.hi);
    // Appends the range in its current order, so a leaf's triangles lie next to each other and a
    // first index and a count describe them. Only the ids are set here.
    auto makeLeaf = [&]() {
        reference.index = static_cast<uint32_t>(triangles_.size());
        reference.count = static_cast<uint32_t>(end - begin);
        for (int i = begin; i < end; ++i) {
            Triangle placeholder{};
            placeholder.id = items[i].triangle;
            triangles_.push_back(placeholder);
        }
        return reference;
    };

    const int count = end - begin;
    // Ends the recursion. Past this point there are at least three items, so the median split
    // below leaves neither side empty.
    if (count <= 2) {
        return makeLeaf();
    }

    int middle = -1;
    // From depth 64 on, the median split brings any int-sized count down to 2 within 30 further
    // levels, so the depth stays at or below 94.
    if (depth < kHeuristicDepthLimit) {
        // Binned surface-area heuristic over all three axes.
        double bestCost = std::numeric_limits<double>::infinity();
        int bestAxis = -1;
        int bestSplit = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const double extent = static_cast<double>(centroids.hi[axis]) - centroids.lo[axis];
            // An axis on which all centroids coincide cannot separate anything and would divide by
            // zero, and an infinite extent would make the scale useless.
            if (!(extent > 0.0) || !std::isfinite(extent)) {
                continue;
            }
            const double scale = kBinCount / extent;
            Box binBoxes[kBinCount];
            int binCounts[kBinCount] = {};
            for (int i = begin; i < end; ++i) {
                const double position = (items[i].centroid[axis] - centroids.lo[axis]) * scale;
                // With centroids from 0 to 6 the scale is 2, so 2.5 falls in bin 5. The largest
                // centroid gives 12 and is clamped to bin 11. A NaN position fails the test and
                // goes to bin 0.
                const int bin = position >= 0.0 ? std::min(static_cast<int>(position), kBinCount - 1) : 0;
                binBoxes[bin].grow(items[i].lo, items[i].hi);
                ++binCounts[bin];
            }
            double rightArea[kBinCount];
            int rightCount[kBinCount];
            Box sweep;
            int sweepCount = 0;
            // Sweeps from the right to record the area and count of bins split to 11 for each
            // split. Entry 0 stays unset because the second sweep starts at split 1.
            for (int bin = kBinCount - 1; bin > 0; --bin) {
                sweep.grow(binBoxes[bin].lo, binBoxes[bin].hi);
                sweepCount += binCounts[bin];
                rightArea[bin] = sweep.halfArea();
                rightCount[bin] = sweepCount;
            }
            sweep = Box();
            sweepCount = 0;
            for (int split = 1; split < kBinCount; ++split) {
                sweep.grow(binBoxes[split - 1].lo, binBoxes[split - 1].hi);
                sweepCount += binCounts[split - 1];
                // A split with one empty side separates nothing, so it is no candidate.
                if (sweepCount == 0 || rightCount[split] == 0) {
                    continue;
                }
                const double cost = sweep.halfArea() * sweepCount + rightArea[split] * rightCount[split];
                if (cost < bestCost) {
                    bestCost = cost;
                    bestAxis = axis;
                    bestSplit = split;
                }
            }
        }
        const double parentArea = bounds.halfArea();
        // Weighs one node visit, costed like one triangle test, against testing all triangles
        // directly. With a parent half area of 10, 3 triangles at area 2 and 5 at area 4 cost 1 +
        // 26 / 10 = 3.6, which is below 8, so the range is split. A zero parent area never counts
        // as cheaper, which also avoids the division.
        const bool leafIsCheaper = parentArea > 0.0 && 1.0 + bestCost / parentArea >= count;
        if ((bestAxis < 0 || leafIsCheaper) && count <= kMaxLeafSize) {
            return makeLeaf();
        }
        if (bestAxis >= 0) {
            const double extent = static_cast<double>(centroids.hi[bestAxis]) - centroids.lo[bestAxis];
            const double scale = kBinCount / extent;
            const float lowest = centroids.lo[bestAxis];
            auto* split =
                std::partition(items.data() + begin, items.data() + end, [&](const BuildItem& item) {
                    // Must repeat the binning arithmetic above exactly. Otherwise an item could
                    // land on another side than the one it was counted on, and a side could end up
                    // empty.
                    const double position = (item.centroid[bestAxis] - lowest) * scale;
                    const int bin = position >= 0.0 ? std::min(static_cast<int>(position), kBinCount - 1) : 0;
                    return bin < bestSplit;
                });
            middle = static_cast<int>(split - items.data());
        }
    }
    // Reached when the depth limit applies, when no axis was usable for more than kMaxLeafSize
    // triangles, or when the partition left one side empty. Nine items are then divided into 4 and
    // 5.
    if (middle <= begin || middle >= end) {
        // Object median along the widest centroid axis (or any order when all centroids coincide).
        int axis = 0;
        for (int candidate = 1; candidate < 3; ++candidate) {
            if (centroids.hi[candidate] - centroids.lo[candidate] > centroids.hi[axis] - centroids.lo[axis]) {
                axis = candidate;
            }
        }
        middle = begin + count / 2;
        std::nth_element(items.begin() + begin, items.begin() + middle, items.begin() + end,
                         [axis](const BuildItem& left, const BuildItem& right) {
                             return orderKey(left.centroid[axis]) < orderKey(right.centroid[axis]);
                         });
    }

    // Depth-first order: the first child's node (if any) directly follows its parent.
    const uint32_t nodeIndex = static_cast<uint32_t>(nodes_.size());
    // The slot is taken before the recursion so that the parent precedes its children. The braced
    // initialiser below runs left to right, so the first child's subtree is written first.
    nodes_.emplace_back();
    const Reference children[2] = {build(items, begin, middle, depth + 1),
                                   build(items, middle, end, depth + 1)};
    // Looked up only now, because the recursive calls append to nodes_ and may move its storage.
    Node& node = nodes_[nodeIndex];
    for (int k = 0; k < 2; ++k) {
        std::copy(children[k].lo, children[k].lo + 3, node.lo[k]);
        std::copy(children[k].hi, children[k].hi + 3, node.hi[k]);
        node.index[k] = children[k].index;
        node.count[k] = children[k].count;
    }
    reference.index = nodeIndex;
    reference.count = 0;
    return reference;
}

namespace {

// Keeps the nearer candidate; equal distances go to the lower triangle id.
inline void considerTriangle(const double* query, const TriangleBvh::Triangle& triangle, double& best,
                             ClosestTriangleHit& hit) {
    double point[3];
    double weights[3];
    closestPointOnTriangle(query, triangle.a, triangle.b, triangle.c, point, weights);
    const double distance = squaredDistance(query, point);
    // best starts at the distance limit while no triangle is recorded, so a candidate exactly at
    // the limit is accepted. The id rule makes ties independent of visiting order: if 7 and 3
    // share the closest edge, 3 wins either way.
    if (distance < best || (distance == best && (hit.triangle < 0 || triangle.id < hit.triangle))) {
        best = distance;
        hit.triangle = triangle.id;
        hit.distanceSquared = distance;
        std::copy(point, point + 3, hit.point);
        std::copy(weights, weights + 3, hit.barycentric);
    }
}

// A maximum distance of exactly zero still accepts a point lying on the surface.
inline double initialBound(double maxDistanceSquared) {
    // A NaN or negative limit becomes 0, so only points on the surface can match.
    return std::isnan(maxDistanceSquared) ? 0.0 : std::max(0.0, maxDistanceSquared);
}

} // namespace

void TriangleBvh::testLeaf(const double* query, uint32_t first, uint32_t count, double& best,
                           ClosestTriangleHit& hit) const {
    const Triangle* triangle = triangles_.data() + first;
    for (uint32_t i = 0; i < count; ++i) {
        considerTriangle(query, triangle[i], best, hit);
    }
}

// Resets hit first, so a false return leaves it in its default state. On success, hit.point,
// hit.barycentric and hit.distanceSquared belong to the reported triangle.
bool TriangleBvh::closest(const double query[3], double maxDistanceSquared, ClosestTriangleHit& hit) const {
    hit = ClosestTriangleHit();
    double best = initialBound(maxDistanceSquared);
    if (triangles_.empty() || boxDistanceSquared(query, root_.lo, root_.hi) > best) {
        return false;
    }
    if (root_.count > 0) {
        testLeaf(query, root_.index, root_.count, best, hit);
        return hit.triangle >= 0;
    }
    struct Pending {
        uint32_t node;
        double distance;
    };
    // Each pass pushes at most one child, so no more than one entry waits per tree level.
    // kMaxDepth must therefore cover the deepest tree build() can produce.
    Pending stack[kMaxDepth + 1];
    int stackSize = 0;

    uint32_t current = root_.index;
    for (;;) {
        // Nearer child first: a leaf is tested at once (tightening the bound for its sibling), the
        // first inner child within reach is entered, a second one waits on the stack.
        const Node& node = nodes_[current];
        const double distances[2] = {boxDistanceSquared(query, node.lo[0], node.hi[0]),
                                     boxDistanceSquared(query, node.lo[1], node.hi[1])};
        const int nearer = distances[1] < distances[0] ? 1 : 0;
        // Signed and wider than a node index, so -1 can mean that no child was chosen without
        // clashing with a real index.
        int64_t next = -1;
        for (int k : {nearer, 1 - nearer}) {
            // best is read again for the second child, since a leaf tested first may have lowered
            // it. Boxes at exactly the best distance are still visited, as they may hold an
            // equally near triangle with a lower id.
            if (distances[k] > best) {
                continue;
            }
            if (node.count[k] > 0) {
                testLeaf(query, node.index[k], node.count[k], best, hit);
            } else if (next < 0) {
                next = node.index[k];
            } else {
                stack[stackSize++] = Pending{node.index[k], distances[k]};
            }
        }
        if (next >= 0) {
            current = static_cast<uint32_t>(next);
            continue;
        }
        // Next pending subtree that may still hold something nearer.
        while (stackSize > 0 && stack[stackSize - 1].distance > best) {
            --stackSize;
        }
        if (stackSize == 0) {
            break;
        }
        current = stack[--stackSize].node;
    }
    return hit.triangle >= 0;
}

bool TriangleBvh::closestByScan(const double query[3], double maxDistanceSquared,
                                ClosestTriangleHit& hit) const {
    hit = ClosestTriangleHit();
    double best = initialBound(maxDistanceSquared);
    // triangles_ is in leaf order rather than id order, but the tie rule in considerTriangle()
    // still reports the lowest id.
    for (const Triangle& triangle : triangles_) {
        considerTriangle(query, triangle, best, hit);
    }
    return hit.triangle >= 0;
}

} // namespace host
