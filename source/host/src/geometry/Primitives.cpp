/*
 * Builds planes, cubes, cylinders and spheres as polygon meshes with a fixed order of vertices,
 * UVs and faces. Each builder first checks its sizes and counts, returning null and filling the
 * optional error text on a bad one, then appends points and UVs to a MeshBuilder, then faces, and
 * lastly calls finish. Faces name their corners by arithmetic on the order in which points and UVs
 * were appended, so changing an append loop means changing the index lambdas that mirror it.
 * Shapes are made around +Y; turnedToAxis then rotates the finished mesh, and passes a null mesh
 * through as null.
 */
#include <host/geometry/Primitives.h>

#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace host {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Upper bound on the vertices of a primitive: well beyond any test or benchmark, well below the
// sizes where the index arithmetic would overflow.
constexpr int64_t kMaxPrimitiveVertices = 64 * 1024 * 1024;

// Collects the flat arrays of one mesh. It is good for one mesh only, because finish moves the
// arrays out.
struct MeshBuilder {
    // Sizes known up front spare the arrays their regrowth (large primitives reach millions).
    MeshBuilder(int64_t vertices, int64_t uvs, int64_t faces, int64_t faceVertices) {
        // These are reservations, not sizes: the arrays still start empty, so the ids returned by
        // addPoint and addUV count from 0. Each point takes three floats.
        arrays.points.reserve(static_cast<size_t>(3 * vertices));
        arrays.u.reserve(static_cast<size_t>(uvs));
        arrays.v.reserve(static_cast<size_t>(uvs));
        arrays.polygonCounts.reserve(static_cast<size_t>(faces));
        arrays.polygonConnects.reserve(static_cast<size_t>(faceVertices));
        arrays.uvIds.reserve(static_cast<size_t>(faceVertices));
    }

    MeshArrays arrays;

    // Returns the new point's id, taken from the array length: after the first point the array
    // holds 3 floats, and 3 / 3 - 1 gives 0. Coordinates are computed in double and narrowed to
    // float only here.
    int addPoint(double x, double y, double z) {
        arrays.points.push_back(static_cast<float>(x));
        arrays.points.push_back(static_cast<float>(y));
        arrays.points.push_back(static_cast<float>(z));
        return static_cast<int>(arrays.points.size() / 3) - 1;
    }
    int addUV(double u, double v) {
        arrays.u.push_back(static_cast<float>(u));
        arrays.v.push_back(static_cast<float>(v));
        return static_cast<int>(arrays.u.size()) - 1;
    }
    // Both lists must have the same length and corner order, because uvIds runs parallel to
    // polygonConnects and a single count per face covers both.
    void addFace(std::initializer_list<int> vertices, std::initializer_list<int> uvs) {
        arrays.polygonCounts.push_back(static_cast<int>(vertices.size()));
        arrays.polygonConnects.insert(arrays.polygonConnects.end(), vertices);
        arrays.uvIds.insert(arrays.uvIds.end(), uvs);
    }
    void addFace(const std::vector<int>& vertices, const std::vector<int>& uvs) {
        arrays.polygonCounts.push_back(static_cast<int>(vertices.size()));
        arrays.polygonConnects.insert(arrays.polygonConnects.end(), vertices.begin(), vertices.end());
        arrays.uvIds.insert(arrays.uvIds.end(), uvs.begin(), uvs.end());
    }
    std::shared_ptr<const MeshGeometry> finish(std::string* error) {
        return MeshGeometry::create(std::move(arrays), error);
    }
};

