/*
 * Runs skinPoints on small rigs whose deformed positions can be worked out by hand, and on one
 * large random rig checked against a plain weighted sum. A Rig owns the points, weights and
 * matrices; its skin method points a SkinningInput at them, runs one method and returns the result
 * as points. Points are row vectors, so a product of matrices applies from left to right. The
 * tests cover linear, dual quaternion and blended skinning, then normalisation, in-place use and
 * rejected settings.
 */
#include <host/skinning/Skinning.h>

#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MString.h>
#include <maya/MVector.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

using namespace host;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The offset goes into the fourth row because points are row vectors multiplied from the left.
// Only the changed entries are set, as a new MMatrix is the identity.
MMatrix translation(double x, double y, double z) {
    MMatrix m;
    m(3, 0) = x;
    m(3, 1) = y;
    m(3, 2) = z;
    return m;
}

MMatrix scaling(double x, double y, double z) {
    MMatrix m;
    m(0, 0) = x;
    m(1, 1) = y;
    m(2, 2) = z;
    return m;
}

// Rotation by `angle` about the unit axis, for row vectors (the transpose of the column-vector form).
MMatrix rotation(MVector axis, double angle) {
    // The formula below holds for a unit axis only; `axis` is a copy, so the caller's vector is
    // not altered.
    axis.normalize();
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double u[3] = {axis.x, axis.y, axis.z};
    // Multiplying by this matrix is the cross product with u, the part of Rodrigues' formula that
    // is scaled by the sine.
    const double skew[3][3] = {{0, -u[2], u[1]}, {u[2], 0, -u[0]}, {-u[1], u[0], 0}};
    MMatrix m;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Writing to (col, row) does the transposing. For 90 degrees about z the first row
            // becomes (0, 1, 0), so the point (1, 0, 0) moves to (0, 1, 0).
            m(col, row) = (row == col ? c : 0.0) + s * skew[row][col] + t * u[row] * u[col];
        }
    }
    return m;
}

MMatrix rotationZ(double degrees) {
    return rotation(MVector(0, 0, 1), degrees * kPi / 180.0);
}

// The points array holds three floats per row of the weight table, and addVertex keeps the two in
// step. blendWeights is set separately by the tests and may be shorter than the number of
// vertices.
struct Rig {
    std::vector<float> points;
    SkinWeightTable weights;
    SkinningMatrices matrices;
    std::vector<double> blendWeights;

    // The current vertex count is the index of the new vertex. Growing the table first gives it an
    // empty row, so an empty list of pairs makes a vertex without weights.
    void addVertex(const MPoint& p, std::vector<std::pair<unsigned int, double>> pairs) {
        const unsigned int v = weights.numVertices();
        points.insert(points.end(), {float(p.x), float(p.y), float(p.z)});
        weights.resize(v + 1);
        for (const auto& pair : pairs) {
            EXPECT_TRUE(weights.setWeight(v, pair.first, pair.second));
        }
    }

    std::vector<MPoint> skin(int method, int normalize = kNormalizeInteractive) const {
        SkinningInput input;
        input.points = points.data();
        input.numVertices = weights.numVertices();
        input.weights = &weights;
        input.matrices = &matrices;
        input.blendWeights = blendWeights;
        input.skinningMethod = method;
        input.normalizeWeights = normalize;
        // The buffer is filled with -99 so that a coordinate skinPoints fails to write shows up as
        // a wrong position.
        std::vector<float> out(points.size(), -99.0f);
        EXPECT_TRUE(skinPoints(input, out.data()));
        std::vector<MPoint> result;
        for (size_t i = 0; i < out.size(); i += 3) {
            result.emplace_back(out[i], out[i + 1], out[i + 2]);
        }
        return result;
    }
};

