/*
 * Builds and holds immutable mesh geometry: points, connectivity, one UV set, and data derived
 * from them on demand. Creation validates the input, numbers the edges and fills the compressed
 * adjacency tables that the queries index without further checks. Variants with new points or UVs
 * share the unchanged topology instead of rebuilding it. Normals and the triangle hierarchy are
 * computed once on first use, so threads can share one geometry. A mesh data object holds the
 * current geometry behind a mutex and swaps whole snapshots rather than editing one.
 */
#include <host/geometry/MeshGeometry.h>
#include <host/geometry/TriangleBvh.h>
#include <host/values/LargeBlockAllocator.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace host {

namespace {

using Vec3 = std::array<double, 3>;

Vec3 subtract(const float* a, const float* b) {
    // The first operand is widened before subtracting, so close float coordinates do not lose
    // digits to a float difference.
    return {static_cast<double>(a[0]) - b[0], static_cast<double>(a[1]) - b[1],
            static_cast<double>(a[2]) - b[2]};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double length(const Vec3& a) {
    return std::sqrt(dot(a, a));
}
Vec3 normalized(const Vec3& a) {
    const double size = length(a);
    // The negated comparison also catches NaN, which a plain test for size <= 0 would let through.
    // Degenerate input thus yields a zero vector that adds nothing to later sums.
    if (!(size > 0.0) || !std::isfinite(size)) {
        return {0.0, 0.0, 0.0};
    }
    return {a[0] / size, a[1] / size, a[2] / size};
}

// Newell's method: the sum over the face's edges, valid for non-planar and concave faces alike.
Vec3 newellNormal(const float* points, const int* vertices, int count) {
    Vec3 normal{0.0, 0.0, 0.0};
    for (int i = 0; i < count; ++i) {
        const float* p = points + 3 * static_cast<size_t>(vertices[i]);
        // The modulo closes the outline by joining the last vertex to the first.
        const float* q = points + 3 * static_cast<size_t>(vertices[(i + 1) % count]);
        // The length is twice the area for a planar face: the unit square (0,0), (1,0), (1,1),
        // (0,1) in the xy plane gives (0,0,2). Callers that need a unit vector must normalize.
        normal[0] += (static_cast<double>(p[1]) - q[1]) * (static_cast<double>(p[2]) + q[2]);
        normal[1] += (static_cast<double>(p[2]) - q[2]) * (static_cast<double>(p[0]) + q[0]);
        normal[2] += (static_cast<double>(p[0]) - q[0]) * (static_cast<double>(p[1]) + q[1]);
    }
    return normal;
}

std::string describeVertexRange(int vertexCount) {
    return vertexCount == 1 ? "1 vertex" : std::to_string(vertexCount) + " vertices";
}

// Returns false so that a validator can report and leave in one statement; the message is dropped
// if the caller passed no string.
bool fail(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// Sizes are checked before contents, because the last loop reads the connects by a running index
// and depends on the counts adding up to their number. Later stages index by these values without
// testing them again.
bool validateFaces(const MeshArrays& arrays, std::string* error) {
    if (arrays.points.size() % 3 != 0) {
        return fail(error, "the point array holds " + std::to_string(arrays.points.size()) +
                               " values, which is not three per vertex");
    }
    // Vertex numbers are ints throughout, so the count must fit before it is narrowed.
    if (arrays.points.size() / 3 > static_cast<size_t>(INT32_MAX)) {
        return fail(error, "too many vertices");
    }
    const int vertexCount = static_cast<int>(arrays.points.size() / 3);
    // Summed in 64 bits so that large counts cannot wrap round to a total that happens to match.
    int64_t connectTotal = 0;
    for (size_t face = 0; face < arrays.polygonCounts.size(); ++face) {
        const int count = arrays.polygonCounts[face];
        // Also rejects zero and negative counts, which could otherwise cancel against others in
        // the total.
        if (count < 3) {
            return fail(error, "polygon " + std::to_string(face) + " has " + std::to_string(count) +
                                   " vertices; a polygon needs at least 3");
        }
        connectTotal += count;
    }
    if (connectTotal != static_cast<int64_t>(arrays.polygonConnects.size())) {
        return fail(error, "the polygon counts add up to " + std::to_string(connectTotal) + " but " +
                               std::to_string(arrays.polygonConnects.size()) +
                               " polygon connects were given");
    }
    if (connectTotal > INT32_MAX) {
        return fail(error, "too many polygon connects");
    }
    // Repeated vertices within a face: mark each vertex with the last face that used it.
    std::vector<int> lastFace(static_cast<size_t>(vertexCount), -1);
    size_t k = 0;
    for (size_t face = 0; face < arrays.polygonCounts.size(); ++face) {
        for (int i = 0; i < arrays.polygonCounts[face]; ++i, ++k) {
            const int vertex = arrays.polygonConnects[k];
            // Has to come before the vertex is used as an index into lastFace.
            if (vertex < 0 || vertex >= vertexCount) {
                return fail(error, "polygon " + std::to_string(face) + " refers to vertex " +
                                       std::to_string(vertex) + ", but the mesh has " +
                                       describeVertexRange(vertexCount));
            }
            // For polygon 2 with vertices 4, 5, 4, the first 4 leaves the mark 2 and the last one
            // finds it. Marks of earlier polygons do not match, so nothing needs clearing between
            // faces.
            if (lastFace[static_cast<size_t>(vertex)] == static_cast<int>(face)) {
                return fail(error, "polygon " + std::to_string(face) + " uses vertex " +
                                       std::to_string(vertex) + " twice");
            }
            lastFace[static_cast<size_t>(vertex)] = static_cast<int>(face);
        }
    }
    return true;
}

bool validateUVs(const std::vector<float>& u, const std::vector<float>& v, const std::vector<int>& uvIds,
                 const LargeVector<int>& faceOffsets, std::string* error) {
    if (u.size() != v.size()) {
        return fail(error, "the UV arrays differ in length (" + std::to_string(u.size()) + " u values, " +
                               std::to_string(v.size()) + " v values)");
    }
    // No ids means an unmapped mesh, which is valid even if UV values were supplied.
    if (uvIds.empty()) {
        return true;
    }
    const size_t faceVertexCount = static_cast<size_t>(faceOffsets.back());
    if (uvIds.size() != faceVertexCount) {
        return fail(error, "the UV id list has " + std::to_string(uvIds.size()) +
                               " entries but the mesh has " + std::to_string(faceVertexCount) +
                               " face-vertices");
    }
    const int uvCount = static_cast<int>(u.size());
    for (size_t face = 0; face + 1 < faceOffsets.size(); ++face) {
        // The first corner decides for the whole polygon. Ids 3, 4, -1 are refused, while -1, -1,
        // -1 means a polygon without UVs, so later code may test a single corner.
        const bool mapped = uvIds[static_cast<size_t>(faceOffsets[face])] >= 0;
        for (int k = faceOffsets[face]; k < faceOffsets[face + 1]; ++k) {
            const int id = uvIds[static_cast<size_t>(k)];
            if (id >= uvCount || id < -1) {
                return fail(error, "polygon " + std::to_string(face) + " refers to UV " + std::to_string(id) +
                                       ", but the UV set has " + std::to_string(uvCount) + " UVs");
            }
            if ((id >= 0) != mapped) {
                return fail(error,
                            "polygon " + std::to_string(face) + " has UVs on some of its vertices only");
            }
        }
    }
    return true;
}

// Compressed rows from (row, item) pairs produced in increasing item order by `forEachPair`.
template <typename ForEachPair>
void buildRows(int rowCount, LargeVector<int>& offsets, LargeVector<int>& items, ForEachPair forEachPair) {
    // Counts go one slot ahead of their row so that the running sum turns them into row starts.
    // The pairs (0,5), (2,6), (0,7) with three rows give offsets 0, 2, 2, 3 and items 5, 7, 6; the
    // empty row 1 has equal start and end.
    offsets.assign(static_cast<size_t>(rowCount) + 1, 0);
    // The producer runs twice, here to count and below to store, so it must emit the same pairs
    // both times.
    forEachPair([&](int row, int) { ++offsets[static_cast<size_t>(row) + 1]; });
    for (int row = 0; row < rowCount; ++row) {
        offsets[static_cast<size_t>(row) + 1] += offsets[static_cast<size_t>(row)];
    }
    items.resize(static_cast<size_t>(offsets.back()));
    // A copy of the row starts serves as write positions, leaving the offsets intact while items
    // are placed.
    LargeVector<int> fill(offsets.begin(), offsets.end() - 1);
    forEachPair(
        [&](int row, int item) { items[static_cast<size_t>(fill[static_cast<size_t>(row)]++)] = item; });
}

// Edges are numbered in order of first appearance while walking the faces and their vertices, so
// the same face lists always give the same numbering. Each undirected vertex pair is bucketed under
// its lower vertex; the first face-vertex of each pair (in walking order) creates the edge. The scratch
// arrays are LargeVectors: they are written before they are read, so they need no zeroing.
void buildEdges(MeshTopology& topology) {
    const std::vector<int>& connects = topology.connects;
    const LargeVector<int>& faceOffsets = topology.faceOffsets;
    const size_t faceVertexCount = connects.size();
    const size_t faceCount = faceOffsets.size() - 1;
    // visit(corner, a, b) for every face-vertex in walking order: the edge from its vertex a to the
    // next vertex b of its face.
    const auto forEachCorner = [&](auto&& visit) {
        for (size_t face = 0; face < faceCount; ++face) {
            const int begin = faceOffsets[face];
            const int end = faceOffsets[face + 1];
            for (int k = begin; k < end; ++k) {
                // The last corner pairs with the face's first: a quad at positions 4 to 7 visits
                // 4-5, 5-6, 6-7 and 7-4.
                visit(k, connects[static_cast<size_t>(k)],
                      connects[static_cast<size_t>(k + 1 < end ? k + 1 : begin)]);
            }
        }
    };

    // One side of a face seen from its bucket. The lower vertex is implied by the bucket, and
    // corner is the position in connects where the side starts.
    struct Entry {
        int upper;
        int corner;
    };
    LargeVector<int> bucketOffsets(static_cast<size_t>(topology.vertexCount) + 1);
    // These counters are incremented in place, so unlike the other scratch arrays they have to
    // start at zero.
    std::fill(bucketOffsets.begin(), bucketOffsets.end(), 0);
    // Using the lower vertex brings both directions together: 7 to 3 in one face and 3 to 7 in its
    // neighbour both land in bucket 3 with upper vertex 7.
    forEachCorner([&](int, int a, int b) { ++bucketOffsets[static_cast<size_t>(std::min(a, b)) + 1]; });
    for (int v = 0; v < topology.vertexCount; ++v) {
        bucketOffsets[static_cast<size_t>(v) + 1] += bucketOffsets[static_cast<size_t>(v)];
    }
    // Each bucket lists its entries in increasing corner order (the walk's order).
    LargeVector<Entry> entries(faceVertexCount);
    {
        LargeVector<int> fill(bucketOffsets.begin(), bucketOffsets.end() - 1);
        forEachCorner([&](int k, int a, int b) {
            entries[static_cast<size_t>(fill[static_cast<size_t>(std::min(a, b))]++)] =
                Entry{std::max(a, b), k};
        });
    }
    // Sorting a bucket stably by upper vertex keeps each pair's corners in walking order, its first
    // corner at the head of its group. Buckets hold a vertex's edges twice over at most, a handful
    // as a rule: insertion sort, except at vertices where many edges meet.
    LargeVector<int> firstCorner(faceVertexCount);
    size_t edgeCount = 0;
    for (int v = 0; v < topology.vertexCount; ++v) {
        Entry* begin = entries.data() + bucketOffsets[static_cast<size_t>(v)];
        Entry* end = entries.data() + bucketOffsets[static_cast<size_t>(v) + 1];
        // Both branches must be stable, because the head of a group is taken as the first corner
        // of its edge.
        if (end - begin > 32) {
            std::stable_sort(begin, end, [](const Entry& l, const Entry& r) { return l.upper < r.upper; });
        } else if (end - begin > 1) {
            for (Entry* next = begin + 1; next < end; ++next) {
                const Entry moving = *next;
                Entry* place = next;
                // The strict comparison stops at an equal upper vertex, so equal entries keep
                // their order.
                for (; place != begin && place[-1].upper > moving.upper; --place) {
                    *place = place[-1];
                }
                *place = moving;
            }
        }
        // Maps the corners of one edge to the group's first. Entries (upper 5, corner 2), (5, 9),
        // (8, 3) give firstCorner[2] = 2, firstCorner[9] = 2 and firstCorner[3] = 3, which makes
        // two edges.
        for (Entry* group = begin; group != end;) {
            Entry* member = group;
            for (; member != end && member->upper == group->upper; ++member) {
                firstCorner[static_cast<size_t>(member->corner)] = group->corner;
            }
            group = member;
            ++edgeCount;
        }
    }
    topology.faceVertexEdges.resize(faceVertexCount);
    topology.edgeVertices.clear();
    topology.edgeVertices.reserve(edgeCount);
    // Numbers are given in a second walk because the buckets are ordered by vertex, not by first
    // appearance.
    forEachCorner([&](int k, int a, int b) {
        const int first = firstCorner[static_cast<size_t>(k)];
        if (first == k) {
            topology.faceVertexEdges[static_cast<size_t>(k)] = static_cast<int>(topology.edgeVertices.size());
            // The ends keep the direction of the first face that uses the edge; they are not
            // sorted by vertex number.
            topology.edgeVertices.push_back({a, b});
        } else {
            // The first corner comes earlier in the walk, so its edge number is already set.
            topology.faceVertexEdges[static_cast<size_t>(k)] =
                topology.faceVertexEdges[static_cast<size_t>(first)];
        }
    });
}

// Expects counts and connects that passed validateFaces. Both offset tables get one entry more
// than there are faces, so the end of a face is the start of the next and a mesh without faces
// still has a last entry to read.
std::shared_ptr<MeshTopology> buildTopology(int vertexCount, const std::vector<int>& polygonCounts,
                                            std::vector<int> connects) {
    auto topology = std::make_shared<MeshTopology>();
    topology->vertexCount = vertexCount;
    topology->connects = std::move(connects);
    const int faceCount = static_cast<int>(polygonCounts.size());
    topology->faceOffsets.resize(static_cast<size_t>(faceCount) + 1);
    topology->triangleOffsets.resize(static_cast<size_t>(faceCount) + 1);
    topology->faceOffsets[0] = 0;
    topology->triangleOffsets[0] = 0;
    for (int face = 0; face < faceCount; ++face) {
        // Running totals: polygons of 4, 3 and 5 vertices give face offsets 0, 4, 7, 12 and
        // triangle offsets 0, 2, 3, 6.
        topology->faceOffsets[static_cast<size_t>(face) + 1] =
            topology->faceOffsets[face] + polygonCounts[face];
        topology->triangleOffsets[static_cast<size_t>(face) + 1] =
            topology->triangleOffsets[face] + polygonCounts[face] - 2;
    }
    topology->triangleFaces.resize(static_cast<size_t>(topology->triangleOffsets.back()));
    for (int face = 0; face < faceCount; ++face) {
        // The reverse lookup from triangle to face; for polygons of 4, 3 and 5 vertices it holds
        // 0, 0, 1, 2, 2, 2.
        std::fill(topology->triangleFaces.begin() + topology->triangleOffsets[face],
                  topology->triangleFaces.begin() + topology->triangleOffsets[static_cast<size_t>(face) + 1],
                  face);
    }
    // Needs connects and faceOffsets in place, and must run before the edge rows below, which read
    // the edges it creates.
    buildEdges(*topology);

    const MeshTopology& t = *topology;
    // Walking the faces in order makes the faces of a vertex ascend. A vertex that no face uses
    // gets an empty row.
    buildRows(vertexCount, topology->vertexFaceOffsets, topology->vertexFaces, [&t, faceCount](auto&& emit) {
        for (int face = 0; face < faceCount; ++face) {
            for (int k = t.faceOffsets[face]; k < t.faceOffsets[static_cast<size_t>(face) + 1]; ++k) {
                emit(t.connects[static_cast<size_t>(k)], face);
            }
        }
    });
    const int edgeCount = static_cast<int>(t.edgeVertices.size());
    buildRows(vertexCount, topology->vertexEdgeOffsets, topology->vertexEdges, [&t, edgeCount](auto&& emit) {
        for (int edge = 0; edge < edgeCount; ++edge) {
            // Listed under both ends, so the edge can be found from either vertex.
            emit(t.edgeVertices[static_cast<size_t>(edge)][0], edge);
            emit(t.edgeVertices[static_cast<size_t>(edge)][1], edge);
        }
    });
    // An edge gets one item per face that uses it: one on an open rim, two inside a surface, more
    // where several sheets meet. The boundary tests depend on these row lengths.
    buildRows(edgeCount, topology->edgeFaceOffsets, topology->edgeFaces, [&t, faceCount](auto&& emit) {
        for (int face = 0; face < faceCount; ++face) {
            for (int k = t.faceOffsets[face]; k < t.faceOffsets[static_cast<size_t>(face) + 1]; ++k) {
                emit(t.faceVertexEdges[static_cast<size_t>(k)], face);
            }
        }
    });
    return topology;
}

// ---- triangulation ----

struct Point2 {
    double x, y;
};

// Twice the signed area of the triangle, positive for a left turn: (0,0), (1,0), (0,1) gives 1,
// and swapping the last two gives -1.
double cross2(const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool isConvex(const float* points, const int* vertices, int count, const Vec3& normal) {
    const double normalLength = length(normal);
    for (int i = 0; i < count; ++i) {
        const float* previous = points + 3 * static_cast<size_t>(vertices[(i + count - 1) % count]);
        const float* current = points + 3 * static_cast<size_t>(vertices[i]);
        const float* next = points + 3 * static_cast<size_t>(vertices[(i + 1) % count]);
        const Vec3 in = subtract(current, previous);
        const Vec3 out = subtract(next, current);
        // Positive when the corner turns the same way as the face as a whole, negative at a reflex
        // corner.
        const double turn = dot(cross(in, out), normal);
        // The limit scales with the edge and normal lengths, so the verdict does not depend on
        // mesh size, and nearly straight corners pass. With a zero normal both sides are zero, and
        // the face counts as convex.
        if (turn < -1e-9 * length(in) * length(out) * normalLength) {
            return false;
        }
    }
    return true;
}

// Ear clipping in the plane of the face (the two coordinates that are not the normal's dominant
// axis, ordered so that the face winds counter-clockwise). Writes count - 2 triangles of local
// corner indices, each in the face's winding order.
void clipEars(const float* points, const int* vertices, int count, const Vec3& normal, int* out) {
    // Dropping the axis with the largest normal component keeps the projection from collapsing the
    // face to a line.
    int dominant = 0;
    for (int axis = 1; axis < 3; ++axis) {
        if (std::fabs(normal[axis]) > std::fabs(normal[dominant])) {
            dominant = axis;
        }
    }
    int first = (dominant + 1) % 3;
    int second = (dominant + 2) % 3;
    // For a normal along +z the axes are x and y. Along -z the outline would appear clockwise, so
    // they are swapped to y and x and the turn tests keep their sign.
    if (normal[dominant] < 0.0) {
        std::swap(first, second);
    }
    std::vector<Point2> planar(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float* p = points + 3 * static_cast<size_t>(vertices[i]);
        planar[static_cast<size_t>(i)] = Point2{p[first], p[second]};
    }
    std::vector<int> remaining(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        remaining[static_cast<size_t>(i)] = i;
    }

    auto isEar = [&](int position) {
        const int m = static_cast<int>(remaining.size());
        const int a = remaining[static_cast<size_t>((position + m - 1) % m)];
        const int b = remaining[static_cast<size_t>(position)];
        const int c = remaining[static_cast<size_t>((position + 1) % m)];
        const Point2& pa = planar[static_cast<size_t>(a)];
        const Point2& pb = planar[static_cast<size_t>(b)];
        const Point2& pc = planar[static_cast<size_t>(c)];
        // Reflex and straight corners are no ears, and neither are those whose coordinates compare
        // as NaN.
        if (!(cross2(pa, pb, pc) > 0.0)) {
            return false;
        }
        for (int other : remaining) {
            if (other == a || other == b || other == c) {
                continue;
            }
            const Point2& p = planar[static_cast<size_t>(other)];
            // A point that coincides with a triangle corner does not block the ear. Outlines that
            // pass through one place twice, such as a bridge to a hole, could otherwise not be cut
            // there.
            const bool samePlace =
                (p.x == pa.x && p.y == pa.y) || (p.x == pb.x && p.y == pb.y) || (p.x == pc.x && p.y == pc.y);
            // Zero counts as inside, so a vertex lying on the triangle's border also blocks the
            // cut.
            if (!samePlace && cross2(pa, pb, p) >= 0.0 && cross2(pb, pc, p) >= 0.0 &&
                cross2(pc, pa, p) >= 0.0) {
                return false;
            }
        }
        return true;
    };

    int written = 0;
    int start = 0;
    // Each pass writes one triangle and removes one corner, so the loop ends: a hexagon takes
    // three passes, and the last three corners make its fourth triangle.
    while (remaining.size() > 3) {
        const int m = static_cast<int>(remaining.size());
        int ear = -1;
        for (int step = 0; step < m && ear < 0; ++step) {
            const int position = (start + step) % m;
            if (isEar(position)) {
                ear = position;
            }
        }
        // No proper ear (a self-intersecting or degenerate outline): cut where the search began,
        // which still yields count - 2 triangles.
        if (ear < 0) {
            ear = start % m;
        }
        out[written++] = remaining[static_cast<size_t>((ear + m - 1) % m)];
        out[written++] = remaining[static_cast<size_t>(ear)];
        out[written++] = remaining[static_cast<size_t>((ear + 1) % m)];
        // Erased after the triangle is written, since the positions of its neighbours shift.
        remaining.erase(remaining.begin() + ear);
        // Resumes at the corner before the cut, whose angle has just changed and which may now be
        // an ear.
        start = ear > 0 ? ear - 1 : 0;
    }
    out[written++] = remaining[0];
    out[written++] = remaining[1];
    out[written++] = remaining[2];
}

std::vector<int> triangulateFaces(const std::vector<float>& pointArray, const MeshTopology& topology) {
    // Corners are positions in connects rather than vertices, so that UV ids, stored per
    // face-vertex, can be found from a triangle.
    std::vector<int> corners(3 * topology.triangleFaces.size());
    const float* points = pointArray.data();
    const int faceCount = static_cast<int>(topology.faceOffsets.size()) - 1;
    std::vector<int> local;
    for (int face = 0; face < faceCount; ++face) {
        const int begin = topology.faceOffsets[face];
        const int count = topology.faceOffsets[static_cast<size_t>(face) + 1] - begin;
        int* out = corners.data() + 3 * static_cast<size_t>(topology.triangleOffsets[face]);
        const int* vertices = topology.connects.data() + begin;
        // A triangle needs no normal, as the test below accepts it before reading one.
        const Vec3 normal = count > 3 ? newellNormal(points, vertices, count) : Vec3{0.0, 0.0, 0.0};
        if (count == 3 || isConvex(points, vertices, count, normal)) {
            // A fan from the first corner: a quad starting at 8 gives 8, 9, 10 and 8, 10, 11.
            for (int i = 1; i + 1 < count; ++i) {
                *out++ = begin;
                *out++ = begin + i;
                *out++ = begin + i + 1;
            }
            continue;
        }
        // clipEars numbers corners from 0 within the face, so they go to a scratch list first and
        // get the face's start added. The list is reused from face to face to save allocations.
        local.resize(3 * static_cast<size_t>(count - 2));
        clipEars(points, vertices, count, normal, local.data());
        for (int corner : local) {
            *out++ = begin + corner;
        }
    }
    return corners;
}

} // namespace

// Returns null with a message in error if the arrays are inconsistent. The faces must be validated
// before the topology is built, since that step indexes by them.
std::shared_ptr<const MeshGeometry> MeshGeometry::create(MeshArrays arrays, std::string* error) {
    if (!validateFaces(arrays, error)) {
        return nullptr;
    }
    // Read before the points are moved into the geometry.
    const int vertexCount = static_cast<int>(arrays.points.size() / 3);
    auto topology = buildTopology(vertexCount, arrays.polygonCounts, std::move(arrays.polygonConnects));
    // Comes after the topology because the check needs the face offsets, which do not exist before
    // then.
    if (!validateUVs(arrays.u, arrays.v, arrays.uvIds, topology->faceOffsets, error)) {
        return nullptr;
    }
    auto uvs = std::make_shared<MeshUVSet>();
    uvs->name = std::move(arrays.uvSetName);
    uvs->u = std::move(arrays.u);
    uvs->v = std::move(arrays.v);
    uvs->faceVertexIds = std::move(arrays.uvIds);
    return std::make_shared<const MeshGeometry>(PrivateTag{}, std::move(arrays.points), std::move(topology),
                                                std::move(uvs));
}

std::shared_ptr<const MeshGeometry> MeshGeometry::empty() {
    // Initialized once, even with concurrent callers, and shared afterwards. Arrays without faces
    // pass both validators, so the pointer is not null.
    static const std::shared_ptr<const MeshGeometry> nothing = create(MeshArrays(), nullptr);
    return nothing;
}

std::shared_ptr<const MeshGeometry> MeshGeometry::withPoints(std::vector<float> points,
                                                             std::string* error) const {
    // Connectivity is reused, so there must be exactly one point per existing vertex. The new
    // geometry computes its own normals and hierarchy, as these depend on positions.
    if (points.size() != points_.size()) {
        fail(error, "expected " + describeVertexRange(vertexCount()) + " but got " +
                        std::to_string(points.size() / 3) +
                        (points.size() % 3 != 0 ? " and a fraction" : ""));
        return nullptr;
    }
    return std::make_shared<const MeshGeometry>(PrivateTag{}, std::move(points), topology_, uvs_);
}

std::shared_ptr<const MeshGeometry> MeshGeometry::withUVs(std::vector<float> u, std::vector<float> v,
                                                          std::vector<int> faceVertexUVIds,
                                                          std::string* error) const {
    // The ids are checked against the existing faces. Topology is shared and the set keeps its
    // name, but the points are copied into the new geometry.
    if (!validateUVs(u, v, faceVertexUVIds, topology_->faceOffsets, error)) {
        return nullptr;
    }
    auto uvs = std::make_shared<MeshUVSet>();
    uvs->name = uvs_->name;
    uvs->u = std::move(u);
    uvs->v = std::move(v);
    uvs->faceVertexIds = std::move(faceVertexUVIds);
    return std::make_shared<const MeshGeometry>(PrivateTag{}, points_, topology_, std::move(uvs));
}

MeshGeometry::MeshGeometry(PrivateTag, std::vector<float> points,
                           std::shared_ptr<const MeshTopology> topology, std::shared_ptr<const MeshUVSet> uvs)
    : points_(std::move(points)), topology_(std::move(topology)), uvs_(std::move(uvs)) {}

void MeshGeometry::triangulate() const {
    // Positions matter here as well as topology: they decide whether a face is fanned or clipped,
    // so other points can split the same polygon differently.
    triangleCorners_ = triangulateFaces(points_, *topology_);
}

MeshGeometry::~MeshGeometry() = default;

std::array<double, 3> MeshGeometry::faceNormal(int face) const {
    return normalized(newellNormal(points(), topology_->connects.data() + faceOffset(face), faceSize(face)));
}

std::array<double, 3> MeshGeometry::vertexNormal(int vertex, bool angleWeighted) const {
    Vec3 sum{0.0, 0.0, 0.0};
    for (int face : vertexFaces(vertex)) {
        const Vec3 normal = faceNormal(face);
        double weight = 1.0;
        if (angleWeighted) {
            const IndexRange corners = faceVertices(face);
            const int count = corners.size();
            // The search succeeds because the faces visited are those that use this vertex; the
            // position leads to its two neighbours in the outline.
            const int at =
                static_cast<int>(std::find(corners.begin(), corners.end(), vertex) - corners.begin());
            const Vec3 toPrevious = subtract(point(corners[(at + count - 1) % count]), point(vertex));
            const Vec3 toNext = subtract(point(corners[(at + 1) % count]), point(vertex));
            // The angle between the two sides, from 0 to pi: (1,0,0) and (0,1,0) give atan2(1, 0),
            // a right angle. Unlike an arc cosine, this needs no unit vectors and stays accurate
            // near 0 and pi.
            weight = std::atan2(length(cross(toPrevious, toNext)), dot(toPrevious, toNext));
        }
        for (int axis = 0; axis < 3; ++axis) {
            sum[axis] += weight * normal[axis];
        }
    }
    // Normals that cancel, as on two faces back to back, give a zero vector.
    return normalized(sum);
}

const std::vector<float>& MeshGeometry::vertexNormals() const {
    // Concurrent first callers wait for a single computation and then share it. Each face normal
    // is computed once and added to its vertices, which gives the same equal weighting as
    // vertexNormal without angle weights.
    std::call_once(normalsOnce_, [this]() {
        // Sums are kept in double and narrowed after normalizing, so vertices with many faces do
        // not gather float rounding.
        std::vector<double> sums(3 * static_cast<size_t>(vertexCount()), 0.0);
        for (int face = 0; face < faceCount(); ++face) {
            const Vec3 normal = faceNormal(face);
            for (int vertex : faceVertices(face)) {
                for (int axis = 0; axis < 3; ++axis) {
                    sums[3 * static_cast<size_t>(vertex) + axis] += normal[axis];
                }
            }
        }
        // Unused vertices have zero sums and keep a zero normal.
        vertexNormals_.resize(sums.size());
        for (size_t vertex = 0; vertex < sums.size() / 3; ++vertex) {
            const Vec3 normal = normalized({sums[3 * vertex], sums[3 * vertex + 1], sums[3 * vertex + 2]});
            for (int axis = 0; axis < 3; ++axis) {
                vertexNormals_[3 * vertex + axis] = static_cast<float>(normal[axis]);
            }
        }
    });
    return vertexNormals_;
}

std::shared_ptr<const TriangleBvh> MeshGeometry::objectSpaceBvh() const {
    // Has its own once flag, so asking for normals does not build the hierarchy.
    std::call_once(bvhOnce_, [this]() {
        const std::vector<int>& corners = triangleCorners();
        std::vector<int> cornerVertices(corners.size());
        for (size_t i = 0; i < cornerVertices.size(); ++i) {
            // From face-vertex positions to vertices, because the hierarchy reads the point array
            // directly.
            cornerVertices[i] = topology_->connects[static_cast<size_t>(corners[i])];
        }
        bvh_ = std::make_shared<const TriangleBvh>(points(), cornerVertices.data(), triangleCount());
    });
    return bvh_;
}

// ---- mesh data ----

MeshDataObject::MeshDataObject() : geometry_(MeshGeometry::empty()) {}

// Null becomes the empty mesh here, and setMeshGeometry refuses null, so readers need no null
// test.
MeshDataObject::MeshDataObject(std::shared_ptr<const MeshGeometry> geometry)
    : geometry_(geometry ? std::move(geometry) : MeshGeometry::empty()) {}

std::shared_ptr<const MeshGeometry> MeshDataObject::meshGeometry(MStatus* status) {
    if (status != nullptr) {
        *status = MStatus::kSuccess;
    }
    // The lock covers just the copy of the pointer. A reader keeps its snapshot alive even if
    // another thread replaces the geometry straight afterwards.
    std::lock_guard<std::mutex> lock(mutex_);
    return geometry_;
}

MStatus MeshDataObject::setMeshGeometry(std::shared_ptr<const MeshGeometry> geometry) {
    // Rejected before locking, and the current geometry stays in place.
    if (!geometry) {
        return MStatus::kInvalidParameter;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    geometry_ = std::move(geometry);
    return MStatus::kSuccess;
}

} // namespace host
