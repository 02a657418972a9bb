// The skinCluster node, MFnSkinCluster and the bind helper: weights kept compactly but visible as
// sparse plugs, the weight functions and their checks, and a bound cylinder deformed by a bent joint
// chain, compared with skinning computed here from the weights and the joints' matrices.
#include <host/application/Application.h>
#include <host/graph/Node.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Scene.h>
#include <host/skinning/SkinBinding.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using host::Application;

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- reference skinning, written independently of the host's kernels ----

using Quat = std::array<double, 4>; // w, x, y, z

// The Hamilton product is not commutative. With vectors rotated as q v q*, multiply(a, b) applies
// b first and then a.
Quat multiply(const Quat& a, const Quat& b) {
    return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

// Equals the inverse only for a unit quaternion, which is why the blend is normalized before this
// is used on it.
Quat conjugate(const Quat& q) {
    return {q[0], -q[1], -q[2], -q[3]};
}

// The rotation of a rigid row-vector matrix (p' = p * M), as a unit quaternion acting as q v q*.
Quat rotationOf(const MMatrix& m) {
    // Column-vector rotation R = transpose of the upper 3x3: R[i][j] = m[j][i].
    const double trace = m[0][0] + m[1][1] + m[2][2];
    // Each branch divides by s, four times the component it solves for directly, and the
    // conditions pick one that is not near zero. A quarter turn about z has trace 1, so s = 2 *
    // sqrt(2) and w = z = 0.7071. The overall sign is arbitrary, since q and -q are the same
    // rotation; dualQuaternionBlend has to allow for that.
    Quat q;
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(trace + 1.0);
        q = {0.25 * s, (m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        // Half turns end up in these lower branches, where w can be 0. A half turn about x has the
        // diagonal (1, -1, -1), giving s = 4, x = 1 and w = 0.
        const double s = 2.0 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]);
        q = {(m[1][2] - m[2][1]) / s, 0.25 * s, (m[1][0] + m[0][1]) / s, (m[2][0] + m[0][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]);
        q = {(m[2][0] - m[0][2]) / s, (m[1][0] + m[0][1]) / s, 0.25 * s, (m[2][1] + m[1][2]) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]);
        q = {(m[0][1] - m[1][0]) / s, (m[2][0] + m[0][2]) / s, (m[2][1] + m[1][2]) / s, 0.25 * s};
    }
    return q;
}

MPoint linearBlend(const MPoint& p, const std::vector<double>& weights,
                   const std::vector<MMatrix>& skinning) {
    // The weights are used as they are, so they must sum to 1 for the result to be a true average;
    // a smaller sum would pull the point towards the origin. There must be at least as many
    // matrices as weights.
    MPoint result(0, 0, 0);
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const MPoint moved = p * skinning[i];
        result.x += weights[i] * moved.x;
        result.y += weights[i] * moved.y;
        result.z += weights[i] * moved.z;
    }
    return result;
}

