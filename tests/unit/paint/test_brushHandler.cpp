// The stroke engine on a 5 x 5 grid of unit spacing: which vertices a stamp reaches and with what
// opacity, the per-stroke maxima, modes that accumulate and modes that do not, lists, flood, undo.
#include "core/paintcontext/BrushHandler.h"

#include "core/SelectionWeight.h"
#include "core/SkinLayerManager.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/paintcontext/SurfaceNeighbourPointCloud.h"

#include <host/application/Application.h>
#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>
#include <maya/MFnMeshData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned int SIDE = 5;
constexpr unsigned int VERTS = SIDE * SIDE;

// Vertex v of the grid: column v % 5 at x = column - 2, row v / 5 at z = 2 - row.
VectorMath::vector gridPosition(unsigned int v) {
    return {static_cast<float>(v % SIDE) - 2.0f, 0.0f, 2.0f - static_cast<float>(v / SIDE)};
}

std::vector<float> row(const InfluenceWeightsMap& map, unsigned int v) {
    const Weight* weights = map.getVertWeights(v);
    return std::vector<float>(weights, weights + map.getNumInfluences());
}

class BrushHandlerTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        cloud.init(MObject(std::make_shared<host::MeshDataObject>(host::makePlane(4.0, 4.0, 4, 4))));
        ASSERT_EQ(cloud.vertexCount, VERTS);
        for (unsigned int v = 0; v < VERTS; v++) {
            positions.push_back(gridPosition(v));
        }
        manager.setMeshVertCount(VERTS);
        layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        resetWeights();
        handler.startTool(manager, cloud);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    void resetWeights() {
        // Column 0 holds 0.25 everywhere, column 1 holds 0.75, except a hard edge at column x = 2.
        InfluenceWeightsMap& map = layer->influenceWeightList;
        map.setNumVerts(VERTS);
        map.addInfluenceMapping(0);
        map.addInfluenceMapping(1);
        for (unsigned int v = 0; v < VERTS; v++) {
            Weight* weights = map.getVertWeights(v);
            weights[0] = v % SIDE == 4 ? 1.0f : 0.25f;
            weights[1] = v % SIDE == 4 ? 0.0f : 0.75f;
        }
    }

    PaintModeSettings settingsOf(PaintMode mode, float intensity, double radius,
                                 BrushShape shape = BrushShape::solid) {
        PaintModeSettings settings = PaintSettings::buildDefaultSettings(mode);
        settings.intensity = intensity;
        settings.brushRadius = radius;
        settings.brushShape = shape;
        settings.opacity = 1.0f;
        settings.iterations = 1;
        return settings;
    }

    // One surface stamp walking from `start`, centred on it.
    void stampAt(unsigned int start, const SelectionWeight& selection = SelectionWeight()) {
        const int32_t vertices[] = {static_cast<int32_t>(start)};
        BrushHandler::StampInput input;
        input.centre = positions[start];
        input.vertices = vertices;
        input.vertexCount = 1;
        input.lockMirrorSide = true;
        handler.collectStampRange(positions.data(), positions.size(), input, selection);
        handler.stamp();
    }

    std::vector<std::vector<float>> allRows() const {
        std::vector<std::vector<float>> rows;
        for (unsigned int v = 0; v < VERTS; v++) {
            rows.push_back(row(layer->influenceWeightList, v));
        }
        return rows;
    }

    host::Application& app = host::Application::instance();
    SurfaceNeighbourPointCloud cloud;
    std::vector<VectorMath::vector> positions;
    SkinLayerManager manager;
    SkinLayer* layer = nullptr;
    BrushHandler handler;
};

} // namespace