// Results pass through floats, so they are compared one coordinate at a time with a tolerance
// instead of exactly.
void expectNear(const MPoint& actual, const MPoint& expected, const char* what, double tolerance = 2e-5) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A joint at J bent 90 degrees about z; the vertex at distance 2 from J along x is weighted 50/50
// between the joint before and after the bend.
Rig bentJoint() {
    const MPoint joint(1.0, 2.0, 3.0);
    Rig rig;
    rig.matrices.set(0, MMatrix());
    // Moving the joint to the origin, turning, and moving back leaves the joint itself fixed. The
    // vertex at (3, 2, 3) stays there under influence 0 and goes to (1, 4, 3) under influence 1.
    rig.matrices.set(1, translation(-1, -2, -3) * rotationZ(90) * translation(1, 2, 3));
    rig.addVertex(joint + MVector(2, 0, 0), {{0, 0.5}, {1, 0.5}});
    return rig;
}

} // namespace

TEST(Skinning, LinearIsTheWeightedSumOfTransformedPoints) {
    Rig rig;
    rig.matrices.set(0, translation(10, 0, 0));
    rig.matrices.set(4, rotationZ(90) * translation(0, 5, 0));
    rig.addVertex(MPoint(1, 2, 3), {{0, 0.25}, {4, 0.75}});
    const auto out = rig.skin(kLinearSkinning);
    // 0.25 * (11, 2, 3) + 0.75 * ((-2, 1, 3) + (0, 5, 0))
    expectNear(out[0], MPoint(1.25, 5.0, 3.0), "two influences");
}

TEST(Skinning, InfluencesWithoutMatricesAndVerticesWithoutWeightsAsInTheHost) {
    Rig rig;
    rig.matrices.set(0, translation(10, 0, 0));
    // Influence 7 adds nothing, neither the unmoved point nor a rescaling of the rest: 0.5 * (11,
    // 2, 3) = (5.5, 1, 1.5).
    rig.addVertex(MPoint(1, 2, 3), {{0, 0.5}, {7, 0.5}}); // influence 7 has no matrix
    rig.addVertex(MPoint(1, 2, 3), {});
    for (int method : {kLinearSkinning, kDualQuaternionSkinning, kWeightBlendedSkinning}) {
        // Both methods that are blended must give the same point here, so any blend weight would
        // do.
        rig.blendWeights = {0.5, 0.5};
        const auto out = rig.skin(method);
        expectNear(out[0], MPoint(5.5, 1.0, 1.5), "half the weight has no matrix");
        expectNear(out[1], MPoint(0, 0, 0), "no weights: the origin");
    }
}

// Linear skinning averages (3, 2, 3) and (1, 4, 3) to (2, 3, 3), only sqrt(2) from the joint. The
// dual quaternion blend turns the offset by 45 degrees and keeps its length of 2.
TEST(Skinning, DualQuaternionKeepsTheDistanceToABentJoint) {
    const Rig rig = bentJoint();
    const MPoint joint(1.0, 2.0, 3.0);
    const MPoint dual = rig.skin(kDualQuaternionSkinning)[0];
    const MPoint linear = rig.skin(kLinearSkinning)[0];
    expectNear(dual, joint + MVector(std::sqrt(2.0), std::sqrt(2.0), 0), "dual quaternion: 45 degrees round");
    EXPECT_NEAR(linear.distanceTo(joint), std::sqrt(2.0), 1e-5); // linear skinning collapses to r / sqrt(2)
}

