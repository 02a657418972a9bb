// The 3D view's API (M3dView, MEvent, MFrameContext, MUIDrawManager), its projection, the software
// renderer and PNG pictures.
#include <host/application/Application.h>
#include <host/commands/Commands.h>
#include <host/graph/Scene.h>
#include <host/values/CommandResult.h>
#include <host/viewport/SoftwareRenderer.h>
#include <host/viewport/View.h>
#include <maya/M3dView.h>
#include <maya/MEvent.h>
#include <maya/MFrameContext.h>
#include <maya/MUIDrawManager.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using host::Application;
using host::CommandEngine;
using host::View;
using MHWRender::MUIDrawManager;

namespace {

class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    // A refused command marks the test as failed but does not stop it; the command text in the
    // message tells which one it was.
    static void run(const std::string& text) {
        EXPECT_TRUE(CommandEngine::instance().execute(text, nullptr, false)) << text;
    }

    // A camera "cam" at (0, 0, 10) looking down -Z, made the view's camera.
    static void frontCamera(bool orthographic) {
        // The transform comes first because camShape is parented to it. With no rotation set,
        // moving it to z = 10 is enough to face the plane z = 0 from 10 units away.
        run("createNode transform -n cam");
        run("createNode camera -n camShape -p cam");
        run("setAttr cam.translateZ 10");
        run(std::string("setAttr camShape.orthographic ") + (orthographic ? "1" : "0"));
        run("viewport -camera cam");
    }

    // The object has to be built with some values, so it starts as a 1 x 1 placeholder that the
    // view overwrites. The result is a copy: fetch it again after changing the camera or the port.
    static host::ViewProjection projection() {
        host::ViewProjection result(MMatrix(), host::CameraSettings(), 1, 1);
        EXPECT_TRUE(View::instance().projection(result));
        return result;
    }

    // Draws with the view's current camera, drawables and shading, but takes the scene as an
    // argument, so a test can render another scene through the same camera.
    static host::RgbaImage render(host::Scene& scene) {
        View& view = View::instance();
        return host::renderView(scene, projection(), view.drawables(), view.shading());
    }

    // Projects the world point with the live view and reads the image at that port pixel. The port
    // size and camera must therefore still be those the image was rendered with.
    static std::array<std::uint8_t, 4> pixelAt(const host::RgbaImage& image, const MPoint& world) {
        short x = 0, y = 0;
        EXPECT_TRUE(M3dView::active3dView().worldToView(world, x, y));
        return image.portPixel(x, y);
    }

    Application& app = Application::instance();
};

TEST_F(ViewportTest, ViewToWorldAndBackRoundTripsForBothLenses) {
    for (const bool orthographic : {false, true}) {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        // Starts each lens from the default camera and port, so the orthographic pass takes
        // nothing over from the perspective one.
        app.reset();
        run("viewport -size 200 100");
        run("viewport -position 3 4 12 -lookAt 1 0 -2");
        MDagPath camera;
        M3dView view = M3dView::active3dView();
        ASSERT_TRUE(view.getCamera(camera));
        run(std::string("setAttr perspShape.orthographic ") + (orthographic ? "1" : "0"));
        // Taken after the orthographic flag is set, because the copy does not follow later
        // changes.
        const host::ViewProjection lens = projection();
        const struct {
            // The first and last pixel of the 200 x 100 port, its centre, and two off-centre
            // pixels that would show swapped or flipped axes.
            short x, y;
        } pixels[] = {{0, 0}, {199, 99}, {100, 50}, {17, 83}, {150, 3}};
        for (const auto& pixel : pixels) {
            MPoint nearPoint, farPoint;
            ASSERT_TRUE(view.viewToWorld(pixel.x, pixel.y, nearPoint, farPoint));
            // The near point lies on the near clip plane, the far point on the far one.
            EXPECT_NEAR((nearPoint - lens.eye()) * lens.viewDirection(), 0.1, 1e-9);
            // The dot product with the view direction measures depth along the axis and not along
            // the ray, so the same number holds for corner pixels. The tolerance is wider than for
            // the near point because the distance is 10000.
            EXPECT_NEAR((farPoint - lens.eye()) * lens.viewDirection(), 10000.0, 1e-6);
            // Two points on one ray must land on the same pixel. The second lies 0.1 percent of
            // the way to the far point, at a depth of about 0.1 + 0.001 * 9999.9, or 10.1.
            for (const MPoint& onRay : {nearPoint, nearPoint + (farPoint - nearPoint) * 0.001}) {
                // Minus one is no pixel of the port, so outputs left unwritten cannot pass.
                short x = -1, y = -1;
                EXPECT_TRUE(view.worldToView(onRay, x, y));
                EXPECT_EQ(x, pixel.x);
                EXPECT_EQ(y, pixel.y);
            }
        }
        // A point on the view axis projects to the port's centre; one behind the camera is refused.
        short x = 0, y = 0;
        EXPECT_TRUE(view.worldToView(lens.eye() + lens.viewDirection() * 7.0, x, y));
        EXPECT_EQ(x, 100);
        EXPECT_EQ(y, 50);
        // This must hold for the orthographic lens too, where a point behind the camera would
        // otherwise still project to a plausible pixel.
        EXPECT_FALSE(view.worldToView(lens.eye() - lens.viewDirection() * 7.0, x, y));
    }
}

