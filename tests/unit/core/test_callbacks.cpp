/*
 * Checks that each notification reaches the script side as a named call with the right arguments.
 * The tests call Callbacks functions, the simulated host application records the resulting events,
 * and those are compared with values built by call(). Arguments travel as script text, so quoting
 * has to survive a full round trip. Answers and failures are planted in the host beforehand,
 * through setResult, setHandler and setCommandRunner.
 */
#include "core/callbacks.h"

#include <host/application/Application.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CallbacksTest : public ::testing::Test {
protected:
    // The application object is shared by the whole process, so it is reset before and after each
    // test to keep recorded events and planted answers from leaking.
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    std::vector<host::CallbackEvent> events() const { return app.callbackEvents(); }

    host::Application& app = host::Application::instance();
};

host::CallbackEvent call(std::string name, std::vector<std::string> args = {}) {
    return host::CallbackEvent{std::move(name), "pluginCallbacks", std::move(args)};
}

} // namespace

TEST_F(CallbacksTest, NotificationsCallTheInterfaceModule) {
    Callbacks::currentPaintTargetChanged();
    Callbacks::toolSettingsChanged();
    Callbacks::paintToolStarted();
    Callbacks::paintToolStopped();
    Callbacks::initializeInfluencesMirrorMapping("skinCluster1");
    Callbacks::displayNodeCreated("vlm2MeshDisplay1");

    const std::vector<host::CallbackEvent> expected = {
        call("currentPaintTargetChanged"),
        call("tool_settings_changed"),
        call("paintToolStarted"),
        call("paintToolStopped"),
        call("initializeInfluencesMirrorMapping", {"skinCluster1"}),
        call("display_node_created", {"vlm2MeshDisplay1"}),
    };
    EXPECT_EQ(events(), expected);
    EXPECT_TRUE(app.logEntries().empty());
}

TEST_F(CallbacksTest, FormatArgsQuotesAndSeparates) {
    EXPECT_EQ(Callbacks::formatArgs({}), MString(""));
    EXPECT_EQ(Callbacks::formatArgs({"a"}), MString("\"a\""));
    EXPECT_EQ(Callbacks::formatArgs({"a", "b"}), MString("\"a\", \"b\""));
    // A quote inside an argument cannot end the string literal and turn the rest into code.
    EXPECT_EQ(Callbacks::formatArgs({"a\"); evil(\""}), MString("\"a\\\"); evil(\\\"\""));

    // The event holds the arguments as the host parsed them, so this proves that quotes and a
    // trailing backslash come back unchanged.
    Callbacks::runCallback("display_node_created", Callbacks::formatArgs({"x\"); evil(\"", "y\\"}));
    EXPECT_EQ(events(),
              (std::vector<host::CallbackEvent>{call("display_node_created", {"x\"); evil(\"", "y\\"})}));
}

TEST_F(CallbacksTest, StylusPressureReadsTheInterfaceAnswer) {
    struct Case {
        const char* answer;
        float pressure;
    };
    // An answer that is not a number, or is empty, reads as zero pressure.
    for (const Case& c :
         {Case{"0.75", 0.75f}, Case{"1", 1.0f}, Case{"", 0.0f}, Case{"None", 0.0f}, Case{"pressure", 0.0f}}) {
        app.setResult("getStylusIntensity", c.answer);
        EXPECT_FLOAT_EQ(Callbacks::getStylusPressure(), c.pressure) << c.answer;
    }
    EXPECT_EQ(events().back(), call("getStylusIntensity"));
}

TEST_F(CallbacksTest, AFailingInterfaceDoesNotStopTheCaller) {
    // A handler that fails stands for a missing or broken script module: the notification is still
    // made and the caller carries on.
    app.setCommandRunner([](const MString&) { return MStatus(MStatus::kFailure); });
    app.setHandler("paintToolStarted", "error \"no module\"");
    Callbacks::paintToolStarted();
    EXPECT_EQ(events().size(), 1u);
    // The runner is removed here, once the failing call has been observed.
    app.setCommandRunner(nullptr);
}
