// The paint cursor through the host's view: the screen brush cone covers exactly the pixels within its
// radius at every depth, a cursor over the cached mesh hits the triangle under it, the brush drawings and
// the help record what the user sees.
#include "core/SelectionWeight.h"
#include "core/paintcontext/MeshCache.h"
#include "core/paintcontext/MouseInfo.h"
#include "core/paintcontext/viewportFeedback.h"

#include <host/application/Application.h>
#include <host/commands/Commands.h>
#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Attribute.h>
#include <host/viewport/DrawList.h>
#include <host/viewport/View.h>
#include <maya/M3dView.h>
#include <maya/MDataHandle.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFrameContext.h>
#include <maya/MUIDrawManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// A 200 x 200 view looking straight down at the origin from y = 10; the mesh cache holds a 4 x 4 plane
// (5 x 5 vertices, unit spacing, on y = 0).
class MouseInfoTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        run("viewport -size 200 200 -position 0 10 0 -lookAt 0 0 0");
        ASSERT_TRUE(handle.set(MObject(std::make_shared<host::MeshDataObject>(host::makePlane(4.0, 4.0, 4, 4)))));
        MeshCache::current.updatePointsFromInputData(handle);
        ASSERT_EQ(MeshCache::current.points.size, 25u);
    }
    void TearDown() override {
        MeshCache::current = MeshCache();
        app.reset();
        app.setConsoleEcho(true);
    }

    void run(const std::string& text) {
        ASSERT_TRUE(host::CommandEngine::instance().execute(text, nullptr, true)) << text;
    }

    EventPosition projectionOf(float x, float y, float z) {
        short px = 0, py = 0;
        EXPECT_TRUE(M3dView::active3dView().worldToView(MPoint(x, y, z), px, py));
        return EventPosition{px, py};
    }

    host::Application& app = host::Application::instance();
    MObject attribute = MFnTypedAttribute().create("inputMesh", "im", MFnData::kMesh);
    MDataHandle handle = MDataHandle::standalone(host::attributeOf(attribute).get());
};

} // namespace

TEST_F(MouseInfoTest, ScreenConeCoversTheBrushRadiusInPixelsAtEveryDepth) {
    MouseInfo mouse;
    mouse.position = EventPosition{100, 100};
    const VectorMath::ConicalFrustum cone = mouse.calcFrustum(50);
    const M3dView view = M3dView::active3dView();
    // Points seen 45 and 55 pixels from the cursor, near the camera and far away.
    for (const double depth : {0.3, 0.9}) {
        for (const auto& [pixels, inside] : {std::pair<short, bool>{45, true}, {55, false}}) {
            MPoint nearPoint, farPoint;
            ASSERT_TRUE(view.viewToWorld(static_cast<short>(100 + pixels), 100, nearPoint, farPoint));
            const MPoint p = nearPoint + (farPoint - nearPoint) * depth;
            float d = 0.0f;
            EXPECT_EQ(cone.contains({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}, d),
                      inside)
                << pixels << " pixels at depth " << depth;
        }
    }
}

TEST_F(MouseInfoTest, TheCursorHitsTheTriangleUnderItUnlessItIsNotSelected) {
    PaintModeSettings settings;
    // Vertex 7 of the plane lies at (0, 0, 1); a little off it the ray hits a triangle using it.
    const EventPosition cursor = projectionOf(0.1f, 0.0f, 0.9f);
    SelectionWeight everything;
    const MouseInfo hit = calcMouseInfo(cursor, settings, everything);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.point.x, 0.1f, 0.03f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(hit.point.z, 0.9f, 0.03f);
    EXPECT_NEAR(std::fabs(hit.normal.y), 1.0f, 1e-5f);
    EXPECT_TRUE(hit.triangle[0] == 7 || hit.triangle[1] == 7 || hit.triangle[2] == 7);

    SelectionWeight nothingSelected;
    nothingSelected.weights.resize(25);
    nothingSelected.weights.setValues(0.0f);
    EXPECT_FALSE(calcMouseInfo(cursor, settings, nothingSelected).hit);
    EXPECT_FALSE(calcMouseInfo(EventPosition{2, 2}, settings, everything).hit) << "beside the plane";
}

// A painted shape moved and turned in the world: the cursor over where a vertex lies in the world hits
// it in the points' object space, and the brush is drawn back in the world.
TEST_F(MouseInfoTest, AShapeAwayFromTheOriginIsHitWhereItLiesInTheWorld) {
    // Object to world: a quarter turn about Y, then 1 along X (row vectors: p * rotation * translation).
    MMatrix objectToWorld;
    objectToWorld(0, 0) = 0;
    objectToWorld(0, 2) = -1;
    objectToWorld(2, 0) = 1;
    objectToWorld(2, 2) = 0;
    objectToWorld(3, 0) = 1;
    MeshCache::current.objectToWorld = objectToWorld;
    // Object (0.1, 0, 0.9) near vertex 7 lies at world (0.9 + 1, 0, -0.1).
    const MPoint world = MPoint(0.1, 0.0, 0.9) * objectToWorld;
    const MouseInfo hit = calcMouseInfo(projectionOf(static_cast<float>(world.x), 0.0f, static_cast<float>(world.z)),
                                        PaintModeSettings(), SelectionWeight());
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.point.x, 0.1f, 0.03f);
    EXPECT_NEAR(hit.point.z, 0.9f, 0.03f);
    EXPECT_TRUE(hit.triangle[0] == 7 || hit.triangle[1] == 7 || hit.triangle[2] == 7);

    host::DrawList list;
    MHWRender::MUIDrawManager draw(list);
    drawSurfaceBrush(draw, false, hit, PaintModeSettings());
    ASSERT_FALSE(list.primitives.empty());
    const MPoint centre = list.primitives.front().a;
    EXPECT_NEAR(centre.x, world.x, 0.05);
    EXPECT_NEAR(centre.z, world.z, 0.05);
}

TEST_F(MouseInfoTest, BrushDrawingsAndHelpRecordWhatTheUserSees) {
    struct Case {
        BrushShape shape;
        size_t surfacePrimitives; // circle, dot, and the dashed inner circle for smooth and gaussian
    };
    MouseInfo mouse;
    mouse.hit = true;
    mouse.normal = {0, 1, 0};
    for (const Case& c : {Case{BrushShape::solid, 2}, Case{BrushShape::smooth, 3}, Case{BrushShape::gaussian, 3}}) {
        PaintModeSettings settings;
        settings.brushShape = c.shape;
        host::DrawList list;
        MHWRender::MUIDrawManager draw(list);
        drawSurfaceBrush(draw, false, mouse, settings);
        EXPECT_EQ(list.primitives.size(), c.surfacePrimitives);
        list.clear();
        drawScreenBrush(draw, false, mouse, settings);
        EXPECT_EQ(list.primitives.size(), c.surfacePrimitives - 1);
    }

    OnScreenHelpContext help;
    host::DrawList list;
    MHWRender::MUIDrawManager draw(list);
    const MHWRender::MFrameContext frame = host::ViewportFactory::frameContext(host::View::instance());
    help.updateScreen(draw, frame);
    EXPECT_EQ(list.primitives.size(), 2u) << "one line: h, toggle help";
    list.clear();
    help.visible = true;
    help.updateScreen(draw, frame);
    EXPECT_EQ(list.primitives.size(), 18u) << "nine lines of key and description";
    EXPECT_DOUBLE_EQ(help.textBase, 200 / 2 - 10);
}
