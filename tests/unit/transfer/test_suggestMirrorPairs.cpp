// Suggested mirror pairs on real host skeletons bound to a cylinder: labels, names, positions (from the
// bind pose), self pairs on the plane, unpaired influences, ties; and the side swaps of the name rule.
#include "core/StatusException.h"
#include "core/transfer/suggestMirrorPairs.h"

#include <host/application/Application.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Node.h>
#include <host/skinning/SkinBinding.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MVector.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using VelmoraGlobal::Axis;

// Joint "type" values used here.
constexpr int ROOT = 1, HEAD = 8, SHOULDER = 10, HAND = 12, OTHER = 18;
// Written to the "side" plug. CENTRE with type 0, the default of Joint, does not act as a label in
// the expected results: Root at the origin pairs with itself by position, while hips, which has
// type ROOT, does so by label.
constexpr int CENTRE = 0, LEFT = 1, RIGHT = 2;

// Recipe for one joint, from which bindSkeleton builds the real node. The constructor lets the
// tables leave out trailing values, so a row with just a name and a position describes an
// unlabelled joint.
struct Joint {
    Joint(std::string name, const MVector& bindPosition, int side = CENTRE, int type = 0,
          std::string otherType = "")
        : name(std::move(name)), bindPosition(bindPosition), side(side), type(type),
          otherType(std::move(otherType)) {}

    std::string name;
    MVector bindPosition;
    int side;
    int type;
    std::string otherType;
    bool posed = false; // moved to posedPosition after the bind
    MVector posedPosition;
};

// Takes the joint by value and returns the changed copy, so it can wrap an entry inside a braced
// list. The bind position stays as it was, and the second position is applied after the bind.
Joint posed(Joint joint, const MVector& position) {
    joint.posed = true;
    joint.posedPosition = position;
    return joint;
}

// "0 L_arm - 1 R_arm: name" per pair, "8 Light" per unpaired influence.
std::vector<std::string> describePairs(const Transfer::MirrorPairSuggestions& result) {
    std::vector<std::string> lines;
    // The order of the result is kept, so comparing these lines also pins the order of the pairs:
    // the expected lists rise by first index, whichever rule made the pair.
    for (const Transfer::SuggestedMirrorPair& pair : result.pairs) {
        lines.push_back(std::to_string(pair.first) + " " + pair.firstName + " - " +
                        std::to_string(pair.second) + " " + pair.secondName + ": " +
                        Transfer::toString(pair.rule));
    }
    return lines;
}

std::vector<std::string> describeUnpaired(const Transfer::MirrorPairSuggestions& result) {
    std::vector<std::string> lines;
    for (const Transfer::UnpairedInfluence& influence : result.unpaired) {
        lines.push_back(std::to_string(influence.logicalIndex) + " " + influence.name);
    }
    return lines;
}

// Builds a skinned skeleton in the one shared application instance. The scene is reset before and
// after a test because that instance outlives the fixture, and nodes left behind could take the
// names the next skeleton needs.
class SuggestMirrorPairsTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    // Makes the joints under a transform "rig", labels them, binds a cylinder to them (joint i is
    // influence i) and then poses the ones that ask for it.
    void bindSkeleton(const std::vector<Joint>& skeleton) {
        MDagModifier modifier;
        const MObject mesh = modifier.createNode("mesh");
        const MObject rig = modifier.createNode("transform");
        joints.clear();
        for (size_t i = 0; i < skeleton.size(); i++) {
            // The joints are siblings, not a chain, so a translation set on one is its position
            // under the rig and does not move the others.
            joints.push_back(modifier.createNode("joint", rig));
        }
        // The nodes join the scene only when the modifier runs, so naming them, looking up the
        // mesh shape and setting plugs all come after it.
        ASSERT_TRUE(modifier.doIt());
        MFnDependencyNode(rig).setName("rig");
        ASSERT_TRUE(
            host::nodeOf(MFnDagNode(mesh).child(0))->setMeshGeometry(host::makeCylinder(0.5, 4.0, 8, 8, 0)));
        for (size_t i = 0; i < skeleton.size(); i++) {
            const Joint& joint = skeleton[i];
            MFnDependencyNode node(joints[i]);
            // The host may alter a requested name, for example on a clash. The name rule works on
            // the final name, so a changed one has to stop the setup here instead of showing up
            // later as a wrong pair.
            ASSERT_EQ(node.setName(joint.name.c_str()), MString(joint.name.c_str()));
            ASSERT_TRUE(MFnTransform(joints[i]).setTranslation(joint.bindPosition, MSpace::kTransform));
            ASSERT_TRUE(node.findPlug("side", false).setValue(joint.side));
            ASSERT_TRUE(node.findPlug("type", false).setValue(joint.type));
            ASSERT_TRUE(node.findPlug("otherType", false).setValue(MString(joint.otherType.c_str())));
        }
        MStatus status;
        // Binding records where the joints stand now. The bind positions must therefore be set
        // before this call and the posed ones after it, or the posed cases could not tell the two
        // apart.
        cluster = host::bindSkin(mesh, joints, host::SkinBindOptions(), bind, &status);
        ASSERT_TRUE(status) << status.errorString().asChar();
        for (size_t i = 0; i < skeleton.size(); i++) {
            if (skeleton[i].posed) {
                ASSERT_TRUE(
                    MFnTransform(joints[i]).setTranslation(skeleton[i].posedPosition, MSpace::kTransform));
            }
        }
    }

    host::Application& app = host::Application::instance();
    MDagModifier bind;
    std::vector<MObject> joints;
    MObject cluster;
};

