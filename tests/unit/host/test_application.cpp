/*
 * Drives the host application the way a plug-in does, through MGlobal's display and Python calls,
 * then reads back its message log and callback events. Script text is split into calls; a call
 * that runs is recorded as an event, may start a registered handler through the command runner,
 * and the last one may supply the string result. The application is one object for the whole
 * process, so the fixture clears it before and after each test. Most failure tests expect exactly
 * one logged error beside the failed status.
 */
#include <host/application/Application.h>
#include <maya/MGlobal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using host::Application;
using host::CallbackEvent;
using host::LogEntry;
using host::MessageKind;
using testing::ElementsAre;
using testing::StartsWith;

namespace {

// Every test starts from an empty, silent application and leaves it that way.
class ApplicationTest : public testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override {
        clean();
        // Has to follow clean(), which turns the echo off.
        app.setConsoleEcho(true);
    }
    // reset() alone is not enough, as the command runner outlives it. Listeners and runners set by
    // the tests capture local variables by reference, so they must be gone before the next test
    // sends a message or runs a handler.
    void clean() {
        app.reset();
        app.setOutputListener({});
        app.setCommandRunner({});
        app.setConsoleEcho(false);
    }

    // Picks the error entries only, so info and warning messages do not disturb the counts the
    // tests make.
    std::vector<std::string> errors() const {
        std::vector<std::string> texts;
        for (const LogEntry& entry : app.logEntries()) {
            if (entry.kind == MessageKind::Error) {
                texts.push_back(entry.text);
            }
        }
        return texts;
    }

    Application& app = Application::instance();
};

} // namespace

// ---- log ----

TEST_F(ApplicationTest, DisplayedMessagesAreLoggedInOrderAndCleared) {
    MGlobal::displayInfo("hello");
    MGlobal::displayWarning("careful");
    MGlobal::displayError("broken");
    EXPECT_THAT(app.logEntries(),
                ElementsAre(LogEntry{MessageKind::Info, "hello"}, LogEntry{MessageKind::Warning, "careful"},
                            LogEntry{MessageKind::Error, "broken"}));
    app.clearLog();
    EXPECT_TRUE(app.logEntries().empty());
}

