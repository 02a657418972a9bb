// Picking the painted influence: pivots near the cursor ray first (nearest first), then the influences
// that weigh most at the point under the cursor; clicks step through the candidates; a pick that equals
// the last one changes nothing (the first pick of influence 0 included).
#include "core/paintcontext/SelectInfluenceContext.h"

#include "core/SkinLayer.h"
#include "core/skinnedMeshFixture.h"

#include <host/commands/Commands.h>
#include <maya/M3dView.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The cylinder's joints at (0, -2, 0), (0, 0, 0), (0, 2, 0), seen from z = 10.
class SelectInfluenceTest : public SkinnedCylinderTest {
protected:
    void SetUp() override {
        SkinnedCylinderTest::SetUp();
        ASSERT_TRUE(host::CommandEngine::instance().execute("viewport -size 200 200 -position 0 0 10 -lookAt 0 0 0",
                                                            nullptr, true));
        bindManager(manager);
        layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        manager.setCurrentLayer(layer);
        layer->setCurrPaintTarget(2);
        picking.managerChanged(&manager);
        ASSERT_EQ(picking.influences.size(), 3u);
    }

    MouseInfo cursorAt(const MPoint& world) {
        MouseInfo info;
        short x = 0, y = 0;
        EXPECT_TRUE(M3dView::active3dView().worldToView(world, x, y));
        info.position = EventPosition{x, y};
        return info;
    }

    SkinLayerManager manager;
    SkinLayer* layer = nullptr;
    SelectInfluenceContext picking;
};

} // namespace

TEST_F(SelectInfluenceTest, PivotsNearTheCursorComeFirstAndClicksStepThroughThem) {
    picking.samplingActive = true;
    picking.mouseMoved(cursorAt(MPoint(0, 0.1, 0)));
    EXPECT_EQ(picking.candidates, std::vector<uint32_t>{1}) << "only the middle joint within 10 pixels";
    EXPECT_EQ(layer->getCurrPaintTarget(), 1);

    // A wide cone takes every pivot, nearest to the ray first; clicks step to the next ones.
    picking.pickRadius = 150.0;
    picking.mouseMoved(cursorAt(MPoint(0, 1.9, 0)));
    EXPECT_EQ(picking.candidates, (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(layer->getCurrPaintTarget(), 2);
    picking.mouseClicked();
    picking.mouseClicked();
    EXPECT_EQ(layer->getCurrPaintTarget(), 0);

    // Over empty space nothing is a candidate and the paint target stays.
    picking.pickRadius = 10.0;
    picking.mouseMoved(cursorAt(MPoint(4, 0, 0)));
    EXPECT_TRUE(picking.candidates.empty());
    EXPECT_EQ(layer->getCurrPaintTarget(), 0);
}

TEST_F(SelectInfluenceTest, WeightsAtTheHitFollowThePivotsAndTheFirstPickOfZeroChangesNothing) {
    InfluenceWeightsMap& weights = layer->influenceWeightList;
    weights.setNumVerts(vertexCount);
    for (unsigned int influence = 0; influence < 3; influence++) {
        weights.addInfluenceMapping(influence);
    }
    // Vertices 0, 1, 2 hold (0.2, 0.7, 0.1), (0.6, 0.3, 0.1), (0.6, 0.3, 0.1).
    const float rows[3][3] = {{0.2f, 0.7f, 0.1f}, {0.6f, 0.3f, 0.1f}, {0.6f, 0.3f, 0.1f}};
    for (unsigned int v = 0; v < 3; v++) {
        std::copy(rows[v], rows[v] + 3, weights.getVertWeights(v));
    }
    MouseInfo hit = cursorAt(MPoint(5, 5, 0)); // no pivot near
    hit.hit = true;
    hit.triangle[0] = 0;
    hit.triangle[1] = 1;
    hit.triangle[2] = 2;
    hit.u = 0.1f;
    hit.v = 0.1f;
    picking.mouseMoved(hit);
    picking.sampleCurrentInfluence();
    // At (0.8, 0.1, 0.1): influence 1 weighs 0.62, influence 0 0.28, influence 2 0.1.
    EXPECT_EQ(picking.candidates, (std::vector<uint32_t>{1, 0, 2}));
    EXPECT_EQ(layer->getCurrPaintTarget(), 1);

    // Sampling that lands on influence 0 first: lastInfluence starts at 0, so nothing changes.
    SelectInfluenceContext fresh;
    fresh.managerChanged(&manager);
    fresh.samplingActive = true;
    fresh.mouseMoved(cursorAt(MPoint(0, -2, 0)));
    EXPECT_EQ(fresh.candidates.front(), 0u);
    EXPECT_EQ(layer->getCurrPaintTarget(), 1);
}