// The cases show the order of the rules: labels first, then names, then positions for what is
// left. An influence used by an earlier rule is no longer available: R_shoulder matches L_shoulder
// by name and by place, yet stays unpaired because the label has already given L_shoulder to jB.
TEST_F(SuggestMirrorPairsTest, PairsSkeletonsByLabelsNamesAndPositions) {
    // One skeleton with the complete expected result. Influences that stay alone are listed too,
    // so an influence that drops out of both lists makes the case fail.
    struct Case {
        const char* title;
        Axis axis;
        std::vector<Joint> skeleton;
        std::vector<std::string> pairs;
        std::vector<std::string> unpaired;
    };
    // Position pairs must lie within 1% of the diagonal of the pivots' bounding box. In the mutual
    // nearest case the box is 4.035 long, giving about 0.04. Mirrored, a lands 0.015 from b and c
    // lands 0.005 from b, so both would do, and b goes to the nearer c. In the tie case both
    // candidates are 0.01 away, which leaves the index to decide.
    const Case cases[] = {
        {"labels win over names and positions",
         VelmoraGlobal::X,
         {
             {"hips", {0, 0, 0}, CENTRE, ROOT},
             {"L_shoulder", {1, 2, 0}, LEFT, SHOULDER},
             {"jB", {-1.5, 2.5, 0}, RIGHT, SHOULDER}, // not mirrored: the label still pairs it
             {"jC", {2, 1, 0}, LEFT, OTHER, "ear"},
             {"jD", {-2, 1, 0}, RIGHT, OTHER, "Ear"}, // other text differs: only positions pair it
             {"jE", {3, 0, 0}, LEFT, OTHER, "eye"},
             {"jF", {-3.2, 0, 0}, RIGHT, OTHER, "eye"},
             {"jaw", {0.5, 3, 0}, CENTRE, HEAD}, // centre label, off the plane: no self pair
             {"jG", {4, 0, 1}, LEFT, HAND},      // two left hands: the label is ambiguous
             {"jH", {4, 0, -1}, LEFT, HAND},
             {"jI", {-4, 0, 1}, RIGHT, HAND},
             {"R_shoulder", {-1, 2, 0}}, // name and position: L_shoulder is taken
         },
         {"0 hips - 0 hips: label", "1 L_shoulder - 2 jB: label", "3 jC - 4 jD: position",
          "5 jE - 6 jF: label", "8 jG - 10 jI: position"},
         {"7 jaw", "9 jH", "11 R_shoulder"}},

        {"names in several styles, positions not mirrored",
         VelmoraGlobal::X,
         {
             {"L_arm", {1, 1, 0}},
             {"R_arm", {-2, 1, 0}},
             {"arm_l", {1, 2, 0}},
             {"arm_R", {-3, 2, 0}},
             {"leftHand", {1, 3, 0}},
             {"RightHand", {-4, 3, 0}},
             {"Lf_leg", {1, 4, 0}},
             {"Rt_leg", {-5, 4, 0}},
             {"finger_L_01", {1, 5, 0}},
             {"finger_R_01", {-6, 5, 0}},
             {"LElbow", {1, 6, 0}},
             {"RElbow", {-7, 6, 0}},
             {"Light", {2, 7, 0}}, // one word each: no side token
             {"Right", {-3, 7, 0}},
             {"Root", {0, 0, 0}},
             {"Lfoot", {4, 8, 0}}, // one word each: only positions pair them
             {"Rfoot", {-4, 8, 0}},
         },
         {"0 L_arm - 1 R_arm: name", "2 arm_l - 3 arm_R: name", "4 leftHand - 5 RightHand: name",
          "6 Lf_leg - 7 Rt_leg: name", "8 finger_L_01 - 9 finger_R_01: name", "10 LElbow - 11 RElbow: name",
          "14 Root - 14 Root: position", "15 Lfoot - 16 Rfoot: position"},
         {"12 Light", "13 Right"}},

        {"positions of the bind pose, posed away from it; x when the axis is undefined",
         VelmoraGlobal::UNDEFINED_AXIS,
         {
             {"spineA", {0, 1, 0}},
             posed({"spineB", {0.02, 2, 0}}, {1, 2, 0}), // within the tolerance of the plane
             posed({"a", {1, 1, 1}}, {0, 4, 4}),
             {"b", {-1.01, 1, 1}},
             {"c", {2, 0, 0}},
             posed({"d", {-2, 0, 0}}, {-2, 3, 1}),
             {"e", {3, 3, 0}},
         },
         {"0 spineA - 0 spineA: position", "1 spineB - 1 spineB: position", "2 a - 3 b: position",
          "4 c - 5 d: position"},
         {"6 e"}},

        {"positions across z",
         VelmoraGlobal::Z,
         {
             {"a", {1, 1, 1}},
             {"b", {1, 1, -1}},
             {"c", {1, 0, 0}},
             {"d", {-1, 1, 1}},
         },
         {"0 a - 1 b: position", "2 c - 2 c: position"},
         {"3 d"}},

        {"mutual nearest first: b is nearer to c than to a",
         VelmoraGlobal::X,
         {
             {"a", {2, 0, 0}},
             {"b", {-2.015, 0, 0}},
             {"c", {2.02, 0, 0}},
         },
         {"1 b - 2 c: position"},
         {"0 a"}},

        {"a tie goes to the lower logical index",
         VelmoraGlobal::X,
         {
             {"b", {2, 0.01, 0}},
             {"c", {2, -0.01, 0}},
             {"a", {-2, 0, 0}},
         },
         {"0 b - 2 a: position"},
         {"1 c"}},
    };
    // In the bind pose case the box measures 5 by 3 by 1, so the tolerance is about 0.059. That
    // admits spineB, 0.02 off the plane, and the pair a and b, which misses by 0.01. The posed
    // positions would break these pairs: spineB, for one, moves to x = 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // SetUp has reset the scene for the first case only. Later cases reuse names such as "a"
        // and "rig", which must be free again before bindSkeleton checks them.
        app.reset();
        bindSkeleton(c.skeleton);
        const Transfer::MirrorPairSuggestions result = Transfer::suggestMirrorPairs(cluster, c.axis);
        EXPECT_EQ(describePairs(result), c.pairs);
        EXPECT_EQ(describeUnpaired(result), c.unpaired);
    }
}