TEST_F(ApplicationTest, ConsoleOutputUsesTheHostFormUnlessAListenerTakesIt) {
    app.setConsoleEcho(true);
    testing::internal::CaptureStdout();
    // Both streams are captured because info goes to stdout as plain text, while warnings and
    // errors go to stderr in comment form.
    testing::internal::CaptureStderr();
    MGlobal::displayInfo("note");
    MGlobal::displayWarning("careful");
    MGlobal::displayError("broken");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "note\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "// Warning: careful //\n// Error: broken //\n");

    std::vector<LogEntry> heard;
    // The second member, for callback events, stays null: only messages are heard. The echo is
    // still on here, so the empty stderr below shows that the listener replaces the console
    // output.
    app.setOutputListener({[&](const LogEntry& entry) { heard.push_back(entry); }, nullptr});
    testing::internal::CaptureStderr();
    MGlobal::displayWarning("quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_THAT(heard, ElementsAre(LogEntry{MessageKind::Warning, "quiet"}));
    // Three messages from the first part and this one: a listener takes over the console output,
    // not the log.
    EXPECT_EQ(app.logEntries().size(), 4u);

    app.setOutputListener({});
    app.setConsoleEcho(false);
    testing::internal::CaptureStderr();
    MGlobal::displayError("silenced");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ApplicationTest, ListenerMayDisplayMessagesItself) {
    int depth = 0;
    app.setOutputListener({[&](const LogEntry& entry) {
                               // Stops the recursion. The outer message sees depth 0 and displays
                               // the echo; the echo comes back in with depth 1 and displays
                               // nothing, which leaves two log entries.
                               if (depth++ == 0) {
                                   MGlobal::displayInfo("echo of " + MString(entry.text.c_str()));
                               }
                           },
                           nullptr});
    MGlobal::displayWarning("w");
    ASSERT_EQ(app.logEntries().size(), 2u);
    EXPECT_EQ(app.logEntries()[1].text, "echo of w");
}

// ---- script bridge: what it reads ----

struct CallCase {
    const char* text;
    // Everything before the last dot of the called name, so a.b.c() gives a.b, and a plain f()
    // gives an empty module.
    const char* module;
    const char* name;
    // Strings arrive without quotes and with escapes resolved; numbers and names keep their
    // spelling, so -1.5e3 stays that text.
    std::vector<std::string> args;
};

TEST_F(ApplicationTest, BridgeRecordsTheCallsItReads) {
    // Edge cases worth keeping: a trailing comma adds no argument, while f('') has one empty
    // argument; imports produce no event; semicolons in strings or comments do not split
    // statements; an unknown escape such as \q keeps its backslash.
    const CallCase cases[] = {
        {"from Velmora2 import pluginCallbacks; pluginCallbacks.paintToolStarted()",
         "pluginCallbacks",
         "paintToolStarted",
         {}},
        {"from Velmora2 import pluginCallbacks; pluginCallbacks.display_node_created(\"mesh;Display1\")",
         "pluginCallbacks",
         "display_node_created",
         {"mesh;Display1"}},
        {"f('it\\'s', \"a\\\\b\\n\", -1.5e3, .5, True, None, someName, x.y)",
         "",
         "f",
         {"it's", "a\\b\n", "-1.5e3", ".5", "True", "None", "someName", "x.y"}},
        {"a.b.c( 1 , 'two', )", "a.b", "c", {"1", "two"}},
        {"import os\nimport a.b as c  # comment; with a semicolon\nos.getcwd()\n", "os", "getcwd", {}},
        {"f(\"#not a comment\", '\"', \"'\", '\\q')", "", "f", {"#not a comment", "\"", "'", "\\q"}},
        {"f(1,\n  2)", "", "f", {"1", "2"}},
        {"f('')", "", "f", {""}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.text);
        app.reset();
        ASSERT_EQ(MGlobal::executePythonCommand(c.text), MStatus::kSuccess);
        const std::vector<CallbackEvent> events = app.callbackEvents();
        // An assertion that ends the test, because events[0] below must exist.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].module, c.module);
        EXPECT_EQ(events[0].name, c.name);
        EXPECT_EQ(events[0].args, c.args);
        EXPECT_TRUE(app.logEntries().empty());
    }
}

TEST_F(ApplicationTest, BridgeReportsTextItCannotRunAsAScriptError) {
    // Text without a single call fails too, be it empty, only separators or only an import. The
    // last case shows that the whole text is read before anything runs: ok() is well formed, yet
    // it leaves no event because bad( does not parse.
    const char* cases[] = {
        "",
        "   ;  ; ",
        "import pluginCallbacks",
        "f(",
        "f)",
        "f('abc)",
        "f(\"a\\\")",
        "f('a\nb')",
        "f(1 2)",
        "f(1,,2)",
        "1 + 2",
        "f(g(1))",
        "f(x=1)",
        "f() extra",
        "f() g()",
        "f.(1)",
        "f(1.2.3)",
        "f(1e)",
        "f(12abc)",
        "f(-)",
        "f(1; 2)",
        "print 'hello'",
        "f([1, 2])",
        "ok(); bad(",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        app.reset();
        EXPECT_EQ(MGlobal::executePythonCommand(text), MStatus::kFailure);
        EXPECT_TRUE(app.callbackEvents().empty());
        const std::vector<std::string> logged = errors();
        // One error for the whole text, however many statements it holds.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_THAT(logged[0], StartsWith("Script bridge: cannot run"));
        EXPECT_NE(logged[0].find(text), std::string::npos);
    }
}

TEST_F(ApplicationTest, BridgeSurvivesArbitraryInput) {
    // Pseudo-random text from the characters that matter to the reader; the sanitizers check
    // that no input reads out of bounds, and the outcome must always be consistent.
    const std::string alphabet = "ab_.1e-+()'\"\\,;# \n\tTx=\xc3\xa9";
    // A fixed seed gives the same 3000 texts on every run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Lengths cycle from 0 to 39, so each length, the empty text included, is tried 75 times.
        const int length = round % 40;
        for (int i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            // Uses the upper half of the state, since the low bits of a generator that wraps at a
            // power of two repeat after short periods. The two bytes of the accented letter are
            // drawn separately, so broken UTF-8 occurs as well.
            text += alphabet[(state >> 16) % alphabet.size()];
        }
        app.reset();
        const MStatus status = MGlobal::executePythonCommand(text.c_str());
        // With no handler set, success has to mean at least one recorded call and failure none at
        // all.
        EXPECT_EQ(status.error(), app.callbackEvents().empty()) << text;
    }
    // Long and deeply nested input is handled in one pass.
    const std::string deep = std::string(200000, '(') + std::string(200000, ')');
    // A reader that recursed once per parenthesis could run out of stack on these 400000
    // characters.
    EXPECT_EQ(MGlobal::executePythonCommand(deep.c_str()), MStatus::kFailure);
    const std::string longCall = "f('" + std::string(1000000, 'x') + "')";
    EXPECT_EQ(MGlobal::executePythonCommand(longCall.c_str()), MStatus::kSuccess);
}

