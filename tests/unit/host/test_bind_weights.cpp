/*
 * Checks computeBindWeights on a straight chain of four joints. The tests pass points as flat x,
 * y, z floats, let the function fill a SkinWeightTable, then read that table back by vertex and
 * logical index. One test checks general properties over random points, one compares weights
 * worked out by hand, and one passes invalid input and compares the table with a copy taken before
 * the calls.
 */
#include <host/skinning/BindWeights.h>

#include <maya/MString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace host;

namespace {

// Joints along x at 0, 2, 4 and 6 (the last an end joint), logical indices 10, 11, 12, 13.
std::vector<BindInfluence> chain() {
    std::vector<BindInfluence> joints;
    for (unsigned int j = 0; j < 4; ++j) {
        BindInfluence joint;
        joint.logicalIndex = 10 + j;
        joint.position = MPoint(2.0 * j, 0, 0);
        // Each bone ends where the next joint sits, so neighbouring bones share a point. The last
        // joint gets no segment end and is measured as a single point.
        if (j < 3) {
            joint.segmentEnds.push_back(MPoint(2.0 * (j + 1), 0, 0));
        }
        joints.push_back(joint);
    }
    return joints;
}

} // namespace

TEST(BindWeights, RowsSumToOneWithinTheInfluenceLimit) {
    // The fixed seed keeps the points repeatable. The range reaches 2 units past both ends of the
    // chain, so points beyond the first and last joint are covered too.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-2.0f, 8.0f);
    std::vector<float> points(3 * 5000);
    for (float& c : points) {
        c = coordinate(random);
    }
    for (unsigned int maxInfluences : {1u, 2u, 3u, 10u}) {
        SkinWeightTable table;
        ASSERT_TRUE(
            computeBindWeights(points.data(), 5000, chain(), BindWeightSettings{maxInfluences, 4.0}, table));
        ASSERT_EQ(table.numVertices(), 5000u);
        for (unsigned int v = 0; v < 5000; ++v) {
            const SkinWeightRow row = table.row(v);
            ASSERT_GE(row.size, 1u);
            // The chain has only four influences, so a limit of 10 can still fill no more than 4
            // entries.
            ASSERT_LE(row.size, std::min(maxInfluences, 4u)) << "vertex " << v;
            ASSERT_NEAR(row.sum(), 1.0, 1e-12) << "vertex " << v;
        }
    }
}

TEST(BindWeights, NearestBoneWinsAndWeightsFallOffWithDistance) {
    std::vector<BindInfluence> joints = chain();
    // Vertex 0: 1 above the middle of the second bone. Vertex 1: on the first bone. Vertex 2: at the
    // joint where the first and second bones meet.
    const std::vector<float> points = {3, 1, 0, 0.5f, 0, 0, 2, 0, 0};
    SkinWeightTable table;
    ASSERT_TRUE(computeBindWeights(points.data(), 3, joints, BindWeightSettings{4, 4.0}, table));

    // Distances 1 (bone 11), sqrt(2) (bones 10 and 12), sqrt(10) (end joint 13): weights 1, 1/4, 1/4, 1/100.
    const double total = 1.0 + 0.25 + 0.25 + 0.01;
    EXPECT_NEAR(table.weight(0, 11), 1.0 / total, 1e-6);
    EXPECT_NEAR(table.weight(0, 10), 0.25 / total, 1e-6);
    EXPECT_NEAR(table.weight(0, 12), 0.25 / total, 1e-6);
    EXPECT_NEAR(table.weight(0, 13), 0.01 / total, 1e-6);
    // Vertex 1 has distance zero to bone 10, where an inverse distance has no finite value. The
    // bone must take the whole weight and be the only entry in the row.
    EXPECT_EQ(table.weight(1, 10), 1.0);
    EXPECT_EQ(table.row(1).size, 1u);
    // Vertex 2 touches two bones at distance zero, so they split the weight evenly.
    EXPECT_EQ(table.weight(2, 10), 0.5);
    EXPECT_EQ(table.weight(2, 11), 0.5);

    // Keeping two: the two nearest, renormalised; bones 10 and 12 tie, the lower index stays.
    ASSERT_TRUE(computeBindWeights(points.data(), 3, joints, BindWeightSettings{2, 4.0}, table));
    // The kept weights are 1 and 1/4, so the total is 1.25 and the shares are 1/1.25 = 0.8 and
    // 0.25/1.25 = 0.2.
    EXPECT_NEAR(table.weight(0, 11), 0.8, 1e-9);
    EXPECT_NEAR(table.weight(0, 10), 0.2, 1e-9);
    EXPECT_EQ(table.weight(0, 12), 0.0);
}

TEST(BindWeights, BadInputIsRejectedAndLeavesTheResult) {
    const std::vector<float> points = {1, 1, 0};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> badPoints = {1, nan, 0};
    std::vector<BindInfluence> repeated = chain();
    // The indices become 10, 11, 10, 13, so the repeat is not between neighbours.
    repeated[2].logicalIndex = 10;
    std::vector<BindInfluence> badJoint = chain();
    badJoint[1].segmentEnds[0].y = std::numeric_limits<double>::infinity();

    struct Case {
        const char* what;
        const std::vector<float>& points;
        std::vector<BindInfluence> influences;
        BindWeightSettings settings;
    };
    const Case cases[] = {
        {"no influences", points, {}, BindWeightSettings{}},
        {"max influences 0", points, chain(), BindWeightSettings{0, 4.0}},
        {"dropoff 0", points, chain(), BindWeightSettings{4, 0.0}},
        {"dropoff NaN", points, chain(), BindWeightSettings{4, std::nan("")}},
        {"repeated logical index", points, repeated, BindWeightSettings{}},
        {"joint not finite", points, badJoint, BindWeightSettings{}},
        {"point not finite", badPoints, chain(), BindWeightSettings{}},
    };
    // The table starts with two vertices and one weight, while the calls below pass one point. A
    // resize or clear done before the input is checked would therefore show in the comparison.
    SkinWeightTable table(2);
    ASSERT_TRUE(table.setWeight(1, 3, 0.5));
    const SkinWeightTable before = table;
    for (const Case& bad : cases) {
        const MStatus status = computeBindWeights(bad.points.data(), 1, bad.influences, bad.settings, table);
        EXPECT_EQ(status, MStatus::kInvalidParameter) << bad.what;
        EXPECT_FALSE(status.errorString().isEmpty()) << bad.what;
        EXPECT_EQ(table, before) << bad.what;
    }
}
