/*
 * Moves points by weighted influence transforms, linearly, with dual quaternions, or as a
 * per-vertex mix of the two. SkinningMatrices keeps two parallel vectors ordered by influence
 * index, and position i in one belongs to position i in the other. skinPoints checks its input,
 * splits each matrix into scale/shear and rigid parts in that same order, and builds an index
 * lookup over it. Worker threads then share one read-only Deformation and write each result at the
 * vertex's own place in the output. Points are row vectors throughout, so a matrix applies as p *
 * A plus its translation row.
 */
#include <host/values/DualQuaternion.h>
#include <host/skinning/Skinning.h>

#include <maya/MString.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace host {

// Overwrites the matrix of a known influence, or inserts at the lower bound so that influences_
// stays sorted and free of duplicates. With influences 1 and 4, setting 3 puts it at position 1 of
// both vectors.
void SkinningMatrices::set(unsigned int influence, const MMatrix& skinningMatrix) {
    const auto at = std::lower_bound(influences_.begin(), influences_.end(), influence);
    // The offset is taken before the insertion below, which invalidates `at`; matrices_ still
    // needs the position afterwards.
    const auto index = at - influences_.begin();
    if (at != influences_.end() && *at == influence) {
        matrices_[index] = skinningMatrix;
        return;
    }
    influences_.insert(at, influence);
    matrices_.insert(matrices_.begin() + index, skinningMatrix);
}

bool SkinningMatrices::remove(unsigned int influence) {
    const auto at = std::lower_bound(influences_.begin(), influences_.end(), influence);
    if (at == influences_.end() || *at != influence) {
        return false;
    }
    // The matrix goes first because its position comes from `at`, which is no longer valid once
    // influences_ has been erased from.
    matrices_.erase(matrices_.begin() + (at - influences_.begin()));
    influences_.erase(at);
    return true;
}

void SkinningMatrices::clear() {
    influences_.clear();
    matrices_.clear();
}

// The pointer leads into matrices_, so a later set of a new influence, a remove or a clear can
// invalidate it. An influence without a matrix gives null.
const MMatrix* SkinningMatrices::find(unsigned int influence) const {
    const auto at = std::lower_bound(influences_.begin(), influences_.end(), influence);
    if (at == influences_.end() || *at != influence) {
        return nullptr;
    }
    return &matrices_[at - influences_.begin()];
}

namespace {

using VertexRange = tbb::blocked_range<std::size_t>;

// A range of at most this many vertices is not split further, so a mesh of 2048 points or fewer
// runs as a single chunk.
constexpr std::size_t kVertexGrain = 2048;
// A post-normalised vertex whose weights sum to less than this keeps them as they are.
constexpr double kWeightSumEpsilon = 1.0e-10;
// Scale parts closer than this to the identity count as none.
constexpr double kIdentityTolerance = 1.0e-9;

// Everything the kernel needs of one influence, derived once per deformation from its matrix.
struct PreparedInfluence {
    double affine[4][3];     // rows 0-2: the 3x3 part A; row 3: the translation
    double scaleShear[3][3]; // S, with A = S * R
    DualQuaternion rigid;    // R and the translation
};

double dot3(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// result must not be the same array as a or b: its first components are written while the inputs
// are still being read.
void cross3(const double a[3], const double b[3], double result[3]) {
    result[0] = a[1] * b[2] - a[2] * b[1];
    result[1] = a[2] * b[0] - a[0] * b[2];
    result[2] = a[0] * b[1] - a[1] * b[0];
}

// Scales v to unit length; false (v untouched) when it is too short to have a direction.
bool normalise3(double v[3]) {
    const double length = std::sqrt(dot3(v, v));
    // Written as a negated comparison so that a NaN length is refused as well.
    if (!(length > 1.0e-12)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        v[i] /= length;
    }
    return true;
}

// The rotation rows R of A by Gram-Schmidt: the x axis keeps its direction, y is made perpendicular to
// it, z = x cross y. The result is always a proper rotation, also for degenerate or mirroring A: an
// axis without a direction is replaced by a perpendicular one, and a mirror stays in S.
void rotationRows(const double a[3][3], double r[3][3]) {
    // Example: for A = diag(2, 3, -1) the rows come out as the identity, since z is computed from
    // x and y and not read from A. The factor -1 then shows up in S.
    double x[3] = {a[0][0], a[0][1], a[0][2]};
    if (!normalise3(x)) {
        x[0] = 1.0;
        x[1] = x[2] = 0.0;
    }
    double y[3] = {a[1][0], a[1][1], a[1][2]};
    // x has unit length here, so the dot product is exactly the share of y that lies along x;
    // subtracting it leaves the perpendicular rest.
    const double along = dot3(y, x);
    for (int i = 0; i < 3; ++i) {
        y[i] -= along * x[i];
    }
    if (!normalise3(y)) {
        // Any direction perpendicular to x: cross it with the axis it is least aligned with.
        const int least = std::fabs(x[0]) <= std::fabs(x[1]) && std::fabs(x[0]) <= std::fabs(x[2])
                              ? 0
                              : (std::fabs(x[1]) <= std::fabs(x[2]) ? 1 : 2);
        // The least aligned axis cannot be parallel to x, so the cross product has a usable
        // length. For x = (1, 0, 0) the choice is axis 1, z becomes (0, 0, 1) and y = z cross x =
        // (0, 1, 0).
        double axis[3] = {0.0, 0.0, 0.0};
        axis[least] = 1.0;
        double z[3];
        cross3(x, axis, z);
        cross3(z, x, y);
        normalise3(y);
    }
    double z[3];
    cross3(x, y, z);
    for (int i = 0; i < 3; ++i) {
        r[0][i] = x[i];
        r[1][i] = y[i];
        r[2][i] = z[i];
    }
}

// Splits the matrix into what each method needs: linear() reads affine as it stands,
// dualQuaternion() reads scaleShear and rigid. The fourth column of the matrix is not used.
PreparedInfluence prepareInfluence(const MMatrix& m) {
    PreparedInfluence prepared;
    double a[3][3];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            prepared.affine[row][col] = m(row, col);
            if (row < 3) {
                a[row][col] = m(row, col);
            }
        }
    }
    double r[3][3];
    rotationRows(a, r);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // R is orthonormal, so its transpose is its inverse and S = A * R^T satisfies A = S *
            // R. A pure rotation therefore gives the identity, which isIdentity looks for.
            prepared.scaleShear[i][j] = dot3(a[i], r[j]); // (A * R^T)[i][j]
        }
    }
    const double translation[3] = {m(3, 0), m(3, 1), m(3, 2)};
    // A unit quaternion can express only a proper rotation, which is why rotationRows must not let
    // a mirror into r.
    prepared.rigid = DualQuaternion::fromRotationTranslation(quaternionFromRotationRows(r), translation);
    return prepared;
}