// Always returns false, so a check can report and fail in one return statement. A null error
// pointer just drops the message.
bool reject(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// Zero passes and gives a flattened shape. NaN compares false with everything, so the isfinite
// test is what stops it.
bool checkSize(const char* name, double value, std::string* error) {
    if (!std::isfinite(value) || value < 0.0) {
        return reject(error, std::string(name) + " must be a finite value of 0 or more");
    }
    return true;
}

// The -1 that PrimitiveValues::count returns for a non-finite or huge count is turned down here,
// since the lowest minimum in use is 0.
bool checkCount(const char* name, int value, int minimum, std::string* error) {
    if (value < minimum) {
        return reject(error, std::string(name) + " must be at least " + std::to_string(minimum) + ", not " +
                                 std::to_string(value));
    }
    return true;
}

bool checkVertexTotal(int64_t total, std::string* error) {
    if (total > kMaxPrimitiveVertices) {
        return reject(error, "too many subdivisions (" + std::to_string(total) + " vertices)");
    }
    return true;
}

// Position around the Y axis of ring vertex i: one step past +x, turning toward -z.
void ringDirection(int i, int divisions, double& x, double& z) {
    // With 4 divisions, vertex 0 lies at 90 degrees, which is -z, and vertex 3 at 360 degrees,
    // which is +x. The last vertex of a ring, not the first, is therefore the one on +x.
    const double angle = 2.0 * kPi * (i + 1) / divisions;
    x = std::cos(angle);
    z = -std::sin(angle);
}

} // namespace

// Lays a grid in the y = 0 plane, row by row from z = +height/2 to -height/2, with x rising along
// each row. Points and UVs are appended together, so one id serves both.
std::shared_ptr<const MeshGeometry> makePlane(double width, double height, int sx, int sy,
                                              std::string* error) {
    // The checks short-circuit, so the total is computed only from counts already known to be
    // positive. Widening to 64 bits before multiplying matters: 50000 by 50000 gives about 2.5
    // billion vertices, more than an int holds.
    if (!checkSize("width", width, error) || !checkSize("height", height, error) ||
        !checkCount("subdivisionsX", sx, 1, error) || !checkCount("subdivisionsY", sy, 1, error) ||
        !checkVertexTotal((int64_t(sx) + 1) * (int64_t(sy) + 1), error)) {
        return nullptr;
    }
    const int64_t vertices = (int64_t(sx) + 1) * (int64_t(sy) + 1);
    MeshBuilder mesh(vertices, vertices, int64_t(sx) * sy, 4 * int64_t(sx) * sy);
    for (int row = 0; row <= sy; ++row) {
        for (int column = 0; column <= sx; ++column) {
            mesh.addPoint(-width / 2 + width * column / sx, 0.0, height / 2 - height * row / sy);
            mesh.addUV(static_cast<double>(column) / sx, static_cast<double>(row) / sy);
        }
    }
    for (int row = 0; row < sy; ++row) {
        for (int column = 0; column < sx; ++column) {
            // A row holds sx + 1 points. For sx = 2 the first face is 0, 1, 4, 3: along +x, then
            // toward -z, which makes the face point to +Y.
            const int a = row * (sx + 1) + column;
            const int b = a + 1;
            const int c = a + sx + 2;
            const int d = a + sx + 1;
            mesh.addFace({a, b, c, d}, {a, b, c, d});
        }
    }
    return mesh.finish(error);
}

