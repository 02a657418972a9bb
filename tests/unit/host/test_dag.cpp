// The DAG: paths, world matrices of a small hierarchy, transforms and joints, mesh shapes and the
// DAG modifier.
#include <host/application/Application.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>

#include <gtest/gtest.h>

#include <cmath>

using host::Application;

namespace {

// Needed because MEulerRotation works in radians, while the rotate attributes are set and read in
// degrees.
constexpr double kPi = 3.14159265358979323846;

// Matrices act on row vectors, so the fourth row of the array holds the translation.
MMatrix matrixOf(const double rows[4][4]) {
    return MMatrix(rows);
}

// Fixture for tests that use the API classes directly instead of command text. buildLeg() fills
// the three handles with a small hierarchy whose matrices can be worked out by hand; tests that
// need other nodes leave the handles empty.
class DagTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    // Accepts short attribute names too, such as wim for the world inverse matrix.
    static MPlug plug(const MObject& node, const char* name) {
        return MFnDependencyNode(node).findPlug(name, true);
    }

    // Writes the three children one after another. Rotation values are in degrees here, and an
    // ASSERT that fails leaves only this helper.
    static void setTriple(const MObject& node, const char* name, double x, double y, double z) {
        const MPlug parent = plug(node, name);
        ASSERT_TRUE(parent.child(0).setDouble(x));
        ASSERT_TRUE(parent.child(1).setDouble(y));
        ASSERT_TRUE(parent.child(2).setDouble(z));
    }

    // Reading the plug as an object makes the node compute the matrix, so each call gives the
    // current value, not a stored one.
    static MMatrix plugMatrix(const MPlug& p) { return MFnMatrixData(p.asMObject()).matrix(); }

    // Points are a flat list of x, y, z, so nine numbers make three vertices; the single polygon
    // has three corners that index into them.
    static std::shared_ptr<const host::MeshGeometry> triangle() {
        host::MeshArrays arrays;
        arrays.points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        arrays.polygonCounts = {3};
        arrays.polygonConnects = {0, 1, 2};
        std::string error;
        return host::MeshGeometry::create(std::move(arrays), &error);
    }

    // hip (translate (1, 0, 0), rotate z 90 degrees) > knee (translate (2, 0, 0)) > kneeShape (mesh).
    void buildLeg() {
        MDagModifier modifier;
        // The handles can be used as parents and renamed before doIt(), which then carries out the
        // whole batch. Attribute values are set only after it has succeeded.
        hip = modifier.createNode("transform");
        knee = modifier.createNode("joint", hip);
        shape = modifier.createNode("mesh", knee);
        modifier.renameNode(hip, "hip");
        modifier.renameNode(knee, "knee");
        modifier.renameNode(shape, "kneeShape");
        ASSERT_TRUE(modifier.doIt());
        setTriple(hip, "translate", 1, 0, 0);
        setTriple(hip, "rotate", 0, 0, 90);
        setTriple(knee, "translate", 2, 0, 0);
        ASSERT_TRUE(host::nodeOf(shape)->setMeshGeometry(triangle()));
    }

    Application& app = Application::instance();
    MObject hip, knee, shape;
};

} // namespace