// A unit dual quaternion holds just rotation and translation, so the scaled, mirrored and sheared
// cases pass only if the remaining part of the matrix is carried along as well. With a single full
// weight nothing is blended, and the result must equal the plain matrix product.
TEST(Skinning, DualQuaternionOfOneFullWeightIsThatTransform) {
    const double shearRows[4][4] = {{1, 0.4, 0, 0}, {0, 1, 0, 0}, {0.2, 0, 1, 0}, {3, 2, 1, 1}};
    const MMatrix cases[] = {
        rotation(MVector(1, 2, -1), 2.3) * translation(4, -1, 2),
        rotation(MVector(1, 0, 0), kPi) * translation(0, 1, 0), // half turn: the quaternion's w is 0
        rotationZ(-170),
        scaling(2, 0.5, 3) * rotation(MVector(0, 1, 1), 0.7) * translation(1, 1, 1),
        scaling(-1, 1, 1) * translation(0, 0, 5), // a mirror
        MMatrix(shearRows),
    };
    for (const MMatrix& m : cases) {
        Rig rig;
        rig.matrices.set(3, m);
        // A matrix no vertex refers to must not influence the result, even though its index comes
        // before the one in use.
        rig.matrices.set(0, rotationZ(40)); // present, but without weight on these vertices
        const MPoint points[] = {MPoint(1, 0, 0), MPoint(-2, 3, 0.5), MPoint(0.25, -1, 4)};
        for (const MPoint& p : points) {
            rig.addVertex(p, {{3, 1.0}});
        }
        const auto out = rig.skin(kDualQuaternionSkinning);
        for (size_t v = 0; v < out.size(); ++v) {
            // The message names both the point and the matrix, since the loops run many
            // combinations through the same check.
            std::ostringstream what;
            what << "point " << points[v] << " by " << m;
            expectNear(out[v], points[v] * m, what.str().c_str(), 1e-4);
        }
    }
}

TEST(Skinning, DualQuaternionBlendTakesTheShortWayRound) {
    // +170 and -170 degrees are 20 degrees apart: their blend is the half turn, not the identity.
    Rig rig;
    // The quaternions have half angles of 85 and -85 degrees. Added as they are, their z parts
    // cancel and leave the identity. With one negated, which stands for the same rotation, the w
    // parts cancel instead and leave the half turn that takes (1, 0, 0) to (-1, 0, 0).
    rig.matrices.set(0, rotationZ(170));
    rig.matrices.set(1, rotationZ(-170));
    rig.addVertex(MPoint(1, 0, 0), {{0, 0.5}, {1, 0.5}});
    expectNear(rig.skin(kDualQuaternionSkinning)[0], MPoint(-1, 0, 0), "antipodal rotations");
}

TEST(Skinning, WeightBlendedMethodInterpolatesPerVertex) {
    Rig rig = bentJoint();
    const MPoint linear = rig.skin(kLinearSkinning)[0];
    const MPoint dual = rig.skin(kDualQuaternionSkinning)[0];
    // The copies have the same position and weights as the rig's first vertex, so all five share
    // the `linear` and `dual` points and differ in blend weight alone.
    for (int copy = 0; copy < 4; ++copy) {
        rig.addVertex(MPoint(3, 2, 3), {{0, 0.5}, {1, 0.5}});
    }
    rig.blendWeights = {0.0, 0.25, 1.0, 7.0}; // clamped to 1; the last vertex has none: 0
    const auto out = rig.skin(kWeightBlendedSkinning);
    // A blend weight of 0 means the linear result and 1 the dual quaternion one; 0.25 lies a
    // quarter of the way along the straight line between them.
    const double expected[] = {0.0, 0.25, 1.0, 1.0, 0.0};
    for (size_t v = 0; v < out.size(); ++v) {
        expectNear(out[v], linear + (dual - linear) * expected[v], "blend");
    }
}

TEST(Skinning, PostNormalisationDividesByTheWeightSum) {
    // Pure translations, so every method gives the same point.
    Rig rig;
    rig.matrices.set(0, translation(2, 0, 0));
    rig.matrices.set(1, translation(0, 4, 0));
    rig.addVertex(MPoint(1, 1, 1), {{0, 0.1}, {1, 0.3}});
    rig.blendWeights = {0.5};
    // The weights sum to 0.4 and only the post mode divides by that sum; the interactive mode must
    // use stored weights as they are, just like no normalisation.
    for (int method : {kLinearSkinning, kDualQuaternionSkinning, kWeightBlendedSkinning}) {
        // As stored: 0.1 * (3, 1, 1) + 0.3 * (1, 5, 1); post: the same divided by 0.4.
        expectNear(rig.skin(method, kNormalizeNone)[0], MPoint(0.6, 1.6, 0.4), "none");
        expectNear(rig.skin(method, kNormalizeInteractive)[0], MPoint(0.6, 1.6, 0.4), "interactive");
        expectNear(rig.skin(method, kNormalizePost)[0], MPoint(1.5, 4.0, 1.0), "post");
    }
}

