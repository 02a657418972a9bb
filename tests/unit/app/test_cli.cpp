// The velmora program's command line: the jobs, their options, and what is a usage error.
#include "Cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velmora::CommandLineParse;
using velmora::Job;
using velmora::parseCommandLine;

namespace {

using Arguments = std::vector<std::string>;

// Files and -c texts go into two separate lists, each in the order given. Here a.mel, ls, b.mel,
// echo 1 ends as files {a.mel, b.mel} and texts {ls, echo 1}, so the lists do not show how the two
// kinds were interleaved.
TEST(CommandLine, RunTakesFilesTextsAndOptionsInAnyOrder) {
    const CommandLineParse parse = parseCommandLine({"run", "a.mel", "--json", "-c", "ls", "--keep-going",
                                                     "--plugin", "lib/p.so", "b.mel", "-c", "echo 1"});
    // A refused parse ends the test here with the parser's own reason, because the fields below
    // mean nothing without a successful parse.
    ASSERT_TRUE(parse.ok) << parse.error;
    EXPECT_EQ(parse.commandLine.job, Job::Run);
    EXPECT_TRUE(parse.commandLine.json);
    EXPECT_TRUE(parse.commandLine.keepGoing);
    EXPECT_EQ(parse.commandLine.pluginPath, "lib/p.so");
    EXPECT_EQ(parse.commandLine.files, (Arguments{"a.mel", "b.mel"}));
    EXPECT_EQ(parse.commandLine.texts, (Arguments{"ls", "echo 1"}));
}

// Both spellings must give the same field: --plugin=x/p.so carries its value in one argument,
// while -c uses up the argument after it.
TEST(CommandLine, LongOptionsTakeTheirValueAfterAnEqualsSign) {
    const CommandLineParse run = parseCommandLine({"run", "--plugin=x/p.so", "-c", "-n"});
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.commandLine.pluginPath, "x/p.so");
    // The value of -c is taken whole, even when it looks like an option.
    EXPECT_EQ(run.commandLine.texts, (Arguments{"-n"}));

    const CommandLineParse demo = parseCommandLine({"demo", "--out=here"});
    ASSERT_TRUE(demo.ok) << demo.error;
    EXPECT_EQ(demo.commandLine.job, Job::Demo);
    EXPECT_EQ(demo.commandLine.outDirectory, "here");
}

// Without the leading "--", this -c would be the last argument and fail with "-c needs a value".
// After it, both option-like strings are plain file names, which also satisfies the rule that run
// needs a file or a text.
TEST(CommandLine, DoubleDashEndsOptions) {
    const CommandLineParse parse = parseCommandLine({"run", "--", "--json", "-c"});
    ASSERT_TRUE(parse.ok) << parse.error;
    EXPECT_FALSE(parse.commandLine.json);
    EXPECT_EQ(parse.commandLine.files, (Arguments{"--json", "-c"}));
}

// Asking for help wins over what a job requires: {"run", "--help"} succeeds although run with
// neither file nor text is a usage error.
TEST(CommandLine, HelpAndVersion) {
    for (const Arguments& arguments : {Arguments{"--help"}, Arguments{"-h"}, Arguments{"help"},
                                       Arguments{"run", "--help"}, Arguments{"demo", "-h"}}) {
        const CommandLineParse parse = parseCommandLine(arguments);
        ASSERT_TRUE(parse.ok) << arguments.front();
        EXPECT_EQ(parse.commandLine.job, Job::Help);
    }
    // The option has to stand alone; with a further argument, as in {"--version", "run"}, it is
    // refused.
    const CommandLineParse version = parseCommandLine({"--version"});
    ASSERT_TRUE(version.ok);
    EXPECT_EQ(version.commandLine.job, Job::Version);
    // The shell line of the usage text is matched literally, so a change to that job's options has
    // to be made here too.
    EXPECT_NE(velmora::usageText().find("velmora shell [--json] [--plugin PATH]"), std::string::npos);
}

// An option left out shows as an empty string or false, not as an error, so code that uses the
// result has to check for the empty value itself.
TEST(CommandLine, ShellAndDemoDefaults) {
    const CommandLineParse shell = parseCommandLine({"shell", "--json"});
    ASSERT_TRUE(shell.ok) << shell.error;
    EXPECT_EQ(shell.commandLine.job, Job::Shell);
    EXPECT_TRUE(shell.commandLine.json);
    EXPECT_TRUE(shell.commandLine.pluginPath.empty());

    const CommandLineParse demo = parseCommandLine({"demo"});
    ASSERT_TRUE(demo.ok) << demo.error;
    EXPECT_TRUE(demo.commandLine.outDirectory.empty());
    EXPECT_FALSE(demo.commandLine.armDemo);
    const CommandLineParse arm = parseCommandLine({"demo", "--arm"});
    ASSERT_TRUE(arm.ok) << arm.error;
    EXPECT_TRUE(arm.commandLine.armDemo);
}

