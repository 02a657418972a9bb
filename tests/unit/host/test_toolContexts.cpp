// Tool contexts: a context command makes named contexts, setToolTo switches the current one (off, then
// on), the viewport command's mouse events reach it with their position, modifiers and pressure, its tool
// command goes on the undo queue when finalized, its feedback is asked for by snapshots, and the host
// turns it off and deletes it at reset and when its command is deregistered.
#include <host/application/Application.h>
#include <host/commands/CommandRegistry.h>
#include <host/commands/Commands.h>
#include <host/commands/ToolContexts.h>
#include <host/commands/UndoQueue.h>
#include <host/values/CommandResult.h>
#include <maya/MEvent.h>
#include <maya/MFrameContext.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxToolCommand.h>
#include <maya/MUIDrawManager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using host::Application;
using host::CommandEngine;
using host::CommandResult;
using host::ToolContexts;

namespace {

// Filled by every context in the order of its calls. It sits outside the fixture because the host
// creates the contexts through a factory that has no fixture to hand over.
std::vector<std::string> calls;
int undone = 0;

// Does no work of its own; it exists so that an undo of the finalized stroke can be counted.
class StrokeCommand : public MPxToolCommand {
public:
    MStatus doIt(const MArgList&) override { return MStatus::kSuccess; }
    MStatus undoIt() override {
        undone++;
        return MStatus::kSuccess;
    }
    bool isUndoable() const override { return true; }
};

// Builds one comparable line per event, such as "press 10 20 ctrl shift pen 0.50". Control comes
// before shift whatever order the script names them in, and the pen part appears only for tablet
// events.
std::string describe(const char* what, const MEvent& event) {
    short x = 0, y = 0;
    event.getPosition(x, y);
    std::string text = std::string(what) + " " + std::to_string(x) + " " + std::to_string(y);
    if (event.isModifierControl()) {
        text += " ctrl";
    }
    if (event.isModifierShift()) {
        text += " shift";
    }
    if (event.isTabletEvent()) {
        // to_string gives six decimals, so 0.5 becomes "0.500000" and is cut, not rounded, to
        // "0.50".
        text += " pen " + std::to_string(event.tabletPressure()).substr(0, 4);
    }
    return text;
}

class RecordingContext : public MPxContext {
public:
    void toolOnSetup(MEvent&) override { calls.push_back("on"); }
    void toolOffCleanup() override { calls.push_back("off"); }
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& draw, const MHWRender::MFrameContext&) override {
        calls.push_back(describe("press", event));
        // Each press makes a fresh command and overwrites the pointer to the previous one, which
        // by then belongs to the undo queue.
        stroke = newToolCommand();
        draw.beginDrawable();
        draw.circle2d(MPoint(5, 5), 2, true);
        draw.endDrawable();
        return MStatus::kSuccess;
    }
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        calls.push_back(describe("drag", event));
        return MStatus::kSuccess;
    }
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        calls.push_back(describe("release", event));
        // Finalizing hands the command to the undo queue, so the pointer must not be used
        // afterwards. Each release therefore needs its own press before it; a release before the
        // first press reports failure.
        return stroke != nullptr ? stroke->finalize() : MStatus(MStatus::kFailure);
    }
    MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        calls.push_back(describe("move", event));
        return MStatus::kSuccess;
    }
    MStatus drawFeedback(MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        calls.push_back("feedback");
        return MStatus::kSuccess;
    }
    ~RecordingContext() override { calls.push_back("deleted"); }

    MPxToolCommand* stroke = nullptr;
};

class RecordingContextCommand : public MPxContextCommand {
public:
    // The host takes ownership of the new context and deletes it, which the destructor's "deleted"
    // entry makes visible.
    MPxContext* makeObj() override { return new RecordingContext(); }
};

class ToolContextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        calls.clear();
        undone = 0;
        // The factory returns void*, so the object is first cast to MPxCommand*. Whoever casts the
        // pointer back must use that same base type, or the address could be wrong.
        ASSERT_TRUE(host::CommandRegistry::instance().add(
            "testContext", [] { return static_cast<void*>(static_cast<MPxCommand*>(new RecordingContextCommand)); },
            nullptr, "tests"));
        ASSERT_TRUE(host::CommandRegistry::instance().add(
            "testStroke", [] { return static_cast<void*>(static_cast<MPxCommand*>(new StrokeCommand)); }, nullptr,
            "tests"));
        // Pairs the two names, so that newToolCommand in a testContext context creates a
        // StrokeCommand.
        ToolContexts::instance().registerContextCommand("testContext", "testStroke");
    }
    void TearDown() override {
        // Reset comes first, while the commands are still registered, so the contexts are gone
        // before their factories are removed.
        app.reset();
        ToolContexts::instance().deregisterContextCommand("testContext");
        host::CommandRegistry::instance().remove("testContext");
        host::CommandRegistry::instance().remove("testStroke");
        app.setConsoleEcho(true);
    }

    // A failed command is recorded with its text but does not stop the test; the result text is
    // returned either way.
    std::string run(const std::string& text) {
        CommandResult result;
        EXPECT_TRUE(CommandEngine::instance().execute(text, &result, true)) << text;
        return result.text();
    }
    void refuse(const std::string& text) { EXPECT_FALSE(CommandEngine::instance().execute(text, nullptr, true)) << text; }

    Application& app = Application::instance();
};

} // namespace

