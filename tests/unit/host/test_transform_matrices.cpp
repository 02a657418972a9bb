// Local and world matrices of transforms and joints against placements worked out point by point here:
// each step (pivot offsets, scale, shear, the rotations axis by axis in the rotate order, joint orient,
// inverse scale) is applied to probe points in turn, independently of the matrix code.
#include <host/application/Application.h>
#include <host/commands/CommandEngine.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using host::Application;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Turns counterclockwise when seen from the positive end of the axis. With 90 degrees, z takes (1,
// 0, 0) to (0, 1, 0) and y takes it to (0, 0, -1). Any letter other than x or y is treated as z.
MVector rotateAbout(char axis, double degrees, const MVector& p) {
    const double c = std::cos(degrees * kPi / 180.0);
    const double s = std::sin(degrees * kPi / 180.0);
    switch (axis) {
    case 'x':
        return MVector(p.x, p.y * c - p.z * s, p.y * s + p.z * c);
    case 'y':
        return MVector(p.x * c + p.z * s, p.y, -p.x * s + p.z * c);
    default:
        return MVector(p.x * c - p.y * s, p.x * s + p.y * c, p.z);
    }
}

// Rotates about each axis in the order named ("yzx": y first).
MVector rotateInOrder(const std::string& order, const MVector& degrees, const MVector& p) {
    MVector result = p;
    for (const char axis : order) {
        // The letter picks both the axis and its angle: 'y' - 'x' is 1, so y uses degrees[1]
        // wherever it stands in the order.
        result = rotateAbout(axis, degrees[static_cast<unsigned int>(axis - 'x')], result);
    }
    return result;
}

MVector scaleBy(const MVector& s, const MVector& p) {
    return MVector(p.x * s.x, p.y * s.y, p.z * s.z);
}

// The index is the value written to the "ro" attribute, so the sequence must not change: 0 is xyz,
// 1 is yzx and 5 is zyx.
const char* const kOrders[] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};

// The fields carry the short names of the attributes they are written to. The defaults describe an
// identity transform, so a case sets only what it wants to test.
struct TransformCase {
    const char* name;
    MVector t, r, s{1, 1, 1}, sh, rp, sp, rpt, spt, ra;
    int ro = 0;
};

MVector placeByTransform(const TransformCase& c, MVector p) {
    // Moves the scale pivot to the origin, so that scale and shear work around it.
    p = p - c.sp;
    p = scaleBy(c.s, p);
    // All terms read the point as it was before the shear. With sh = (0.5, -0.25, 2), the point
    // (0, 0, 1) goes to (-0.25, 2, 1).
    p = MVector(p.x + c.sh.x * p.y + c.sh.y * p.z, p.y + c.sh.z * p.z, p.z);
    // Puts the scale pivot back, adds its translation and moves the rotate pivot to the origin in
    // one step. In the scale pivot case below, the origin becomes (-1, -1, -1), then (-2, -3,
    // -0.5) by the scale, and ends here at (-2, -2, 2.5).
    p = p + c.sp + c.spt - c.rp;
    // The rotate axis is applied before the rotation and in xyz order, whatever the node's own
    // rotate order is.
    p = rotateInOrder("xyz", c.ra, p);
    p = rotateInOrder(kOrders[c.ro], c.r, p);
    // In the rotate pivot case below, the origin enters the rotation as (-1, -2, 0), is turned to
    // (2, -1, 0), returns by the pivot to (3, 1, 0) and ends at (3.5, 1, -1) with the pivot
    // translation.
    return p + c.rp + c.rpt + c.t;
}

// Unlike a transform case it has no shear or pivots, but adds the joint orient (jo), the inverse
// scale (is) and the switch that applies it (ssc).
struct JointCase {
    const char* name;
    MVector t, r, s{1, 1, 1}, ra, jo, is{1, 1, 1};
    bool ssc = true;
    int ro = 0;
};

MVector placeByJoint(const JointCase& c, MVector p) {
    p = scaleBy(c.s, p);
    p = rotateInOrder("xyz", c.ra, p);
    p = rotateInOrder(kOrders[c.ro], c.r, p);
    p = rotateInOrder("xyz", c.jo, p);
    // The division follows the rotations, so it acts along the parent's axes, and precedes the
    // translation, which stays unscaled. In the compensated case below, (1, 0, 0) is turned to
    // about (0.707, 0.707, 0), divided by (2, 4, 0.5) to (0.354, 0.177, 0) and moved to (1.354,
    // 1.177, 0). No component of "is" may be zero.
    if (c.ssc) {
        p = scaleBy(MVector(1 / c.is.x, 1 / c.is.y, 1 / c.is.z), p);
    }
    return p + c.t;
}

