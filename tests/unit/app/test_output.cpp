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

rapidjson::Document parseJson(const std::string& line) {
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(line.c_str(), line.size());
    EXPECT_FALSE(document.HasParseError()) << line;
    return document;
}

StatementOutcome okOutcome(const std::string& text, CommandResult result) {
    StatementOutcome outcome;
    outcome.text = text;
    outcome.result = std::move(result);
    return outcome;
}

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
        EXPECT_EQ(line, std::string("{\"statement\":\"cmd\",\"status\":\"ok\",\"result\":") + c.json + "}");
    }
}

TEST(OutputJson, DoublesReadBackExactly) {
    const double value = 0.1 + 0.2;
    const rapidjson::Document document =
        parseJson(velmora::statementJson(okOutcome("x", CommandResult::ofDouble(value))));
    EXPECT_EQ(document["result"].GetDouble(), value);
}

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
    event.module = "callbacks";
    event.args = {"1", "skin \"one\""};
    EXPECT_EQ(velmora::callbackJson(event),
              "{\"event\":\"callback\",\"name\":\"paintToolStarted\",\"args\":[\"1\",\"skin \\\"one\\\"\"]}");
}

TEST(OutputJson, AnyTextGivesValidJsonThatReadsBack) {
    std::string controls = "tab\tnew\nline\r bell\a quote\" backslash\\ slash/ nul";
    controls += '\0';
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
        ASSERT_TRUE(document.IsObject());
        const rapidjson::Value& message = document["message"];
        EXPECT_EQ(std::string(message.GetString(), message.GetStringLength()), c.readBack);
    }
}

TEST(OutputHuman, ResultsOnStandardOutputProblemsOnStandardError) {
    std::ostringstream out;
    std::ostringstream err;
    velmora::Output output(false, out, err);
    output.statement(okOutcome("polyCylinder", CommandResult::ofStrings({"pCylinder1", "polyCylinder1"})));
    output.statement(okOutcome("getAttr a.tx", CommandResult::ofDouble(1.5)));
    output.statement(okOutcome("select a", CommandResult()));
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