// Builds a belt of quads around the front, top, back and bottom, then closes it with the +x and -x
// sides. The sides reuse the belt's edge vertices, so the box is watertight; only the interior
// points of the sides are added separately.
std::shared_ptr<const MeshGeometry> makeCube(double width, double height, double depth, int sx, int sy,
                                             int sz, std::string* error) {
    if (!checkSize("width", width, error) || !checkSize("height", height, error) ||
        !checkSize("depth", depth, error) || !checkCount("subdivisionsX", sx, 1, error) ||
        !checkCount("subdivisionsY", sy, 1, error) || !checkCount("subdivisionsZ", sz, 1, error) ||
        !checkVertexTotal(
            2 * (int64_t(sy) + sz) * (int64_t(sx) + 1) + 2 * (int64_t(sy) - 1) * (int64_t(sz) - 1), error)) {
        return nullptr;
    }
    const int64_t faces = 2 * (int64_t(sx) * sy + int64_t(sy) * sz + int64_t(sx) * sz);
    // A closed mesh of quads has two more vertices than faces: an undivided cube has 6 faces and 8
    // vertices. UVs are more numerous because of the strip's extra row and the side columns, 14 in
    // that case.
    MeshBuilder mesh(faces + 2, (2 * (int64_t(sy) + sz) + 1) * (int64_t(sx) + 1) + 2 * (int64_t(sy) + 1) * sz,
                     faces, 4 * faces);
    const int profileCount = 2 * (sy + sz); // points around the belt's (y, z) outline
    const int columns = sx + 1;

    // The belt outline: up the front (z = +d/2), back along the top, down the back, forward along
    // the bottom. Each point also has its v coordinate: a quarter of the UV strip per side.
    auto outline = [&](int p, double& y, double& z, double& v) {
        // With one division each way, p = 0 to 3 are the corners (-y, +z), (+y, +z), (+y, -z) and
        // (-y, -z). p = 4 is back at the first corner but with v = 1, which only the UV loop asks
        // for.
        if (p <= sy) {
            y = -height / 2 + height * p / sy;
            z = depth / 2;
            v = 0.25 * p / sy;
        } else if (p <= sy + sz) {
            y = height / 2;
            z = depth / 2 - depth * (p - sy) / sz;
            v = 0.25 + 0.25 * (p - sy) / sz;
        } else if (p <= 2 * sy + sz) {
            y = height / 2 - height * (p - sy - sz) / sy;
            z = -depth / 2;
            v = 0.5 + 0.25 * (p - sy - sz) / sy;
        } else {
            y = -height / 2;
            z = -depth / 2 + depth * (p - 2 * sy - sz) / sz;
            v = 0.75 + 0.25 * (p - 2 * sy - sz) / sz;
        }
    };
    for (int p = 0; p < profileCount; ++p) {
        double y, z, v;
        outline(p, y, z, v);
        for (int column = 0; column < columns; ++column) {
            mesh.addPoint(-width / 2 + width * column / sx, y, z);
        }
    }
    // The UV strip has one more row than the belt: the bottom side ends at v = 1.
    for (int p = 0; p <= profileCount; ++p) {
        double y, z, v;
        outline(p, y, z, v);
        for (int column = 0; column < columns; ++column) {
            mesh.addUV(0.375 + 0.25 * column / sx, v);
        }
    }
    // Wrapping p lets the last bottom row join the first front row. beltUV must not wrap, or those
    // faces would stretch from v near 1 back to v = 0 instead of reaching the extra row.
    auto beltVertex = [&](int p, int column) { return (p % profileCount) * columns + column; };
    auto beltUV = [&](int p, int column) { return p * columns + column; };

    // The sides at x = +w/2 and x = -w/2 share the grid (zi from z = +d/2 toward -d/2, yi upward);
    // their border is part of the belt.
    auto outlineIndex = [&](int zi, int yi) {
        // Maps a border point of a side grid to its belt position p. With sy = sz = 2, the middle
        // of the bottom edge (zi = 1, yi = 0) gives 2 * 2 + 2 + 1 = 7, the last outline point
        // before the wrap.
        if (zi == 0) {
            return yi;
        }
        if (yi == sy) {
            return sy + zi;
        }
        if (zi == sz) {
            return sy + sz + (sy - yi);
        }
        if (yi == 0) {
            return 2 * sy + sz + (sz - zi);
        }
        // Marks an interior point, which sideVertex looks up among the inner points instead.
        return -1;
    };
    const int rightInner = static_cast<int>(mesh.arrays.points.size() / 3);
    // Zero when either count is 1; every side point then lies on the belt and the loops below add
    // nothing.
    const int innerPerSide = (sy - 1) * (sz - 1);
    for (int side = 0; side < 2; ++side) {
        const double x = side == 0 ? width / 2 : -width / 2;
        for (int yi = 1; yi < sy; ++yi) {
            for (int zi = 1; zi < sz; ++zi) {
                mesh.addPoint(x, -height / 2 + height * yi / sy, depth / 2 - depth * zi / sz);
            }
        }
    }
    auto sideVertex = [&](int side, int zi, int yi) {
        const int p = outlineIndex(zi, yi);
        if (p >= 0) {
            return beltVertex(p, side == 0 ? sx : 0);
        }
        // Mirrors the loops that appended the inner points: side first, then yi, then zi, with
        // both grid indices starting at 1.
        return rightInner + side * innerPerSide + (yi - 1) * (sz - 1) + (zi - 1);
    };
    // Side UVs sit beside the strip's first quarter: the +x side to its right, the -x side to its
    // left; the column next to the strip is shared with it.
    const int rightUVs = static_cast<int>(mesh.arrays.u.size());
    for (int yi = 0; yi <= sy; ++yi) {
        for (int zi = 1; zi <= sz; ++zi) {
            mesh.addUV(0.625 + 0.25 * zi / sz, 0.25 * yi / sy);
        }
    }
    const int leftUVs = static_cast<int>(mesh.arrays.u.size());
    for (int yi = 0; yi <= sy; ++yi) {
        // Runs from the back edge forward so that u rises toward the strip. The front column is
        // left out because the belt's column 0 already has u = 0.375.
        for (int fromBack = 0; fromBack < sz; ++fromBack) {
            mesh.addUV(0.125 + 0.25 * fromBack / sz, 0.25 * yi / sy);
        }
    }
    auto sideUV = [&](int side, int zi, int yi) {
        // On the front edge the belt UV is reused; its v is 0.25 * yi / sy there, the same as in
        // the side grids. For the -x side, sz - zi turns zi back into fromBack.
        if (zi == 0) {
            return beltUV(yi, side == 0 ? sx : 0);
        }
        return side == 0 ? rightUVs + yi * sz + (zi - 1) : leftUVs + yi * sz + (sz - zi);
    };

    // Face order is part of the result: the belt from the front upward, then the +x side, then the
    // -x side.
    for (int p = 0; p < profileCount; ++p) {
        for (int column = 0; column < sx; ++column) {
            mesh.addFace(
                {beltVertex(p, column), beltVertex(p, column + 1), beltVertex(p + 1, column + 1),
                 beltVertex(p + 1, column)},
                {beltUV(p, column), beltUV(p, column + 1), beltUV(p + 1, column + 1), beltUV(p + 1, column)});
        }
    }
    for (int yi = 0; yi < sy; ++yi) {
        for (int zi = 0; zi < sz; ++zi) {
            mesh.addFace(
                {sideVertex(0, zi, yi), sideVertex(0, zi + 1, yi), sideVertex(0, zi + 1, yi + 1),
                 sideVertex(0, zi, yi + 1)},
                {sideUV(0, zi, yi), sideUV(0, zi + 1, yi), sideUV(0, zi + 1, yi + 1), sideUV(0, zi, yi + 1)});
        }
    }
    for (int yi = 0; yi < sy; ++yi) {
        // Going from back to front, and naming zi + 1 before zi, mirrors the +x side so that these
        // faces point to -x.
        for (int zi = sz - 1; zi >= 0; --zi) {
            mesh.addFace(
                {sideVertex(1, zi + 1, yi), sideVertex(1, zi, yi), sideVertex(1, zi, yi + 1),
                 sideVertex(1, zi + 1, yi + 1)},
                {sideUV(1, zi + 1, yi), sideUV(1, zi, yi), sideUV(1, zi, yi + 1), sideUV(1, zi + 1, yi + 1)});
        }
    }
    return mesh.finish(error);
}

