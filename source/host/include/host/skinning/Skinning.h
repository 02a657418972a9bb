// The deformation of a skin cluster: input points, per-vertex influence weights and one skinning
// matrix per influence in, deformed points out. Pure functions over contiguous arrays, run in parallel
// over the vertices.
//
// Every method follows the host's linear skinning in what it does with weights that do not sum to 1:
// the result is scaled by the vertex's total weight, so a vertex without weights (or whose influences
// all lack a matrix) goes to the origin, as in the host, instead of keeping its input position.
//  - Linear: p' = sum_i w_i * (p * M_i).
//  - Dual quaternion: each M_i is split as A_i = S_i * R_i (upper 3x3; R_i a rotation from the
//    Gram-Schmidt orthonormalised rows of A_i, the x axis kept, S_i = A_i * R_i^T the scale, shear or
//    mirroring left over) and the translation t_i (fourth row). The rigid parts (R_i, t_i) are blended
//    as dual quaternions, flipped where their rotation points away from the strongest influence's, the
//    scale parts linearly: p' = W * DQ(p * S), with W = sum_i w_i, S = sum_i (w_i / W) S_i and DQ the
//    normalised blend sum_i w_i dq_i. For rigid matrices S is the identity and this is plain dual
//    quaternion skinning; W is 1 for normalised weights.
//  - Weight-blended: per vertex (1 - b) * linear + b * dual quaternion, b the vertex's blend weight
//    clamped to 0..1 (0 for vertices past the end of the blend weights).
// A weight for an influence without a matrix contributes nothing. The fourth column of the matrices
// (projection) is ignored: skinning matrices are affine.
#pragma once

#include <host/values/HostExport.h>

#include <host/values/ArrayView.h>
#include <host/skinning/SkinWeightTable.h>

#include <maya/MMatrix.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <cstddef>
#include <vector>

namespace host {

// Values of the skin cluster's skinningMethod attribute.
enum SkinningMethod : int {
    kLinearSkinning = 0,
    kDualQuaternionSkinning = 1,
    kWeightBlendedSkinning = 2,
};

// Values of the skin cluster's normalizeWeights attribute. Neither None nor Interactive changes the
// weights at deformation time (Interactive keeps them normalised as they are edited); Post divides
// each vertex's weights by their sum, unless that sum is about 0.
enum WeightNormalization : int {
    kNormalizeNone = 0,
    kNormalizeInteractive = 1,
    kNormalizePost = 2,
};

// The skinning matrix of each influence by logical index: bindPreMatrix[i] * matrix[i].
class HOST_EXPORT SkinningMatrices {
public:
    // Sets or replaces the matrix of `influence`.
    void set(unsigned int influence, const MMatrix& skinningMatrix);
    bool remove(unsigned int influence);
    void clear();
    // Null when the influence has no matrix.
    const MMatrix* find(unsigned int influence) const;
    std::size_t size() const { return influences_.size(); }
    // Ascending logical indices, and their matrices in the same order.
    const std::vector<unsigned int>& influences() const { return influences_; }
    const std::vector<MMatrix>& matrices() const { return matrices_; }

private:
    std::vector<unsigned int> influences_;
    std::vector<MMatrix> matrices_;
};

struct SkinningInput {
    const float* points = nullptr; // packed x, y, z of numVertices points
    unsigned int numVertices = 0;
    // Vertices past the end of the table have no weights.
    const SkinWeightTable* weights = nullptr;
    const SkinningMatrices* matrices = nullptr;
    ArrayView<double> blendWeights; // per vertex, used by the weight-blended method
    int skinningMethod = kLinearSkinning;
    int normalizeWeights = kNormalizeInteractive;
    // When not empty, only these vertices (each below numVertices) are deformed; the output's other
    // points are left as they are.
    ArrayView<unsigned int> vertices;
};

// Writes the deformed points to outputPoints (3 * numVertices floats), which may be input.points
// itself. Fails, writing nothing, for missing arrays or a method or normalisation value out of range.
HOST_EXPORT MStatus skinPoints(const SkinningInput& input, float* outputPoints);

} // namespace host