// The origin shows the translation and the unit points the three axes, which together fix an
// affine matrix. The last point mixes all axes as a cross-check.
const MVector kProbes[] = {MVector(0, 0, 0), MVector(1, 0, 0), MVector(0, 1, 0), MVector(0, 0, 1),
                           MVector(0.3, -1.7, 2.2)};

class TransformMatricesTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    // A failed ASSERT returns from this helper only; the calling test is marked as failed but
    // carries on.
    void run(const std::string& script) {
        ASSERT_TRUE(host::CommandEngine::instance().execute(script, nullptr, true)) << script;
    }

    // The statuses are not checked, so the name has to belong to an existing node.
    static MObject nodeNamed(const char* name) {
        MSelectionList list;
        list.add(name);
        MObject node;
        list.getDependNode(0, node);
        return node;
    }
    static MPlug plug(const char* node, const char* attribute) {
        return MFnDependencyNode(nodeNamed(node)).findPlug(attribute, true);
    }
    static MMatrix matrixAt(const MPlug& p) { return MFnMatrixData(p.asMObject()).matrix(); }
    static MMatrix localMatrix(const char* node) { return matrixAt(plug(node, "m")); }
    // The world matrix is an array attribute with one element per instance; the nodes here have a
    // single parent path, so element 0 is the one to read.
    static MMatrix worldMatrix(const char* node) {
        return matrixAt(plug(node, "wm").elementByLogicalIndex(0));
    }

    // Writes the children in x, y, z order. Angles go in as degrees, the same numbers that the
    // reference functions take.
    static void setTriple(const char* node, const char* attribute, const MVector& v) {
        const MPlug parent = plug(node, attribute);
        ASSERT_EQ(parent.numChildren(), 3u) << attribute;
        for (unsigned int i = 0; i < 3; ++i) {
            ASSERT_TRUE(parent.child(i).setDouble(v[i])) << attribute;
        }
    }

    // The void pointer lets one check serve both kinds of case. The place function must cast it
    // back to the type that was passed in.
    static void expectPlaces(const MMatrix& m, MVector (*place)(const void*, MVector), const void* values,
                             const char* name) {
        for (const MVector& probe : kProbes) {
            // Points are row vectors, so the matrix stands on the right. MPoint has w = 1, which
            // is what makes the translation count.
            const MPoint placed = MPoint(probe) * m;
            const MVector expected = place(values, probe);
            EXPECT_NEAR(placed.x, expected.x, 1e-9)
                << name << " probe " << probe.x << " " << probe.y << " " << probe.z;
            EXPECT_NEAR(placed.y, expected.y, 1e-9) << name;
            EXPECT_NEAR(placed.z, expected.z, 1e-9) << name;
        }
    }

    Application& app = Application::instance();
};