// Appends the side rings from bottom to top, then the inner cap rings and the two centres. With no
// cap divisions each end is one polygon; otherwise it is rings of quads around a fan of triangles.
std::shared_ptr<const MeshGeometry> makeCylinder(double radius, double height, int axisDivisions,
                                                 int heightDivisions, int capDivisions, std::string* error) {
    const int sa = axisDivisions;
    const int sh = heightDivisions;
    const int sc = capDivisions;
    // The total is an upper bound. For 20 by 1 with no cap divisions it counts 42, though 40
    // points are made.
    if (!checkSize("radius", radius, error) || !checkSize("height", height, error) ||
        !checkCount("subdivisionsAxis", sa, 3, error) || !checkCount("subdivisionsHeight", sh, 1, error) ||
        !checkCount("subdivisionsCaps", sc, 0, error) ||
        !checkVertexTotal(int64_t(sa) * (int64_t(sh) + 1 + 2 * int64_t(sc)) + 2, error)) {
        return nullptr;
    }
    const int64_t faces = int64_t(sa) * (sh + 2 * sc) + 2;
    MeshBuilder mesh(int64_t(sa) * (sh + 1 + 2 * int64_t(sc)) + 2,
                     (int64_t(sa) + 1) * (sh + 1) + 2 * (int64_t(sa) * std::max(sc, 1) + 1), faces,
                     4 * faces);
    for (int ring = 0; ring <= sh; ++ring) {
        const double y = -height / 2 + height * ring / sh;
        for (int i = 0; i < sa; ++i) {
            double x, z;
            ringDirection(i, sa, x, z);
            mesh.addPoint(radius * x, y, radius * z);
        }
    }
    // Inner cap rings (k = 1 .. sc - 1, shrinking toward the centre), bottom cap first.
    const int innerBase = static_cast<int>(mesh.arrays.points.size() / 3);
    for (int cap = 0; cap < 2; ++cap) {
        const double y = cap == 0 ? -height / 2 : height / 2;
        for (int k = 1; k < sc; ++k) {
            // The outer ring, k = 0, is not repeated because the side already owns it. With sc = 3
            // the added rings have 2/3 and 1/3 of the radius.
            const double ringRadius = radius * (sc - k) / sc;
            for (int i = 0; i < sa; ++i) {
                double x, z;
                ringDirection(i, sa, x, z);
                mesh.addPoint(ringRadius * x, y, ringRadius * z);
            }
        }
    }
    // Holds the bottom centre's id, and the top centre is the next id. It stays -1 without cap
    // divisions, where no face uses it.
    int centres = -1;
    if (sc > 0) {
        centres = mesh.addPoint(0.0, -height / 2, 0.0);
        mesh.addPoint(0.0, height / 2, 0.0);
    }
    // Cap ring k of a cap: k = 0 is the side's end ring.
    auto capVertex = [&](int cap, int k, int i) {
        // Callers pass i + 1 up to sa, which wraps to 0 here to close the ring.
        i %= sa;
        if (k == 0) {
            return (cap == 0 ? 0 : sh * sa) + i;
        }
        return innerBase + cap * (sc - 1) * sa + (k - 1) * sa + i;
    };

    // UVs: the side as a strip of (sa + 1) by (sh + 1), then each cap as a disc.
    for (int ring = 0; ring <= sh; ++ring) {
        // One column more than there are vertices: the seam vertex needs u = 0.375 for the first
        // face and u = 0.625 for the last.
        for (int i = 0; i <= sa; ++i) {
            mesh.addUV(0.375 + 0.25 * i / sa, 0.3125 + 0.375 * ring / sh);
        }
    }
    auto sideUV = [&](int ring, int i) { return ring * (sa + 1) + i; };
    // Each disc just touches the side strip: the bottom one reaches 0.15625 + 0.15625 = 0.3125,
    // where the strip starts, and the top one begins at 0.84375 - 0.15625 = 0.6875, where it ends.
    const double discRadius = 0.15625;
    int capUVBase[2] = {0, 0};
    // Even an undivided cap needs its outer ring of UVs, hence at least one.
    const int capRings = std::max(sc, 1);
    for (int cap = 0; cap < 2; ++cap) {
        // Recorded rather than computed, since the centre UV added below exists only with cap
        // divisions.
        capUVBase[cap] = static_cast<int>(mesh.arrays.u.size());
        const double centreV = cap == 0 ? 0.15625 : 0.84375;
        // The bottom cap is seen from below, so its z direction is reversed to keep the UVs from
        // being mirrored against the face winding.
        const double flip = cap == 0 ? -1.0 : 1.0;
        for (int k = 0; k < capRings; ++k) {
            const double scale = discRadius * (capRings - k) / capRings;
            for (int i = 0; i < sa; ++i) {
                double x, z;
                ringDirection(i, sa, x, z);
                mesh.addUV(0.5 + scale * x, centreV - flip * scale * z);
            }
        }
        if (sc > 0) {
            mesh.addUV(0.5, centreV);
        }
    }
    auto capUV = [&](int cap, int k, int i) { return capUVBase[cap] + k * sa + i % sa; };
    auto centreUV = [&](int cap) { return capUVBase[cap] + capRings * sa; };

    for (int ring = 0; ring < sh; ++ring) {
        for (int i = 0; i < sa; ++i) {
            // The vertex index wraps at the seam, while the UV index i + 1 runs on into the extra
            // column.
            const int next = (i + 1) % sa;
            mesh.addFace(
                {ring * sa + i, ring * sa + next, (ring + 1) * sa + next, (ring + 1) * sa + i},
                {sideUV(ring, i), sideUV(ring, i + 1), sideUV(ring + 1, i + 1), sideUV(ring + 1, i)});
        }
    }
    for (int cap = 0; cap < 2; ++cap) {
        if (sc == 0) {
            // One polygon per end, wound to face outward.
            std::vector<int> vertices, uvs;
            for (int step = 0; step < sa; ++step) {
                // The bottom runs backwards to face down: with sa = 4 it visits 0, 3, 2, 1, while
                // the top visits 0, 1, 2, 3.
                const int i = cap == 0 ? (sa - step) % sa : step;
                vertices.push_back(capVertex(cap, 0, i));
                uvs.push_back(capUV(cap, 0, i));
            }
            mesh.addFace(vertices, uvs);
            continue;
        }
        // Quads join neighbouring rings, and the innermost ring is left to the fan below. With sc
        // = 1 there are no quads, and the fan starts from the side's end ring.
        for (int k = 0; k + 1 < sc; ++k) {
            for (int i = 0; i < sa; ++i) {
                if (cap == 0) {
                    mesh.addFace(
                        {capVertex(0, k, i + 1), capVertex(0, k, i), capVertex(0, k + 1, i),
                         capVertex(0, k + 1, i + 1)},
                        {capUV(0, k, i + 1), capUV(0, k, i), capUV(0, k + 1, i), capUV(0, k + 1, i + 1)});
                } else {
                    mesh.addFace(
                        {capVertex(1, k, i), capVertex(1, k, i + 1), capVertex(1, k + 1, i + 1),
                         capVertex(1, k + 1, i)},
                        {capUV(1, k, i), capUV(1, k, i + 1), capUV(1, k + 1, i + 1), capUV(1, k + 1, i)});
                }
            }
        }
        const int last = sc - 1;
        for (int i = 0; i < sa; ++i) {
            if (cap == 0) {
                mesh.addFace({capVertex(0, last, i + 1), capVertex(0, last, i), centres},
                             {capUV(0, last, i + 1), capUV(0, last, i), centreUV(0)});
            } else {
                mesh.addFace({capVertex(1, last, i), capVertex(1, last, i + 1), centres + 1},
                             {capUV(1, last, i), capUV(1, last, i + 1), centreUV(1)});
            }
        }
    }
    return mesh.finish(error);
}

