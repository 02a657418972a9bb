// The viewport command: port size, camera choice and moves, framing, snapshots, its refusals, and the
// default camera that appears only once a view is used.
#include <host/application/Application.h>
#include <host/commands/Commands.h>
#include <host/files/SceneFile.h>
#include <host/graph/Scene.h>
#include <host/values/CommandResult.h>
#include <host/viewport/View.h>
#include <maya/M3dView.h>
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using host::Application;
using host::CommandEngine;
using host::CommandResult;

namespace {

class ViewportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        // One folder per test process: CTest may run tests of this fixture at the same time.
        folder = std::filesystem::path(testing::TempDir()) / ("velmora_viewport_command" + std::to_string(getpid()));
        // Clears anything an earlier process with the same id left behind before making the folder
        // anew.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
        std::filesystem::remove_all(folder);
    }

    // Returns the command's result for checking. If the command is refused, the failure text
    // includes the last log entry, which usually tells why.
    CommandResult run(const std::string& text) {
        CommandResult result;
        EXPECT_TRUE(CommandEngine::instance().execute(text, &result, true)) << text << ": " << lastMessage();
        return result;
    }

    // Expects a refusal and returns its message. The log is cleared first, so a message from an
    // earlier command cannot be taken for this one's.
    std::string fail(const std::string& text) {
        app.clearLog();
        EXPECT_FALSE(CommandEngine::instance().execute(text, nullptr, true)) << text;
        return lastMessage();
    }

    std::string lastMessage() const {
        const auto log = app.logEntries();
        return log.empty() ? std::string() : log.back().text;
    }

    std::string cameras() { return run("ls -type camera").text(); }

    // Binary mode keeps the bytes as they are, which matters because this also reads PNG files.
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Application& app = Application::instance();
    std::filesystem::path folder;
};

TEST_F(ViewportCommandTest, DefaultCameraAppearsOnlyWhenTheViewNeedsOne) {
    run("polyCube -n box");
    EXPECT_EQ(run("viewport -q -size").text(), "640 480");
    EXPECT_EQ(run("viewport -size 320 200").text(), "");
    EXPECT_EQ(run("viewport -q -size").text(), "320 200");
    EXPECT_EQ(cameras(), "") << "neither size flag needs a camera";

    // Even a query needs a camera and so creates the default one. The view answers with the
    // transform's name, while ls lists the shape.
    EXPECT_EQ(run("viewport -q -camera").text(), "persp");
    EXPECT_EQ(cameras(), "perspShape");
    EXPECT_EQ(run("xform -q -ws -t persp").text(), "28 21 28");
    // The new camera looks at the origin, so the origin falls on the centre of the 320 x 200 port.
    short x = 0, y = 0;
    ASSERT_TRUE(M3dView::active3dView().worldToView(MPoint::origin, x, y));
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
    run("viewport -q -camera");
    EXPECT_EQ(cameras(), "perspShape") << "made once";
}