MPoint dualQuaternionBlend(const MPoint& p, const std::vector<double>& weights,
                           const std::vector<MMatrix>& skinning) {
    // A tie keeps the lower index. Any influence with a non-zero weight could set the reference
    // sign, but the strongest one keeps the blended quaternion well away from zero.
    std::size_t strongest = 0;
    for (std::size_t i = 1; i < weights.size(); ++i) {
        strongest = weights[i] > weights[strongest] ? i : strongest;
    }
    const Quat pivot = rotationOf(skinning[strongest]);
    Quat real{0, 0, 0, 0};
    Quat dual{0, 0, 0, 0};
    for (std::size_t i = 0; i < weights.size(); ++i) {
        Quat q = rotationOf(skinning[i]);
        // Points are row vectors, so the translation is in the matrix's fourth row. It is packed
        // as a quaternion with w = 0, because the dual part of a rigid motion is half of t times
        // q.
        const Quat t{0, skinning[i][3][0], skinning[i][3][1], skinning[i][3][2]};
        Quat d = multiply(t, q);
        const double dot = q[0] * pivot[0] + q[1] * pivot[1] + q[2] * pivot[2] + q[3] * pivot[3];
        // Opposite signs of the same rotation would cancel in the sum. Negating the weight flips
        // the real and dual parts together, so the motion itself is unchanged. With quaternions q
        // and -q at 0.5 each, the sum is q instead of zero.
        const double w = dot < 0.0 ? -weights[i] : weights[i];
        for (int k = 0; k < 4; ++k) {
            real[k] += w * q[k];
            dual[k] += w * 0.5 * d[k];
        }
    }
    // Only the real part sets the length, and the dual part is divided by the same number so that
    // the two stay matched. For non-negative weights the length is at least the strongest weight,
    // so a row with some weight never divides by zero.
    const double norm =
        std::sqrt(real[0] * real[0] + real[1] * real[1] + real[2] * real[2] + real[3] * real[3]);
    for (int k = 0; k < 4; ++k) {
        real[k] /= norm;
        dual[k] /= norm;
    }
    const Quat rotated = multiply(multiply(real, Quat{0, p.x, p.y, p.z}), conjugate(real));
    // Undoes the packing above. For one influence dual is 0.5 * t * q, and multiplying by the
    // conjugate leaves 0.5 * t, which the return statement doubles.
    const Quat translation = multiply(dual, conjugate(real));
    return MPoint(rotated[1] + 2 * translation[1], rotated[2] + 2 * translation[2],
                  rotated[3] + 2 * translation[3]);
}

// Holds the pieces of one bound cylinder. SetUp only resets the application; a test calls
// bindCylinder itself, so it can choose the influence limit, and has to do so before it uses skin,
// shapePath or allWeights.
class SkinClusterTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    static MPlug plug(const MObject& node, const char* name) {
        return MFnDependencyNode(node).findPlug(name, true);
    }

    // A cylinder around Y from -2 to 2 and a joint chain up its axis: (0, -2, 0) > (0, 0, 0) > (0, 2, 0).
    void bindCylinder(unsigned int maxInfluences = 3) {
        MDagModifier modifier;
        const MObject transform = modifier.createNode("mesh");
        // Each later joint is created under the one before it, so rotating a joint carries along
        // those further up the chain.
        joints[0] = modifier.createNode("joint");
        joints[1] = modifier.createNode("joint", joints[0]);
        joints[2] = modifier.createNode("joint", joints[1]);
        ASSERT_TRUE(modifier.doIt());
        shape = MFnDagNode(transform).child(0);
        // Tests that need the undeformed points build the cylinder again with these same
        // arguments; a change here has to be repeated there.
        ASSERT_TRUE(host::nodeOf(shape)->setMeshGeometry(host::makeCylinder(0.5, 4.0, 8, 8, 0)));
        // Translations are relative to the parent: -2, then -2 + 2 = 0, then 0 + 2 = 2 in world y.
        ASSERT_TRUE(MFnTransform(joints[0]).setTranslation(MVector(0, -2, 0), MSpace::kTransform));
        ASSERT_TRUE(MFnTransform(joints[1]).setTranslation(MVector(0, 2, 0), MSpace::kTransform));
        ASSERT_TRUE(MFnTransform(joints[2]).setTranslation(MVector(0, 2, 0), MSpace::kTransform));
        for (int i = 0; i < 3; ++i) {
            // Recorded while the joints are in their rest pose. Multiplied by a joint's later
            // world matrix, this gives the motion since binding, which is the identity until the
            // joint moves.
            bindPre[i] = MDagPath::getAPathTo(joints[i]).inclusiveMatrixInverse();
        }
        host::SkinBindOptions options;
        options.maxInfluences = maxInfluences;
        MStatus status;
        // The order of this list fixes the influence indices, so index i in the weights is
        // joints[i]. The edits are recorded in the member modifier, which lets a test undo the
        // whole bind.
        cluster = host::bindSkin(transform, {joints[0], joints[1], joints[2]}, options, bind, &status);
        ASSERT_TRUE(status) << status.errorString().asChar();
        ASSERT_TRUE(skin.setObject(cluster));
        shapePath = MDagPath::getAPathTo(shape);
    }

    MDoubleArray allWeights() {
        MDoubleArray weights;
        unsigned int count = 0;
        // The null component asks for every vertex. Values come vertex by vertex, so influence i
        // of vertex v is at 3 * v + i. EXPECT is used because ASSERT cannot return from a function
        // with a result.
        EXPECT_TRUE(skin.getWeights(shapePath, MObject(), weights, count));
        return weights;
    }

    static MObject vertices(std::initializer_list<int> elements) {
        // The component is not tied to any mesh and its indices are not checked here, which lets
        // the bad-input test build one that is out of range.
        MFnSingleIndexedComponent fn;
        const MObject component = fn.create(MFn::kMeshVertComponent);
        for (const int element : elements) {
            fn.addElement(element);
        }
        return component;
    }

    Application& app = Application::instance();
    // Outlives bindCylinder so that the bind can still be undone from the test body.
    MDagModifier bind;
    MObject shape, cluster;
    std::array<MObject, 3> joints;
    // World matrices of the joints at bind time, inverted, in influence order.
    std::array<MMatrix, 3> bindPre;
    MFnSkinCluster skin;
    MDagPath shapePath;
};

} // namespace

