/*
 * Checks the script parser by turning its results into short strings and comparing them with
 * tables of expected output. Text goes through parse in the helper parsed, whose statements are
 * rendered by the two mutually recursive describe overloads; a failed parse is rendered as a
 * string too, so success and error cases share one table type. Positions, the raw statement text,
 * parsing from an offset and the round trip through quote are checked directly on the parser's
 * structures, because describe leaves positions out.
 */
#include <host/script/ScriptParser.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using host::script::Argument;
using host::script::parse;
using host::script::ParseError;
using host::script::Statement;
using Kind = host::script::Argument::Kind;

namespace {

// A statement in a compact form: "$x=cmd W:a F:-f S:text N:1 V:y C:[ls W:b] A:{N:1, S:a}".
std::string describe(const Argument& argument);

std::string describe(const Statement& statement) {
    std::string text;
    // An assignment without a value stops after this prefix, so "int $count;" renders as "$count="
    // and its declared type does not appear.
    if (!statement.assignTo.empty()) {
        text += "$" + statement.assignTo + "=";
    }
    text += statement.command;
    for (const Argument& argument : statement.args) {
        // The separator is dropped right after the assignment prefix because a plain value has no
        // command name before it: "$x=3" gives "$x=N:3", while "echo $x$y" gives "echo V:x V:y".
        text += (text.empty() || text.back() == '=' ? "" : " ") + describe(argument);
    }
    return text;
}

// Nested commands and lists recurse, so the result shows the whole tree. Text is copied as the
// parser stored it: numbers keep their spelling, such as "+4" or "2e3", and strings appear with
// their escapes already resolved.
std::string describe(const Argument& argument) {
    switch (argument.kind) {
    case Kind::Word:
        return "W:" + argument.text;
    case Kind::Flag:
        return "F:" + argument.text;
    case Kind::String:
        return "S:" + argument.text;
    case Kind::Number:
        return "N:" + argument.text;
    case Kind::Variable:
        return "V:" + argument.text;
    case Kind::Command:
        // A Command argument must own a statement here, since the pointer is dereferenced without
        // a check.
        return "C:[" + describe(*argument.command) + "]";
    case Kind::Array: {
        std::string text = "A:{";
        for (std::size_t i = 0; i < argument.elements.size(); ++i) {
            text += (i > 0 ? ", " : "") + describe(argument.elements[i]);
        }
        return text + "}";
    }
    }
    // Reached only if the kind matches none of the cases above; the switch has no default.
    return "?";
}

// Renders one string per statement. On failure the result is a single "error line:column message"
// entry, and statements read before the error are not reported.
std::vector<std::string> parsed(const std::string& text) {
    std::vector<Statement> statements;
    ParseError error;
    if (!parse(text, statements, error)) {
        return {"error " + std::to_string(error.at.line) + ":" + std::to_string(error.at.column) + " " +
                error.message};
    }
    std::vector<std::string> out;
    for (const Statement& statement : statements) {
        out.push_back(describe(statement));
    }
    return out;
}

// Pairs source text with what parsed should return for it: one entry per statement, or the one
// error entry.
struct ParseCase {
    const char* text;
    std::vector<std::string> statements;
};

} // namespace

TEST(ScriptParser, ReadsStatementsAndTheirArguments) {
    // Newlines and semicolons both end a statement, but a newline inside braces or backticks, or
    // after a backslash, does not. A dash alone does not make a flag: "-x2" is one, "-1.5" is a
    // number, and "-" and "--" are words. A backtick command assigned to a variable becomes the
    // statement's own command, so "$x = `ls -sl`;" yields "$x=ls F:-sl" rather than a C: argument.
    const std::vector<ParseCase> cases = {
        {"", {}},
        {"  // only a comment\n\n;;", {}},
        {"createNode transform -n \"arm\";", {"createNode W:transform F:-n S:arm"}},
        {"a; b\nc // comment ; d", {"a", "b", "c"}},
        {"setAttr n.t -1.5 2e3 -.5 +4 1e-2", {"setAttr W:n.t N:-1.5 N:2e3 N:-.5 N:+4 N:1e-2"}},
        {"select -add pCube1.vtx[3:7] |group|arm", {"select F:-add W:pCube1.vtx[3:7] W:|group|arm"}},
        {"cmd - -- 1e 12abc -x2", {"cmd W:- W:-- W:1e W:12abc F:-x2"}},
        {"cmd on false yes", {"cmd W:on W:false W:yes"}},
        {R"(echo "a \"b\" \\ \n\t" "")", {"echo S:a \"b\" \\ \n\t S:"}},
        {"echo \"x;y // z\"", {"echo S:x;y // z"}},
        // Plain runs end at the string's own quote, not at an escape in a later string.
        {R"(echo "ab\ncd\\" "e\"f" x "g\\")", {"echo S:ab\ncd\\ S:e\"f W:x S:g\\"}},
        {"cmd {\"a\", \"b\"} {1, -2.5} {} {{1}, $v}",
         {"cmd A:{S:a, S:b} A:{N:1, N:-2.5} A:{} A:{A:{N:1}, V:v}"}},
        {"cmd {1,\n 2}\nnext", {"cmd A:{N:1, N:2}", "next"}},
        {"select `ls -type joint`", {"select C:[ls F:-type W:joint]"}},
        {"select `ls\n -sl`; x", {"select C:[ls F:-sl]", "x"}},
        {"cmd a \\\n  b", {"cmd W:a W:b"}},
        {"$x = `ls -sl`;", {"$x=ls F:-sl"}},
        {"$x=3", {"$x=N:3"}},
        {"$x = $y; $z = {\"a\"}", {"$x=V:y", "$z=A:{S:a}"}},
        {"string $names[] = `ls`", {"$names=ls"}},
        {"int $count;", {"$count="}},
        {"echo $x$y", {"echo V:x V:y"}},
        {"echo ``", {"error 1:6 empty backtick command"}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parsed(c.text), c.statements) << c.text;
    }
}