TEST_F(DagTest, PathsNameAndWalkTheHierarchy) {
    buildLeg();
    MDagPath path = MDagPath::getAPathTo(knee);
    EXPECT_TRUE(path.isValid());
    EXPECT_EQ(path.length(), 2u);
    EXPECT_EQ(path.fullPathName(), "|hip|knee");
    EXPECT_EQ(path.partialPathName(), "knee");
    EXPECT_EQ(path.node(), knee);
    EXPECT_EQ(path.transform(), knee);
    unsigned int shapes = 0;
    ASSERT_TRUE(path.numberOfShapesDirectlyBelow(shapes));
    EXPECT_EQ(shapes, 1u);
    ASSERT_TRUE(path.extendToShape());
    EXPECT_EQ(path.fullPathName(), "|hip|knee|kneeShape");
    EXPECT_EQ(path.transform(), knee) << "a shape's transform is the node above it";
    EXPECT_TRUE(path.hasFn(MFn::kMesh));
    // The path has three nodes here, so removing two leaves the hip.
    ASSERT_TRUE(path.pop(2));
    EXPECT_EQ(path.fullPathName(), "|hip");
    EXPECT_EQ(path.childCount(), 1u);
    ASSERT_TRUE(path.push(path.child(0)));
    EXPECT_EQ(path.node(), knee);
    // The path holds only hip and knee, so five levels cannot be removed and the call must fail.
    EXPECT_FALSE(path.pop(5));
    EXPECT_FALSE(path.push(hip)) << "not a child of the path's node";

    MFnDagNode fn(shape);
    EXPECT_EQ(fn.fullPathName(), "|hip|knee|kneeShape");
    EXPECT_EQ(fn.parent(0), knee);
    // A top-level node still has a parent object, the world, so the parent is tested by type and
    // not for null.
    EXPECT_TRUE(MFnDagNode(hip).parent(0).hasFn(MFn::kWorld));
    EXPECT_EQ(MFnDagNode(knee).child(0), shape);

    // Two shapes below one transform: the host's extend-to-shape refuses, the indexed one chooses.
    MDagModifier more;
    const MObject second = more.createNode("mesh", knee);
    ASSERT_TRUE(more.doIt());
    // An intermediate shape still counts: the total below is 2, and extendToShape() refuses to
    // pick the only visible one.
    ASSERT_TRUE(MFnDagNode(second).setIntermediateObject(true));
    MDagPath transformPath = MDagPath::getAPathTo(knee);
    EXPECT_FALSE(transformPath.extendToShape());
    transformPath.numberOfShapesDirectlyBelow(shapes);
    EXPECT_EQ(shapes, 2u);
    ASSERT_TRUE(transformPath.extendToShapeDirectlyBelow(1));
    EXPECT_EQ(transformPath.node(), second);
    EXPECT_TRUE(MFnDagNode(transformPath).isIntermediateObject());

    // Deleting the hip takes its descendants; the old path is no longer valid until undo.
    const MDagPath shapePath = MDagPath::getAPathTo(shape);
    // shapePath was made while the node was in the scene, and the same object is asked again after
    // the delete and after the undo.
    MDagModifier remove;
    remove.deleteNode(hip);
    ASSERT_TRUE(remove.doIt());
    // The hip is the only top-level node, so removing its subtree empties the scene.
    EXPECT_TRUE(app.scene().nodes().empty());
    EXPECT_FALSE(shapePath.isValid());
    ASSERT_TRUE(remove.undoIt());
    EXPECT_TRUE(shapePath.isValid());
    EXPECT_EQ(MFnDagNode(knee).child(1), second) << "children come back in their order";
}

