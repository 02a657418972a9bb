// Flattening a layer stack into the skin cluster of a real host scene: the mixing rules, incremental
// passes, change scopes, the filters applied before writing, and dual-quaternion weights.
#include "core/SkinLayerManager.h"
#include "core/flattener.h"

#include "skinnedMeshFixture.h"

#include <maya/MPointArray.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Row = std::map<unsigned int, float>; // logical influence -> weight

// Replaces the whole row of one vertex: influences missing from the argument end at 0 and do not
// keep their old weight.
void setRow(SkinLayer& layer, unsigned int v, const Row& row) {
    // A layer without any mapped influence has no row to clear, so the pointer stays null and the
    // clearing is skipped.
    Weight* weights = layer.influenceWeightList.getNumMappedInfluences() > 0
                          ? layer.influenceWeightList.getVertWeights(v)
                          : nullptr;
    if (weights != nullptr) {
        // Clears the full stride, spare columns included.
        std::fill(weights, weights + layer.influenceWeightList.getNumInfluences(), 0.0f);
    }
    for (const auto& [influence, value] : row) {
        // Mapping a new influence can move the weight array, so the pointer fetched above may be
        // stale from here on. That is why the next line looks the cell up again.
        layer.influenceWeightList.addInfluenceMapping(influence);
        *layer.influenceWeightList.getLogicalInfluence(influence, v) = value;
    }
}

void fill(SkinLayer& layer, const Row& row) {
    // Relies on the layer already knowing its vertex count; with zero vertices nothing would be
    // written.
    for (unsigned int v = 0; v < layer.influenceWeightList.getNumVerts(); v++) {
        setRow(layer, v, row);
    }
}

class FlattenerTest : public SkinnedCylinderTest {
protected:
    void SetUp() override {
        // The scene has to exist before a manager can be bound to it, and TearDown runs the
        // opposite way, dropping the manager before the scene.
        SkinnedCylinderTest::SetUp();
        manager = std::make_unique<SkinLayerManager>();
        bindManager(*manager);
    }
    void TearDown() override {
        manager.reset();
        SkinnedCylinderTest::TearDown();
    }

    SkinLayer& addLayer(SkinLayer* parent = nullptr) {
        SkinLayer* layer = manager->createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        // A new layer goes to the last position under its parent, which places it above the
        // siblings added earlier. Hence the tests create the lower layer first.
        layer->setParent(parent != nullptr ? parent : manager->getRootLayer(), LAYER_POSITION_LAST);
        return *layer;
    }

    void expectClusterRow(unsigned int v, const std::vector<double>& expected,
                          const std::string& label = "") {
        for (unsigned int i = 0; i < expected.size(); i++) {
            // The tolerance absorbs the float arithmetic of mixing, as the cluster returns
            // doubles.
            EXPECT_NEAR(clusterWeight(v, i), expected[i], 1e-5)
                << label << " vertex " << v << " influence " << i;
        }
    }

    void setClusterWeight(unsigned int v, unsigned int influence, double value) {
        // Writes straight into the cluster's weight plug, past the layers and the flattener. Tests
        // use it to plant a value that survives only if no later pass writes that cell.
        MPlug plug = MFnDependencyNode(cluster).findPlug("weightList", true);
        ASSERT_TRUE(plug.elementByLogicalIndex(v).child(0).elementByLogicalIndex(influence).setValue(value));
    }

    MPointArray points() {
        MPointArray result;
        EXPECT_TRUE(MFnMesh(shape).getPoints(result));
        return result;
    }

    std::unique_ptr<SkinLayerManager> manager;
};

constexpr unsigned int V = 10; // the vertex the upper layer paints
constexpr unsigned int W = 20; // a vertex the upper layer leaves empty

// Kept at namespace scope so that the redraw callback can count without capturing anything.
int redrawCount = 0;

} // namespace