bool isIdentity(const double s[3][3]) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (std::fabs(s[i][j] - (i == j ? 1.0 : 0.0)) > kIdentityTolerance) {
                return false;
            }
        }
    }
    return true;
}

// Logical influence index -> position in the prepared influences, -1 for none. A direct table when the
// indices are compact enough (the usual case: 0 .. n-1 with a few gaps), a binary search otherwise.
class InfluenceLookup {
public:
    // Expects the influences in ascending order, so that back() is the largest. With 10 influences
    // the limit is 4 * 10 + 1024 = 1064: a largest index of 1063 still gets the table, 1064 means
    // binary search.
    explicit InfluenceLookup(const std::vector<unsigned int>& influences) : sorted_(influences) {
        const std::size_t largest = influences.empty() ? 0 : influences.back();
        if (largest < 4 * influences.size() + 1024) {
            // An empty influence list also comes here and gets a single -1 entry, so an empty
            // direct_ in find() always means the sparse case.
            direct_.assign(largest + 1, -1);
            for (std::size_t i = 0; i < influences.size(); ++i) {
                direct_[influences[i]] = static_cast<int>(i);
            }
        }
    }

    int find(unsigned int influence) const {
        if (!direct_.empty()) {
            return influence < direct_.size() ? direct_[influence] : -1;
        }
        const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), influence);
        return at != sorted_.end() && *at == influence ? static_cast<int>(at - sorted_.begin()) : -1;
    }

private:
    std::vector<unsigned int> sorted_;
    std::vector<int> direct_;
};

// One weight of a vertex, resolved to its influence's prepared transform.
struct ResolvedWeight {
    const PreparedInfluence* influence;
    double weight;
};

// The inputs shared by all worker threads. It holds references and a pointer to data owned
// elsewhere, so it must not outlive the skinPoints call that builds it. Its methods are const, and
// scratch memory belongs to run().
struct Deformation {
    const float* points;
    const SkinWeightTable& weights;
    const std::vector<PreparedInfluence>& influences;
    const InfluenceLookup& lookup;
    ArrayView<double> blendWeights;
    bool postNormalize;
    bool anyScale;

    // The share of dual quaternion skinning for one vertex, clamped to 0 .. 1: 1.7 counts as 1 and
    // -0.2 as 0. Vertices past the end of the array get 0 and so are purely linear.
    double blendWeight(std::size_t vertex) const {
        if (vertex >= blendWeights.size()) {
            return 0.0;
        }
        const double b = blendWeights[vertex];
        return b > 0.0 ? std::min(b, 1.0) : 0.0; // NaN reads as 0
    }