TEST_F(DagTest, WorldMatricesFollowTheHierarchyAndItsChanges) {
    buildLeg();
    // Hand-computed: hip = Rz(90) then T(1, 0, 0); knee = T(2, 0, 0); knee's world = knee * hip.
    const double hipRows[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}};
    // The knee's offset (2, 0, 0) turns into (0, 2, 0) under the hip's 90 degrees, and the hip's
    // own (1, 0, 0) is added, which gives the last row (1, 2, 0).
    const double kneeWorldRows[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 0, 1}};
    const MDagPath kneePath = MDagPath::getAPathTo(knee);
    // The exclusive matrix leaves out the knee's own transform, so it equals the hip's world
    // matrix, as does the parentMatrix plug read below.
    EXPECT_TRUE(kneePath.exclusiveMatrix().isEquivalent(matrixOf(hipRows), 1e-12));
    EXPECT_TRUE(kneePath.inclusiveMatrix().isEquivalent(matrixOf(kneeWorldRows), 1e-12));
    EXPECT_TRUE(
        (kneePath.inclusiveMatrix() * kneePath.inclusiveMatrixInverse()).isEquivalent(MMatrix(), 1e-12));
    // World matrices are array attributes, one element per instance; a node with a single path
    // uses element 0.
    const MPlug worldMatrix = plug(knee, "worldMatrix").elementByLogicalIndex(0);
    EXPECT_TRUE(plugMatrix(worldMatrix).isEquivalent(matrixOf(kneeWorldRows), 1e-12));
    EXPECT_TRUE(plugMatrix(plug(knee, "parentMatrix").elementByLogicalIndex(0))
                    .isEquivalent(matrixOf(hipRows), 1e-12));
    EXPECT_TRUE((plugMatrix(plug(knee, "wim").elementByLogicalIndex(0)) * matrixOf(kneeWorldRows))
                    .isEquivalent(MMatrix(), 1e-12));

    // The mesh's world points: (1, 0, 0) -> knee (3, 0, 0) -> hip (1, 3, 0).
    const MObject worldMesh = plug(shape, "worldMesh").elementByLogicalIndex(0).asMObject();
    // The plug yields mesh data, not a node: a copy of the shape with its points already in world
    // space.
    ASSERT_TRUE(worldMesh.hasFn(MFn::kMeshData));
    const auto placed = worldMesh.object()->meshGeometry();
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed->point(1)[0], 1.0f, 1e-6);
    EXPECT_NEAR(placed->point(1)[1], 3.0f, 1e-6);
    EXPECT_EQ(MFnMesh(shape).numVertices(), 3) << "the mesh node answers MFnMesh";

    // A change at the top reaches every world matrix below it.
    setTriple(hip, "translate", 0, 0, 5);
    // The plug obtained before the change is read again, which shows that it does not keep the old
    // matrix.
    EXPECT_NEAR(plugMatrix(worldMatrix)[3][2], 5.0, 1e-12);
    EXPECT_NEAR(
        plug(shape, "worldMesh").elementByLogicalIndex(0).asMObject().object()->meshGeometry()->point(1)[2],
        5.0f, 1e-6);

    MFnTransform kneeFn(knee);
    // The hip is now at (0, 0, 5) and still turned by 90 degrees, so the knee's (2, 0, 0) lands at
    // (0, 2, 5).
    EXPECT_TRUE(kneeFn.getTranslation(MSpace::kWorld).isEquivalent(MVector(0, 2, 5), 1e-12));
    ASSERT_TRUE(kneeFn.setTranslation(MVector(3, 3, 5), MSpace::kWorld));
    // World (3, 3, 5) less the hip's (0, 0, 5) is (3, 3, 0). Turning back by 90 degrees maps (x,
    // y) to (y, -x), which gives (3, -3, 0).
    EXPECT_TRUE(kneeFn.getTranslation(MSpace::kTransform).isEquivalent(MVector(3, -3, 0), 1e-12));
    EXPECT_NEAR(MDagPath::getAPathTo(knee).inclusiveMatrix()[3][0], 3.0, 1e-12);

    MEulerRotation rotation;
    ASSERT_TRUE(MFnTransform(hip).getRotation(rotation));
    EXPECT_NEAR(rotation.z, kPi / 2, 1e-12);
    ASSERT_TRUE(MFnTransform(hip).rotateBy(MEulerRotation(0, 0, kPi / 2)));
    // Two quarter turns add up to 180; the argument was in radians.
    EXPECT_NEAR(plug(hip, "rotateZ").asDouble(), 180.0, 1e-9) << "the attribute holds degrees";
    EXPECT_TRUE(kneeFn.getRotation(rotation, MSpace::kWorld));
    // Half a turn can come back as plus or minus pi, which is the same orientation, so the sign is
    // ignored.
    EXPECT_NEAR(std::fabs(rotation.z), kPi, 1e-9);
}

TEST_F(DagTest, JointMatrixAppliesScaleRotateJointOrientThenTranslate) {
    MDagModifier modifier;
    const MObject joint = modifier.createNode("joint");
    ASSERT_TRUE(modifier.doIt());
    // Rotation and orientation use different axes so that their order shows. With Rz before Rx the
    // first point below would end at (0, 2, 3) instead of (1, 2, 4).
    setTriple(joint, "rotate", 90, 0, 0);
    setTriple(joint, "jointOrient", 0, 0, 90);
    setTriple(joint, "translate", 1, 2, 3);
    setTriple(joint, "scale", 2, 2, 2);
    const MMatrix m = MDagPath::getAPathTo(joint).inclusiveMatrix();
    // (0, 0.5, 0) -> scale (0, 1, 0) -> Rx(90) (0, 0, 1) -> Rz(90) (0, 0, 1) -> + T = (1, 2, 4).
    EXPECT_TRUE((MPoint(0, 0.5, 0) * m).isEquivalent(MPoint(1, 2, 4), 1e-12));
    // (0.5, 0, 0) -> (1, 0, 0) -> Rx (1, 0, 0) -> Rz (0, 1, 0) -> (1, 3, 3).
    EXPECT_TRUE((MPoint(0.5, 0, 0) * m).isEquivalent(MPoint(1, 3, 3), 1e-12));
    // Values of a new joint on which nothing but the transform has been set.
    EXPECT_EQ(plug(joint, "otherType").asString(), "jnt");
    EXPECT_EQ(plug(joint, "side").asInt(), 0);
}