TEST_F(FlattenerTest, LayersCoverTheLayersBelowInProportionToWeightAndOpacity) {
    // The lower layer gives influence 0 full weight and the upper paints 0.6 of influence 1 at V.
    // Opaque, the upper covers 0.6 and lets 0.4 through, giving 0.4 and 0.6. At half opacity it
    // covers 0.6 * 0.5 = 0.3, which leaves 0.7.
    struct Case {
        const char* name;
        std::function<void(SkinLayerManager&, SkinLayer& lower, SkinLayer& upper)> configure;
        std::vector<double> atV; // joints 0, 1, 2
    };
    const std::vector<Case> cases = {
        {"opaque", [](SkinLayerManager&, SkinLayer&, SkinLayer&) {}, {0.4, 0.6, 0}},
        {"half opacity",
         [](SkinLayerManager&, SkinLayer&, SkinLayer& upper) { upper.setOpacity(0.5f); },
         {0.7, 0.3, 0}},
        {"masked out at v",
         [](SkinLayerManager& m, SkinLayer&, SkinLayer& upper) {
             // The mask needs an entry for each mesh vertex. All start at 1, so only V is hidden
             // by the write that follows.
             upper.maskWeights.resize(m.getMeshVertCount(), 1.0f);
             upper.maskWeights.setWeight(V, 0.0f);
         },
         {1, 0, 0}},
        {"disabled",
         [](SkinLayerManager&, SkinLayer&, SkinLayer& upper) { upper.setEnabled(false); },
         {1, 0, 0}},
        {"in a group with painted weights of its own",
         [](SkinLayerManager& m, SkinLayer& lower, SkinLayer& upper) {
             SkinLayer& group = *m.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
             group.setParent(m.getRootLayer(), LAYER_POSITION_LAST);
             // The group's own weights must not reach the result: influence 2 is expected to be 0
             // at V, because what counts for a group is the mix of its children.
             fill(group, {{2, 1.0f}});
             // Moving lower before upper keeps their order inside the group, and with it which one
             // covers the other.
             lower.setParent(&group, LAYER_POSITION_LAST);
             upper.setParent(&group, LAYER_POSITION_LAST);
         },
         {0.4, 0.6, 0}},
        {"under a half-transparent group",
         [](SkinLayerManager& m, SkinLayer&, SkinLayer& upper) {
             SkinLayer& group = *m.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
             group.setParent(m.getRootLayer(), LAYER_POSITION_LAST);
             // The group's opacity scales what its child covers, so 0.6 * 0.5 = 0.3, the same as
             // halving the layer itself.
             group.setOpacity(0.5f);
             upper.setParent(&group, LAYER_POSITION_LAST);
         },
         {0.7, 0.3, 0}},
    };
    for (const Case& test : cases) {
        // A fresh manager per case keeps the layers and settings of the previous case out of the
        // mix.
        manager = std::make_unique<SkinLayerManager>();
        bindManager(*manager);
        {
            // Flattening happens when this scope closes, so the expectations come after the
            // closing brace.
            FlushUpdates scope(*manager);
            SkinLayer& lower = addLayer();
            SkinLayer& upper = addLayer();
            fill(lower, {{0, 1.0f}});
            setRow(upper, V, {{1, 0.6f}});
            test.configure(*manager, lower, upper);
            lower.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
            upper.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
        }
        expectClusterRow(V, test.atV, test.name);
        expectClusterRow(W, {1, 0, 0}, test.name);
        // A finished pass leaves no pending vertices and a clean root. A leftover would be mixed
        // again by the next pass.
        EXPECT_TRUE(manager->getFlattener().getChangedRange().empty());
        EXPECT_FALSE(manager->getRootLayer()->dirty);
    }
}

TEST_F(FlattenerTest, ALayerWhoseWeightsChangeMovesTheMesh) {
    // Taken before any layer exists, as the reference for the shifts measured below.
    const MPointArray bindPose = points();
    SkinLayer& layer = addLayer();
    {
        FlushUpdates scope(*manager);
        fill(layer, {{2, 1.0f}});
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
    }
    // Every vertex is bound fully to joint 2 by now, so the whole mesh should shift by 1 along x
    // and stay level in y.
    ASSERT_TRUE(MFnTransform(joints[2]).setTranslation(MVector(1, 2, 0), MSpace::kTransform));
    MPointArray moved = points();
    ASSERT_EQ(moved.length(), vertexCount);
    for (unsigned int v = 0; v < vertexCount; v += 7) {
        EXPECT_NEAR(moved[v].x, bindPose[v].x + 1, 1e-5) << v;
        EXPECT_NEAR(moved[v].y, bindPose[v].y, 1e-5) << v;
    }

    // Only vertex 5 goes back to the unmoved root joint.
    {
        FlushUpdates scope(*manager);
        // setRow clears influence 2 at this vertex before giving influence 0 the full weight.
        setRow(layer, 5, {{0, 1.0f}});
        VertexRange changed;
        changed.addVertex(5);
        changed.changeType = VertexRange::CHANGE_TYPE_WEIGHTS;
        // Only vertices named in the range are processed, so a vertex edited but not reported
        // would keep its old result.
        layer.vertexRangeChanged(changed);
    }
    moved = points();
    EXPECT_NEAR(moved[5].x, bindPose[5].x, 1e-5);
    // The neighbouring vertex still follows joint 2, which shows that the edit did not spread.
    EXPECT_NEAR(moved[6].x, bindPose[6].x + 1, 1e-5);
}