TEST_F(TransformMatricesTest, TransformMatrixFollowsEveryRotateOrderPivotAndShear) {
    std::vector<TransformCase> cases;
    for (int order = 0; order < 6; ++order) {
        TransformCase c;
        c.name = kOrders[order];
        // Three different angles, none of them zero, so that a mixed-up order or axis moves the
        // probes to other places.
        c.r = MVector(30, 45, 60);
        c.ro = order;
        cases.push_back(c);
    }
    TransformCase translated;
    translated.name = "translate";
    translated.t = MVector(1, -2, 3);
    TransformCase rotatePivot;
    rotatePivot.name = "rotate pivot and its translation";
    rotatePivot.r = MVector(0, 0, 90);
    rotatePivot.rp = MVector(1, 2, 0);
    rotatePivot.rpt = MVector(0.5, 0, -1);
    TransformCase scalePivot;
    scalePivot.name = "scale pivot and its translation";
    scalePivot.s = MVector(2, 3, 0.5);
    scalePivot.sp = MVector(1, 1, 1);
    scalePivot.spt = MVector(-1, 0, 2);
    TransformCase shear;
    shear.name = "shear";
    shear.sh = MVector(0.5, -0.25, 2);
    TransformCase rotateAxis;
    rotateAxis.name = "rotate axis before the rotation";
    // The order matters here: (0, 1, 0) goes by x to (0, 0, 1) and then by y to (1, 0, 0). The
    // other way round it would end at (0, 0, 1).
    rotateAxis.ra = MVector(90, 0, 0);
    rotateAxis.r = MVector(0, 90, 0);
    TransformCase everything;
    everything.name = "all together, zyx";
    everything.t = MVector(3, 1, -2);
    everything.r = MVector(-20, 35, 110);
    everything.s = MVector(1.5, 0.75, 2);
    everything.sh = MVector(0.2, 0.1, -0.3);
    everything.rp = MVector(0.5, 1, -1);
    everything.sp = MVector(-0.5, 2, 0.25);
    everything.rpt = MVector(1, 0, 0.5);
    everything.spt = MVector(0, -1, 0.5);
    everything.ra = MVector(10, 20, 30);
    everything.ro = 5;
    cases.insert(cases.end(), {translated, rotatePivot, scalePivot, shear, rotateAxis, everything});

    // One node serves all cases. The loop writes every attribute each time, defaults included, so
    // nothing remains from the case before.
    run("createNode transform -n node");
    for (const TransformCase& c : cases) {
        setTriple("node", "t", c.t);
        setTriple("node", "r", c.r);
        setTriple("node", "s", c.s);
        setTriple("node", "sh", c.sh);
        setTriple("node", "rp", c.rp);
        setTriple("node", "sp", c.sp);
        setTriple("node", "rpt", c.rpt);
        setTriple("node", "spt", c.spt);
        setTriple("node", "ra", c.ra);
        ASSERT_TRUE(plug("node", "ro").setShort(static_cast<short>(c.ro)));
        expectPlaces(
            localMatrix("node"),
            [](const void* values, MVector p) {
                return placeByTransform(*static_cast<const TransformCase*>(values), p);
            },
            &c, c.name);
    }
}

// Values worked out by hand, so that a mistake shared by the matrix code and the reference above (an
// axis turning the wrong way, the order read backwards) still shows.
TEST_F(TransformMatricesTest, HandWorkedPlacements) {
    run("createNode transform -n node");
    setTriple("node", "r", MVector(90, 90, 0));
    // xyz: x first leaves (1, 0, 0), then y turns it to (0, 0, -1).
    EXPECT_TRUE((MPoint(1, 0, 0) * localMatrix("node")).isEquivalent(MPoint(0, 0, -1), 1e-12));
    // yzx: y first gives (0, 0, -1), then x turns it to (0, 1, 0).
    ASSERT_TRUE(plug("node", "ro").setShort(1));
    EXPECT_TRUE((MPoint(1, 0, 0) * localMatrix("node")).isEquivalent(MPoint(0, 1, 0), 1e-12));

    // A quarter turn about z around the pivot (1, 0, 0) takes (2, 0, 0) to (1, 1, 0).
    run("createNode transform -n pivoted");
    setTriple("pivoted", "r", MVector(0, 0, 90));
    setTriple("pivoted", "rp", MVector(1, 0, 0));
    // Relative to the pivot the point is (1, 0, 0), which turns to (0, 1, 0) before the pivot is
    // added back.
    EXPECT_TRUE((MPoint(2, 0, 0) * localMatrix("pivoted")).isEquivalent(MPoint(1, 1, 0), 1e-12));

    // Shear xy = 1 slides (0, 1, 0) to (1, 1, 0).
    run("createNode transform -n sheared");
    setTriple("sheared", "sh", MVector(1, 0, 0));
    EXPECT_TRUE((MPoint(0, 1, 0) * localMatrix("sheared")).isEquivalent(MPoint(1, 1, 0), 1e-12));

    // Joint: rotate x 90 then joint orient z 90 takes (0, 1, 0) to (0, 0, 1) (the other way round
    // would give (-1, 0, 0)), then the translation.
    run("createNode joint -n bone");
    setTriple("bone", "r", MVector(90, 0, 0));
    setTriple("bone", "jo", MVector(0, 0, 90));
    setTriple("bone", "t", MVector(1, 0, 0));
    EXPECT_TRUE((MPoint(0, 1, 0) * localMatrix("bone")).isEquivalent(MPoint(1, 0, 1), 1e-12));
}