TEST_F(ViewportTest, FieldOfViewAndOrthographicWidthPlacePointsAtKnownPixels) {
    frontCamera(false);
    run("setAttr camShape.focalLength 50");
    MStatus status;
    const MHWRender::MFrameContext frame = host::ViewportFactory::frameContext(View::instance(), &status);
    ASSERT_TRUE(status);
    // The viewport command was given the transform "cam", but the frame context reports the shape
    // below it.
    EXPECT_EQ(std::string(frame.getCurrentCameraPath().partialPathName().asChar()), "camShape");
    int originX = -1, originY = -1, width = 0, height = 0;
    frame.getViewportDimensions(originX, originY, width, height);
    // No size was set in this test, so the port has its default 640 x 480.
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // Half the horizontal field at distance 10 is 10 * tan(fov / 2); a point at half of that
    // projects halfway between the centre and the right edge. Vertically the same angle per pixel.
    const double tanHalf = (1.417 * 25.4 / 2.0) / 50.0;
    double x = 0.0, y = 0.0;
    // tanHalf is 17.9959 / 50, about 0.36, so the point is near (1.80, -0.90, 0). In x that is
    // half of the 320 pixels right of the centre: 320 + 160 = 480. In y it is a quarter of 320
    // below the centre: 240 - 80 = 160.
    ASSERT_TRUE(frame.worldToViewport(MPoint(0.5 * 10.0 * tanHalf, -0.25 * 10.0 * tanHalf, 0.0), x, y));
    EXPECT_NEAR(x, 480.0, 1e-9);
    EXPECT_NEAR(y, 240.0 - 0.25 * 320.0, 1e-9);
    const MMatrix viewProjection = frame.getMatrix(MHWRender::MFrameContext::kViewProjMtx);
    // Points are row vectors here, so the view matrix stands on the left of the projection.
    EXPECT_TRUE(viewProjection.isEquivalent(frame.getMatrix(MHWRender::MFrameContext::kViewMtx) *
                                            frame.getMatrix(MHWRender::MFrameContext::kProjectionMtx)));

    run("setAttr camShape.orthographic 1");
    run("setAttr camShape.orthographicWidth 8");
    // A new context is built after the attribute changes, so that it describes the orthographic
    // camera.
    const MHWRender::MFrameContext ortho = host::ViewportFactory::frameContext(View::instance());
    // The point is 40 units from the camera, which must not matter without perspective. 2 * 80
    // right of 320 gives 480, and 1.5 * 80 above 240 gives 360.
    ASSERT_TRUE(ortho.worldToViewport(MPoint(2.0, 1.5, -30.0), x, y));
    EXPECT_NEAR(x, 480.0, 1e-9); // 8 units across 640 pixels: 80 per unit
    EXPECT_NEAR(y, 240.0 + 1.5 * 80.0, 1e-9);
}

