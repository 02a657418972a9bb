// Listing a skin cluster's influences (paths, names, pivots, joint labels), on a real bound cylinder
// with extra influences wired by hand.
#include "core/SkinClusterInfo.h"

#include "skinClusterBridgeFixture.h"

#include <host/graph/NodeRegistry.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace {

// A dependency node (not a DAG node) with a matrix output, to feed a skin cluster influence.
class MatrixSourceNode : public MPxNode {
public:
    // Identifies the node type in the registry; registerMatrixSource uses it to see whether the
    // type is already there.
    static inline const MTypeId id{0x7F1A0u};
    static inline MObject output;
    static void* creator() { return new MatrixSourceNode; }
    static MStatus initialize() {
        MFnMatrixAttribute matrix;
        output = matrix.create("outputMatrix", "om");
        return addAttribute(output);
    }
};

void registerMatrixSource() {
    host::NodeRegistry& registry = host::NodeRegistry::instance();
    // The registry is shared and addInfluences runs in more than one test, so the type is
    // registered only if it is not found.
    if (registry.find(MatrixSourceNode::id) == nullptr) {
        registry.registerPluginNode("vlmTestMatrixSource", MatrixSourceNode::id, MatrixSourceNode::creator,
                                    MatrixSourceNode::initialize, MPxNode::kDependNode);
    }
}

void expectVector(const MVector& actual, const MVector& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

// Extends the bound cylinder with influences of other kinds. They are added on request through
// addInfluences, not in SetUp, so a test can also work on the three joints alone.
class SkinClusterInfoTest : public SkinClusterBridgeTest {
protected:
    // Adds, beside the three joints at 0..2: a plain transform at 3, an unconnected element at 5 and a
    // dependency node at 6; labels the joints; moves joint 2 after the bind.
    void addInfluences() {
        MDagModifier modifier;
        locator = modifier.createNode("transform");
        // createNode only queues the creation; the node can be used after doIt.
        ASSERT_TRUE(modifier.doIt());
        ASSERT_TRUE(MFnTransform(locator).setTranslation(MVector(1, 2, 3), MSpace::kTransform));
        // The matrix passed is the inverse of the locator's placement, so inverting it again gives
        // the bind pivot (1, 2, 3).
        connectInfluence(MFnDependencyNode(locator).findPlug("worldMatrix", false).elementByLogicalIndex(0),
                         3, translation(-1, -2, -3));

        // Index 4 is left out on purpose, so from here on a logical index differs from the
        // position in the list. The two matrices disagree as well: the current pivot becomes (4,
        // 0, 0) and the bind pivot (5, 0, 0).
        setMatrix(clusterPlug("matrix").elementByLogicalIndex(5), translation(4, 0, 0));
        setMatrix(clusterPlug("bindPreMatrix").elementByLogicalIndex(5), translation(-5, 0, 0));

        // The type must be registered before the modifier can create a node by its name.
        registerMatrixSource();
        MDGModifier dg;
        matrixSource = dg.createNode("vlmTestMatrixSource");
        ASSERT_TRUE(dg.doIt());
        connectInfluence(MFnDependencyNode(matrixSource).findPlug("outputMatrix", false), 6, MMatrix());

        setInt(joints[0], "side", 1);
        setInt(joints[0], "type", 2);
        // Side 3 is outside the accepted 0 to 2 and is listed as 0; type 18 takes its text from
        // otherType.
        setInt(joints[1], "side", 3);
        setInt(joints[1], "type", 18);
        ASSERT_TRUE(MFnDependencyNode(joints[1]).findPlug("otherType", false).setValue(MString("hip")));
        setInt(joints[2], "side", 2);
        setInt(joints[2], "type", 0);

        // The bind matrix stays as it was, so the bind pivot remains (0, 2, 0) while the current
        // pivot follows to (0, 3, 0).
        ASSERT_TRUE(MFnTransform(joints[2]).setTranslation(MVector(0, 3, 0), MSpace::kTransform));
    }

    MObject locator, matrixSource;
};

} // namespace