// The arms pair by name although R_arm sits at x = -1.5 and the mirror of L_arm at x = -1. That
// gap of 0.5 is far above the tolerance of about 0.053, which therefore limits position pairs but
// not name pairs. The joint "far" finds no partner, but it still stretches the bounding box.
TEST_F(SuggestMirrorPairsTest, MappingHasBothDirectionsAndPairsKeepTheirDistance) {
    bindSkeleton({
        {"L_arm", {1, 1, 0}},
        {"spine", {0, 1, 0}},
        {"R_arm", {-1.5, 1, 0}},
        {"far", {2, -3, 0}},
    });
    const Transfer::MirrorPairSuggestions result = Transfer::suggestMirrorPairs(cluster, VelmoraGlobal::X);

    // The bounding box of the pivots runs from (-1.5, -3, 0) to (2, 1, 0).
    EXPECT_NEAR(result.tolerance, 0.01 * MVector(3.5, 4, 0).length(), 1e-12);
    std::vector<std::pair<unsigned, unsigned>> mapping;
    result.mapping.forEach([&](unsigned from, unsigned to) { mapping.emplace_back(from, to); });
    // A pair of two influences adds both directions next to each other, while a self pair such as
    // the spine adds a single entry.
    EXPECT_EQ(mapping, (std::vector<std::pair<unsigned, unsigned>>{{0, 2}, {2, 0}, {1, 1}}));
    // Stops the test before the lines below index a list that is too short.
    ASSERT_EQ(result.pairs.size(), 2u);
    EXPECT_NEAR(result.pairs[0].mirrorDistance, 0.5, 1e-9); // a name pair far from mirrored is kept
    EXPECT_NEAR(result.pairs[1].mirrorDistance, 0.0, 1e-9);
}