// Appends the rings from bottom to top, then the bottom and top poles. Faces come as the quad
// bands first, then the bottom fan, then the top fan.
std::shared_ptr<const MeshGeometry> makeSphere(double radius, int axisDivisions, int heightDivisions,
                                               std::string* error) {
    const int sa = axisDivisions;
    const int sh = heightDivisions;
    // At least two height divisions are needed, because both fans hang on a ring between the
    // poles. With exactly two, the equator is the only ring and no quads are made.
    if (!checkSize("radius", radius, error) || !checkCount("subdivisionsAxis", sa, 3, error) ||
        !checkCount("subdivisionsHeight", sh, 2, error) ||
        !checkVertexTotal(int64_t(sa) * (int64_t(sh) - 1) + 2, error)) {
        return nullptr;
    }
    const int64_t vertices = int64_t(sa) * (sh - 1) + 2;
    MeshBuilder mesh(vertices, (int64_t(sa) + 1) * (sh - 1) + 2 * int64_t(sa), int64_t(sa) * sh,
                     4 * int64_t(sa) * sh);
    // Ring r (1 .. sh - 1) at polar angle pi r / sh measured from the bottom pole.
    for (int ring = 1; ring < sh; ++ring) {
        const double polar = kPi * ring / sh;
        const double y = -radius * std::cos(polar);
        const double ringRadius = radius * std::sin(polar);
        for (int i = 0; i < sa; ++i) {
            double x, z;
            ringDirection(i, sa, x, z);
            mesh.addPoint(ringRadius * x, y, ringRadius * z);
        }
    }
    const int bottomPole = mesh.addPoint(0.0, -radius, 0.0);
    const int topPole = mesh.addPoint(0.0, radius, 0.0);
    // Rings are numbered from 1 because ring 0 would be the bottom pole. The vertex index wraps at
    // the seam; ringUV does not, as its rows hold sa + 1 entries.
    auto ringVertex = [&](int ring, int i) { return (ring - 1) * sa + i % sa; };

    for (int ring = 1; ring < sh; ++ring) {
        for (int i = 0; i <= sa; ++i) {
            mesh.addUV(static_cast<double>(i) / sa, static_cast<double>(ring) / sh);
        }
    }
    auto ringUV = [&](int ring, int i) { return (ring - 1) * (sa + 1) + i; };
    const int bottomUVs = static_cast<int>(mesh.arrays.u.size());
    // Each triangle gets its own pole UV, centred over its base, though all share one pole vertex.
    // With sa = 20 the first sits at u = 0.025, between 0 and 0.05.
    for (int i = 0; i < sa; ++i) {
        mesh.addUV((i + 0.5) / sa, 0.0);
    }
    const int topUVs = static_cast<int>(mesh.arrays.u.size());
    for (int i = 0; i < sa; ++i) {
        mesh.addUV((i + 0.5) / sa, 1.0);
    }

    for (int ring = 1; ring + 1 < sh; ++ring) {
        for (int i = 0; i < sa; ++i) {
            mesh.addFace(
                {ringVertex(ring, i), ringVertex(ring, i + 1), ringVertex(ring + 1, i + 1),
                 ringVertex(ring + 1, i)},
                {ringUV(ring, i), ringUV(ring, i + 1), ringUV(ring + 1, i + 1), ringUV(ring + 1, i)});
        }
    }
    for (int i = 0; i < sa; ++i) {
        mesh.addFace({ringVertex(1, i + 1), ringVertex(1, i), bottomPole},
                     {ringUV(1, i + 1), ringUV(1, i), bottomUVs + i});
    }
    const int last = sh - 1;
    for (int i = 0; i < sa; ++i) {
        mesh.addFace({ringVertex(last, i), ringVertex(last, i + 1), topPole},
                     {ringUV(last, i), ringUV(last, i + 1), topUVs + i});
    }
    return mesh.finish(error);
}

