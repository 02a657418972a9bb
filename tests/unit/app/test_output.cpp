// The program's output: JSON lines for statements, messages and callbacks (typed, valid for any text)
// and the host's console form.
#include "Output.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using host::CallbackEvent;
using host::CommandResult;
using host::LogEntry;
using host::MessageKind;
using host::StatementOutcome;

namespace {

// The full precision flag matters: RapidJSON's default number parsing may be off in the last
// digits, which would break the exact comparison in DoublesReadBackExactly. A syntax error is
// recorded as a test failure, but the document is returned all the same.
rapidjson::Document parseJson(const std::string& line) {
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(line.c_str(), line.size());
    EXPECT_FALSE(document.HasParseError()) << line;
    return document;
}

// The outcome's ok flag is not set here; the tests rely on a new StatementOutcome counting as
// successful.
StatementOutcome okOutcome(const std::string& text, CommandResult result) {
    StatementOutcome outcome;
    outcome.text = text;
    outcome.result = std::move(result);
    return outcome;
}

// JSON has no NaN or infinity, so these become null, and inside a list only the element concerned
// does. 2.0 keeps its decimal point so that a reader can tell it from an integer, and an empty
// list stays [] where a missing result is null.
TEST(OutputJson, StatementResultsAreTyped) {
    const struct {
        CommandResult result;
        const char* json;
    } cases[] = {
        {CommandResult(), "null"},
        {CommandResult::ofBool(true), "true"},
        {CommandResult::ofInt(-3), "-3"},
        {CommandResult::ofDouble(0.5), "0.5"},
        {CommandResult::ofDouble(2.0), "2.0"},
        {CommandResult::ofDouble(std::numeric_limits<double>::quiet_NaN()), "null"},
        {CommandResult::ofString("pCylinder1"), "\"pCylinder1\""},
        {CommandResult::ofInts({1, 2}), "[1,2]"},
        {CommandResult::ofDoubles({0.1, -std::numeric_limits<double>::infinity()}), "[0.1,null]"},
        {CommandResult::ofStrings({"a", "b c"}), "[\"a\",\"b c\"]"},
        {CommandResult::ofStrings({}), "[]"},
    };
    for (const auto& c : cases) {
        const std::string line = velmora::statementJson(okOutcome("cmd", c.result));
        // The whole line is compared, so key order and the absence of spaces are fixed too. For
        // the integers 1 and 2 it is {"statement":"cmd","status":"ok","result":[1,2]}, with no
        // message key on success.
        EXPECT_EQ(line, std::string("{\"statement\":\"cmd\",\"status\":\"ok\",\"result\":") + c.json + "}");
    }
}

TEST(OutputJson, DoublesReadBackExactly) {
    // The sum is 0.30000000000000004, not 0.3, and takes 17 significant digits to write. Output
    // rounded to fewer digits would read back as a different double.
    const double value = 0.1 + 0.2;
    const rapidjson::Document document =
        parseJson(velmora::statementJson(okOutcome("x", CommandResult::ofDouble(value))));
    EXPECT_EQ(document["result"].GetDouble(), value);
}

// The result key stays, as null, when a statement fails, so a reader can look it up in either
// case; the message key comes in addition.
TEST(OutputJson, FailingStatementCarriesItsMessage) {
    StatementOutcome outcome;
    outcome.text = "setAttr nothing.tx 1";
    outcome.ok = false;
    outcome.message = "No object matches name: nothing.tx";
    EXPECT_EQ(velmora::statementJson(outcome),
              "{\"statement\":\"setAttr nothing.tx 1\",\"status\":\"error\",\"result\":null,"
              "\"message\":\"No object matches name: nothing.tx\"}");
}

TEST(OutputJson, MessagesAndCallbacks) {
    EXPECT_EQ(velmora::messageJson(LogEntry{MessageKind::Warning, "careful"}),
              "{\"event\":\"warning\",\"message\":\"careful\"}");
    EXPECT_EQ(velmora::messageJson(LogEntry{MessageKind::Error, "x"}),
              "{\"event\":\"error\",\"message\":\"x\"}");
    EXPECT_EQ(velmora::messageJson(LogEntry{MessageKind::Info, "y"}),
              "{\"event\":\"info\",\"message\":\"y\"}");
    CallbackEvent event;
    event.name = "paintToolStarted";
    // The module is set but must not appear in the JSON, which carries only the event kind, the
    // name and the arguments.
    event.module = "callbacks";
    // Arguments are written as strings, so "1" keeps its quotes, and the quotes within the second
    // one have to be escaped.
    event.args = {"1", "skin \"one\""};
    EXPECT_EQ(velmora::callbackJson(event),
              "{\"event\":\"callback\",\"name\":\"paintToolStarted\",\"args\":[\"1\",\"skin \\\"one\\\"\"]}");
}

TEST(OutputJson, AnyTextGivesValidJsonThatReadsBack) {
    std::string controls = "tab\tnew\nline\r bell\a quote\" backslash\\ slash/ nul";
    // The nul is appended on its own because a string built from a literal ends at the first nul
    // and would lose it.
    controls += '\0';
    // Characters of two, three and four bytes, which have to pass through unchanged.
    const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    const struct {
        std::string text;
        std::string readBack;
    } cases[] = {
        {controls, controls},
        {utf8, utf8},
        // Bytes that are not UTF-8 (a lone continuation, a truncated sequence, an overlong form, a
        // surrogate) become U+FFFD each.
        {"a\x80z", "a\xEF\xBF\xBDz"},
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        const rapidjson::Document document =
            parseJson(velmora::messageJson(LogEntry{MessageKind::Info, c.text}));
        // Looking up a member of something that is not an object is an error in RapidJSON, so the
        // test stops here if parsing failed.
        ASSERT_TRUE(document.IsObject());
        const rapidjson::Value& message = document["message"];
        // The length is passed explicitly because the first case contains a nul, where a plain C
        // string would end early.
        EXPECT_EQ(std::string(message.GetString(), message.GetStringLength()), c.readBack);
    }
}

// In console form a statement prints only its result, with list elements joined by spaces. One
// without a result, such as the select, prints nothing.
TEST(OutputHuman, ResultsOnStandardOutputProblemsOnStandardError) {
    std::ostringstream out;
    std::ostringstream err;
    velmora::Output output(false, out, err);
    output.statement(okOutcome("polyCylinder", CommandResult::ofStrings({"pCylinder1", "polyCylinder1"})));
    output.statement(okOutcome("getAttr a.tx", CommandResult::ofDouble(1.5)));
    output.statement(okOutcome("select a", CommandResult()));
    // A failed statement adds nothing to either stream; the error reaches the user as a separate
    // message, and printing it here too would show it twice.
    StatementOutcome failed;
    failed.ok = false;
    failed.message = "shown already through its error message";
    output.statement(failed);
    output.message(LogEntry{MessageKind::Info, "plain"});
    output.message(LogEntry{MessageKind::Warning, "w"});
    output.message(LogEntry{MessageKind::Error, "demo.mel line 3: e"});
    CallbackEvent event;
    event.name = "f";
    event.args = {"a", "b"};
    output.callback(event);
    EXPECT_EQ(out.str(),
              "// Result: pCylinder1 polyCylinder1 //\n// Result: 1.5 //\nplain\n// Callback: f(a, b) //\n");
    EXPECT_EQ(err.str(), "// Warning: w //\n// Error: demo.mel line 3: e //\n");
}

// In JSON form even errors go to the first stream, one object per line in the order of the calls,
// so a reader needs to follow just one stream.
TEST(OutputJson, EverythingGoesToStandardOutputInOrder) {
    std::ostringstream out;
    std::ostringstream err;
    velmora::Output output(true, out, err);
    output.message(LogEntry{MessageKind::Error, "e"});
    output.statement(okOutcome("s", CommandResult()));
    EXPECT_EQ(out.str(), "{\"event\":\"error\",\"message\":\"e\"}\n"
                         "{\"statement\":\"s\",\"status\":\"ok\",\"result\":null}\n");
    EXPECT_TRUE(err.str().empty());
}

} // namespace

