// Finding the skin cluster of a host object, extending a transform to its shape, and compound
// attribute children, on a real bound cylinder.
#include "core/utils.h"

#include "skinnedMeshFixture.h"

#include <maya/MDGModifier.h>
#include <maya/MFnAttribute.h>

namespace {

class UtilsTest : public SkinnedCylinderTest {
protected:
    // A new mesh shape under a new transform; returns the shape.
    MObject newMesh(MObject& meshTransform) {
        MDagModifier modifier;
        meshTransform = modifier.createNode("mesh");
        EXPECT_TRUE(modifier.doIt());
        return MFnDagNode(meshTransform).child(0);
    }
};

} // namespace

TEST_F(UtilsTest, FindSkinClusterFromRelatedObjects) {
    // A mesh fed by the skinned shape's output lies downstream of the cluster.
    MObject downstreamTransform;
    const MObject downstream = newMesh(downstreamTransform);
    MDGModifier connect;
    ASSERT_TRUE(connect.connect(MFnDependencyNode(shape).findPlug("outMesh", false),
                                MFnDependencyNode(downstream).findPlug("inMesh", false)));
    ASSERT_TRUE(connect.doIt());

    for (const MObject& object : {transform, shape, cluster, downstream, downstreamTransform}) {
        SCOPED_TRACE(MFnDependencyNode(object).name().asChar());
        EXPECT_EQ(Utils::findSkinCluster(object), cluster);
    }
}

TEST_F(UtilsTest, FindSkinClusterGivesNullWithoutOne) {
    MObject plainTransform;
    const MObject plainShape = newMesh(plainTransform);
    MDagModifier modifier;
    const MObject empty = modifier.createNode("transform");
    ASSERT_TRUE(modifier.doIt());

    for (const MObject& object : {MObject(), joints[0], empty, plainTransform, plainShape}) {
        EXPECT_TRUE(Utils::findSkinCluster(object).isNull());
    }
}

TEST_F(UtilsTest, SaferExtendToShapeSkipsIntermediateShapes) {
    // The bound transform holds its shape and the intermediate "Orig" shape the cluster reads.
    MDagPath path = MDagPath::getAPathTo(transform);
    EXPECT_TRUE(Utils::saferExtendToShape(path));
    EXPECT_EQ(path.node(), shape);
    EXPECT_TRUE(Utils::saferExtendToShape(path)); // a shape's path stays
    EXPECT_EQ(path.node(), shape);

    // An intermediate shape listed first is passed over.
    MObject holder;
    const MObject intermediate = newMesh(holder);
    ASSERT_TRUE(MFnDagNode(intermediate).setIntermediateObject(true));
    MDagPath holderPath = MDagPath::getAPathTo(holder);
    EXPECT_FALSE(Utils::saferExtendToShape(holderPath));
    EXPECT_EQ(holderPath.node(), holder);

    MDagModifier modifier;
    const MObject visible = modifier.createNode("mesh", holder);
    ASSERT_TRUE(modifier.doIt());
    EXPECT_FALSE(MDagPath::getAPathTo(holder).extendToShape()); // the host's own refuses two shapes
    EXPECT_TRUE(Utils::saferExtendToShape(holderPath));
    EXPECT_EQ(holderPath.node(), visible);

    MDagPath jointPath = MDagPath::getAPathTo(joints[1]);
    EXPECT_FALSE(Utils::saferExtendToShape(jointPath));
    EXPECT_EQ(jointPath.node(), joints[1]);
}

TEST_F(UtilsTest, FindChildAttr) {
    const MFnDependencyNode node(cluster);
    MObject child = node.attribute("matrix");
    EXPECT_TRUE(Utils::findChildAttr(node.attribute("weightList"), "weights", child));
    EXPECT_STREQ(MFnAttribute(child).name().asChar(), "weights");

    EXPECT_FALSE(Utils::findChildAttr(node.attribute("weightList"), "blendWeights", child));
    EXPECT_TRUE(child.isNull());
    child = node.attribute("matrix");
    EXPECT_FALSE(Utils::findChildAttr(node.attribute("matrix"), "weights", child)); // not a compound
    EXPECT_TRUE(child.isNull());
}
