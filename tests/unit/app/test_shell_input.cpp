// The shell runs a statement once its text is complete: strings, backticks and braces closed, and no
// backslash continuing the line.
#include "Shell.h"

#include <gtest/gtest.h>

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

} // namespace