// ---- script bridge: results, handlers, listener ----

TEST_F(ApplicationTest, StringResultComesFromTheLastCallsRegisteredResult) {
    const char* stylus = "from Velmora2 import pluginCallbacks; pluginCallbacks.getStylusIntensity()";
    // Starts as a failure, so that the success checked below must have been written by the call.
    MStatus status = MStatus::kFailure;
    // A call without a registered result succeeds with an empty string; only the status tells this
    // from a failure.
    EXPECT_EQ(MGlobal::executePythonCommandStringResult(stylus, false, false, &status), "");
    EXPECT_EQ(status, MStatus::kSuccess);

    app.setResult("getStylusIntensity", "0.75");
    app.setResult("other", "wrong");
    EXPECT_EQ(MGlobal::executePythonCommandStringResult(stylus, false, false, &status), "0.75");
    EXPECT_EQ(status, MStatus::kSuccess);
    // other() has a result as well, but the last call decides. Results are found by the bare name,
    // so the same entry serves calls with and without a module.
    EXPECT_EQ(MGlobal::executePythonCommandStringResult("other(); getStylusIntensity()"), "0.75");

    EXPECT_EQ(MGlobal::executePythonCommandStringResult("getStylusIntensity(", false, false, &status), "");
    EXPECT_EQ(status, MStatus::kFailure);

    app.setResult("getStylusIntensity", "");
    EXPECT_EQ(MGlobal::executePythonCommandStringResult(stylus), "");
}

TEST_F(ApplicationTest, HandlersRunThroughTheCommandRunner) {
    app.setHandler("paintToolStarted", "echo \"started\"");
    app.setHandler("broken", "fail");

    // Without a runner a handled call is only recorded.
    EXPECT_EQ(MGlobal::executePythonCommand("m.paintToolStarted()"), MStatus::kSuccess);
    EXPECT_EQ(app.callbackEvents().size(), 1u);

    std::vector<std::string> ran;
    app.setCommandRunner([&](const MString& command) {
        ran.push_back(command.asChar());
        return command == "fail" ? MStatus(MStatus::kFailure) : MStatus(MStatus::kSuccess);
    });
    // Drops the event of the first part, so the count below covers this script alone.
    app.clearCallbackEvents();
    EXPECT_EQ(MGlobal::executePythonCommand("unhandled(); m.paintToolStarted(); m.paintToolStarted()"),
              MStatus::kSuccess);
    EXPECT_THAT(ran, ElementsAre("echo \"started\"", "echo \"started\""));
    // unhandled() is recorded like the others but starts no command, hence three events and two
    // commands.
    EXPECT_EQ(app.callbackEvents().size(), 3u);

    // A failing handler fails the script, like a script that raised; later calls do not run.
    ran.clear();
    app.clearCallbackEvents();
    // Belongs to the call that is never reached, so the empty string below shows that a failed
    // script returns no result.
    app.setResult("paintToolStarted", "value");
    MStatus status;
    EXPECT_EQ(
        MGlobal::executePythonCommandStringResult("broken(); paintToolStarted()", false, false, &status), "");
    EXPECT_EQ(status, MStatus::kFailure);
    EXPECT_THAT(ran, ElementsAre("fail"));
    // The event is that of broken() itself: a call is recorded even when its handler fails.
    EXPECT_EQ(app.callbackEvents().size(), 1u);

    // An empty command removes the handler, so the call below succeeds without reaching the
    // runner.
    app.setHandler("paintToolStarted", "");
    ran.clear();
    EXPECT_EQ(MGlobal::executePythonCommand("paintToolStarted()"), MStatus::kSuccess);
    EXPECT_TRUE(ran.empty());
}