TEST_F(DagTest, MeshWithAnInputPassesItOnAndFollowsItsChanges) {
    MDagModifier modifier;
    const MObject sourceTransform = modifier.createNode("mesh");
    const MObject targetTransform = modifier.createNode("mesh");
    ASSERT_TRUE(modifier.doIt());
    ASSERT_TRUE(sourceTransform.hasFn(MFn::kTransform)) << "a shape made without a parent gets a transform";
    // createNode returned the transform, so the shape has to be fetched as its first child before
    // its mesh plugs can be used.
    const MObject source = MFnDagNode(sourceTransform).child(0);
    const MObject target = MFnDagNode(targetTransform).child(0);
    ASSERT_TRUE(source.hasFn(MFn::kMesh));
    ASSERT_TRUE(host::nodeOf(source)->setMeshGeometry(triangle()));

    MDagModifier connect;
    connect.connect(plug(source, "outMesh"), plug(target, "inMesh"));
    ASSERT_TRUE(connect.doIt());
    // The target was given no geometry of its own, so the three vertices can only have come
    // through the connection.
    EXPECT_EQ(MFnMesh(target).numVertices(), 3);
    std::string error;
    ASSERT_TRUE(
        host::nodeOf(source)->setMeshGeometry(triangle()->withPoints({0, 0, 0, 5, 0, 0, 0, 5, 0}, &error)));
    // Nothing asks for an evaluation explicitly; reading the target after the source changed has
    // to give the new point.
    EXPECT_FLOAT_EQ(host::nodeOf(target)->meshGeometry()->point(1)[0], 5.0f);
    EXPECT_FALSE(MFnDagNode(source).isIntermediateObject());

    // Reparenting: under another transform, never under a shape or a descendant.
    MDagModifier move;
    move.reparentNode(targetTransform, sourceTransform);
    ASSERT_TRUE(move.doIt());
    EXPECT_EQ(MFnDagNode(targetTransform).fullPathName(), "|transform1|transform2");
    ASSERT_TRUE(move.undoIt());
    EXPECT_EQ(MFnDagNode(targetTransform).fullPathName(), "|transform2");
    // One parent for each forbidden case: a shape, the node itself, and a shape below the node.
    // The unchanged path shows that the failed doIt() moved nothing.
    for (const MObject& parent : {source, targetTransform, target}) {
        MDagModifier bad;
        bad.reparentNode(targetTransform, parent);
        EXPECT_FALSE(bad.doIt());
        EXPECT_EQ(MFnDagNode(targetTransform).fullPathName(), "|transform2");
    }
}

TEST(EulerRotation, DecomposesItsOwnMatrixInEveryOrder) {
    const MEulerRotation::RotationOrder orders[] = {MEulerRotation::kXYZ, MEulerRotation::kYZX,
                                                    MEulerRotation::kZXY, MEulerRotation::kXZY,
                                                    MEulerRotation::kYXZ, MEulerRotation::kZYX};
    for (const auto order : orders) {
        // Each angle is below a quarter turn (about 1.57), whichever of them is in the middle for
        // a given order. That makes the decomposition unique, so the same three numbers can be
        // expected and not just an equivalent set.
        const MEulerRotation rotation(0.3, -0.7, 1.1, order);
        const MEulerRotation back = MEulerRotation::decompose(rotation.asMatrix(), order);
        EXPECT_NEAR(back.x, 0.3, 1e-12) << order;
        EXPECT_NEAR(back.y, -0.7, 1e-12) << order;
        EXPECT_NEAR(back.z, 1.1, 1e-12) << order;
    }
    // Gimbal lock still gives a rotation with the same matrix.
    const MEulerRotation locked(0.4, kPi / 2, 0.0);
    // At 90 degrees about y the x and z turns share one axis, so many pairs describe the same
    // rotation. Only the matrices can be compared here, not the angles.
    EXPECT_TRUE(
        MEulerRotation::decompose(locked.asMatrix()).asMatrix().isEquivalent(locked.asMatrix(), 1e-9));
}