TEST(BrushOpacity, shapesAndFrustum) {
    EXPECT_FLOAT_EQ(brushOpacity(BrushShape::solid, 0.7f), 1.0f);
    EXPECT_FLOAT_EQ(brushOpacity(BrushShape::smooth, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(brushOpacity(BrushShape::smooth, 0.5f), 0.5f);
    EXPECT_NEAR(brushOpacity(BrushShape::smooth, 1.0f), 0.0f, 1e-7);
    EXPECT_NEAR(brushOpacity(BrushShape::gaussian, 1.0f), 0.00005f, 0.00001f);
    EXPECT_FLOAT_EQ(brushOpacity(static_cast<BrushShape>(7), 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(brushOpacity(BrushShape::smooth, 4.0f, 4.0f), brushOpacity(BrushShape::smooth, 0.5f));

    // A cone along -z from the origin, radius 1 at the near end and 3 at the far end (10 away).
    const VectorMath::ConicalFrustum frustum{{0, 0, 0}, {0, 0, -10}, 1.0f, 3.0f};
    struct Case {
        const char* name;
        VectorMath::vector point;
        bool inside;
        float d;
    };
    const std::vector<Case> cases{
        {"on the axis", {0, 0, -5}, true, 0.0f},
        {"half way out at mid depth", {1, 0, -5}, true, 0.5f},
        {"on the rim at the far end", {0, 3, -10}, true, 1.0f},
        {"outside the rim", {1.5f, 0, 0}, false, 0.0f},
        {"behind the near end", {0, 0, 1}, false, 0.0f},
        {"beyond the far end", {0, 0, -10.5f}, false, 0.0f},
    };
    for (const Case& c : cases) {
        float d = -1.0f;
        EXPECT_EQ(frustum.contains(c.point, d), c.inside) << c.name;
        if (c.inside) {
            EXPECT_NEAR(d, c.d, 1e-6) << c.name;
        }
    }
    float d = 0.0f;
    EXPECT_FALSE((VectorMath::ConicalFrustum{{0, 0, 0}, {0, 0, 0}, 1, 1}.contains({0, 0, 0}, d)));
    EXPECT_FALSE((VectorMath::ConicalFrustum{{0, 0, 0}, {0, 0, -1}, 0, 0}.contains({0, 0, -0.5f}, d)));
}

// Within one stroke a spot painted again at a lower opacity keeps the higher one; a new stroke starts
// again from the weights as they are.
TEST_F(BrushHandlerTest, strokeMaximaDoNotAccumulate) {
    layer->setCurrPaintTarget(0);
    PaintModeSettings settings = settingsOf(PaintMode::replace, 1.0f, 0.5);
    LayerWeightsChange change;
    handler.beginStroke(change, settings, *layer, 0);
    ASSERT_TRUE(handler.isStrokeValid());
    settings.opacity = 0.4f;
    handler.task.settings.opacity = 0.4f;
    stampAt(12);
    handler.task.settings.opacity = 0.3f;
    stampAt(12);
    handler.endStroke();
    // replace 1.0 at opacity 0.4 on 0.25: 0.25 + 0.4 * 0.75 = 0.55; the other column fits around it.
    EXPECT_NEAR(row(layer->influenceWeightList, 12)[0], 0.55f, 1e-6);
    EXPECT_NEAR(row(layer->influenceWeightList, 12)[1], 0.45f, 1e-6);
    EXPECT_EQ(row(layer->influenceWeightList, 11), (std::vector<float>{0.25f, 0.75f})) << "beyond the radius";

    LayerWeightsChange second;
    settings.opacity = 0.3f;
    handler.beginStroke(second, settings, *layer, 0);
    stampAt(12);
    EXPECT_NEAR(row(layer->influenceWeightList, 12)[0], 0.55f + 0.3f * 0.45f, 1e-6);

    // add 0.1: however many stamps cross a vertex, the stroke adds at most 0.1 there.
    LayerWeightsChange third;
    handler.beginStroke(third, settingsOf(PaintMode::add, 0.1f, 1.5), *layer, 0);
    for (unsigned int start : {6u, 7u, 8u, 7u, 12u, 7u}) {
        stampAt(start);
    }
    EXPECT_NEAR(row(layer->influenceWeightList, 7)[0], 0.35f, 1e-6);
}

// Which vertices a surface stamp reaches and with what opacity: the rim, the falloff shapes, the
// selection weights, and vertices reachable only through vertices outside the sphere.
TEST_F(BrushHandlerTest, surfaceStampReachesTheConnectedVerticesInsideTheSphere) {
    struct Case {
        std::string name;
        BrushShape shape;
        double radius;
        bool softSelection;
        std::vector<std::pair<unsigned int, float>> expectedOpacities; // 0: not in the stamp
    };
    const std::vector<Case> cases{
        {"solid reaches the rim", BrushShape::solid, 1.0, false, {{12, 1}, {7, 1}, {11, 1}, {6, 0}, {2, 0}}},
        {"smooth is 0 at the rim", BrushShape::smooth, 1.0, false, {{12, 1}, {7, 0}, {6, 0}}},
        {"smooth at half the radius", BrushShape::smooth, 2.0, false, {{12, 1}, {7, 0.5f}, {2, 0}}},
        {"selection weights scale", BrushShape::solid, 1.0, true, {{12, 0.5f}, {7, 0.5f}, {13, 0}}},
    };
    for (const Case& c : cases) {
        SelectionWeight selection;
        if (c.softSelection) {
            selection.weights.resize(VERTS);
            for (unsigned int v = 0; v < VERTS; v++) {
                *selection.weights.get(v) = v % SIDE == 3 ? 0.0f : 0.5f;
            }
        }
        LayerWeightsChange change;
        handler.beginStroke(change, settingsOf(PaintMode::replace, 1.0f, c.radius, c.shape), *layer, 0);
        const int32_t start[] = {12};
        BrushHandler::StampInput input;
        input.centre = positions[12];
        input.vertices = start;
        input.vertexCount = 1;
        handler.collectStampRange(positions.data(), positions.size(), input, selection);
        for (const auto& [v, opacity] : c.expectedOpacities) {
            EXPECT_EQ(handler.range.contains(v), opacity > 0.0f) << c.name << " vertex " << v;
            EXPECT_NEAR(handler.task.cache.strokeOpacity[v], opacity, 1e-6) << c.name << " vertex " << v;
        }
    }

    // Vertex 0 placed right beside the centre, but every path to it leaves the sphere: not reached, as
    // if it belonged to another piece of the mesh.
    positions[0] = {-0.3f, 0.0f, 0.0f};
    LayerWeightsChange change;
    handler.beginStroke(change, settingsOf(PaintMode::replace, 1.0f, 1.0), *layer, 0);
    stampAt(12);
    EXPECT_FALSE(handler.range.contains(0));
    EXPECT_TRUE(handler.range.contains(11));

    // A screen brush looking down at the centre reaches whatever lies inside its cone, connected or not,
    // with the falloff measured from its axis.
    LayerWeightsChange screen;
    PaintModeSettings settings = settingsOf(PaintMode::replace, 1.0f, 1.0, BrushShape::smooth);
    handler.beginStroke(screen, settings, *layer, 0);
    const VectorMath::ConicalFrustum frustum{{0, 10, 0}, {0, -20, 0}, 1.0f, 1.0f};
    BrushHandler::StampInput input;
    input.projectionMode = BrushProjectionMode::screen;
    input.frustum = &frustum;
    handler.collectStampRange(positions.data(), positions.size(), input, SelectionWeight());
    EXPECT_TRUE(handler.range.contains(0));
    EXPECT_TRUE(handler.range.contains(12));
    EXPECT_FALSE(handler.range.contains(11)) << "on the rim, where the smooth falloff is 0";
    EXPECT_NEAR(handler.task.cache.strokeOpacity[0], brushOpacity(BrushShape::smooth, 0.3f), 1e-6);
}

// smooth and sharpen work from the weights as they are before every iteration: a stamp of three
// iterations is three stamps of one, and each smooths the hard edge further.
TEST_F(BrushHandlerTest, smoothAccumulatesOverIterationsAndStamps) {
    const auto smoothed = [&](int iterations, int stamps) {
        resetWeights();
        PaintModeSettings settings = settingsOf(PaintMode::smooth, 1.0f, 10.0);
        settings.iterations = iterations;
        LayerWeightsChange change;
        handler.beginStroke(change, settings, *layer, PAINT_TARGET_UNDEFINED);
        EXPECT_TRUE(handler.isStrokeValid()) << "smoothing needs no paint target";
        for (int i = 0; i < stamps; i++) {
            stampAt(12);
        }
        return allRows();
    };
    const auto once = smoothed(1, 1);
    const auto thrice = smoothed(3, 1);
    EXPECT_EQ(thrice, smoothed(1, 3));
    // Across the hard edge between columns x = 1 and x = 2 the difference shrinks with every pass.
    const auto edge = [](const std::vector<std::vector<float>>& rows) { return rows[14][0] - rows[13][0]; };
    EXPECT_LT(edge(once), 0.75f);
    EXPECT_LT(edge(thrice), edge(once));
}

// A list stroke creates a missing mask with replace and paints into it; smooth cannot paint a missing
// list; a stroke without target in replace mode is invalid; the whole stroke is one undo step.
TEST_F(BrushHandlerTest, listsValidityAndUndo) {
    LayerWeightsChange noTarget;
    handler.beginStroke(noTarget, settingsOf(PaintMode::replace, 1.0f, 1.0), *layer, PAINT_TARGET_UNDEFINED);
    EXPECT_FALSE(handler.isStrokeValid());
    stampAt(12);
    EXPECT_FALSE(noTarget.isUndoable()) << "an invalid stroke binds no undo record";

    LayerWeightsChange smoothMask;
    handler.beginStroke(smoothMask, settingsOf(PaintMode::smooth, 1.0f, 1.0), *layer, PAINT_TARGET_MASK);
    EXPECT_FALSE(handler.isStrokeValid());
    EXPECT_FALSE(layer->maskWeights.isInitialized());

    LayerWeightsChange mask;
    handler.beginStroke(mask, settingsOf(PaintMode::replace, 0.8f, 1.0), *layer, PAINT_TARGET_MASK);
    ASSERT_TRUE(handler.isStrokeValid());
    stampAt(12);
    ASSERT_TRUE(layer->maskWeights.isInitialized());
    EXPECT_FLOAT_EQ(layer->maskWeights.getWeight(12), 0.8f);
    EXPECT_FLOAT_EQ(layer->maskWeights.getWeight(7), 0.8f);
    EXPECT_FLOAT_EQ(layer->maskWeights.getWeight(0), 0.0f);
    mask.undo();
    EXPECT_FALSE(layer->maskWeights.isInitialized());

    const auto before = allRows();
    LayerWeightsChange stroke;
    handler.beginStroke(stroke, settingsOf(PaintMode::add, 0.3f, 1.5), *layer, 1);
    for (unsigned int start : {6u, 12u, 18u, 12u}) {
        stampAt(start);
    }
    handler.endStroke();
    const auto after = allRows();
    ASSERT_NE(after, before);
    stampAt(0);
    EXPECT_EQ(allRows(), after) << "an ended stroke stamps nothing";
    stroke.undo();
    EXPECT_EQ(allRows(), before);
    stroke.redo();
    EXPECT_EQ(allRows(), after);
}

TEST_F(BrushHandlerTest, invalidModeIsRefusedBeforeAnythingChanges) {
    PaintModeSettings settings = settingsOf(PaintMode::replace, 1.0f, 1.0);
    settings.mode = static_cast<PaintMode>(9);
    LayerWeightsChange change;
    EXPECT_ANY_THROW(handler.beginStroke(change, settings, *layer, 0));
    EXPECT_FALSE(change.isUndoable());
    EXPECT_FALSE(handler.isStrokeValid());
}
