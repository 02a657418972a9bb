// Mirroring a layer on a plane symmetric in x, bound to a centre joint and a left and a right joint:
// every direction checked vertex by vertex against the seam rule, the influence mapping's role, and
// the live mirror effect through flattening, a save and a reopen.
#include "core/SkinLayer.h"
#include "core/SkinLayerData.h"
#include "core/SkinLayerManager.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/flattener.h"
#include "core/pluginHooks.h"
#include "core/transfer/transfer.h"
#include "core/vmSkinLayerDataNode.h"

#include <host/application/Application.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <host/skinning/SkinBinding.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Row = std::array<float, 3>; // weights of influences 0 (centre), 1 (left, +x), 2 (right, -x)

// The test's own idea of a vertex's weights before mirroring: uneven, so that any mix-up shows.
Row patternRow(unsigned int v) {
    // The left weight lies in [0.1, 0.9), the right takes a fraction of what remains, and the
    // centre gets the rest, so each row sums to 1 without a negative entry. Vertex 0 gives {0.9,
    // 0.1, 0}; vertex 1 gives left 0.396, right 0.604 * 0.61 = 0.368 and centre about 0.236.
    const float left = 0.1f + 0.8f * static_cast<float>(std::fmod(v * 0.37, 1.0));
    const float right = (1.0f - left) * static_cast<float>(std::fmod(v * 0.61, 1.0));
    return {1.0f - left - right, left, right};
}

// Does by hand what the pairs of configurePairs ask for: the centre stays and the two side
// influences trade weights.
Row swapSides(const Row& row) {
    return {row[0], row[2], row[1]};
}

