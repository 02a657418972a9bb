// The shell runs a statement once its text is complete: strings, backticks and braces closed, and no
// backslash continuing the line.
#include "Shell.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ShellInput, StatementCompleteness) {
    const struct {
        const char* text;
        bool complete;
    } cases[] = {
        {"", true},
        {"ls\n", true},
        {"createNode transform -n \"a\";\n", true},
        {"echo \"open\n", false},
        {"echo \"open\nstill\" ;\n", true},
        {"echo \"escaped \\\" quote\n", false},
        {"echo \"ends with backslash \\\\\"\n", true},
        {"$a = `ls\n", false},
        {"$a = `ls -sl`;\n", true},
        {"setAttr -type stringArray n.a 2 {\"a\",\n", false},
        {"setAttr -type stringArray n.a 2 {\"a\",\n\"b\"}\n", true},
        {"echo {{1}, {2}\n", false},
        {"echo \"{\"\n", true},
        {"ls // a comment with \" and {\n", true},
        {"echo \"a // not a comment\n", false},
        {"createNode transform \\\n", false},
        {"createNode transform \\\n-n a\n", true},
        {"echo }\n", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(velmora::statementComplete(c.text), c.complete) << c.text;
    }
}

// Statements run as their lines complete, errors name the statement's own input line, and the shell
// goes on after an error; an unfinished statement at the end of input still reports its error.
TEST(ShellInput, RunsEachStatementWithItsLineAndGoesOnAfterErrors) {
    std::ostringstream out;
    std::ostringstream err;
    velmora::Output output(false, out, err);
    {
        velmora::Session session(output);
        std::istringstream in(
            "echo \"two\nlines\";\n\nnoSuchCommand;\necho {1,\n2} `echo 3\n`\necho \"open\n");
        velmora::runShell(session, in, nullptr);
    }
    EXPECT_EQ(out.str(), "// Result: two\nlines //\n// Result: 1 2 3 //\n");
    EXPECT_EQ(err.str(), "// Error: stdin line 4: Cannot find procedure \"noSuchCommand\". //\n"
                         "// Error: stdin line 8, column 6: unterminated string //\n");
}

} // namespace
