// The guard around the host's calls into the plug-in: what each kind of exception becomes, as the status
// the host receives and the error the user sees.
#include "core/StatusException.h"
#include "core/entryPoint.h"

#include <host/application/Application.h>
#include <maya/MString.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class EntryPointTest : public testing::Test {
protected:
    // The log belongs to a process-wide object, so it is emptied around each test.
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    std::vector<std::string> errors() const {
        // Keeps the text of error entries only, in the order logged, so other kinds of message
        // cannot disturb the comparisons.
        std::vector<std::string> texts;
        for (const host::LogEntry& entry : app.logEntries()) {
            if (entry.kind == host::MessageKind::Error) {
                texts.push_back(entry.text);
            }
        }
        return texts;
    }

    host::Application& app = host::Application::instance();
};

TEST_F(EntryPointTest, ExceptionsBecomeAFailedStatusAndAnError) {
    // Each row pairs a body with the status and error it should lead to. A returned failure passes
    // through silently, whereas a thrown exception is also shown to the user. An exception that
    // carries a success code is turned into kFailure, since the host would otherwise take the
    // aborted call for a completed one.
    const struct {
        const char* what;
        std::function<MStatus()> body;
        MStatus::MStatusCode code;
        const char* errorString; // the status's own message; null: the code's name
        const char* shown;       // the error shown; null: none
    } cases[] = {
        {"success", [] { return MStatus(MStatus::kSuccess); }, MStatus::kSuccess, nullptr, nullptr},
        {"failure returned, not thrown", [] { return MStatus(MStatus::kNotFound, "no such layer"); },
         MStatus::kNotFound, "no such layer", nullptr},
        {"StatusException keeps its status",
         []() -> MStatus { throwStatusException("layer not found", MStatus::kInvalidParameter); },
         MStatus::kInvalidParameter, nullptr, "Velmora: testing: layer not found"},
        {"StatusException holding a success still fails",
         []() -> MStatus { throwStatusException("half done", MStatus::kSuccess); }, MStatus::kFailure,
         "half done", "Velmora: testing: half done"},
        {"std::bad_alloc", []() -> MStatus { throw std::bad_alloc(); }, MStatus::kFailure, "std::bad_alloc",
         "Velmora: testing: std::bad_alloc"},
        {"other std::exception", []() -> MStatus { throw std::out_of_range("vertex 9 of 4"); },
         MStatus::kFailure, "vertex 9 of 4", "Velmora: testing: vertex 9 of 4"},
        {"anything else", []() -> MStatus { throw 42; }, MStatus::kFailure, "an unknown error occurred",
         "Velmora: testing: an unknown error occurred"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Errors of earlier rows would otherwise still be in the log and break the exact
        // comparison below.
        app.clearLog();
        // The label given here reappears in the shown text, between the plug-in name and the
        // message: "Velmora: testing: half done".
        const MStatus status = runEntryPoint("testing", c.body);
        EXPECT_EQ(status.statusCode(), c.code);
        if (c.errorString != nullptr) {
            EXPECT_EQ(status.errorString(), MString(c.errorString));
        } else {
            // Building a status from the bare code gives the default text to compare with, so the
            // test does not spell out the host's wording.
            EXPECT_EQ(status.errorString(), MStatus(c.code).errorString());
        }
        // A null entry expects an empty list, so an unwanted error fails the row just as a missing
        // one does.
        EXPECT_EQ(errors(),
                  c.shown != nullptr ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
    }
}

TEST_F(EntryPointTest, ABodyWithoutResultSucceedsUnlessItThrows) {
    int calls = 0;
    // The body returns nothing, so completing without an exception is what counts as success.
    EXPECT_EQ(runEntryPoint("testing", [&] { calls++; }), MStatus::kSuccess);
    EXPECT_EQ(runEntryPoint("testing", [&] { throw std::runtime_error("stopped"); }), MStatus::kFailure);
    EXPECT_EQ(calls, 1);
    // Exactly one entry is expected, which also shows that the successful first call logged no
    // error.
    EXPECT_EQ(errors(), std::vector<std::string>{"Velmora: testing: stopped"});
}

} // namespace