TEST_F(FlattenerTest, AnIncrementalPassMixesAndWritesOnlyTheChangedVertices) {
    SkinLayer& lower = addLayer();
    SkinLayer& upper = addLayer();
    {
        FlushUpdates scope(*manager);
        fill(lower, {{0, 1.0f}});
        lower.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
    }
    // Establishes the starting state: a full pass has written influence 0 everywhere, so later
    // differences come from the incremental pass.
    expectClusterRow(3, {1, 0, 0});
    // Values only a write could change: a far vertex of the cluster, and a stale root row.
    setClusterWeight(60, 1, 0.125);
    *manager->getRootLayer()->influenceWeightList.getLogicalInfluence(0, 61) = 0.25f;

    {
        FlushUpdates scope(*manager);
        setRow(upper, 3, {{1, 1.0f}});
        setRow(upper, 4, {{2, 0.5f}});
        VertexRange changed;
        changed.addVertex(3);
        changed.addVertex(4);
        changed.changeType = VertexRange::CHANGE_TYPE_WEIGHTS;
        upper.vertexRangeChanged(changed);
        // Inside the scope the change is only recorded: two vertices are pending and the layer is
        // marked dirty until the scope closes.
        EXPECT_EQ(manager->getFlattener().getChangedRange().size(), 2u);
        EXPECT_TRUE(upper.dirty);
    }
    expectClusterRow(3, {0, 1, 0});
    // The upper layer covers half of vertex 4, so half of the lower layer's influence 0 remains.
    expectClusterRow(4, {0.5, 0, 0.5});
    // Both planted values survive, so the pass neither wrote vertex 60 to the cluster nor mixed
    // vertex 61 again.
    EXPECT_DOUBLE_EQ(clusterWeight(60, 1), 0.125);
    EXPECT_FLOAT_EQ(*manager->getRootLayer()->influenceWeightList.getLogicalInfluence(0, 61), 0.25f);
    // Influence 0 dropped to zero at vertex 3 and was written as such.
    EXPECT_EQ(manager->getFlattener().getInfluencesToWrite(), (std::unordered_set<unsigned int>{0, 1, 2}));
    EXPECT_TRUE(manager->getFlattener().getChangedRange().empty());
    EXPECT_FALSE(upper.dirty);
    // The display's range spans the whole mesh, although this last pass changed only two vertices.
    EXPECT_EQ(manager->getDisplay().dirtyRange.size(), vertexCount);
}

TEST_F(FlattenerTest, NestedScopesFlattenOnceWhenTheOutermostCloses) {
    SkinLayer& layer = addLayer();
    {
        FlushUpdates scope(*manager);
        fill(layer, {{1, 1.0f}});
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
    }
    // The setup above has flattened once already, so counting starts from here.
    redrawCount = 0;
    manager->getDisplay().redrawCallback = []() { redrawCount++; };
    FlattenerSuspendState& suspend = manager->getSuspendState();
    {
        FlushUpdates outer(*manager);
        layer.setOpacity(0.5f); // each setter opens and closes its own scope
        layer.setOpacity(0.25f);
        // The scopes opened by the two setters have closed again, and only the outer one still
        // holds back the flattening.
        EXPECT_EQ(suspend.getRefCount(), 1u);
        EXPECT_EQ(redrawCount, 0);
        // The cluster still shows the result from before the outer scope, with both opacity
        // changes pending.
        expectClusterRow(0, {0, 1, 0}, "inside the outer scope");
    }
    EXPECT_EQ(redrawCount, 1);
    // Only the last opacity counts. No layer lies below, so the row sums to 0.25 and is not
    // normalised.
    expectClusterRow(0, {0, 0.25, 0}, "after the outer scope");

    // A resume without a matching suspend is ignored: the count stays 0 and nothing flattens.
    EXPECT_FALSE(suspend.removeRef());
    EXPECT_EQ(suspend.getRefCount(), 0u);
    EXPECT_EQ(redrawCount, 1);
    { FlushUpdates scope(*manager); }
    EXPECT_EQ(suspend.getRefCount(), 0u);
    // Even a scope without changes triggers a redraw when it closes, so the count goes from 1 to
    // 2.
    EXPECT_EQ(redrawCount, 2);
}