// SetUp builds and binds the plane and records each vertex's partner; a test then calls makeLayer
// or fills a layer itself, mirrors it, and compares the outcome with rows computed from
// patternRow. The pattern is a pure function of the vertex index, so the expected values stay
// available after the layer has been overwritten.
class SymmetricPlaneTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        PluginHooks::install();
        MDagModifier modifier;
        transform = modifier.createNode("mesh");
        joints[0] = modifier.createNode("joint");
        joints[1] = modifier.createNode("joint", joints[0]);
        joints[2] = modifier.createNode("joint", joints[0]);
        ASSERT_TRUE(modifier.doIt());
        shape = MFnDagNode(transform).child(0);
        // 8 x 2 faces over x in [-2, 2]: columns at every 0.5, one of them on the mirror plane.
        ASSERT_TRUE(host::nodeOf(shape)->setMeshGeometry(host::makePlane(4.0, 2.0, 8, 2)));
        // The side joints sit at x = 1.5 and x = -1.5, mirror images of each other under the
        // common parent joint at the origin.
        ASSERT_TRUE(MFnTransform(joints[1]).setTranslation(MVector(1.5, 0, 0), MSpace::kTransform));
        ASSERT_TRUE(MFnTransform(joints[2]).setTranslation(MVector(-1.5, 0, 0), MSpace::kTransform));
        host::SkinBindOptions options;
        // One slot for each of the three joints, so a pattern row with three non-zero weights
        // fits.
        options.maxInfluences = 3;
        MStatus status;
        cluster = host::bindSkin(transform, {joints[0], joints[1], joints[2]}, options, bind, &status);
        ASSERT_TRUE(status) << status.errorString().asChar();
        MFnMesh(shape).getPoints(points);
        // The points must be read before this loop, since findVertex searches them. A vertex on
        // the plane x = 0 finds itself and is its own partner.
        for (unsigned int v = 0; v < points.length(); v++) {
            partner.push_back(findVertex(MPoint(-points[v].x, points[v].y, points[v].z)));
        }
    }
    void TearDown() override {
        // The manager refers to the mesh and cluster of the scene, so it is destroyed before the
        // application reset removes them.
        manager.reset();
        app.reset();
        PluginHooks::clear();
        app.setConsoleEcho(true);
    }

    // The columns are 0.5 apart, so the tolerance only absorbs rounding and cannot match a
    // neighbour. A miss is a non-fatal failure: the test is marked failed and goes on with vertex
    // 0.
    unsigned int findVertex(const MPoint& position) const {
        for (unsigned int v = 0; v < points.length(); v++) {
            if (points[v].distanceTo(position) < 1e-9) {
                return v;
            }
        }
        ADD_FAILURE() << "no vertex at the mirrored position";
        return 0;
    }

    // A manager bound to the plane, with one layer holding the pattern and the left/right pairs.
    SkinLayer& makeLayer(bool withMask = false) {
        // Each call replaces the manager and destroys the layers of the one before, so a reference
        // from an earlier makeLayer must not be used afterwards. In return, a test that loops over
        // cases starts each one from the untouched pattern.
        manager = std::make_unique<SkinLayerManager>();
        manager->setTargetMesh(shape);
        manager->setSkinCluster(cluster);
        configurePairs(*manager);
        SkinLayer* layer = manager->createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager->getRootLayer(), LAYER_POSITION_LAST);
        fillPattern(*layer, withMask);
        return *layer;
    }

    // The keys are influence indices, in bind order. Both directions of the side pair are entered,
    // 1 to 2 and 2 to 1, and the centre is paired with itself.
    static void configurePairs(SkinLayerManager& target) {
        Transfer::InfluencesMapping& pairs = target.getMirrorConfiguration().influencesMapping;
        pairs.add(0, 0);
        pairs.add(1, 2);
        pairs.add(2, 1);
    }

    void fillPattern(SkinLayer& layer, bool withMask) {
        // Declared first, so it is destroyed last: its destructor runs after all weights are
        // written and after wholeLayerChanged has reported them.
        FlushUpdates flush(layer.getManager());
        InfluenceWeightsMap& map = layer.influenceWeightList;
        // The influences are added before the weights are written, because the loop below
        // dereferences the result of getLogicalInfluence without a null check.
        for (unsigned int influence = 0; influence < 3; influence++) {
            map.addInfluenceMapping(influence);
        }
        if (withMask) {
            layer.maskWeights.resize(points.length(), 0.0f);
        }
        for (unsigned int v = 0; v < points.length(); v++) {
            const Row row = patternRow(v);
            for (unsigned int influence = 0; influence < 3; influence++) {
                *map.getLogicalInfluence(influence, v) = row[influence];
            }
            if (withMask) {
                // The mask repeats the left weight, which differs between a vertex and its
                // partner, so a mirrored mask can be told from an unmirrored one.
                layer.maskWeights.setWeight(v, row[1]);
            }
        }
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
    }

    // An influence that the map does not hold reads as weight 0, so a sparse map and one with
    // explicit zeros compare equal.
    static Row rowOf(const InfluenceWeightsMap& map, unsigned int v) {
        Row row{};
        for (unsigned int influence = 0; influence < 3; influence++) {
            const Weight* weight = map.getLogicalInfluence(influence, v);
            row[influence] = weight != nullptr ? *weight : 0.0f;
        }
        return row;
    }

    // What the seam rule gives vertex v for a blend weight w toward its mirror partner.
    Row blended(unsigned int v, float w) const {
        // Both rows come from patternRow and not from the layer, so a mirror that read a partner
        // it had already overwritten would not match. At w = 0 the vertex keeps its own row, at w
        // = 1 it takes the partner's with the sides swapped. On the plane the partner is the
        // vertex itself, so w = 0.5 evens the sides out: {0.2, 0.5, 0.3} becomes {0.2, 0.4, 0.4}.
        const Row own = patternRow(v);
        const Row mirrored = swapSides(patternRow(partner[v]));
        Row row{};
        for (int i = 0; i < 3; i++) {
            row[i] = own[i] * (1.0f - w) + mirrored[i] * w;
        }
        return row;
    }

    VertexRange allVertices() const {
        VertexRange range;
        range.setToAllVerts(points.length());
        return range;
    }

    host::Application& app = host::Application::instance();
    MDagModifier bind;
    MObject transform, shape, cluster;
    std::array<MObject, 3> joints;
    MPointArray points;
    std::vector<unsigned int> partner; // the vertex at the mirrored position
    std::unique_ptr<SkinLayerManager> manager;
};

} // namespace

// The weight falls linearly across a band that reaches a quarter of the width to each side of the
// plane. For width 0.1 and a positive source it is 1 at -0.025, 0.5 at 0, 0.25 at 0.0125 and 0 at
// 0.025; a negative source reverses the ramp. Width 0 leaves a hard step where position 0 belongs
// to the negative side, so it is overwritten from a positive source and kept for a negative one. A
// full mirror gives 1 wherever the vertex lies.
TEST(MirrorRules, SeamBlendWeight) {
    struct Case {
        bool fullMirror, sourceIsPositive;
        double width, position;
        float expected;
    };
    const Case cases[] = {
        {false, true, 0.1, 0.0, 0.5f},    {false, true, 0.1, -0.025, 1.0f}, {false, true, 0.1, -0.5, 1.0f},
        {false, true, 0.1, 0.025, 0.0f},  {false, true, 0.1, 0.0125, 0.25f}, {false, false, 0.1, 0.025, 1.0f},
        {false, false, 0.1, -0.025, 0.0f}, {false, true, 0.0, 0.0, 1.0f},   {false, false, 0.0, 0.0, 0.0f},
        {false, true, 0.0, 1e-9, 0.0f},   {true, true, 0.1, 5.0, 1.0f},     {true, false, 0.1, -5.0, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Transfer::mirrorBlendWeight(c.fullMirror, c.sourceIsPositive, c.width, c.position),
                        c.expected)
            << "full " << c.fullMirror << ", positive source " << c.sourceIsPositive << ", width " << c.width
            << ", at " << c.position;
    }
}