TEST(ScriptParser, StatementsKnowTheirTextAndPlace) {
    std::vector<Statement> statements;
    ParseError error;
    ASSERT_TRUE(parse("  a 1 ;\n\n   b {1,\n2}  // note\n", statements, error));
    // Must be an ASSERT, because the lines below index both statements.
    ASSERT_EQ(statements.size(), 2u);
    // The stored text runs from the command to the last argument, without the space and semicolon
    // that follow; in the second statement the trailing comment is left out but the inner newline
    // stays.
    EXPECT_EQ(statements[0].text, "a 1");
    EXPECT_EQ(statements[0].at.line, 1);
    EXPECT_EQ(statements[0].at.column, 3);
    EXPECT_EQ(statements[1].text, "b {1,\n2}");
    EXPECT_EQ(statements[1].at.line, 3);
    EXPECT_EQ(statements[1].at.column, 4);
    EXPECT_EQ(statements[1].args[0].elements[1].at.line, 4);
}

// A reader that takes a large text a statement at a time gets the places the whole parse would give.
TEST(ScriptParser, OneStatementAtAnOffsetKnowsItsPlaceInTheWholeText) {
    const std::string text = "a 1;\n  b {1,\n2}; c \"x\"\nd \"open";
    std::size_t offset = text.find('b');
    Statement statement;
    ParseError error;
    // The caller supplies the line number, 2, but no column; column 3 has to come from the two
    // spaces before the offset in the full text.
    ASSERT_TRUE(host::script::parseStatementAt(text, offset, 2, statement, error)) << error.message;
    EXPECT_EQ(describe(statement), "b A:{N:1, N:2}");
    EXPECT_EQ(statement.at.line, 2);
    EXPECT_EQ(statement.at.column, 3);
    EXPECT_EQ(statement.args[0].elements[1].at.line, 3);
    // The offset is passed by reference and ends just past the semicolon, ready for the next
    // statement.
    EXPECT_EQ(text.substr(offset, 4), " c \"");

    offset = text.find('c');
    ASSERT_TRUE(host::script::parseStatementAt(text, offset, 3, statement, error));
    EXPECT_EQ(describe(statement), "c S:x");
    EXPECT_EQ(statement.at.column, 5);

    offset = text.find('d');
    EXPECT_FALSE(host::script::parseStatementAt(text, offset, 4, statement, error));
    EXPECT_EQ(error.at.line, 4);
    // The error points at the opening quote, not at the end of the text where the parser ran out.
    EXPECT_EQ(error.at.column, 3);
    EXPECT_EQ(error.message, "unterminated string");
}

TEST(ScriptParser, ErrorsNameLineAndColumn) {
    // Unclosed constructs are reported where they open: in "echo {1, 2" that is the brace at
    // column 6. Misplaced items are reported where they stand, so "echo {1 2}" names column 9, the
    // second number.
    const std::vector<ParseCase> cases = {
        {"ok;\n  echo \"open", {"error 2:8 unterminated string"}},
        {"echo {1, 2", {"error 1:6 missing '}' to close the list"}},
        {"echo {1 2}", {"error 1:9 expected ',' between the items of a list"}},
        {"echo {1,}", {"error 1:9 expected an item after ','"}},
        {"echo {,1}", {"error 1:7 expected an item before ','"}},
        {"echo }", {"error 1:6 unexpected '}'"}},
        {"a\nselect `ls", {"error 2:8 unterminated backtick command"}},
        {"echo `a; b`", {"error 1:10 a backtick command holds one statement"}},
        {"echo $", {"error 1:6 '$' must be followed by a variable name"}},
        {"$x = 1 2", {"error 1:5 expected one value after '=' in the assignment to $x"}},
        {"\"text\" a", {"error 1:1 expected a command name at the start of the statement"}},
        {"$x", {"error 1:1 expected a command name at the start of the statement"}},
        {"-flag", {"error 1:1 expected a command name at the start of the statement"}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parsed(c.text), c.statements) << c.text;
    }
}

TEST(ScriptParser, ListsAndBacktickCommandsNestUpToTheLimit) {
    // 128 lists, each holding a backtick command that holds the next: 256 levels parse, one more fails.
    std::string open;
    std::string close;
    // Each pass adds two levels, a list and a backtick command. Every level closes the same way,
    // so appending to the closing text still nests correctly.
    for (int level = 0; level < 128; ++level) {
        open += "{`echo ";
        close += "`}";
    }
    EXPECT_EQ(parsed("echo " + open + "1" + close).size(), 1u);
    // The extra list is level 257. Its brace follows "echo " (5 characters) and 128 openings of 7
    // characters, so the expected column is 6 + 896 = 902.
    EXPECT_EQ(parsed("echo " + open + "{1}" + close),
              std::vector<std::string>{"error 1:" + std::to_string(6 + open.size()) +
                                       " lists and backtick commands are nested too deeply"});
}

TEST(ScriptParser, QuoteWritesStringsThatReadBack) {
    // Holds a quote, a backslash, a newline and a tab, characters that quote must write so that
    // the parser restores them exactly.
    const std::string original = "a \"quoted\" \\ line\nnext\ttab";
    std::vector<Statement> statements;
    ParseError error;
    ASSERT_TRUE(parse("echo " + host::script::quote(original), statements, error));
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0].args[0].text, original);
}