TEST_F(ViewportTest, ResetForgetsPortCameraRefreshesAndDrawables) {
    M3dView view = M3dView::active3dView();
    // Both forms of refresh() count once each, whatever their arguments.
    view.refresh();
    view.refresh(true, true);
    EXPECT_EQ(View::instance().refreshCount(), 2u);
    run("viewport -size 100 80");
    MDagPath camera;
    ASSERT_TRUE(view.getCamera(camera));
    EXPECT_EQ(std::string(camera.partialPathName().asChar()), "perspShape");
    // The manager writes straight into the view's own list, so the line leaves something behind
    // for reset() to clear.
    MUIDrawManager draw(View::instance().drawables());
    draw.beginDrawable();
    draw.line(MPoint(0, 0, 0), MPoint(1, 1, 1));
    draw.endDrawable();

    app.reset();
    EXPECT_EQ(View::instance().refreshCount(), 0u);
    // view was obtained before the reset and still has to report the new state, not the 100 x 80
    // port it saw earlier.
    EXPECT_EQ(view.portWidth(), 640);
    EXPECT_EQ(view.portHeight(), 480);
    EXPECT_TRUE(View::instance().drawables().empty());
    EXPECT_FALSE(View::instance().hasCamera());
    // The default camera must be gone from the scene as well, not just forgotten by the view.
    EXPECT_EQ(host::currentScene().findNode("persp"), nullptr);
}

TEST_F(ViewportTest, EventsCarryPositionButtonModifiersAndPressure) {
    // Each row pairs an event with the answers expected from it. The first leaves button,
    // modifiers and pressure at their defaults; in the last, passing a pressure is what makes it a
    // tablet event.
    const struct {
        const char* name;
        MEvent event;
        bool none, shift, control, alt, tablet;
        float pressure;
    } cases[] = {
        {"plain click", host::ViewportFactory::mouseEvent(5, 7), true, false, false, false, false, 1.0f},
        {"shift and control",
         host::ViewportFactory::mouseEvent(5, 7, MEvent::kLeftMouse, MEvent::shiftKey | MEvent::controlKey), false,
         true, true, false, false, 1.0f},
        {"alt with a pen", host::ViewportFactory::mouseEvent(5, 7, MEvent::kLeftMouse, MEvent::altKey, 0.25f), false,
         false, false, true, true, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        short x = 0, y = 0;
        EXPECT_TRUE(c.event.getPosition(x, y));
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, 7);
        EXPECT_EQ(c.event.mouseButton(), MEvent::kLeftMouse);
        EXPECT_EQ(c.event.isModifierNone(), c.none);
        EXPECT_EQ(c.event.isModifierShift(), c.shift);
        EXPECT_EQ(c.event.isModifierControl(), c.control);
        EXPECT_EQ(c.event.isModifierAlt(), c.alt);
        EXPECT_EQ(c.event.isTabletEvent(), c.tablet);
        EXPECT_FLOAT_EQ(c.event.tabletPressure(), c.pressure);
    }
    // Checked apart from the table, since the loop expects the left button in every row.
    EXPECT_EQ(host::ViewportFactory::mouseEvent(0, 0, MEvent::kRightMouse).mouseButton(), MEvent::kRightMouse);
}