// Rotates a finished mesh so that its +Y points along the given axis, which may have any finite
// length above zero. Null geometry or an unusable axis gives null.
std::shared_ptr<const MeshGeometry> turnedToAxis(std::shared_ptr<const MeshGeometry> geometry, double x,
                                                 double y, double z) {
    MVector axis(x, y, z);
    const double length = axis.length();
    // Written as a negated comparison so that a NaN length is refused too.
    if (geometry == nullptr || !(length > 0.0) || !std::isfinite(length)) {
        return nullptr;
    }
    axis = axis / length;
    // Already upright, so the same shared mesh is returned without copying its points. The sign of
    // y must be tested, since -Y has x and z of 0 as well.
    if (axis.x == 0.0 && axis.z == 0.0 && axis.y > 0.0) {
        return geometry;
    }
    // Rodrigues' rotation about up x axis by the angle between them.
    const MVector up(0.0, 1.0, 0.0);
    // For MVector, ^ is the cross product and * between two vectors is the dot product. Both
    // inputs have unit length, so these give the sine and cosine directly. For the axis +X, turn
    // is (0, 0, -1), with sine 1 and cosine 0.
    MVector turn = up ^ axis;
    const double sine = turn.length();
    const double cosine = up * axis;
    // Opposite vectors have no cross product to give a direction, and dividing by a zero sine
    // would spoil every point. An axis within about 1e-12 of +Y also lands here, but with cosine 1
    // the points practically stay put.
    turn = sine > 1e-12 ? turn / sine : MVector(1.0, 0.0, 0.0); // -Y: half a turn about X
    // Works on a copy, because the source mesh is const.
    std::vector<float> points = geometry->pointArray();
    for (std::size_t k = 0; k + 2 < points.size(); k += 3) {
        const MVector p(points[k], points[k + 1], points[k + 2]);
        // For the axis +X, the point (0, 1, 0) becomes turn ^ p = (1, 0, 0), as the other two
        // terms vanish.
        const MVector turned = p * cosine + (turn ^ p) * sine + turn * ((turn * p) * (1.0 - cosine));
        points[k] = static_cast<float>(turned.x);
        points[k + 1] = static_cast<float>(turned.y);
        points[k + 2] = static_cast<float>(turned.z);
    }
    return geometry->withPoints(std::move(points), nullptr);
}

} // namespace host