// Covers rows of one to four influences with matrix indices that have wide gaps, up to 4000. The
// weights are not normalised, so the expected point is the bare sum.
TEST(Skinning, ManyVerticesMatchAPointByPointLinearSum) {
    const unsigned int influences[] = {0, 2, 5, 9, 11, 4000};
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    Rig rig;
    for (unsigned int influence : influences) {
        // The axis has a z of 1, so it cannot have zero length. The order in which the random
        // arguments are evaluated does not matter, because the expected points use the matrix as
        // stored.
        rig.matrices.set(influence, scaling(1.0 + 0.2 * unit(random), 1.0, 1.0) *
                                        rotation(MVector(unit(random), unit(random), 1.0), unit(random)) *
                                        translation(unit(random), unit(random), unit(random)));
    }
    constexpr unsigned int kVertices = 20000;
    std::vector<MPoint> expected;
    for (unsigned int v = 0; v < kVertices; ++v) {
        const MPoint p(4 * unit(random), 4 * unit(random), 4 * unit(random));
        std::vector<std::pair<unsigned int, double>> pairs;
        MPoint sum(0, 0, 0);
        for (unsigned int k = 0; k < 1 + v % 4; ++k) {
            // Consecutive steps modulo 6 give at most four different influences, so no pair of a
            // vertex overwrites an earlier one.
            const unsigned int influence = influences[(v + k) % 6];
            const double w = 0.5 + 0.5 * unit(random);
            pairs.emplace_back(influence, w);
            // The Rig stores floats, so the reference rounds the point to float first and starts
            // from the same position as skinPoints.
            const MPoint moved = MPoint(float(p.x), float(p.y), float(p.z)) * *rig.matrices.find(influence);
            sum += MVector(moved) * w;
        }
        rig.addVertex(p, pairs);
        expected.push_back(sum);
    }
    // Deformed in place, as a deformer may do with its output buffer.
    SkinningInput input;
    input.points = rig.points.data();
    input.numVertices = kVertices;
    input.weights = &rig.weights;
    input.matrices = &rig.matrices;
    input.skinningMethod = kLinearSkinning;
    // Input and output are the same buffer, which works only if each vertex's position is read
    // before it is overwritten. The expected points were computed beforehand because the originals
    // are gone after this call.
    ASSERT_TRUE(skinPoints(input, rig.points.data()));
    for (unsigned int v = 0; v < kVertices; ++v) {
        const MPoint actual(rig.points[3 * v], rig.points[3 * v + 1], rig.points[3 * v + 2]);
        ASSERT_LT(actual.distanceTo(expected[v]), 1e-4) << "vertex " << v;
    }
}

TEST(Skinning, BadSettingsAreRejectedWithoutWriting) {
    Rig rig = bentJoint();
    struct Case {
        const char* what;
        int method;
        int normalize;
        bool withWeights;
    };
    // Each case spoils one setting of an otherwise valid one-vertex rig, so the rejection can be
    // put down to that setting.
    const Case cases[] = {{"method 3", 3, 1, true},
                          {"method -1", -1, 1, true},
                          {"normalisation 3", 0, 3, true},
                          {"no weight table", 0, 1, false}};
    for (const Case& bad : cases) {
        SkinningInput input;
        input.points = rig.points.data();
        input.numVertices = 1;
        input.weights = bad.withWeights ? &rig.weights : nullptr;
        input.matrices = &rig.matrices;
        input.skinningMethod = bad.method;
        input.normalizeWeights = bad.normalize;
        // The 7s must survive, which shows that the settings are checked before output is written.
        float out[3] = {7, 7, 7};
        const MStatus status = skinPoints(input, out);
        EXPECT_EQ(status, MStatus::kInvalidParameter) << bad.what;
        EXPECT_FALSE(status.errorString().isEmpty()) << bad.what;
        EXPECT_EQ(out[0], 7.0f) << bad.what;
    }
}