TEST_F(SkinClusterTest, BindBuildsTheDeformerChainAndUndoes) {
    bindCylinder();
    host::Scene& scene = app.scene();
    // The bind keeps the undeformed geometry in a second shape named after the visible one with
    // "Orig" appended.
    host::Node* original = scene.findNode(MFnDagNode(shape).name().asChar() + std::string("Orig"));
    ASSERT_NE(original, nullptr);
    // The original sits beside the visible shape under the same transform, but is marked
    // intermediate. The cluster reads from it and writes to the visible shape, as the input and
    // output checks below confirm.
    EXPECT_TRUE(MFnDagNode(original->object()).isIntermediateObject());
    EXPECT_EQ(original->dagParent(), host::nodeOf(shape)->dagParent());

    MObjectArray inputs, outputs;
    ASSERT_TRUE(skin.getInputGeometry(inputs));
    ASSERT_TRUE(skin.getOutputGeometry(outputs));
    ASSERT_EQ(inputs.length(), 1u);
    ASSERT_EQ(outputs.length(), 1u);
    EXPECT_EQ(host::nodeOf(inputs[0]).get(), original);
    EXPECT_EQ(host::nodeOf(outputs[0]), host::nodeOf(shape));
    EXPECT_EQ(skin.indexForOutputShape(shape), 0u);

    MDagPathArray influences;
    ASSERT_EQ(skin.influenceObjects(influences), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(influences[i].node(), joints[i]);
        EXPECT_EQ(skin.indexForInfluenceObject(influences[i]), i);
    }
    // Default weights: rows sum to 1, at most maxInfluences each; at rest the mesh does not move.
    const MDoubleArray weights = allWeights();
    const int numVertices = MFnMesh(shape).numVertices();
    ASSERT_EQ(weights.length(), 3u * static_cast<unsigned int>(numVertices));
    for (int v = 0; v < numVertices; ++v) {
        EXPECT_NEAR(weights[3 * v] + weights[3 * v + 1] + weights[3 * v + 2], 1.0, 1e-9);
    }
    MPointArray rest;
    ASSERT_TRUE(MFnMesh(shape).getPoints(rest));
    // Built afresh as an independent reference for the rest heights. The tolerance leaves room for
    // single-precision points.
    const auto input = host::makeCylinder(0.5, 4.0, 8, 8, 0);
    for (int v = 0; v < numVertices; ++v) {
        EXPECT_NEAR(rest[v].y, input->point(v)[1], 1e-5);
    }

    // Undo must remove the cluster and release the visible shape's input, not only reset the
    // weights.
    ASSERT_TRUE(bind.undoIt());
    EXPECT_EQ(scene.findNode(MFnDependencyNode(cluster).name().asChar()), nullptr);
    EXPECT_FALSE(plug(shape, "inMesh").isConnected());

    // A failing bind leaves nothing behind.
    const std::size_t before = scene.nodes().size();
    MDagModifier bad;
    MStatus status;
    EXPECT_TRUE(
        host::bindSkin(shape, {joints[0], joints[0]}, host::SkinBindOptions(), bad, &status).isNull());
    EXPECT_FALSE(status);
    // A joint has no mesh to deform, so it is refused as the target.
    EXPECT_TRUE(host::bindSkin(joints[0], {joints[1]}, host::SkinBindOptions(), bad, &status).isNull());
    EXPECT_FALSE(status);
    EXPECT_EQ(scene.nodes().size(), before);
}