// State set between beginDrawable and endDrawable is stored with the primitives recorded there.
// Calls outside such a pair add nothing, so of five shapes only the circle, the text and the point
// are kept.
TEST_F(ViewportTest, DrawManagerRecordsStateInsideDrawablesOnly) {
    host::DrawList list;
    MUIDrawManager draw(list);
    draw.line(MPoint(0, 0, 0), MPoint(1, 0, 0)); // outside a drawable: ignored
    // The 7 is the selection name, expected again on the recorded circle.
    draw.beginDrawable(MUIDrawManager::kNonSelectable, 7);
    draw.setColor(MColor(1.0f, 0.0f, 0.0f));
    draw.setLineWidth(3.0f);
    draw.setLineStyle(MUIDrawManager::kDashed);
    draw.setDepthPriority(5);
    draw.circle(MPoint(1, 2, 3), MVector(0, 1, 0), 2.0, true);
    draw.text2d(MPoint(10, 20), "help", MUIDrawManager::kCenter);
    draw.endDrawable();
    draw.circle2d(MPoint(0, 0), 1.0); // ignored again
    draw.beginDrawable();
    draw.point2d(MPoint(4, 5));
    draw.endDrawable();

    ASSERT_EQ(list.primitives.size(), 3u);
    const host::DrawPrimitive& circle = list.primitives[0];
    EXPECT_EQ(circle.kind, host::PrimitiveKind::Circle);
    EXPECT_FALSE(circle.screenSpace);
    EXPECT_TRUE(circle.filled);
    EXPECT_EQ(circle.state.color, MColor(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(circle.state.lineWidth, 3.0f);
    EXPECT_EQ(circle.state.depthPriority, 5u);
    // 0xFFFF has all 16 bits set, a line without gaps. A dashed style must therefore differ from
    // it, and the fresh drawable below must be back at it.
    EXPECT_NE(circle.state.linePattern, 0xFFFF);
    EXPECT_EQ(circle.selectionName, 7u);
    EXPECT_EQ(list.primitives[1].text, "help");
    EXPECT_EQ(list.primitives[1].align, host::TextAlign::Center);
    EXPECT_TRUE(list.primitives[1].screenSpace);
    // A new drawable starts from the default state.
    EXPECT_EQ(list.primitives[2].state.color, MColor(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(list.primitives[2].state.linePattern, 0xFFFF);
    // Pins the number behind the name: a line style inserted ahead of kDashed would shift it and
    // fail here.
    EXPECT_EQ(static_cast<int>(MUIDrawManager::kDashed), 3);
}

// A grey 4 x 4 plane at z = 0 facing a camera at z = 10; a quad coloured red on its left and green on
// its right floats in front of it, a blue one hides behind it.
TEST_F(ViewportTest, RendererDepthTestsMeshesAndColouredTriangles) {
    frontCamera(false);
    run("viewport -size 160 120");
    run("polyPlane -w 4 -h 4 -sx 2 -sy 2 -n ground");
    // polyPlane lies flat facing +Y; a quarter turn about X makes it face +Z, towards the camera.
    run("setAttr ground.rotateX 90");
    host::TriangleBatch front;
    // Three floats per corner and four per colour. Corners 0 and 3, on the left, are red, 1 and 2
    // are green, and the two triangles share the edge from 0 to 2.
    front.positions = {-1, -1, 1, 0, -1, 1, 0, 1, 1, -1, 1, 1};
    front.colors = {1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1};
    front.indices = {0, 1, 2, 0, 2, 3};
    host::TriangleBatch behind;
    // Placed where a missing depth test would show it: the sight line through (1.4, 0, 0) on the
    // plane reaches z = -1 at x = 1.4 * 11 / 10 = 1.54, inside this quad's 1 to 1.8.
    behind.positions = {1, -1, -1, 1.8f, -1, -1, 1.8f, 1, -1, 1, 1, -1};
    behind.colors = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    behind.indices = {0, 1, 2, 0, 2, 3};
    View::instance().drawables().triangleBatches = {front, behind};

    for (const char* shading : {"flat", "smooth"}) {
        SCOPED_TRACE(shading);
        run(std::string("viewport -shading ") + shading);
        const host::RgbaImage image = render(host::currentScene());
        // A tenth of the way from red to green, the blend is about 90 percent red and 10 percent
        // green, or 230 and 26 of 255. The limits of 180 and 60 leave room for shading.
        const auto red = pixelAt(image, MPoint(-0.9, 0.0, 1.0));
        EXPECT_GT(red[0], 180);
        EXPECT_LT(red[1], 60);
        // The mirror image: here green should be at about 90 percent and red at 10.
        const auto green = pixelAt(image, MPoint(-0.1, 0.0, 1.0));
        EXPECT_GT(green[1], 150);
        EXPECT_LT(green[0], 80);
        // The plane hides the blue quad and shows grey around the front one.
        for (const MPoint& onPlane : {MPoint(1.4, 0.0, 0.0), MPoint(-1.5, 1.5, 0.0)}) {
            const auto grey = pixelAt(image, onPlane);
            EXPECT_NEAR(grey[0], grey[2], 1);
            EXPECT_NEAR(grey[0], grey[1], 1);
            EXPECT_GT(grey[0], 130); // lit grey, lighter than the dark background
        }
    }
}

TEST_F(ViewportTest, TriangleBatchDepthPriorityDecidesOverASurfaceDrawnBefore) {
    frontCamera(false);
    run("viewport -size 80 60");
    // Makes a 2 x 2 square of one colour facing the camera. Lighting is off so the colour reaches
    // the image unchanged and can be compared with exactly 255.
    const auto square = [](float z, float r, float g, unsigned int priority) {
        host::TriangleBatch batch;
        batch.positions = {-1, -1, z, 1, -1, z, 1, 1, z, -1, 1, z};
        for (int v = 0; v < 4; ++v) {
            batch.colors.insert(batch.colors.end(), {r, g, 0, 1});
        }
        batch.indices = {0, 1, 2, 0, 2, 3};
        batch.lit = false;
        batch.depthPriority = priority;
        return batch;
    };
    struct Case {
        unsigned int priority;
        float z; // of the green square; the red one, drawn first, lies at 0
        bool greenShows;
    };
    // The last two rows differ in priority alone, so the size of the bias decides: 1 must not
    // bridge half a unit of depth, 5 must.
    const Case cases[] = {
        {0, 0.0f, false},   // a tie keeps the first
        {1, 0.0f, true},    // over its own surface
        {1, -0.5f, false},  // the bias is no licence to show through
        {5, -0.5f, true},   // overlay: on top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("priority " + std::to_string(c.priority) + " z " + std::to_string(c.z));
        // Red goes first in the list with priority 0; the order matters, because on equal depth
        // the earlier batch wins.
        View::instance().drawables().triangleBatches = {square(0.0f, 1, 0, 0), square(c.z, 0, 1, c.priority)};
        // The sampled point lies on the diagonal that the two triangles of each square share, so a
        // gap along that edge would show as well.
        const auto pixel = pixelAt(render(host::currentScene()), MPoint(0.1, 0.1, 0.0));
        // Together the two checks ask for one pure colour; a blend or bare background fails
        // whichever of them expects a match.
        EXPECT_EQ(pixel[1] == 255 && pixel[0] == 0, c.greenShows);
        EXPECT_EQ(pixel[0] == 255 && pixel[1] == 0, !c.greenShows);
    }
}

TEST_F(ViewportTest, HiddenAndIntermediateMeshesAreNotDrawn) {
    frontCamera(false);
    run("viewport -size 64 48");
    run("polyPlane -w 4 -h 4 -n ground");
    run("setAttr ground.rotateX 90");
    // An empty scene drawn through the same camera gives the reference picture for "nothing
    // drawn".
    host::Scene empty;
    const host::RgbaImage background = render(empty);
    // Shows first that the plane is visible at all; without this, the equalities below could hold
    // for a plane that is out of view.
    EXPECT_NE(render(host::currentScene()).pixels, background.pixels);
    for (const char* hide : {"setAttr groundShape.visibility 0", "setAttr ground.visibility 0",
                             "setAttr groundShape.intermediateObject 1"}) {
        SCOPED_TRACE(hide);
        run(hide);
        EXPECT_EQ(render(host::currentScene()).pixels, background.pixels);
        // Sets all three attributes back, whichever was changed, so the next round tests its own
        // way of hiding alone.
        run("setAttr groundShape.visibility 1");
        run("setAttr ground.visibility 1");
        run("setAttr groundShape.intermediateObject 0");
    }
}

TEST_F(ViewportTest, RendererDrawsDiscsDashesAndTextInPortPixels) {
    frontCamera(false);
    run("viewport -size 160 120");
    MUIDrawManager draw(View::instance().drawables());
    draw.beginDrawable();
    draw.setColor(MColor(1.0f, 0.0f, 0.0f));
    draw.circle2d(MPoint(40, 30), 8.0, true);
    // The line starts at x = 10, so it is on for 10 to 17, off for 18 to 25 and on again from 26.
    // The samples at 12, 22 and 28 fall into these three stretches.
    draw.setLineStyle(MUIDrawManager::kDashed); // 8 pixels on, 8 off
    draw.line2d(MPoint(10, 100), MPoint(150, 100));
    draw.setColor(MColor(1.0f, 1.0f, 0.0f));
    draw.text2d(MPoint(80, 60), "Hi!", MUIDrawManager::kCenter);
    draw.endDrawable();
    const host::RgbaImage image = render(host::currentScene());
    const auto isRed = [](const std::array<std::uint8_t, 4>& p) { return p[0] == 255 && p[1] == 0 && p[2] == 0; };
    // The disc has radius 8 around (40, 30): (46, 30) is 6 away and inside, (40, 40) is 10 away
    // and outside.
    EXPECT_TRUE(isRed(image.portPixel(40, 30)));
    EXPECT_TRUE(isRed(image.portPixel(46, 30)));
    EXPECT_FALSE(isRed(image.portPixel(40, 40)));
    EXPECT_TRUE(isRed(image.portPixel(12, 100)));
    EXPECT_FALSE(isRed(image.portPixel(22, 100)));
    EXPECT_TRUE(isRed(image.portPixel(28, 100)));
    EXPECT_FALSE(isRed(image.portPixel(12, 102)));

    // Must be asked with the same text, size, alignment and anchor as the text2d call above; no
    // font size was set there, so the default applies.
    const host::TextBox box = host::textBox("Hi!", MUIDrawManager::kDefaultFontSize, host::TextAlign::Center, 80, 60);
    EXPECT_NEAR((box.left + box.right) / 2.0, 80.0, 1.0);
    int inside = 0, outside = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            const auto p = image.portPixel(x, y);
            if (p[0] == 255 && p[1] == 255 && p[2] == 0) {
                // The box is half open: left and bottom belong to it, right and top do not.
                const bool in = x >= box.left && x < box.right && y >= box.bottom && y < box.top;
                (in ? inside : outside) += 1;
            }
        }
    }
    // The first check proves that glyphs were drawn, the second that the box really bounds them.
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(ViewportTest, PngReadsBackAndMissingFolderIsRefused) {
    frontCamera(false);
    run("viewport -size 32 24");
    run("polyCube -n box");
    const host::RgbaImage image = render(host::currentScene());
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("velmora_viewport_png" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "view.png").string();
    ASSERT_TRUE(host::writePng(image, file));
    int width = 0, height = 0, channels = 0;
    // Asking for 4 channels fixes the buffer at 32 * 24 * 4 = 3072 bytes, whatever the file holds,
    // so it can be compared with the image byte by byte.
    unsigned char* read = stbi_load(file.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 24);
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + 32 * 24 * 4), image.pixels);
    stbi_image_free(read);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left beside the picture";

    const std::string missing = (folder / "no_such_folder" / "view.png").string();
    // The writer must refuse and explain itself, not create the folder.
    const MStatus status = host::writePng(image, missing);
    EXPECT_FALSE(status);
    EXPECT_NE(std::string(status.errorString().asChar()).find("does not exist"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::remove_all(folder);
}

} // namespace