    // The vertex's weights whose influences have a matrix, post-normalised when asked; `resolved` has
    // room for the row. Returns how many.
    unsigned int resolve(const SkinWeightRow& row, ResolvedWeight* resolved) const {
        double scale = 1.0;
        if (postNormalize) {
            // The divisor comes from the row itself, before influences without a matrix are
            // dropped. With weights 0.5 and 0.5 where one influence has no matrix, the remaining
            // weight stays 0.5.
            const double sum = row.sum();
            scale = std::fabs(sum) > kWeightSumEpsilon ? 1.0 / sum : 1.0;
        }
        unsigned int count = 0;
        for (unsigned int k = 0; k < row.size; ++k) {
            const int slot = lookup.find(row.influences[k]);
            if (slot >= 0) {
                // The slot from the lookup indexes the prepared influences directly; this relies
                // on both following the order of SkinningMatrices.
                resolved[count++] = ResolvedWeight{&influences[slot], row.weights[k] * scale};
            }
        }
        return count;
    }

    // Sums the weighted images of p without dividing by the weight sum: weights adding up to 0.5
    // give half the transformed point, and a vertex with no resolved weight lands at the origin.
    static void linear(const double p[3], const ResolvedWeight* resolved, unsigned int count,
                       double result[3]) {
        double x = 0.0, y = 0.0, z = 0.0;
        for (unsigned int k = 0; k < count; ++k) {
            const double w = resolved[k].weight;
            const double(*m)[3] = resolved[k].influence->affine;
            x += w * (p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + m[3][0]);
            y += w * (p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1] + m[3][1]);
            z += w * (p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2] + m[3][2]);
        }
        result[0] = x;
        result[1] = y;
        result[2] = z;
    }

    // Blends the rigid parts as dual quaternions and the scale/shear parts as plain matrices. The
    // point passes through the blended S first and the rigid motion second, matching A = S * R for
    // row vectors.
    void dualQuaternion(const double p[3], const ResolvedWeight* resolved, unsigned int count,
                        double result[3]) const {
        result[0] = result[1] = result[2] = 0.0;
        // The strongest influence decides which of q and -q (the same rotation) each blends with.
        const ResolvedWeight* strongest = nullptr;
        double total = 0.0;
        for (unsigned int k = 0; k < count; ++k) {
            total += resolved[k].weight;
            if (strongest == nullptr || resolved[k].weight > strongest->weight) {
                strongest = &resolved[k];
            }
        }
        // Without a positive sum there is no average to form, and the division by total below
        // would be meaningless; the result stays at the origin. A NaN sum ends here too.
        if (!(total > 0.0)) {
            return;
        }
        const Quaternion& reference = strongest->influence->rigid.real;
        DualQuaternion blend = DualQuaternion::zero();
        for (unsigned int k = 0; k < count; ++k) {
            const DualQuaternion& rigid = resolved[k].influence->rigid;
            const double w = resolved[k].weight;
            // A negative dot product means the two quaternions lie in opposite hemispheres, where
            // adding them would cancel instead of averaging. Flipping the sign of the weight adds
            // -q, the same rotation from the near side.
            blend.addScaled(rigid, rigid.real.dot(reference) < 0.0 ? -w : w);
        }
        double scaled[3] = {p[0], p[1], p[2]};
        // Without scale in any influence every S is the identity, so the matrix blend would only
        // return p; the flag saves that work for purely rigid skeletons.
        if (anyScale) {
            double s[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
            for (unsigned int k = 0; k < count; ++k) {
                // Dividing by the total makes S a true average: weights 0.3 and 0.1 count as 0.75
                // and 0.25. Otherwise the weight sum would enter here and again at the end.
                const double w = resolved[k].weight / total;
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) {
                        s[i][j] += w * resolved[k].influence->scaleShear[i][j];
                    }
                }
            }
            for (int j = 0; j < 3; ++j) {
                scaled[j] = p[0] * s[0][j] + p[1] * s[1][j] + p[2] * s[2][j];
            }
        }
        blend.transformPoint(scaled, result);
        for (int i = 0; i < 3; ++i) {
            // Puts the weight sum back once, as linear() carries it in its own sums. For weights
            // that sum to 1 this changes nothing.
            result[i] *= total;
        }
    }

    // Deforms vertices begin .. end - 1, or, with a list, the listed vertices at those positions.
    template <int kMethod>
    void run(std::size_t begin, std::size_t end, float* output, const unsigned int* list) const {
        // Scratch space local to this call, so chunks running in parallel never share it. It grows
        // to the widest row met and is then reused for the following vertices.
        std::vector<ResolvedWeight> resolved(16);
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t v = list != nullptr ? list[i] : i;
            const double p[3] = {points[3 * v], points[3 * v + 1], points[3 * v + 2]};
            const SkinWeightRow row = weights.row(static_cast<unsigned int>(v));
            if (resolved.size() < row.size) {
                resolved.resize(row.size);
            }
            const unsigned int count = resolve(row, resolved.data());
            double result[3];
            // kMethod is a compile-time constant, so the choice need not cost a test per vertex.
            // These are ordinary ifs, though, and all branches must compile for each method.
            if (kMethod == kLinearSkinning) {
                linear(p, resolved.data(), count, result);
            } else if (kMethod == kDualQuaternionSkinning) {
                dualQuaternion(p, resolved.data(), count, result);
            } else {
                const double b = blendWeight(v);
                double linearPart[3] = {0.0, 0.0, 0.0};
                double dualPart[3] = {0.0, 0.0, 0.0};
                // A part with no share is not computed; it stays zero and is multiplied by zero.
                // With b = 0.25 both run and mix as 0.75 linear plus 0.25 dual quaternion.
                if (b < 1.0) {
                    linear(p, resolved.data(), count, linearPart);
                }
                if (b > 0.0) {
                    dualQuaternion(p, resolved.data(), count, dualPart);
                }
                for (int i = 0; i < 3; ++i) {
                    result[i] = (1.0 - b) * linearPart[i] + b * dualPart[i];
                }
            }
            // Results go to the vertex's own index, not to its position in the list, so the output
            // must span the full point array. Entries of unlisted vertices are left untouched.
            output[3 * v] = static_cast<float>(result[0]);
            output[3 * v + 1] = static_cast<float>(result[1]);
            output[3 * v + 2] = static_cast<float>(result[2]);
        }
    }
};