TEST_F(SkinClusterTest, WeightPlugsAreSparseAndAgreeWithTheFunctionSet) {
    // With a limit of one influence, each row holds a single weight and the sparse storage is easy
    // to check.
    bindCylinder(1);
    const MDoubleArray weights = allWeights();
    const MPlug weightList = plug(cluster, "weightList");
    MIntArray rows;
    weightList.getExistingArrayAttributeIndices(rows);
    EXPECT_EQ(rows.length(), static_cast<unsigned int>(MFnMesh(shape).numVertices()));

    const MObject weightsAttribute = MFnDependencyNode(cluster).attribute("weights");
    for (const unsigned int v : {0u, 20u, 40u}) {
        // The path is weightList[vertex].weights[influence], the outer array going over vertices
        // and the inner one over influences.
        const MPlug row = weightList.elementByLogicalIndex(v).child(weightsAttribute);
        MIntArray influences;
        row.getExistingArrayAttributeIndices(influences);
        ASSERT_EQ(influences.length(), 1u) << "one influence per vertex: only it exists";
        for (unsigned int i = 0; i < 3; ++i) {
            // Influences without an element still read as 0 through the plug, which matches the
            // full array from getWeights.
            EXPECT_DOUBLE_EQ(row.elementByLogicalIndex(i).asDouble(), weights[3 * v + i]);
        }
    }

    // Writing a plug writes the weight; writing 0 removes the element.
    const MPlug row = weightList.elementByLogicalIndex(20).child(weightsAttribute);
    // Influence 2 must not be the one that vertex 20 is bound to: the write adds a second element,
    // and writing 0 later brings the count back to 1 instead of 0.
    ASSERT_TRUE(row.elementByLogicalIndex(2).setDouble(0.25));
    MDoubleArray after;
    ASSERT_TRUE(skin.getWeights(shapePath, vertices({20}), MIntArray({2}), after));
    EXPECT_DOUBLE_EQ(after[0], 0.25);
    ASSERT_TRUE(row.elementByLogicalIndex(2).setDouble(0.0));
    MIntArray influences;
    row.getExistingArrayAttributeIndices(influences);
    EXPECT_EQ(influences.length(), 1u);

    // The logical index is the vertex number. Vertex 6 was never written and reads as 0.
    ASSERT_TRUE(plug(cluster, "blendWeights").elementByLogicalIndex(7).setDouble(0.5));
    MDoubleArray blend;
    ASSERT_TRUE(skin.getBlendWeights(shapePath, vertices({6, 7}), blend));
    EXPECT_EQ(blend[0], 0.0);
    EXPECT_EQ(blend[1], 0.5);
}