TEST_F(ApplicationTest, HandlerThatCallsBackIntoTheBridgeEndsInAnError) {
    app.setHandler("loop", "loop");
    int runs = 0;
    app.setCommandRunner([&](const MString&) {
        ++runs;
        // Each run re-enters the bridge with the same handled call, so only the bridge's own
        // nesting limit ends the chain.
        return MGlobal::executePythonCommand("loop()");
    });
    EXPECT_EQ(MGlobal::executePythonCommand("loop()"), MStatus::kFailure);
    EXPECT_GT(runs, 1);
    // The bounds require some nesting and an early stop without fixing the exact limit.
    EXPECT_LT(runs, 100);
    // Only the level that hits the limit logs; the outer levels pass the failure on without adding
    // errors.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_THAT(errors()[0], StartsWith("Script bridge: callbacks nested too deeply"));
}

TEST_F(ApplicationTest, HandlerThatThrowsIsReportedNotPropagated) {
    app.setHandler("f", "anything");
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    app.setCommandRunner([](const MString&) -> MStatus { throw std::runtime_error("engine broke"); });
    EXPECT_EQ(MGlobal::executePythonCommand("f()"), MStatus::kFailure);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("engine broke"), std::string::npos);
}

TEST_F(ApplicationTest, CallbackEventsReachTheListenerInTheHostForm) {
    std::vector<std::string> lines;
    // Both listeners append to one vector, so the order between messages and callback events can
    // be checked.
    app.setOutputListener({[&](const LogEntry& entry) { lines.push_back(host::consoleText(entry)); },
                           [&](const CallbackEvent& event) { lines.push_back(host::consoleText(event)); }});
    app.setHandler("f", "handled");
    app.setCommandRunner([](const MString& command) {
        MGlobal::displayInfo(command);
        return MStatus(MStatus::kSuccess);
    });
    MGlobal::executePythonCommand("m.f('a', 1); g()");
    // The event of f comes before its handler's output, and g starts after that. The printed form
    // leaves out the module and the quotes: m.f('a', 1) becomes f(a, 1).
    EXPECT_THAT(lines, ElementsAre("// Callback: f(a, 1) //", "handled", "// Callback: g() //"));
    EXPECT_STREQ(host::messageKindName(MessageKind::Warning), "warning");
}

TEST_F(ApplicationTest, ResetClearsStateButKeepsConfiguration) {
    int runs = 0;
    app.setCommandRunner([&](const MString&) {
        ++runs;
        return MStatus(MStatus::kSuccess);
    });
    app.setHandler("f", "cmd");
    app.setResult("f", "r");
    MGlobal::executePythonCommand("f()");
    MGlobal::displayWarning("w");
    app.reset();
    EXPECT_TRUE(app.logEntries().empty());
    EXPECT_TRUE(app.callbackEvents().empty());
    // The handler and the result of f are both gone after the reset, so the call succeeds in
    // silence and runs stays at 1.
    EXPECT_EQ(MGlobal::executePythonCommandStringResult("f()"), "");
    EXPECT_EQ(runs, 1);
    // Only the handler is set again. That runs reaches 2 shows the runner from before the reset is
    // still in place.
    app.setHandler("f", "cmd");
    MGlobal::executePythonCommand("f()");
    EXPECT_EQ(runs, 2);
}