TEST_F(FlattenerTest, FiltersChangeTheWrittenWeightsAndNeverTheLayers) {
    struct Case {
        const char* name;
        unsigned int limit;
        float pruneThreshold;
        std::vector<double> written;
    };
    // One layer and one manager serve all cases, so each case sets both filters, and a zero
    // switches off what an earlier case turned on.
    SkinLayer& layer = addLayer();
    for (const Case& test :
         {Case{"no filter", 0, 0, {0.5, 0.3, 0.2}}, Case{"limit 2", 2, 0, {0.625, 0.375, 0}},
          Case{"prune 0.25", 0, 0.25f, {0.625, 0.375, 0}}, Case{"limit 1 and prune", 1, 0.25f, {1, 0, 0}}}) {
        {
            // Weights and settings change within one scope, so a single pass sees them together.
            FlushUpdates scope(*manager);
            fill(layer, {{0, 0.5f}, {1, 0.3f}, {2, 0.2f}});
            layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_WEIGHTS);
            manager->setInfluenceLimitPerVert(test.limit);
            manager->setPruneWeightsFilterThreshold(test.pruneThreshold);
        }
        // Limit 2 drops the smallest weight, 0.2, and divides the others by the remaining 0.8: 0.5
        // / 0.8 = 0.625 and 0.3 / 0.8 = 0.375. Pruning at 0.25 removes the same weight and gives
        // the same row.
        expectClusterRow(7, test.written, test.name);
        // The layer still holds the 0.2 that the filters removed on the way to the cluster.
        EXPECT_FLOAT_EQ(*layer.influenceWeightList.getLogicalInfluence(2, 7), 0.2f) << test.name;
    }
}

TEST_F(FlattenerTest, AStackWithoutWeightsWritesZerosForEveryInfluence) {
    addLayer();
    EXPECT_GT(clusterWeight(0, 0), 0.9); // the bind weights: nothing flattened yet
    {
        FlushUpdates scope(*manager);
        // No layer reports a change here; altering the setting is what makes the closing scope
        // flatten.
        manager->setInfluenceLimitPerVert(2);
    }
    const MDoubleArray weights = clusterWeights();
    // One value per vertex for each of the three joints, so the zeros are written explicitly and
    // the bind weights are gone.
    ASSERT_EQ(weights.length(), vertexCount * 3);
    for (unsigned int i = 0; i < weights.length(); i++) {
        ASSERT_EQ(weights[i], 0.0) << i;
    }
}

TEST_F(FlattenerTest, DualQuaternionWeightsAreSummedFromEveryLeafWithoutTouchingInfluenceWeights) {
    SkinLayer& lower = addLayer();
    SkinLayer& group = addLayer();
    SkinLayer& inGroup = addLayer(&group);
    SkinLayer& upper = addLayer();
    auto blendWeight = [this](unsigned int v) {
        MDoubleArray blend;
        EXPECT_TRUE(MFnSkinCluster(cluster).getBlendWeights(shapePath, MObject(), blend));
        // A missing entry becomes -1, which none of the expected sums can match.
        return blend.length() > v ? blend[v] : -1.0;
    };
    {
        FlushUpdates scope(*manager);
        fill(lower, {{0, 1.0f}});
        lower.dqWeights.resize(vertexCount, 0.25f);
        inGroup.dqWeights.resize(vertexCount, 0.2f);
        upper.dqWeights.resize(vertexCount, 0.5f);
        upper.setOpacity(0.5f);
        // Reporting the change on one layer is enough here: the sum below includes the weights of
        // all three leaves.
        lower.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
    }
    // Blend weights add up instead of covering each other, and opacity scales a layer's share:
    // 0.25 + 0.2 + 0.25 = 0.7.
    EXPECT_NEAR(blendWeight(3), 0.25 + 0.2 + 0.5 * 0.5, 1e-6);

    // Only the upper layer's blend weights change; the group stays clean and still counts.
    setClusterWeight(3, 1, 0.125);
    {
        FlushUpdates scope(*manager);
        // The entries are overwritten in place, because resize() fills only new ones and this list
        // already has its full length.
        std::fill(upper.dqWeights.getWeights(), upper.dqWeights.getWeights() + vertexCount, 0.1f);
        upper.wholeLayerChanged(VertexRange::CHANGE_TYPE_DQ);
        EXPECT_FALSE(group.dirty);
    }
    // The two unchanged leaves still contribute: 0.25 + 0.2 + 0.05 = 0.5.
    EXPECT_NEAR(blendWeight(3), 0.25 + 0.2 + 0.5 * 0.1, 1e-6);
    // The planted cluster weight is still there, so a change limited to blend weights did not
    // write influence weights.
    EXPECT_DOUBLE_EQ(clusterWeight(3, 1), 0.125);
}