TEST_F(TransformMatricesTest, JointMatrixTakesRotateAxisOrientAndInverseScale) {
    JointCase oriented;
    oriented.name = "orient and rotate axis, yxz";
    oriented.t = MVector(2, 0, 1);
    oriented.r = MVector(15, -40, 70);
    oriented.ra = MVector(5, 10, -15);
    oriented.jo = MVector(0, 30, 90);
    oriented.ro = 4;
    JointCase compensated;
    compensated.name = "parent scale compensated";
    compensated.t = MVector(1, 1, 0);
    compensated.r = MVector(0, 0, 45);
    compensated.s = MVector(1, 2, 1);
    compensated.is = MVector(2, 4, 0.5);
    // Copied so that the two cases differ only in the switch: (1, 0, 0) now lands at about (1.707,
    // 1.707, 0), although "is" keeps its values.
    JointCase uncompensated = compensated;
    uncompensated.name = "inverse scale ignored without compensation";
    uncompensated.ssc = false;
    // The rotate pivot of a joint has no part in its matrix.
    JointCase pivotIgnored;
    pivotIgnored.name = "pivot ignored";
    pivotIgnored.r = MVector(0, 90, 0);

    run("createNode joint -n bone");
    // Set once and not written again in the loop, so all the cases run with it. If the pivot
    // counted, the 90 degree turn about y in the last case would move the origin to (0, 0, 6).
    setTriple("bone", "rp", MVector(3, 3, 3));
    for (const JointCase& c : {oriented, compensated, uncompensated, pivotIgnored}) {
        setTriple("bone", "t", c.t);
        setTriple("bone", "r", c.r);
        setTriple("bone", "s", c.s);
        setTriple("bone", "ra", c.ra);
        setTriple("bone", "jo", c.jo);
        setTriple("bone", "is", c.is);
        ASSERT_TRUE(plug("bone", "ssc").setBool(c.ssc));
        ASSERT_TRUE(plug("bone", "ro").setShort(static_cast<short>(c.ro)));
        expectPlaces(
            localMatrix("bone"),
            [](const void* values, MVector p) {
                return placeByJoint(*static_cast<const JointCase*>(values), p);
            },
            &c, c.name);
    }
}

TEST_F(TransformMatricesTest, WithoutInheritsTransformTheWorldMatrixIsTheNodesOwn) {
    run("createNode transform -n parent; createNode transform -n child -p parent; "
        "createNode transform -n grandchild -p child");
    setTriple("parent", "t", MVector(5, 0, 0));
    setTriple("parent", "r", MVector(0, 0, 90));
    setTriple("child", "t", MVector(1, 0, 0));
    setTriple("grandchild", "t", MVector(0, 2, 0));
    // The child's offset (1, 0, 0) is turned by the parent to (0, 1, 0) and then moved by 5 along
    // x.
    EXPECT_TRUE((MPoint() * worldMatrix("child")).isEquivalent(MPoint(5, 1, 0), 1e-12));

    ASSERT_TRUE(plug("child", "it").setBool(false));
    EXPECT_TRUE(worldMatrix("child").isEquivalent(localMatrix("child"), 1e-12));
    // Only the child's and the grandchild's own translations add up: (1, 0, 0) + (0, 2, 0).
    EXPECT_TRUE((MPoint() * worldMatrix("grandchild")).isEquivalent(MPoint(1, 2, 0), 1e-12))
        << "a child of the node is placed under the node alone";
    EXPECT_TRUE(
        matrixAt(plug("child", "pm").elementByLogicalIndex(0)).isEquivalent(worldMatrix("parent"), 1e-12))
        << "the parent matrix still holds the parent's placement";
    MSelectionList list;
    list.add("grandchild");
    MDagPath path;
    MObject component;
    ASSERT_TRUE(list.getDagPath(0, path, component));
    // The matrix taken from the DAG path has to respect the switch just as the plug does.
    EXPECT_TRUE(path.inclusiveMatrix().isEquivalent(worldMatrix("grandchild"), 1e-12));

    ASSERT_TRUE(plug("child", "it").setBool(true));
    // Switching inheritance back on must reach the grandchild again: (1, 2, 0) is turned to (-2,
    // 1, 0) and moved to (3, 1, 0).
    EXPECT_TRUE((MPoint() * worldMatrix("grandchild")).isEquivalent(MPoint(3, 1, 0), 1e-12));
}

} // namespace