TEST_F(SkinClusterTest, SetWeightsWritesNormalizesAndReturnsOldValues) {
    bindCylinder();
    const MDoubleArray initial = allWeights();

    // Two vertices, influences 0 and 2 (physical), without normalizing.
    MDoubleArray old;
    // Values run by vertex and then in the order the influences are given, here 2 before 0. Vertex
    // 1 gets 0.1 on influence 2 and 0.2 on influence 0; vertex 5 gets 0.3 and 0.4. The old values
    // come back in the same layout.
    ASSERT_TRUE(skin.setWeights(shapePath, vertices({1, 5}), MIntArray({2, 0}),
                                MDoubleArray({0.1, 0.2, 0.3, 0.4}), false, &old));
    ASSERT_EQ(old.length(), 4u);
    EXPECT_DOUBLE_EQ(old[0], initial[3 * 1 + 2]);
    EXPECT_DOUBLE_EQ(old[3], initial[3 * 5 + 0]);
    MDoubleArray now;
    ASSERT_TRUE(skin.getWeights(shapePath, vertices({1, 5}), MIntArray({0, 1, 2}), now));
    EXPECT_DOUBLE_EQ(now[0], 0.2);
    // Influence 1 was not listed and keeps its weight, so without normalizing the row need no
    // longer sum to 1.
    EXPECT_DOUBLE_EQ(now[1], initial[3 * 1 + 1]);
    EXPECT_DOUBLE_EQ(now[2], 0.1);

    // A longer array (a reused buffer): only vertices x influences values are used.
    ASSERT_TRUE(
        skin.setWeights(shapePath, vertices({7}), MIntArray({0}), MDoubleArray({0.25, 9.0, 9.0}), false));
    ASSERT_TRUE(skin.getWeights(shapePath, vertices({7}), MIntArray({0, 1, 2}), now));
    EXPECT_DOUBLE_EQ(now[0], 0.25);
    EXPECT_DOUBLE_EQ(now[1], initial[3 * 7 + 1]);
    EXPECT_DOUBLE_EQ(now[2], initial[3 * 7 + 2]);

    // Normalizing keeps the written weight and scales the others to fill the row.
    ASSERT_TRUE(skin.setWeights(shapePath, vertices({1}), 1u, 0.6, true, nullptr));
    ASSERT_TRUE(skin.getWeights(shapePath, vertices({1}), MIntArray({0, 1, 2}), now));
    EXPECT_DOUBLE_EQ(now[1], 0.6);
    EXPECT_NEAR(now[0] + now[2], 0.4, 1e-12);
    EXPECT_NEAR(now[0] / now[2], 2.0, 1e-12);

    // Without a component: every vertex.
    const unsigned int numVertices = static_cast<unsigned int>(MFnMesh(shape).numVertices());
    // A weight of 1 leaves nothing for the other influences, so normalizing brings them to exactly
    // 0.
    ASSERT_TRUE(skin.setWeights(shapePath, MObject(), 0u, 1.0, true, nullptr));
    const MDoubleArray all = allWeights();
    for (unsigned int v = 0; v < numVertices; ++v) {
        EXPECT_EQ(all[3 * v], 1.0);
        EXPECT_EQ(all[3 * v + 1] + all[3 * v + 2], 0.0);
    }
}

TEST_F(SkinClusterTest, BadInputFailsAndChangesNothing) {
    bindCylinder();
    const MDoubleArray initial = allWeights();
    const int numVertices = MFnMesh(shape).numVertices();
    struct Case {
        const char* what;
        MObject components;
        MIntArray influences;
        MDoubleArray values;
    };
    // Valid influences are 0 to 2 and valid vertices end at numVertices - 1, so 3 and numVertices
    // are each one too many. Where a negative weight or a bad vertex comes second, the first entry
    // is valid, which shows that the input is checked before anything is written.
    const Case cases[] = {
        {"too few values", vertices({0, 1}), MIntArray({0}), MDoubleArray({0.5})},
        {"influence out of range", vertices({0}), MIntArray({3}), MDoubleArray({0.5})},
        {"negative influence", vertices({0}), MIntArray({-1}), MDoubleArray({0.5})},
        {"influence listed twice", vertices({0}), MIntArray({1, 1}), MDoubleArray({0.5, 0.5})},
        {"negative weight", vertices({0, 1}), MIntArray({0}), MDoubleArray({0.5, -0.5})},
        {"vertex out of range", vertices({0, numVertices}), MIntArray({0}), MDoubleArray({0.5, 0.5})},
        {"not a vertex component", MObject(cluster), MIntArray({0}), MDoubleArray({0.5})},
    };
    for (const Case& c : cases) {
        MDoubleArray old;
        EXPECT_FALSE(skin.setWeights(shapePath, c.components, c.influences, c.values, true, &old)) << c.what;
        // Compared exactly: normalization was requested too, and a failed call must not even
        // rescale a row.
        EXPECT_EQ(allWeights(), initial) << c.what;
    }
    EXPECT_FALSE(skin.setBlendWeights(shapePath, vertices({0, 1}), MDoubleArray({0.5})));
    MDoubleArray blend;
    ASSERT_TRUE(skin.getBlendWeights(shapePath, MObject(), blend));
    // The refused call had a value for vertex 0, so all zeros show that it was not applied in
    // part.
    EXPECT_EQ(blend, MDoubleArray(static_cast<unsigned int>(numVertices), 0.0));

    // A shape the cluster does not deform, and a node that is not a skin cluster.
    MDoubleArray weights;
    unsigned int count = 0;
    // The path is valid but does not lead to the shape this cluster deforms.
    EXPECT_FALSE(skin.getWeights(MDagPath::getAPathTo(joints[0]), MObject(), weights, count));
    MStatus status;
    MFnSkinCluster notSkin(joints[0], &status);
    EXPECT_FALSE(status);
    MDagPathArray influences;
    // A function set that failed to attach stays usable: it reports no influences and an error
    // status.
    EXPECT_EQ(notSkin.influenceObjects(influences, &status), 0u);
    EXPECT_FALSE(status);
}