// Layer and target stay text after parsing, whereas mode and size become numbers. 320x200 is split
// into width 320 and height 200, and a mode may be given by name (currentInfluenceColored gives 2)
// or by number (1 gives 1).
TEST(CommandLine, RenderTakesASceneAndWhatToPicture) {
    const CommandLineParse parse = parseCommandLine({"render", "rig.ma", "--out", "w.png", "--mesh", "|grp|arm",
                                                     "--layer", "3", "--target=mask", "--mode",
                                                     "currentInfluenceColored", "--size", "320x200"});
    ASSERT_TRUE(parse.ok) << parse.error;
    // This refers into parse, so it is valid only as long as parse lives.
    const velmora::RenderRequest& request = parse.commandLine.render;
    EXPECT_EQ(parse.commandLine.job, Job::Render);
    EXPECT_EQ(request.scene, "rig.ma");
    EXPECT_EQ(request.out, "w.png");
    EXPECT_EQ(request.mesh, "|grp|arm");
    EXPECT_EQ(request.layer, "3");
    EXPECT_EQ(request.target, "mask");
    EXPECT_EQ(request.mode, 2);
    EXPECT_EQ(request.width, 320);
    EXPECT_EQ(request.height, 200);

    // --out is repeated here because render is refused without it; the other options fall back to
    // an empty layer and a width of 800.
    const CommandLineParse defaults = parseCommandLine({"render", "rig.ma", "--out", "w.png", "--mode", "1"});
    ASSERT_TRUE(defaults.ok) << defaults.error;
    EXPECT_EQ(defaults.commandLine.render.mode, 1);
    EXPECT_TRUE(defaults.commandLine.render.layer.empty());
    EXPECT_EQ(defaults.commandLine.render.width, 800);
}

// Options belong to a job: --out is known to demo and render but unknown to run. An empty value,
// as in --plugin= or --out=, counts as a missing one. The -1 after --target is taken as its value
// and then refused, not read as an option, and 2;quit fails although it starts with a digit.
TEST(CommandLine, UsageErrors) {
    const struct {
        Arguments arguments;
        // A fragment of the expected message, so the wording around it may change freely. It also
        // labels the row when a parse succeeds unexpectedly.
        const char* errorPart;
    } cases[] = {
        {{}, "no job"},
        {{"build"}, "unknown job 'build'"},
        {{"run"}, "needs a FILE or -c"},
        {{"run", "-c"}, "-c needs a value"},
        {{"run", "a.mel", "--plugin"}, "--plugin needs a value"},
        {{"run", "--plugin=", "a.mel"}, "--plugin needs"},
        {{"run", "--verbose", "a.mel"}, "unknown option '--verbose'"},
        {{"run", "--out", "d", "a.mel"}, "unknown option '--out'"},
        {{"shell", "--keep-going"}, "unknown option '--keep-going'"},
        {{"shell", "a.mel"}, "takes no file arguments"},
        {{"demo", "--json"}, "unknown option '--json'"},
        {{"demo", "--out"}, "--out needs a value"},
        {{"--version", "run"}, "--version takes no arguments"},
        {{"render", "--out", "a.png"}, "needs a scene file"},
        {{"render", "a.ma"}, "needs --out"},
        {{"render", "a.ma", "b.ma", "--out", "a.png"}, "one scene file"},
        {{"render", "a.ma", "--out", "a.png", "--layer", "2;quit"}, "--layer takes a layer id"},
        {{"render", "a.ma", "--out", "a.png", "--target", "-1"}, "--target takes"},
        {{"render", "a.ma", "--out", "a.png", "--mode", "wire"}, "--mode takes"},
        {{"render", "a.ma", "--out", "a.png", "--size", "9000x10"}, "--size takes"},
        {{"render", "a.ma", "--out", "a.png", "--keep-going"}, "unknown option"},
        {{"render", "a.ma", "--out="}, "--out needs a value"},
    };
    // The checks are EXPECT, not ASSERT, so one wrong row does not hide the rows after it.
    for (const auto& c : cases) {
        const CommandLineParse parse = parseCommandLine(c.arguments);
        EXPECT_FALSE(parse.ok) << c.errorPart;
        EXPECT_NE(parse.error.find(c.errorPart), std::string::npos) << parse.error;
    }
}

} // namespace
