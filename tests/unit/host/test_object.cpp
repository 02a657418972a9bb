/*
 * Checks what an MObject handle reports about the object it holds. A small stand-alone object
 * returns whatever type it was built with, so type queries can be tested without a scene or real
 * nodes. The handle answers hasFn for the type and its ancestors, and a null handle matches no
 * type, not even the base. Equality is that of the held object, not of its type.
 */
#include <maya/MObject.h>

#include <host/graph/Object.h>

#include <gtest/gtest.h>

namespace {
struct Thing : host::Object {
    explicit Thing(MFn::Type type) : type(type) {}
    MFn::Type apiType() const override { return type; }
    MFn::Type type;
};
} // namespace

TEST(MObject, NullHandle) {
    const MObject none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.apiType(), MFn::kInvalid);
    EXPECT_FALSE(none.hasFn(MFn::kBase));
    EXPECT_EQ(none, MObject::kNullObj);
}

TEST(MObject, TypesFollowTheHostTree) {
    const MObject joint(std::make_shared<Thing>(MFn::kJoint));
    for (MFn::Type type : {MFn::kJoint, MFn::kTransform, MFn::kDagNode, MFn::kDependencyNode, MFn::kBase}) {
        EXPECT_TRUE(joint.hasFn(type)) << host::typeName(type);
    }
    // A joint and a mesh lie on different branches below the DAG node, so sharing ancestors is not
    // enough for a match.
    EXPECT_FALSE(joint.hasFn(MFn::kMesh));
    EXPECT_STREQ(joint.apiTypeStr(), "kJoint");

    const MObject vertices(std::make_shared<Thing>(MFn::kMeshVertComponent));
    EXPECT_TRUE(vertices.hasFn(MFn::kComponent));
    EXPECT_FALSE(vertices.hasFn(MFn::kDependencyNode));
    // Plug-ins compare component types as numbers.
    EXPECT_EQ(static_cast<int>(MFn::kMeshVertComponent), 550);
    EXPECT_EQ(static_cast<int>(MFn::kMeshEdgeComponent), 547);
    EXPECT_EQ(static_cast<int>(MFn::kMeshPolygonComponent), 548);

    // Handles compare by identity.
    EXPECT_EQ(joint, MObject(joint.object()));
    EXPECT_NE(joint, MObject(std::make_shared<Thing>(MFn::kJoint)));
}