TEST_F(SkinClusterTest, BentChainDeformsLikeLinearAndDualQuaternionSkinning) {
    bindCylinder();
    // The middle joint sits at the origin, so its quarter turn carries the upper half of the chain
    // sideways while the lowest joint stays put.
    ASSERT_TRUE(MFnTransform(joints[1]).setRotation(MEulerRotation(0, 0, kPi / 2)));
    std::vector<MMatrix> skinning(3);
    for (int i = 0; i < 3; ++i) {
        // Bind inverse first, then the current world matrix, because points multiply from the
        // left. For joint 2 the rest position (0, 2, 0) goes to the joint's own origin and from
        // there to (-2, 0, 0).
        skinning[i] = bindPre[i] * MDagPath::getAPathTo(joints[i]).inclusiveMatrix();
    }
    const MDoubleArray weights = allWeights();
    const auto input = host::makeCylinder(0.5, 4.0, 8, 8, 0);
    const int numVertices = input->vertexCount();

    // Method 0 is the linear blend and anything else the dual quaternion one, matching the values
    // written to skinningMethod below.
    auto expected = [&](int method, int v) {
        const MPoint p(input->point(v)[0], input->point(v)[1], input->point(v)[2]);
        const std::vector<double> row{weights[3 * v], weights[3 * v + 1], weights[3 * v + 2]};
        return method == 0 ? linearBlend(p, row, skinning) : dualQuaternionBlend(p, row, skinning);
    };
    double largestDifference = 0.0;
    for (const int method : {0, 1}) {
        ASSERT_TRUE(plug(cluster, "skinningMethod").setInt(method));
        MPointArray deformed;
        // Reading the points after the plug has changed must give a result for the new method, not
        // the one from the pass before.
        ASSERT_TRUE(MFnMesh(shape).getPoints(deformed));
        for (int v = 0; v < numVertices; ++v) {
            EXPECT_TRUE(deformed[v].isEquivalent(expected(method, v), 1e-4))
                << "method " << method << " vertex " << v;
        }
        // The comparison does not depend on the node, so it runs in one of the two passes only.
        for (int v = 0; v < numVertices && method == 1; ++v) {
            largestDifference = std::max(largestDifference, expected(0, v).distanceTo(expected(1, v)));
        }
    }
    // If both references nearly agreed, the checks above would pass even if the node ignored its
    // method setting.
    EXPECT_GT(largestDifference, 0.05) << "the bend must tell the two methods apart";

    // Weight-blended with blend weight 0.5: half way between the two.
    ASSERT_TRUE(skin.setBlendWeights(shapePath, MObject(),
                                     MDoubleArray(static_cast<unsigned int>(numVertices), 0.5)));
    // The blend weights take effect in this mode: 0 stands for linear, 1 for dual quaternion, and
    // 0.5 gives the plain midpoint of the two references.
    ASSERT_TRUE(plug(cluster, "skinningMethod").setInt(2));
    MPointArray blended;
    ASSERT_TRUE(MFnMesh(shape).getPoints(blended));
    for (int v = 0; v < numVertices; ++v) {
        const MPoint a = expected(0, v);
        const MPoint b = expected(1, v);
        const MPoint middle((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
        EXPECT_TRUE(blended[v].isEquivalent(middle, 1e-4)) << "vertex " << v;
    }
}

TEST_F(SkinClusterTest, OutputFollowsWeightEditsOfAFewRowsAndThenABoneMove) {
    // After a deformation, an edit of a few rows deforms those rows alone over the last result; every
    // vertex must still be the linear blend of its current weights, and a bone move redoes them all.
    bindCylinder();
    ASSERT_TRUE(MFnTransform(joints[1]).setRotation(MEulerRotation(0, 0, kPi / 2)));
    const auto input = host::makeCylinder(0.5, 4.0, 8, 8, 0);
    // Rebuilds the matrices and weights from the current scene at each call, so the same check
    // serves after a weight edit and after a joint move. Reading the points also brings the
    // deformation up to date, which gives the next stage a previous result to build on.
    const auto expectLinearBlend = [&](const char* stage) {
        std::vector<MMatrix> skinning(3);
        for (int i = 0; i < 3; ++i) {
            skinning[i] = bindPre[i] * MDagPath::getAPathTo(joints[i]).inclusiveMatrix();
        }
        const MDoubleArray weights = allWeights();
        MPointArray deformed;
        ASSERT_TRUE(MFnMesh(shape).getPoints(deformed));
        for (int v = 0; v < input->vertexCount(); ++v) {
            const MPoint p(input->point(v)[0], input->point(v)[1], input->point(v)[2]);
            const std::vector<double> row{weights[3 * v], weights[3 * v + 1], weights[3 * v + 2]};
            EXPECT_TRUE(deformed[v].isEquivalent(linearBlend(p, row, skinning), 1e-4)) << stage << ", vertex " << v;
        }
    };
    // Has to run before the edit; without this first evaluation there would be no earlier result
    // for the partial update to reuse.
    expectLinearBlend("bound");
    MIntArray all(3);
    all[0] = 0, all[1] = 1, all[2] = 2;
    // Two vertices with three influences each: element 2 is influence 2 of vertex 3 and element 5
    // is influence 2 of vertex 40. Both rows become (0, 0, 1).
    MDoubleArray toLastJoint(6, 0.0);
    toLastJoint[2] = toLastJoint[5] = 1.0;
    ASSERT_TRUE(skin.setWeights(shapePath, vertices({3, 40}), all, toLastJoint, true));
    expectLinearBlend("two rows edited");
    // The edited vertices now follow this joint completely, so stale weights or stale points would
    // show up in them.
    ASSERT_TRUE(MFnTransform(joints[2]).setRotation(MEulerRotation(kPi / 4, 0, 0)));
    expectLinearBlend("a bone moved");
}

TEST_F(SkinClusterTest, WeightEditsOfAFailedStatementAreReverted) {
    bindCylinder();
    const MDoubleArray original = allWeights();
    MDoubleArray blendBefore;
    // Blend weights are stored apart from the influence weights, so they need their own snapshot
    // to show that both kinds of edit are reverted.
    ASSERT_TRUE(skin.getBlendWeights(shapePath, MObject(), blendBefore));

    host::StatementLog log;
    {
        // Edits are logged while this object lives. The block ends it before the revert, so
        // undoing the edits is not recorded as new ones.
        host::StatementLog::Recording recording(log);
        MIntArray influences;
        influences.append(2);
        ASSERT_TRUE(skin.setWeights(shapePath, vertices({0, 5}), influences, MDoubleArray(2, 0.75), true));
        ASSERT_TRUE(skin.setBlendWeights(shapePath, vertices({1}), MDoubleArray(1, 0.5)));
    }
    // Confirms that the edits took effect; otherwise the comparison after the revert would prove
    // nothing.
    ASSERT_FALSE(allWeights() == original);
    log.revert();
    // Exact equality is expected: the revert has to restore the stored rows, including the weights
    // that normalizing rescaled, not compute them again.
    EXPECT_TRUE(allWeights() == original);
    MDoubleArray blendAfter;
    ASSERT_TRUE(skin.getBlendWeights(shapePath, MObject(), blendAfter));
    EXPECT_TRUE(blendAfter == blendBefore);
}