TEST_F(ToolContextsTest, EventsReachTheCurrentToolAndItsStrokeIsOneUndoStep) {
    EXPECT_EQ(run("testContext"), "testContext1");
    // Creating a context does not select it: the host's selection tool stays current until
    // setToolTo.
    EXPECT_EQ(run("currentCtx"), "selectSuperContext");
    run("setToolTo testContext1");
    EXPECT_EQ(run("currentCtx"), "testContext1");
    EXPECT_EQ(ToolContexts::instance().current()->stringClassName(), MString("testContext"));

    // The mouse events are played in the order written. The modifiers and the pressure come last
    // in the command, yet apply to every event in it, the move included.
    run("viewport -size 64 48 -move 3 4 -press 10 20 -drag 12 22 -drag 14 24 -release 14 24 -modifiers \"ctrl, shift\" "
        "-pressure 0.5");
    const std::vector<std::string> expected{"on",
                                            "move 3 4 ctrl shift pen 0.50",
                                            "press 10 20 ctrl shift pen 0.50",
                                            "drag 12 22 ctrl shift pen 0.50",
                                            "drag 14 24 ctrl shift pen 0.50",
                                            "release 14 24 ctrl shift pen 0.50"};
    EXPECT_EQ(calls, expected);
    run("undo");
    EXPECT_EQ(undone, 1) << "the finalized tool command is the undo step";

    // A snapshot asks the current tool for its feedback.
    const std::filesystem::path picture = std::filesystem::path(testing::TempDir()) / ("velmora_tool_feedback" + std::to_string(getpid()) + ".png");
    calls.clear();
    run("viewport -snapshot \"" + picture.string() + "\"");
    // Exactly one entry: the snapshot asks for feedback once and neither switches the tool nor
    // sends it mouse events.
    EXPECT_EQ(calls, std::vector<std::string>{"feedback"});
    std::filesystem::remove(picture);

    // Back to the host's selection tool: off, and events reach nobody.
    calls.clear();
    run("setToolTo selectSuperContext");
    // The command must still succeed although no recording context is there to receive the events.
    run("viewport -press 1 1 -release 1 1");
    EXPECT_EQ(calls, std::vector<std::string>{"off"});
}

TEST_F(ToolContextsTest, RefusalsResetAndDeregistration) {
    run("testContext");
    run("testContext");
    // Refused in turn: an unknown context, a missing name, a press with one coordinate, an unknown
    // modifier and a pressure above 1.
    refuse("setToolTo noSuchContext");
    refuse("setToolTo");
    refuse("viewport -press 1");
    refuse("viewport -press 1 1 -modifiers \"ctrl,meta\"");
    refuse("viewport -press 1 1 -pressure 2");
    EXPECT_EQ(run("currentCtx"), "selectSuperContext");
    EXPECT_TRUE(calls.empty());

    run("setToolTo testContext2");
    run("setToolTo testContext1");
    // The second switch turns testContext2 off before testContext1 comes on.
    EXPECT_EQ(calls, (std::vector<std::string>{"on", "off", "on"}));

    // A reset turns the current tool off and deletes every context.
    calls.clear();
    app.reset();
    // Two contexts exist but only one is current, hence a single "off" ahead of the two deletions.
    EXPECT_EQ(calls, (std::vector<std::string>{"off", "deleted", "deleted"}));
    EXPECT_EQ(ToolContexts::instance().find("testContext1"), nullptr);

    // Deregistering the context command does the same for its contexts.
    EXPECT_EQ(run("testContext"), "testContext1");
    run("setToolTo testContext1");
    calls.clear();
    ToolContexts::instance().deregisterContextCommand("testContext");
    EXPECT_EQ(calls, (std::vector<std::string>{"off", "deleted"}));
    // Registers the pair again, because TearDown deregisters it once more.
    ToolContexts::instance().registerContextCommand("testContext", "testStroke");
}

TEST_F(ToolContextsTest, AFinalizedStrokeBelongsToTheUndoQueueAloneAndTheNextStrokeStartsClean) {
    run("testContext");
    run("setToolTo testContext1");
    run("viewport -size 64 48 -press 10 20 -release 10 20");
    // The queue deletes the finalized command; the context must not touch it again when it makes the
    // next one (ASan reads a use after free here otherwise).
    host::UndoQueue::instance().flush();
    calls.clear();
    run("viewport -press 10 20 -release 10 20");
    // Without -modifiers and -pressure the events carry neither keys nor tablet data, so the lines
    // end at the position.
    EXPECT_EQ(calls, (std::vector<std::string>{"press 10 20", "release 10 20"}));
    run("undo");
    // The flush dropped the first stroke without undoing it, so only the second one is counted.
    EXPECT_EQ(undone, 1);
}