namespace {

// A task of 1000 steps advanced one at a time, shown at once.
void runTask(velmora::Output& output, const std::string& title) {
    // The delay of 0.0 lets events through at once; with a long delay a task this quick would
    // report nothing.
    host::setProgressListener([&output](const host::ProgressEvent& event) { output.progress(event); }, 0.0);
    {
        // The task has its own scope because its end sends a last, finished event, which must
        // happen while the listener is still set.
        host::ProgressTask task(title, 1000);
        for (int step = 0; step < 1000; ++step) {
            task.advance();
        }
    }
    // The listener holds a reference to the caller's output, so it has to be removed before that
    // object goes away.
    host::setProgressListener(host::ProgressListener());
}

TEST(OutputProgress, LogsAndJsonGetATenthAtATimeATerminalOneLineRedrawn) {
    std::ostringstream out, err;
    velmora::Output log(false, out, err);
    runTask(log, "Opening big.ma");
    std::istringstream lines(err.str());
    std::vector<std::string> written;
    for (std::string line; std::getline(lines, line);) {
        written.push_back(line);
    }
    // The 1000 steps shrink to eleven lines, 0% to 100% in tenths, which puts 50% at index 5. The
    // finished event must not add a second 100% line.
    ASSERT_EQ(written.size(), 11u) << err.str();
    EXPECT_EQ(written.front(), "// Progress: Opening big.ma: 0% //");
    EXPECT_EQ(written[5], "// Progress: Opening big.ma: 50% //");
    EXPECT_EQ(written.back(), "// Progress: Opening big.ma: 100% //");
    EXPECT_TRUE(out.str().empty());

    std::ostringstream jsonOut, jsonErr;
    velmora::Output json(true, jsonOut, jsonErr);
    runTask(json, "Importing \"rig\".fbx");
    std::istringstream events(jsonOut.str());
    std::string first;
    std::getline(events, first);
    const rapidjson::Document start = parseJson(first);
    EXPECT_STREQ(start["event"].GetString(), "progress");
    EXPECT_STREQ(start["title"].GetString(), "Importing \"rig\".fbx");
    EXPECT_EQ(start["total"].GetUint64(), 1000u);
    EXPECT_FALSE(start["finished"].GetBool());
    // Starting from the first line keeps last parseable even if no other event follows; the
    // finished check below then fails cleanly.
    std::string last = first;
    for (std::string line; std::getline(events, line);) {
        last = line;
    }
    const rapidjson::Document end = parseJson(last);
    EXPECT_TRUE(end["finished"].GetBool());
    EXPECT_EQ(end["percent"].GetInt(), 100);
    EXPECT_TRUE(jsonErr.str().empty());

    // On a terminal: one line redrawn in place, ended when the work ends or a message comes between.
    std::ostringstream termOut, termErr;
    // The fourth argument selects the terminal form; the log above leaves it out and gets whole
    // lines.
    velmora::Output terminal(false, termOut, termErr, true);
    host::setProgressListener([&terminal](const host::ProgressEvent& event) { terminal.progress(event); }, 0.0);
    {
        host::ProgressTask task("Transfer", 4);
        task.advance(2);
        // The warning arrives while the progress line is still open, so a line break has to come
        // first or both would share a line.
        terminal.message(LogEntry{MessageKind::Warning, "a vertex has no match"});
        task.advance(2);
    }
    host::setProgressListener(host::ProgressListener());
    // The steps are 0% at the start, 50% after 2 of 4, a line break and the warning, then 100% on
    // a fresh line. The second 100% comes from the end of the task, which also closes the line.
    EXPECT_EQ(termErr.str(), "\rTransfer: 0%    \rTransfer: 50%    \n// Warning: a vertex has no match //\n"
                             "\rTransfer: 100%    \rTransfer: 100%    \n");
}

TEST(OutputProgress, QuickWorkIsNotShown) {
    std::vector<host::ProgressEvent> heard;
    // The listener collects raw events without an Output, so it is the host that holds back work
    // ending before the delay of 60.0. The test relies on the task finishing well within that.
    host::setProgressListener([&heard](const host::ProgressEvent& event) { heard.push_back(event); }, 60.0);
    {
        host::ProgressTask task("Opening small.ma", 10);
        task.advance(10);
    }
    host::setProgressListener(host::ProgressListener());
    EXPECT_TRUE(heard.empty());
}

} // namespace