// Each listed vertex casts one vote by its axis position. {0, 1} is one against one and goes to
// the positive side; adding vertex 2, at 0, makes it one against two; {0, 3, 2} is two against
// one.
TEST(MirrorRules, SideVoteCountsZeroAsNegativeAndATieAsPositive) {
    Transfer::VertexTransferAssociations table;
    table.vertices.resize(4);
    const double positions[] = {1.0, -1.0, 0.0, 2.0};
    for (unsigned int v = 0; v < 4; v++) {
        table.vertices[v].axisPosition = positions[v];
    }
    const auto vote = [&table](std::vector<unsigned int> list) {
        VertexRange range;
        for (unsigned int v : list) {
            range.addVertex(v);
        }
        return Transfer::isRangeOnPositiveSide(range, table);
    };
    EXPECT_TRUE(vote({0, 1}));     // a tie
    EXPECT_FALSE(vote({0, 1, 2})); // 0 counts as negative
    EXPECT_TRUE(vote({0, 3, 2}));
}

// The columns next to the plane are 0.5 away from it, outside the seam band, so a blend weight
// between 0 and 1 is expected at x = 0 alone. That 0.5 needs a default seam width above zero,
// since width 0 would give 0 or 1 there.
TEST_F(SymmetricPlaneTest, MirrorsEveryDirectionByTheSeamRule) {
    struct Case {
        const char* name;
        int direction;
        // blend weight toward the partner by the vertex's x
        std::function<float(double)> blend;
    };
    const Case cases[] = {
        {"positive to negative", Transfer::MirrorOptions::positiveToNegative,
         [](double x) { return x > 0 ? 0.0f : x < 0 ? 1.0f : 0.5f; }},
        {"negative to positive", Transfer::MirrorOptions::negativeToPositive,
         [](double x) { return x < 0 ? 0.0f : x > 0 ? 1.0f : 0.5f; }},
        {"flip", Transfer::MirrorOptions::flip, [](double) { return 1.0f; }},
        // 12 vertices lie right of the plane, 15 on it or left of it: the vote picks the negative side.
        {"guess", Transfer::MirrorOptions::guess, [](double x) { return x < 0 ? 0.0f : x > 0 ? 1.0f : 0.5f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new layer for every direction, because the previous case has overwritten the weights
        // and the mask.
        SkinLayer& layer = makeLayer(true);
        Transfer::MirrorOptions options;
        options.direction = c.direction;
        options.mirrorWeights = true;
        options.mirrorMask = true;
        Transfer::mirrorLayer(layer, allVertices(), nullptr, options);
        for (unsigned int v = 0; v < points.length(); v++) {
            const float w = c.blend(points[v].x);
            const Row actual = rowOf(layer.influenceWeightList, v);
            const Row expected = blended(v, w);
            for (int i = 0; i < 3; i++) {
                EXPECT_NEAR(actual[i], expected[i], 1e-5) << "vertex " << v << " at x " << points[v].x;
            }
            // Exact equality on purpose: a source vertex must be left alone, not rewritten with
            // values that are merely close. The blend functions return literals, so comparing w
            // with 0 is exact too.
            if (w == 0.0f) {
                EXPECT_EQ(actual, patternRow(v)) << "vertex " << v << " on the source side changed";
            }
            // The mask mirrors as a value: no influences to swap.
            const float mask = patternRow(v)[1] * (1.0f - w) + patternRow(partner[v])[1] * w;
            EXPECT_NEAR(layer.maskWeights.getWeight(v), mask, 1e-5) << "mask of vertex " << v;
        }
    }
}

TEST_F(SymmetricPlaneTest, MirrorIsUndoneByItsRecordAndReachesTheSkinCluster) {
    SkinLayer& layer = makeLayer();
    // The record is tied to the layer before the mirror and handed to mirrorLayer, which fills it;
    // undo and redo below then work from the record alone.
    LayerWeightsChange undo;
    undo.setLayer(layer);
    Transfer::MirrorOptions options;
    options.direction = Transfer::MirrorOptions::positiveToNegative;
    options.mirrorWeights = true;
    Transfer::mirrorLayer(layer, allVertices(), &undo, options);

    // The corner at x = -2, on the receiving side of a positive to negative mirror, so its blend
    // weight is 1. The name means the side of negative x here, while influence 1, the left joint,
    // sits at positive x.
    const unsigned int left = findVertex(MPoint(-2, 0, 1));
    MDoubleArray weights;
    unsigned int influenceCount = 0;
    // A null component asks for the weights of all vertices. They come back vertex by vertex with
    // influenceCount values each, so vertex v starts at v * influenceCount. The joints were bound
    // in the order 0, 1, 2, so i matches the index in a Row.
    ASSERT_TRUE(MFnSkinCluster(cluster).getWeights(MDagPath::getAPathTo(shape), MObject(), weights, influenceCount));
    const Row expected = swapSides(patternRow(partner[left]));
    for (unsigned int i = 0; i < 3; i++) {
        EXPECT_NEAR(weights[left * influenceCount + i], expected[i], 1e-5);
    }
    undo.undo();
    // Undo has to bring back the stored values bit for bit, hence the exact comparison; redo is
    // held to the usual tolerance.
    EXPECT_EQ(rowOf(layer.influenceWeightList, left), patternRow(left));
    undo.redo();
    EXPECT_NEAR(rowOf(layer.influenceWeightList, left)[1], expected[1], 1e-5);
}

TEST_F(SymmetricPlaneTest, WithoutInfluencePairsNothingIsMirroredAndTheUserIsTold) {
    SkinLayer& layer = makeLayer(true);
    // Cleared after makeLayer, which always configures the pairs.
    manager->getMirrorConfiguration().influencesMapping.clear();
    Transfer::MirrorOptions options;
    options.direction = Transfer::MirrorOptions::flip;
    options.mirrorMask = true; // a mask alone needs the pairs too
    Transfer::mirrorLayer(layer, allVertices(), nullptr, options);
    for (unsigned int v = 0; v < points.length(); v++) {
        // The whole mask must be exactly as filled: the refusal comes before anything is written.
        EXPECT_EQ(layer.maskWeights.getWeight(v), patternRow(v)[1]);
    }
    bool warned = false;
    for (const host::LogEntry& entry : app.logEntries()) {
        warned |= entry.kind == host::MessageKind::Warning &&
                  entry.text.find("no influence pairs are configured") != std::string::npos;
    }
    EXPECT_TRUE(warned);
}

TEST_F(SymmetricPlaneTest, MirrorEffectFollowsEditsOfTheLayer) {
    SkinLayer& layer = makeLayer();
    // As the layers command configures an effect: the flags change, the direction stays positive to negative.
    Transfer::MirrorOptions effect = layer.getEffects().mirrorOptions;
    effect.mirrorWeights = true;
    // No flattening is asked for here: switching the effect on must itself bring the mix up to
    // date, which the checks below read.
    layer.getEffects().setMirrorOptions(effect);

    // Reads the root layer, which holds the result of flattening. With a single layer and no mask,
    // that result is the layer's own output after its effects.
    const auto expectMixed = [&](unsigned int v, const Row& expected, const char* what) {
        const Row mixed = rowOf(manager->getRootLayer()->influenceWeightList, v);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(mixed[i], expected[i], 1e-5) << what << ", vertex " << v;
        }
    };
    const unsigned int right = findVertex(MPoint(1.5, 0, 0));
    // The partner at x = -1.5 receives the swapped row of the vertex at x = 1.5.
    const unsigned int left = partner[right];
    expectMixed(right, patternRow(right), "source side");
    expectMixed(left, swapSides(patternRow(right)), "mirrored side");
    EXPECT_EQ(rowOf(layer.influenceWeightList, left), patternRow(left)) << "the layer's own data changed";

    // An edit of the source side reaches its mirror through one flattening pass.
    {
        // The inner scope ends before the next check, so the destructor of this object runs first
        // and the mix read afterwards includes the edit.
        FlushUpdates flush(*manager);
        *layer.influenceWeightList.getLogicalInfluence(0, right) = 0.0f;
        *layer.influenceWeightList.getLogicalInfluence(1, right) = 1.0f;
        *layer.influenceWeightList.getLogicalInfluence(2, right) = 0.0f;
        VertexRange edited;
        // Only the source vertex is reported as changed. The vertex at the mirrored position must
        // still be refreshed, so flattening has to extend the range to partners while the effect
        // is on. The edited row {0, 1, 0} then appears there as {0, 0, 1}.
        edited.addVertex(right);
        edited.changeType = VertexRange::CHANGE_TYPE_WEIGHTS;
        layer.vertexRangeChanged(edited);
    }
    expectMixed(left, {0.0f, 0.0f, 1.0f}, "mirrored side after the edit");

    // Without pairs the layer shows its own weights rather than dropping out of the mix.
    manager->getMirrorConfiguration().influencesMapping.clear();
    // The pairs were cleared directly in the mapping, so the manager is told here and mixes the
    // layer again.
    manager->mirrorConfigurationChanged();
    expectMixed(left, patternRow(left), "own weights without pairs");
}

// Uses a real data node instead of the fixture's manager, because the stack has to be written to a
// scene file and read back. The mirrored weights must be there right after opening, without an
// edit to trigger them.
TEST_F(SymmetricPlaneTest, MirrorEffectIsMixedFromTheFirstPassAfterAReopen) {
    host::NodeRegistry& registry = host::NodeRegistry::instance();
    // The data type is registered before the node type and removed after it at the end of the
    // test.
    ASSERT_TRUE(registry.registerDataType(SkinLayerData::typeName, SkinLayerData::id, SkinLayerData::creator));
    ASSERT_TRUE(registry.registerPluginNode(vmSkinLayerDataNode::NODENAME, vmSkinLayerDataNode::NODEID,
                                            vmSkinLayerDataNode::creator, vmSkinLayerDataNode::initialize,
                                            MPxNode::kDependNode));
    MDGModifier modifier;
    const MObject node = modifier.createNode(vmSkinLayerDataNode::NODENAME);
    // Connecting the cluster's message to the node tells the node's manager which skin it belongs
    // to.
    ASSERT_TRUE(modifier.connect(MFnDependencyNode(cluster).findPlug("message", true),
                                 MFnDependencyNode(node).findPlug("skinCluster", true)));
    ASSERT_TRUE(modifier.doIt());
    SkinLayerManager* stack = dynamic_cast<vmSkinLayerDataNode*>(MFnDependencyNode(node).userNode())->getManager();
    configurePairs(*stack);
    SkinLayer* layer = stack->createLayer(SkinLayer::UNDEFINED_LAYER_ID);
    layer->setParent(stack->getRootLayer(), LAYER_POSITION_LAST);
    fillPattern(*layer, false);
    Transfer::MirrorOptions effect = layer->getEffects().mirrorOptions;
    effect.mirrorWeights = true;
    layer->getEffects().setMirrorOptions(effect);

    // Opening the file replaces the scene, so the node is found again by name. Neither the old
    // object handle nor the stack pointer may be used after that.
    const MString nodeName = MFnDependencyNode(node).name();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "velmora_mirror_effect.ma";
    ASSERT_TRUE(MGlobal::executeCommand(MString("file -rename \"") + file.c_str() + "\""));
    ASSERT_TRUE(MGlobal::executeCommand("file -save -type \"mayaAscii\""));
    ASSERT_TRUE(MGlobal::executeCommand(MString("file -f -open \"") + file.c_str() + "\""));
    // The scene has been read completely by now, so the temporary file can go before the checks,
    // which may end the test early.
    std::filesystem::remove(file);

    MSelectionList list;
    ASSERT_TRUE(list.add(nodeName));
    MObject reopened;
    ASSERT_TRUE(list.getDependNode(0, reopened));
    SkinLayerManager* reopenedStack =
        dynamic_cast<vmSkinLayerDataNode*>(MFnDependencyNode(reopened).userNode())->getManager();
    ASSERT_EQ(reopenedStack->getRootLayer()->getChildren().size(), 1u);
    const SkinLayer& reopenedLayer = *reopenedStack->getRootLayer()->getChildren()[0];
    ASSERT_TRUE(reopenedLayer.getEffects().isMirroring());
    // This is the effect's own buffer of mirrored weights, kept apart from the layer's painted
    // ones. Checking that it is initialized first separates missing data from wrong values.
    const InfluenceWeightsMap& mirrored = reopenedLayer.getEffects().mirroredData.influenceWeightList;
    ASSERT_TRUE(mirrored.isInitialized());
    // The points and partners are plain copies taken in SetUp, so they still describe the plane
    // after the scene was replaced.
    const unsigned int right = findVertex(MPoint(1.5, 0, 0));
    const Row expected = swapSides(patternRow(right));
    const Row actual = rowOf(mirrored, partner[right]);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5);
    }

    // The new scene removes the remaining data node first: a node type should not be deregistered
    // while nodes of it exist.
    ASSERT_TRUE(MGlobal::executeCommand("file -f -new"));
    EXPECT_TRUE(registry.deregisterNode(vmSkinLayerDataNode::NODEID));
    EXPECT_TRUE(registry.deregisterDataType(SkinLayerData::id));
}