// With no stored bind pose for an influence, its present world position is the only one left to
// use. The transform at (-3, 1, 0) mirrors joint a at (3, 1, 0) exactly, so the position rule must
// find the pair.
TEST_F(SuggestMirrorPairsTest, InfluenceWithoutBindPreMatrixUsesItsCurrentPosition) {
    bindSkeleton({{"a", {3, 1, 0}}, {"b", {0, -1, 0}}});
    // A plain transform wired to matrix[4] by hand, with no bind pre-matrix element.
    MDagModifier modifier;
    // Logical index 4 leaves 2 and 3 empty. The result has to report 4, the logical index, and not
    // 2, the place among the connected elements.
    const MObject locator = modifier.createNode("transform");
    ASSERT_TRUE(modifier.doIt());
    ASSERT_TRUE(MFnTransform(locator).setTranslation(MVector(-3, 1, 0), MSpace::kTransform));
    MDGModifier connect;
    ASSERT_TRUE(
        connect.connect(MFnDependencyNode(locator).findPlug("worldMatrix", false).elementByLogicalIndex(0),
                        MFnDependencyNode(cluster).findPlug("matrix", false).elementByLogicalIndex(4)));
    ASSERT_TRUE(connect.doIt());
    // The name was picked by the host, so it is read back for the expected text instead of being
    // assumed.
    const std::string locatorName = MFnDependencyNode(locator).name().asChar();

    const Transfer::MirrorPairSuggestions result = Transfer::suggestMirrorPairs(cluster, VelmoraGlobal::X);
    EXPECT_EQ(describePairs(result),
              (std::vector<std::string>{"0 a - 4 " + locatorName + ": position", "1 b - 1 b: position"}));
    EXPECT_TRUE(result.unpaired.empty());
}

// Both a wrong kind of node and a null object must end in a StatusException. The first uses try
// and catch because its status code is checked as well, which EXPECT_THROW alone cannot do.
TEST_F(SuggestMirrorPairsTest, RejectsANodeThatIsNotASkinCluster) {
    bindSkeleton({{"a", {1, 0, 0}}});
    try {
        Transfer::suggestMirrorPairs(joints[0], VelmoraGlobal::X);
        FAIL() << "expected a StatusException";
    } catch (const StatusException& error) {
        EXPECT_EQ(error.getStatus().statusCode(), MStatus::kInvalidParameter);
    }
    EXPECT_THROW(Transfer::suggestMirrorPairs(MObject(), VelmoraGlobal::X), StatusException);
}

// The results come back in lower case, so callers have to compare them without regard to case. A
// side letter counts when a separator, a digit or a capital sets it apart: LFoot splits into L and
// Foot and gives "rfoot", whereas Lfoot and LIGHT are single words and give nothing. A name
// without a side word, or an empty one, yields an empty list.
TEST(SideSwappedNames, SwapsWholeSideWordsOnly) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"L_arm", {"r_arm"}},
        {"arm_R", {"arm_l"}},
        {"finger_l_02", {"finger_r_02"}},
        {"arm_L1", {"arm_r1"}},
        {"leftHand", {"righthand"}},
        {"RightHand", {"lefthand"}},
        {"lefthand", {"righthand"}},
        {"hand_right", {"hand_left"}},
        {"Lf_leg", {"rt_leg"}},
        {"legRt", {"leglf"}},
        {"LFoot", {"rfoot"}},
        {"LElbow", {"relbow"}},
        {"lArm", {"rarm"}},
        {"|rig|spine|ns:sub:L_arm", {"r_arm"}}, // DAG path and namespaces are dropped
        {"L_arm_R", {"r_arm_r", "l_arm_l"}},    // one swap per side word
        {"Light", {}},
        {"Root", {}},
        {"Lfoot", {}},
        {"LIGHT", {}},
        {"spine_01", {}},
        {"", {}},
    };
    // The vectors are compared whole, so for L_arm_R the order counts too: the swap of the first
    // side word comes first.
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(Transfer::sideSwappedNames(name), expected) << name;
    }
}

} // namespace