TEST_F(ViewportCommandTest, RefusalsChangeNothing) {
    run("polyCube -n box");
    // A size other than the default, so the check in the loop can tell an untouched port from a
    // reset one.
    run("viewport -size 100 90");
    const std::string missingFolder = (folder / "missing" / "shot.png").string();
    // Several rows mix good flags with a bad one: "-size 200 200 -camera box" has a valid size
    // that must still not be applied. The command has to check everything before it changes
    // anything.
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"viewport -size 15 100 -shading flat", "16 to 8192"},
        {"viewport -size 100 8193", "16 to 8192"},
        {"viewport -size 200 200 -camera box", "'box' is not a camera"},
        {"viewport -camera nothing", "No object matches name: nothing"},
        {"viewport -shading glossy", "\"flat\" or \"smooth\""},
        {"viewport -position 1 2 3 -snapshot \"MISSING\"", "does not exist"},
        {"viewport -q -shading", "query -size or -camera"},
    };
    for (const auto& c : cases) {
        std::string command = c.command;
        // The table holds fixed strings but the path is known only at run time, so the 7 letters
        // of MISSING are swapped for it here.
        const std::size_t at = command.find("MISSING");
        if (at != std::string::npos) {
            command.replace(at, 7, missingFolder);
        }
        SCOPED_TRACE(command);
        EXPECT_NE(fail(command).find(c.message), std::string::npos) << lastMessage();
        EXPECT_EQ(run("viewport -q -size").text(), "100 90");
        // The refused -position row matters most here: it would need a camera, yet none may have
        // been created.
        EXPECT_EQ(cameras(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
    // With the box gone there is nothing to frame, so -fit has no bounds to work from.
    run("delete box");
    EXPECT_NE(fail("viewport -fit").find("no visible mesh"), std::string::npos);
}

TEST_F(ViewportCommandTest, LookAtPositionAndFitFrameTheMeshes) {
    run("polyCube -w 2 -h 2 -d 2 -n box");
    run("move 5 1 -3 box");
    run("viewport -size 200 100 -position 0 0 20 -lookAt 5 1 -3");
    M3dView view = M3dView::active3dView();
    short x = 0, y = 0;
    ASSERT_TRUE(view.worldToView(MPoint(5, 1, -3), x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // Port y grows upwards, so a point one unit above the target must get a larger y than the
    // centre's 50.
    ASSERT_TRUE(view.worldToView(MPoint(5, 2, -3), x, y));
    EXPECT_GT(y, 50) << "+Y stays up";

    run("viewport -position 30 40 -50");
    // Read before -fit, which may move the camera but not turn it.
    const std::string rotation = run("xform -q -ro persp").text();
    run("viewport -fit");
    EXPECT_EQ(run("xform -q -ro persp").text(), rotation) << "-fit keeps the orientation";
    ASSERT_TRUE(view.worldToView(MPoint(5, 1, -3), x, y));
    // The box's centre should come out in the middle of the port; one pixel is allowed for
    // rounding.
    EXPECT_NEAR(x, 100, 1);
    EXPECT_NEAR(y, 50, 1);
    MSelectionList list;
    list.add("boxShape");
    MDagPath shape;
    list.getDagPath(0, shape);
    MPointArray points;
    // World-space points need the DAG path, because the box's offset lives in its transform and
    // not in the shape.
    MFnMesh(shape).getPoints(points, MSpace::kWorld);
    for (unsigned int i = 0; i < points.length(); ++i) {
        ASSERT_TRUE(view.worldToView(points[i], x, y));
        // Every corner must fall inside the port, so -fit cannot pass by centring the box while
        // standing too close.
        EXPECT_TRUE(x >= 0 && x < 200 && y >= 0 && y < 100) << i;
    }
    const double distance = MPoint(5, 1, -3).distanceTo(MPoint(run("xform -q -ws -t persp").doubleValues[0],
                                                               run("xform -q -ws -t persp").doubleValues[1],
                                                               run("xform -q -ws -t persp").doubleValues[2]));
    // After -fit the centre of interest must be the distance from the camera to the box's centre
    // at (5, 1, -3).
    EXPECT_NEAR(run("getAttr perspShape.centerOfInterest").doubleValue, distance, 1e-6);

    // Camera moves are one undo step; the port is a view setting outside undo.
    run("undo");
    // One undo takes back -fit alone and returns to the position set before it. The queries run in
    // between must not have become undo steps, or the undo would hit one of them.
    EXPECT_EQ(run("xform -q -ws -t persp").text(), "30 40 -50");
    EXPECT_EQ(run("viewport -q -size").text(), "200 100");
}

TEST_F(ViewportCommandTest, SnapshotWritesThePictureAndNamesIt) {
    run("polySphere -n ball");
    const std::string file = (folder / "shot.png").string();
    // All flags go into one command, so the picture must use the new size, framing and shading.
    // The result is the path written.
    EXPECT_EQ(run("viewport -size 48 32 -fit -shading flat -snapshot \"" + file + "\"").text(), file);
    const std::string bytes = readFile(file);
    ASSERT_GT(bytes.size(), 8u);
    // A PNG starts with an 8-byte signature whose second to fourth bytes are these letters; the
    // length check before it makes sure there is more than the signature.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

TEST_F(ViewportCommandTest, CamerasSaveOnlyWhenTheViewWasUsed) {
    run("polyCube -n box");
    const std::filesystem::path before = folder / "before.ma";
    ASSERT_TRUE(host::saveScene(before.string()));
    // A .ma file is plain text, so searching it for the word is enough to show that no camera was
    // saved.
    EXPECT_EQ(readFile(before).find("camera"), std::string::npos);

    run("viewport -q -camera");
    // A changed value shows that the camera's attributes are saved, not just its name.
    run("setAttr perspShape.focalLength 50");
    // The second round saves the scene that the first one reopened, so the .mb file holds a camera
    // that has already been through the .ma file.
    for (const char* name : {"with_camera.ma", "with_camera.mb"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = folder / name;
        ASSERT_TRUE(host::saveScene(path.string()));
        // Empties the application, so what is found afterwards can only come from the file.
        app.reset();
        ASSERT_TRUE(host::openScene(path.string()));
        EXPECT_EQ(cameras(), "perspShape");
        EXPECT_EQ(run("getAttr perspShape.focalLength").doubleValue, 50.0);
        // The reopened camera is the view's: no second default camera is made.
        EXPECT_EQ(run("viewport -q -camera").text(), "persp");
        EXPECT_EQ(cameras(), "perspShape");
    }
}

} // namespace