TEST_F(SkinClusterInfoTest, ListsEveryMatrixElementWithPathOrNamePivotsAndLabel) {
    addInfluences();
    SkinClusterInfo info(cluster);
    std::vector<SkinClusterInfo::Influence> influences;
    influences.push_back({}); // the list is cleared first
    info.listInfluences(influences);

    // One expected row per listed influence. The name is filled only for influences without a
    // valid path; the others are identified by the path and keep an empty name.
    struct Expected {
        unsigned int logicalIndex;
        MObject dagNode; // null: no valid path
        const char* name;
        MVector pivot, currentPivot;
        int labelSide;
        const char* labelText;
    };
    // Kept in a variable because the table below stores only the character pointer, which must
    // stay valid through the loop.
    const MString sourceName = MFnDependencyNode(matrixSource).name();
    const Expected expected[] = {
        {0, joints[0], "", MVector(0, -2, 0), MVector(0, -2, 0), 1, "type2"},
        {1, joints[1], "", MVector(0, 0, 0), MVector(0, 0, 0), 0, "hip"},
        {2, joints[2], "", MVector(0, 2, 0), MVector(0, 3, 0), 2, ""},
        {3, locator, "", MVector(1, 2, 3), MVector(1, 2, 3), 0, ""},
        {5, MObject(), "disconnected", MVector(5, 0, 0), MVector(4, 0, 0), 0, ""},
        {6, MObject(), sourceName.asChar(), MVector(0, 0, 0), MVector(0, 0, 0), 0, ""},
    };
    // Stops here on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(influences.size(), std::size(expected));
    for (size_t i = 0; i < influences.size(); i++) {
        SCOPED_TRACE(i);
        const SkinClusterInfo::Influence& influence = influences[i];
        EXPECT_EQ(influence.logicalIndex, expected[i].logicalIndex);
        if (expected[i].dagNode.isNull()) {
            EXPECT_FALSE(influence.path.isValid());
        } else {
            ASSERT_TRUE(influence.path.isValid());
            EXPECT_EQ(influence.path.node(), expected[i].dagNode);
        }
        EXPECT_STREQ(influence.name.asChar(), expected[i].name);
        expectVector(influence.pivot, expected[i].pivot);
        expectVector(influence.currentPivot, expected[i].currentPivot);
        EXPECT_EQ(influence.labelSide, expected[i].labelSide);
        EXPECT_STREQ(influence.labelText.asChar(), expected[i].labelText);
    }
}

TEST_F(SkinClusterInfoTest, JointLabels) {
    // The label rules, one row each: a side outside 0 to 2 becomes 0, type 0 gives no text, and
    // type 18 gives otherType, or "type18" when that is empty. Other types give "type" plus the
    // number and ignore otherType, so {-1, 3, "x"} yields side 0 and "type3".
    struct Case {
        int side, type;
        const char* otherType;
        int expectedSide;
        const char* expectedText;
    };
    const Case cases[] = {
        {0, 1, "", 0, "type1"},   {1, 0, "", 1, ""},        {2, 18, "wrist", 2, "wrist"},
        {7, 18, "", 0, "type18"}, {-1, 3, "x", 0, "type3"},
    };
    // Built once before the attributes change, so each case also shows that labels are read at the
    // time of the call.
    SkinClusterInfo info(cluster);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " " << c.type << " " << c.otherType);
        setInt(joints[0], "side", c.side);
        setInt(joints[0], "type", c.type);
        ASSERT_TRUE(MFnDependencyNode(joints[0]).findPlug("otherType", false).setValue(MString(c.otherType)));
        SkinClusterInfo::Influence influence;
        // Old values that must be overwritten even when the result is side 0 or an empty text.
        influence.labelSide = 9;
        influence.labelText = "stale";
        influence.path = MDagPath::getAPathTo(joints[0]);
        info.readInfluenceLabel(influence);
        EXPECT_EQ(influence.labelSide, c.expectedSide);
        EXPECT_STREQ(influence.labelText.asChar(), c.expectedText);
    }
}

TEST_F(SkinClusterInfoTest, CacheLookupAndAttributeHandles) {
    addInfluences();
    SkinClusterInfo info(cluster);
    // Construction does not list the influences: until ensureInfluencesCached runs, the cache is
    // empty and lookups give null.
    EXPECT_TRUE(info.getInfluences().empty());
    EXPECT_EQ(info.getInfluenceByLogicalId(0), nullptr);

    info.ensureInfluencesCached();
    ASSERT_EQ(info.getInfluences().size(), 6u);
    // Lookup goes by logical index: element 5 sits at position 4 of the cached list.
    const SkinClusterInfo::Influence* disconnected = info.getInfluenceByLogicalId(5);
    ASSERT_NE(disconnected, nullptr);
    EXPECT_STREQ(disconnected->name.asChar(), "disconnected");
    EXPECT_EQ(info.getInfluenceByLogicalId(4), nullptr);
    expectVector(info.getInfluencePreBindPivot(2), MVector(0, 2, 0));
    expectVector(info.getInfluenceCurrentPivot(2), MVector(0, 3, 0));

    EXPECT_STREQ(MFnAttribute(info.weightListPlug.attribute()).name().asChar(), "weightList");
    EXPECT_STREQ(MFnAttribute(info.weightsPlug.attribute()).name().asChar(), "weights");
    // Counts the elements that exist (0 to 3, 5 and 6), not the highest index plus one, which
    // would be 7.
    EXPECT_EQ(info.matrixPlug.numElements(), 6u);

    // A node without the weight attributes gets neither plug.
    const SkinClusterInfo notACluster(joints[0]);
    EXPECT_TRUE(notACluster.weightListPlug.isNull());
    EXPECT_TRUE(notACluster.weightsPlug.isNull());
}