MStatus invalidParameter(const std::string& message) {
    return MStatus(MStatus::kInvalidParameter, MString(message));
}

} // namespace

// All checks come before the parallel loop, so a call that returns an error has written nothing.
// Null point arrays are accepted when there are no vertices.
MStatus skinPoints(const SkinningInput& input, float* outputPoints) {
    if (input.numVertices > 0 && (input.points == nullptr || outputPoints == nullptr)) {
        return invalidParameter("skinning needs input and output point arrays");
    }
    if (input.weights == nullptr || input.matrices == nullptr) {
        return invalidParameter("skinning needs a weight table and skinning matrices");
    }
    if (input.skinningMethod < kLinearSkinning || input.skinningMethod > kWeightBlendedSkinning) {
        return invalidParameter("unknown skinning method " + std::to_string(input.skinningMethod) +
                                " (0 linear, 1 dual quaternion, 2 weight blended)");
    }
    if (input.normalizeWeights < kNormalizeNone || input.normalizeWeights > kNormalizePost) {
        return invalidParameter("unknown weight normalization " + std::to_string(input.normalizeWeights) +
                                " (0 none, 1 interactive, 2 post)");
    }
    std::vector<PreparedInfluence> prepared;
    prepared.reserve(input.matrices->size());
    bool anyScale = false;
    // Must keep the order of matrices(), because the positions that InfluenceLookup returns are
    // used as indices into this vector.
    for (const MMatrix& matrix : input.matrices->matrices()) {
        prepared.push_back(prepareInfluence(matrix));
        anyScale = anyScale || !isIdentity(prepared.back().scaleShear);
    }
    const InfluenceLookup lookup(input.matrices->influences());
    // Only post normalisation changes the weights here; the none and interactive modes both use
    // them as stored.
    const bool post = input.normalizeWeights == kNormalizePost;
    // Aggregate initialisation goes by position, so this order has to follow the member order of
    // Deformation.
    const Deformation deformation{input.points,       *input.weights, prepared, lookup,
                                  input.blendWeights, post,           anyScale};
    const int method = input.skinningMethod;
    // A null data pointer means that no list was given and every point is deformed. A non-null
    // list of size zero deforms nothing.
    const unsigned int* list = input.vertices.data();
    if (list != nullptr && std::any_of(input.vertices.begin(), input.vertices.end(),
                                       [&](unsigned int v) { return v >= input.numVertices; })) {
        return invalidParameter("a vertex to deform is past the last point");
    }
    const std::size_t count = list != nullptr ? input.vertices.size() : input.numVertices;
    // The method is chosen once per chunk rather than per vertex. parallel_for returns only when
    // all chunks are done, which keeps the locals captured by reference alive long enough.
    tbb::parallel_for(VertexRange(0, count, kVertexGrain), [&](const VertexRange& range) {
        if (method == kLinearSkinning) {
            deformation.run<kLinearSkinning>(range.begin(), range.end(), outputPoints, list);
        } else if (method == kDualQuaternionSkinning) {
            deformation.run<kDualQuaternionSkinning>(range.begin(), range.end(), outputPoints, list);
        } else {
            deformation.run<kWeightBlendedSkinning>(range.begin(), range.end(), outputPoints, list);
        }
    });
    return MStatus::kSuccess;
}

} // namespace host
