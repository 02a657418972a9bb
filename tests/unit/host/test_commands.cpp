/*
 * Runs command text through CommandEngine and checks parsing, results, variables, rollback and
 * undo, using small commands defined here. The fixture registers those commands before each test
 * and removes them afterwards. A test then executes text and looks at the returned CommandResult,
 * the last error in the application log, the scene's nodes or the undo queue. The application,
 * engine, registry and queue are reached through instance() and shared by the tests, so SetUp and
 * TearDown must reset what a test leaves behind.
 */
#include <host/values/ArgToken.h>
#include <host/application/Application.h>
#include <host/commands/Commands.h>
#include <host/graph/Scene.h>
#include <maya/MArgDatabase.h>
#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxToolCommand.h>
#include <maya/MSelectionList.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using host::Application;
using host::CommandEngine;
using host::CommandRegistry;
using host::CommandResult;
using host::LogEntry;
using host::MessageKind;
using host::StatementOutcome;
using host::UndoQueue;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// ---- test commands ----

MObject nodeNamed(const std::string& name) {
    // A name that matches nothing gives a null MObject. translateX does not test for that, so pass
    // it the name of a node that exists.
    MSelectionList list;
    MObject node;
    if (list.add(MString(name)) && list.getDependNode(0, node)) {
        return node;
    }
    return MObject();
}

double translateX(const std::string& node) {
    return MFnDependencyNode(nodeNamed(node)).findPlug("translateX", true).asDouble();
}

// testMake [-n NAME]: an undoable command that makes a transform through a modifier; the result is
// its name.
class MakeCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-n", "-name", MSyntax::kString);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase db(syntax(), args, &status);
        MString name = "made";
        if (db.isFlagSet("-n")) {
            db.getFlagArgument("-n", 0, name);
        }
        // createNode and renameNode only record operations; modifier_.doIt() carries them out. The
        // result is read after that call, so it holds the name the node really got, which can
        // differ from the one asked for when that is taken.
        node_ = modifier_.createNode("transform");
        modifier_.renameNode(node_, name);
        status = modifier_.doIt();
        setResult(MFnDependencyNode(node_).name());
        return status;
    }
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override { return modifier_.doIt(); }
    bool isUndoable() const override { return true; }

private:
    // Kept as a member because undoIt and redoIt work on the operations recorded in doIt, after
    // doIt has returned.
    MDGModifier modifier_;
    MObject node_;
};

// testBreak NODE VALUE: makes a node through a modifier, sets NODE.translateX directly, renames NODE
// directly, then fails.
class BreakCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addArg(MSyntax::kString);
        syntax.addArg(MSyntax::kDouble);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override {
        const MArgDatabase db(syntax(), args);
        MString target;
        double value = 0.0;
        db.getCommandArgument(0, target);
        db.getCommandArgument(1, value);
        // Leaves four kinds of change behind: a node from a modifier, a plug value, a new name and
        // a node created directly. The class defines no undoIt, so whatever reverts them has to
        // come from the engine and cannot rely on the command's help.
        modifier_.createNode("joint");
        modifier_.doIt();
        MFnDependencyNode fn(nodeNamed(target.str()));
        fn.findPlug("translateX", true).setValue(value);
        fn.setName("renamedOnTheWay");
        MFnDependencyNode().create("transform", "strayNode");
        displayError("testBreak gave up");
        return MStatus::kFailure;
    }

private:
    MDGModifier modifier_;
};

// testArgs ...: reports what the argument database read, one "key=value" string each.
class ArgsCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.enableQuery();
        syntax.enableEdit();
        // Shares its short name with the edit flag enabled above. The argument tests fix how -e is
        // read: followed by a boolean, as in "-e true" or "-e 0", it means -enabled; otherwise it
        // means edit mode. So "-e -id 1 -e false" uses both meanings in one statement.
        syntax.addFlag("-e", "-enabled", MSyntax::kBoolean);
        syntax.addFlag("-id", "-identifier", MSyntax::kLong);
        syntax.addFlag("-w", "-weight", MSyntax::kDouble);
        syntax.addFlag("-s", "-size", MSyntax::kUnsigned);
        syntax.addFlag("-p", "-pair", MSyntax::kString, MSyntax::kDouble);
        // Without this a second -p would be refused, as a second -v is.
        syntax.makeFlagMultiUse("-p");
        syntax.addFlag("-v", "-verbose");
        // Accepts up to two objects. With the selection as default, a call that names no object
        // reports the selected ones instead.
        syntax.setObjectType(MSyntax::kSelectionList, 0, 2);
        syntax.useSelectionAsDefault(true);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase db(syntax(), args, &status);
        if (!status) {
            return status;
        }
        MStringArray out;
        out.append(MString("query=") + (db.isQuery() ? "1" : "0"));
        out.append(MString("edit=") + (db.isEdit() ? "1" : "0"));
        // The lookups in this method mix spellings: "enabled" without a dash, short "-w" and long
        // "-size". This covers each form against the same registered flags.
        if (db.isFlagSet("enabled")) {
            out.append(MString("enabled=") + (db.flagArgumentBool("-e", 0) ? "true" : "false"));
        }
        if (db.isQuery()) {
            // Query mode flags carry no arguments: report which were asked for.
            for (const char* flag : {"-id", "-w"}) {
                if (db.isFlagSet(flag)) {
                    out.append(MString("asked ") + flag);
                }
            }
            setResult(out);
            return MStatus::kSuccess;
        }
        if (db.isFlagSet("-id")) {
            out.append(MString("id=") + db.flagArgumentInt("-identifier", 0));
        }
        if (db.isFlagSet("-w")) {
            out.append(MString("weight=") + host::formatNumber(db.flagArgumentDouble("-w", 0)).c_str());
        }
        if (db.isFlagSet("-size")) {
            unsigned int size = 0;
            db.getFlagArgument("-size", 0, size);
            out.append(MString("size=") + size);
        }
        // Each use of -p has its own argument list, with the string at 0 and the number at 1. "-p
        // a 1 -pair "b" 2.5" therefore gives pair=a:1 and then pair=b:2.5.
        for (unsigned int use = 0; use < db.numberOfFlagUses("-p"); ++use) {
            MArgList pair;
            db.getFlagArgumentList("-p", use, pair);
            out.append(MString("pair=") + pair.asString(0) + ":" +
                       host::formatNumber(pair.asDouble(1)).c_str());
        }
        if (db.isFlagSet("-v")) {
            out.append("verbose");
        }
        MSelectionList objects;
        if (!db.getObjects(objects)) {
            return MStatus::kFailure;
        }
        MStringArray names;
        objects.getSelectionStrings(names);
        for (unsigned int i = 0; i < names.length(); ++i) {
            out.append(MString("object=") + names[i]);
        }
        setResult(out);
        return MStatus::kSuccess;
    }
};

// testResult KIND: sets a result of that kind.
class ResultCommand : public MPxCommand {
public:
    // With no syntax there is no argument database to build, so doIt reads the raw argument list
    // by position. The command is registered with a null syntax function to match.
    bool hasSyntax() const override { return false; }
    MStatus doIt(const MArgList& args) override {
        const MString kind = args.asString(0);
        if (kind == "bool") {
            setResult(true);
        } else if (kind == "int") {
            setResult(-7);
        } else if (kind == "double") {
            setResult(0.1);
        } else if (kind == "string") {
            setResult("text with spaces");
        } else if (kind == "ints") {
            setResult(MIntArray({1, 2, 3}));
        } else if (kind == "doubles") {
            setResult(MDoubleArray({0.5, 2.0}));
        } else if (kind == "strings") {
            setResult(MStringArray({MString("a"), MString("b c")}));
        } else if (kind == "appended") {
            // Starts as an int and ends with a double among the values; the results test expects
            // the whole result to widen to the doubles 1, 2, 2.5.
            setResult(1);
            appendToResult(2);
            appendToResult(2.5);
        } else if (kind == "appendedStrings") {
            // Appends with no earlier setResult. The number that follows a string is expected to
            // become the string "3".
            appendToResult("x");
            appendToResult(3);
        }
        // A kind not listed above, such as "none" in the results test, gets here with no result
        // set, and the test expects an empty CommandResult.
        return MStatus::kSuccess;
    }
};

// testThrow: throws from doIt after a change.
class ThrowCommand : public MPxCommand {
public:
    bool hasSyntax() const override { return false; }
    MStatus doIt(const MArgList&) override {
        // Made before the throw so that a missing rollback would leave a visible node in the
        // scene.
        MFnDependencyNode().create("transform", "beforeThrow");
        throw std::runtime_error("boom");
    }
};

// testRun TEXT [fail]: runs TEXT through MGlobal::executeCommand with undo, whatever becomes of it;
// then fails when asked.
class RunCommand : public MPxCommand {
public:
    bool hasSyntax() const override { return false; }
    MStatus doIt(const MArgList& args) override {
        MString inner;
        // The returned status is dropped, so a failing inner command does not fail this one. The
        // last argument enables undo for the inner command, which then queues its own step.
        // RunCommand does not override isUndoable, and the rollback test expects the queue entry
        // to carry the inner text.
        MGlobal::executeCommand(args.asString(0), inner, false, true);
        setResult(inner);
        const bool fail = args.length() > 1 && args.asString(1) == "fail";
        return fail ? MStatus::kFailure : MStatus::kSuccess;
    }
};

// testTool [-f]: a tool command that makes a node; -f finalizes it during doIt.
class ToolCommand : public MPxToolCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-f", "-finalize");
        return syntax;
    }
    MStatus doIt(const MArgList& args) override {
        node_ = modifier_.createNode("transform");
        modifier_.renameNode(node_, "tooled");
        const MStatus status = modifier_.doIt();
        // flagIndex gives a position inside the list only when the flag is present, so comparing
        // it with length() tells whether -f was passed.
        if (args.flagIndex("-f", "-finalize") < args.length()) {
            MArgList command;
            command.addFlag("-f");
            // Being undoable is not enough for a tool command: the tests expect it on the queue
            // only after doFinalize has been called.
            return doFinalize(command);
        }
        return status;
    }
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override { return modifier_.doIt(); }
    bool isUndoable() const override { return true; }

private:
    MDGModifier modifier_;
    MObject node_;
};

template <typename T> void* create() {
    // Casts to MPxCommand* before the pointer becomes void*, because a void* has to be turned back
    // into the same type it came from. Code that receives it must cast to MPxCommand*, not to the
    // concrete class.
    return static_cast<MPxCommand*>(new T);
}

// Must name the same commands that SetUp registers: TearDown removes them by this list, and the
// registry test compares its size with the number of commands owned by "testCommands".
const std::vector<std::string> kTestCommands = {"testMake",  "testBreak", "testArgs", "testResult",
                                                "testThrow", "testRun",   "testTool"};

class CommandsTest : public testing::Test {
protected:
    void SetUp() override {
        // Clears the scene state and output settings an earlier test may have left. Echo is
        // switched off for the run and turned back on in TearDown.
        app.reset();
        app.setOutputListener({});
        app.setConsoleEcho(false);
        CommandEngine::instance().install();
        CommandEngine::instance().reset();
        CommandRegistry& registry = CommandRegistry::instance();
        // The last argument is the owner's name, which ownedBy() searches for in the registry
        // test.
        registry.add("testMake", &create<MakeCommand>, &MakeCommand::newSyntax, "testCommands");
        registry.add("testBreak", &create<BreakCommand>, &BreakCommand::newSyntax, "testCommands");
        registry.add("testArgs", &create<ArgsCommand>, &ArgsCommand::newSyntax, "testCommands");
        registry.add("testResult", &create<ResultCommand>, nullptr, "testCommands");
        registry.add("testThrow", &create<ThrowCommand>, nullptr, "testCommands");
        registry.add("testRun", &create<RunCommand>, nullptr, "testCommands");
        registry.add("testTool", &create<ToolCommand>, &ToolCommand::newSyntax, "testCommands");
    }
    void TearDown() override {
        CommandEngine::instance().reset();
        // Frees the names for the next SetUp, since the registry refuses a name that is taken. The
        // return value is ignored because a test may already have removed a command itself, as the
        // registry test does with testThrow.
        for (const std::string& name : kTestCommands) {
            CommandRegistry::instance().remove(name);
        }
        app.reset();
        app.setConsoleEcho(true);
    }

    // Runs the text, expecting success; returns the result.
    CommandResult run(const std::string& text) {
        CommandResult result;
        const MStatus status = CommandEngine::instance().execute(text, &result, true);
        // A non-fatal check, so a failed statement is reported with its text and error while the
        // test goes on with whatever result it has.
        EXPECT_TRUE(status) << text << ": " << lastError();
        return result;
    }
    std::vector<std::string> strings(const std::string& text) { return run(text).stringValues; }

    bool fails(const std::string& text) {
        // Clearing the log first means that lastError() afterwards speaks of this statement and
        // not of an earlier one.
        app.clearLog();
        return !CommandEngine::instance().execute(text, nullptr, true);
    }

    std::string lastError() const {
        std::string text;
        // Runs through the whole log, so the latest error wins. With no error entry the result is
        // an empty string.
        for (const LogEntry& entry : app.logEntries()) {
            if (entry.kind == MessageKind::Error) {
                text = entry.text;
            }
        }
        return text;
    }

    // Node names in scene order with each transform's translateX: the scene's observable state.
    std::vector<std::string> sceneState() const {
        std::vector<std::string> state;
        for (const auto& node : app.scene().nodes()) {
            std::string entry = node->name();
            const MPlug plug = MFnDependencyNode(node->object()).findPlug("translateX", true);
            // Nodes without a translateX plug add only their name. A transform called keep at 1.5
            // gives "keep tx=1.500000", so comparing two snapshots catches renamed, added, missing
            // or moved nodes. The text has six decimals, which is why the exact value is checked
            // separately with translateX().
            if (!plug.isNull()) {
                entry += " tx=" + std::to_string(plug.asDouble());
            }
            state.push_back(entry);
        }
        return state;
    }

    Application& app = Application::instance();
};

} // namespace

// ---- arguments ----

TEST_F(CommandsTest, FlagsOfEachTypeAndTheEditFlagRule) {
    struct Case {
        const char* text;
        std::vector<std::string> read;
    };
    // The expected strings follow the order in which ArgsCommand::doIt reads the flags, not the
    // order typed: "-e -id 1 -e false" lists enabled before id. In query mode the flags stand
    // alone, and "-w -1.5e1" shows that a leading minus does not turn a number into a flag.
    const std::vector<Case> cases = {
        {"testArgs -e true", {"query=0", "edit=0", "enabled=true"}},
        {"testArgs -e -id 1 -e false", {"query=0", "edit=1", "enabled=false", "id=1"}},
        {"testArgs -edit -enabled off", {"query=0", "edit=1", "enabled=false"}},
        {"testArgs -e", {"query=0", "edit=1"}},
        {"testArgs -e 0", {"query=0", "edit=0", "enabled=false"}},
        {"testArgs -w 2 -s 3 -v", {"query=0", "edit=0", "weight=2", "size=3", "verbose"}},
        {"testArgs -w -1.5e1", {"query=0", "edit=0", "weight=-15"}},
        {"testArgs -p a 1 -pair \"b\" 2.5", {"query=0", "edit=0", "pair=a:1", "pair=b:2.5"}},
        {"testArgs -q -w", {"query=1", "edit=0", "asked -w"}},
        {"testArgs -query -identifier", {"query=1", "edit=0", "asked -id"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strings(c.text), c.read) << c.text;
    }
}

TEST_F(CommandsTest, ArgumentErrorsNameTheFlagAndRunNothing) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Covers wrong flags, wrong argument counts and types, modes a command does not offer, and
    // objects that do not resolve. In "-w -v" the flag -v is not taken as the missing number but
    // is reported as a value of the wrong type.
    const std::vector<Case> cases = {
        {"testArgs -nope", "Invalid flag '-nope'"},
        {"testArgs -id", "Flag '-id' needs 1 argument (int)"},
        {"testArgs -id 1.5", "Flag '-id': argument 1 must be int, not '1.5'"},
        {"testArgs -id \"x\"", "Flag '-id': argument 1 must be int, not 'x'"},
        {"testArgs -s -2", "Flag '-s': argument 1 must be unsigned int, not '-2'"},
        {"testArgs -w -v", "Flag '-w': argument 1 must be float, not '-v'"},
        {"testArgs -p a", "Flag '-p' needs 2 arguments (string, float)"},
        {"testArgs -v -v", "Flag '-verbose' can be used only once"},
        {"testArgs -q -e", "The query and edit modes cannot be used together"},
        {"testMake -q", "Invalid flag '-q': the command has no query mode"},
        {"testMake -edit", "Invalid flag '-edit': the command has no edit mode"},
        {"testMake x", "Unexpected argument 'x'"},
        {"testBreak a", "Too few arguments: the command takes 2"},
        {"testBreak a b", "Argument 2 must be float, not 'b'"},
        {"testArgs a b c", "Too many objects: the command takes at most 2"},
        {"testArgs nothingCalledThis", "No object matches name: nothingCalledThis"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(fails(c.text)) << c.text;
        EXPECT_EQ(lastError(), std::string("line 1: ") + c.error) << c.text;
    }
    // Several cases call testMake or testBreak, which would create nodes, so an empty scene proves
    // that their doIt never ran.
    EXPECT_TRUE(app.scene().nodes().empty());
}

TEST_F(CommandsTest, ObjectsResolveByNameOrDefaultToTheSelection) {
    run("testMake -n a; testMake -n b");
    EXPECT_EQ(strings("testArgs a"), (std::vector<std::string>{"query=0", "edit=0", "object=a"}));
    // A brace list given as one argument must resolve to the same objects as separate names would.
    EXPECT_EQ(strings("testArgs {\"a\", \"b\"}"),
              (std::vector<std::string>{"query=0", "edit=0", "object=a", "object=b"}));
    MGlobal::selectByName("b", MGlobal::kReplaceList);
    EXPECT_EQ(strings("testArgs"), (std::vector<std::string>{"query=0", "edit=0", "object=b"}));
}

TEST_F(CommandsTest, ArgListConvertsTokensTheWayTheLanguageDoes) {
    MArgList args;
    // Each list takes a single position: 0 to 4 hold true, 3, 2.5, "on" and -flag, 5 holds the
    // strings and 6 the ints.
    args.addArg(true).addArg(3).addArg(2.5).addArg(MString("on")).addFlag("-flag");
    args.addArg(MStringArray({MString("x"), MString("y")})).addArg(MIntArray({4, 5}));
    MStatus status;
    EXPECT_TRUE(args.asBool(0, &status));
    EXPECT_EQ(args.asInt(0), 1) << "true reads as 1 where a number is wanted";
    EXPECT_EQ(args.asInt(1), 3);
    EXPECT_EQ(args.asString(1), "3");
    EXPECT_DOUBLE_EQ(args.asDouble(2), 2.5);
    args.asInt(2, &status);
    EXPECT_FALSE(status) << "2.5 is not an int";
    EXPECT_TRUE(args.asBool(3)) << "a string \"on\"";
    EXPECT_TRUE(args.isFlag(4));
    EXPECT_EQ(args.flagIndex("f", "-flag"), 4u);
    // The literal 4u cannot bind to a non-const reference, so this picks the overload that takes
    // the index by value. The calls below pass the variable index and use the overload that
    // advances it.
    args.asStringArray(4u, &status);
    EXPECT_FALSE(status) << "a flag is not a list";
    unsigned int index = 5;
    const MStringArray texts = args.asStringArray(index);
    EXPECT_EQ(index, 6u) << "the reference form moves past the list";
    ASSERT_EQ(texts.length(), 2u);
    EXPECT_EQ(texts[1], "y");
    // index is 6 after the previous read, so this call reads the int list without any adjustment.
    const MIntArray numbers = args.asIntArray(index);
    ASSERT_EQ(numbers.length(), 2u);
    EXPECT_EQ(numbers[1], 5);
    EXPECT_EQ(args.text(), "true 3 2.5 \"on\" -flag {\"x\", \"y\"} {4, 5}");
}

// ---- results, variables, backticks ----

TEST_F(CommandsTest, ResultsOfEachKind) {
    struct Case {
        const char* kind;
        CommandResult expected;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"bool", CommandResult::ofBool(true), "true"},
        {"int", CommandResult::ofInt(-7), "-7"},
        {"double", CommandResult::ofDouble(0.1), "0.1"},
        {"string", CommandResult::ofString("text with spaces"), "text with spaces"},
        {"ints", CommandResult::ofInts({1, 2, 3}), "1 2 3"},
        {"doubles", CommandResult::ofDoubles({0.5, 2.0}), "0.5 2"},
        {"strings", CommandResult::ofStrings({"a", "b c"}), "a b c"},
        {"appended", CommandResult::ofDoubles({1, 2, 2.5}), "1 2 2.5"},
        {"appendedStrings", CommandResult::ofStrings({"x", "3"}), "x 3"},
        {"none", CommandResult(), ""},
    };
    // Compares the result as well as its text, because the text joins elements with spaces: "a"
    // and "b c" read as "a b c", just as three separate strings would.
    for (const Case& c : cases) {
        const CommandResult result = run(std::string("testResult ") + c.kind);
        EXPECT_EQ(result, c.expected) << c.kind;
        EXPECT_EQ(result.text(), c.text) << c.kind;
    }
    // Sixteen digits are enough here to read the same double back, while very large values switch
    // to exponent form.
    EXPECT_EQ(host::formatNumber(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(host::formatNumber(-2e20), "-2e+20");

    MString text;
    ASSERT_TRUE(MGlobal::executeCommand("testResult strings", text));
    EXPECT_EQ(text, "a b c");
    int integer = 0;
    ASSERT_TRUE(MGlobal::executeCommand("testResult int", integer));
    EXPECT_EQ(integer, -7);
    MDoubleArray doubles;
    // Ints are accepted where a double array is wanted, whereas the string result below must be
    // refused for an int.
    ASSERT_TRUE(MGlobal::executeCommand("testResult ints", doubles));
    EXPECT_EQ(doubles.length(), 3u);
    EXPECT_FALSE(MGlobal::executeCommand("testResult string", integer)) << "not a number";
    // echo is expected to flatten the brace list, drop the quotes and pass -c through as plain
    // text instead of reading it as a flag.
    EXPECT_EQ(MGlobal::executeCommandStringResult("echo a {\"b\", 3} -c"), "a b 3 -c");
}

TEST_F(CommandsTest, VariablesAndBackticksSubstituteValues) {
    EXPECT_EQ(run("$names = `testResult strings`").stringValues, (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(run("echo first $names last").stringValue, "first a b c last");
    EXPECT_EQ(run("testRun \"echo $names\"").stringValue, "a b c") << "variables are shared by nested runs";
    // The list mixes 1 and 2.5 and must be stored as doubles, while the copy keeps its two
    // separate strings. $empty is declared without a value and later expands to nothing, unlike
    // the undeclared $missing, which is an error.
    run("$n = 4; $list = {1, 2.5}; $copy = $names; string $empty[]");
    EXPECT_EQ(*CommandEngine::instance().variable("n"), CommandResult::ofInt(4));
    EXPECT_EQ(*CommandEngine::instance().variable("list"), CommandResult::ofDoubles({1, 2.5}));
    EXPECT_EQ(*CommandEngine::instance().variable("copy"), CommandResult::ofStrings({"a", "b c"}));
    EXPECT_EQ(run("testArgs -id $n -w `testResult double`").stringValues,
              (std::vector<std::string>{"query=0", "edit=0", "id=4", "weight=0.1"}));
    // The array variable and the backtick result are spliced into one flat list, not nested: 1,
    // 2.5 and then -7.
    EXPECT_EQ(run("echo {$list, `testResult int`}").stringValue, "1 2.5 -7");
    EXPECT_EQ(run("echo $empty").stringValue, "");

    EXPECT_TRUE(fails("echo $missing"));
    EXPECT_EQ(lastError(), "line 1: \"$missing\" is an undeclared variable.");
    EXPECT_TRUE(fails("echo `noSuchCommand`"));
    EXPECT_EQ(lastError(), "line 1: Cannot find procedure \"noSuchCommand\".");

    // Resetting the engine also drops its variables, which keeps them from leaking from one test
    // to the next.
    CommandEngine::instance().reset();
    EXPECT_FALSE(CommandEngine::instance().hasVariable("names"));
}

// ---- script runs ----

TEST_F(CommandsTest, ScriptsReportEachStatementAndStopAtTheFirstFailure) {
    std::vector<StatementOutcome> outcomes;
    const auto observe = [&](const StatementOutcome& outcome) { outcomes.push_back(outcome); };
    const std::string script = "testMake -n one\n  noSuchCommand 1;\ntestMake -n two\n";
    EXPECT_FALSE(CommandEngine::instance().runScript(script, "demo.mel", {}, observe));
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].result, CommandResult::ofString("one"));
    EXPECT_FALSE(outcomes[1].ok);
    EXPECT_EQ(outcomes[1].line, 2);
    EXPECT_EQ(outcomes[1].column, 3);
    EXPECT_EQ(outcomes[1].text, "noSuchCommand 1");
    EXPECT_EQ(outcomes[1].message, "Cannot find procedure \"noSuchCommand\".");
    EXPECT_EQ(lastError(), "demo.mel line 2: Cannot find procedure \"noSuchCommand\".");
    EXPECT_EQ(app.scene().findNode("two"), nullptr);

    outcomes.clear();
    host::RunOptions keepGoing;
    // Going on after a failure does not hide it: all three statements are reported, but runScript
    // still returns false.
    keepGoing.keepGoing = true;
    EXPECT_FALSE(CommandEngine::instance().runScript(script, "demo.mel", keepGoing, observe));
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[2].ok);
    EXPECT_NE(app.scene().findNode("two"), nullptr);
}

TEST_F(CommandsTest, AParseErrorRunsNothing) {
    std::vector<StatementOutcome> outcomes;
    EXPECT_FALSE(
        CommandEngine::instance().runScript("testMake -n a\necho \"open\n", "bad.mel", {},
                                            [&](const StatementOutcome& o) { outcomes.push_back(o); }));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].line, 2);
    EXPECT_EQ(outcomes[0].column, 6);
    EXPECT_EQ(outcomes[0].message, "unterminated string");
    EXPECT_EQ(lastError(), "bad.mel line 2, column 6: unterminated string");
    EXPECT_TRUE(app.scene().nodes().empty());
    EXPECT_TRUE(fails("testMake; echo {"));
    EXPECT_TRUE(app.scene().nodes().empty());
}

// ---- failure leaves no trace ----

TEST_F(CommandsTest, AFailingStatementLeavesTheSceneExactlyAsItWas) {
    run("testMake -n keep");
    // Sets the value directly rather than by a command, so the snapshot holds something other than
    // the default for testBreak to overwrite with 9.
    MFnDependencyNode(nodeNamed("keep")).findPlug("translateX", true).setValue(1.5);
    const std::vector<std::string> before = sceneState();

    EXPECT_TRUE(fails("testBreak keep 9"));
    EXPECT_EQ(lastError(), "line 1: testBreak gave up");
    EXPECT_EQ(sceneState(), before);
    EXPECT_DOUBLE_EQ(translateX("keep"), 1.5);

    EXPECT_TRUE(fails("testThrow"));
    EXPECT_EQ(lastError(), "line 1: testThrow: boom");
    EXPECT_EQ(sceneState(), before);

    // A nested statement that succeeded is reverted with the statement around it, and does not stay
    // on the undo queue.
    const std::size_t queued = UndoQueue::instance().size();
    EXPECT_TRUE(fails("testRun \"testMake -n inner\" fail"));
    EXPECT_EQ(sceneState(), before);
    EXPECT_EQ(UndoQueue::instance().size(), queued);

    // A nested statement that fails is reverted alone; the command around it goes on.
    EXPECT_EQ(run("testRun \"testBreak keep 4\"").kind, CommandResult::Kind::String);
    // The outer testRun succeeded, so the changes made by testBreak must have been undone on their
    // own, including the rename of keep.
    EXPECT_EQ(sceneState(), before);
    EXPECT_EQ(run("testRun \"testMake -n inner\"").stringValue, "inner");
    EXPECT_EQ(UndoQueue::instance().size(), queued + 1);
    EXPECT_EQ(UndoQueue::instance().undoName(), "testMake -n inner");
}

// ---- undo ----

TEST_F(CommandsTest, UndoAndRedoWalkTheQueue) {
    UndoQueue& queue = UndoQueue::instance();
    // Only the two testMake statements count, since echo leaves nothing to undo.
    run("testMake -n a; testMake -n b; echo not queued");
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(run("undoInfo -q -undoName").stringValue, "testMake -n b");

    run("undo");
    EXPECT_EQ(app.scene().findNode("b"), nullptr);
    EXPECT_EQ(run("undoInfo -q -redoName").stringValue, "testMake -n b");
    // The undo statement is not queued itself, so a second one goes on to the step for a and does
    // not reverse the first undo.
    run("undo");
    EXPECT_TRUE(app.scene().nodes().empty());
    EXPECT_TRUE(fails("undo"));
    EXPECT_EQ(lastError(), "line 1: There are no more commands to undo.");
    run("redo; redo");
    EXPECT_NE(app.scene().findNode("b"), nullptr);
    EXPECT_TRUE(fails("redo"));
    EXPECT_EQ(lastError(), "line 1: There are no more commands to redo.");

    // The queue held a and b. Undoing b and then making c leaves a and c, with b no longer
    // available for redo.
    run("undo; testMake -n c");
    EXPECT_EQ(queue.redoSize(), 0u) << "a new command clears the redo list";
    // The last argument turns undo off for this call: d is created, but the queue still holds only
    // a and c.
    EXPECT_TRUE(CommandEngine::instance().execute("testMake -n d", nullptr, false));
    EXPECT_EQ(queue.size(), 2u) << "without undo enabled nothing is queued";

    run("flushUndo");
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_NE(app.scene().findNode("c"), nullptr) << "flushing changes nothing in the scene";
}

TEST_F(CommandsTest, ChunksAreOneStepAndTheStateSwitchesTheQueueOff) {
    UndoQueue& queue = UndoQueue::instance();
    run("testMake -n before");
    run("undoInfo -openChunk -chunkName \"two nodes\"; testMake -n x; testMake -n y; undoInfo -closeChunk");
    // One step for "before" and one for the whole chunk, although the chunk contains two commands.
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.undoName(), "two nodes");
    EXPECT_TRUE(fails("undoInfo -closeChunk"));

    run("undoInfo -openChunk");
    // The refused undo must leave the chunk open, because the closeChunk that follows has to
    // succeed.
    EXPECT_TRUE(fails("undo")) << "no undo in the middle of a chunk";
    run("undoInfo -closeChunk");
    EXPECT_EQ(queue.size(), 2u) << "an empty chunk is no step";

    run("undo");
    EXPECT_EQ(app.scene().findNode("x"), nullptr);
    EXPECT_EQ(app.scene().findNode("y"), nullptr);
    EXPECT_NE(app.scene().findNode("before"), nullptr);
    run("redo");
    EXPECT_NE(app.scene().findNode("y"), nullptr);

    EXPECT_EQ(run("undoInfo -q -state"), CommandResult::ofBool(true));
    run("undoInfo -state off; testMake -n unrecorded");
    EXPECT_EQ(run("undoInfo -q -state"), CommandResult::ofBool(false));
    EXPECT_EQ(queue.size(), 0u) << "switching the queue off flushes it";
    // The node made while the state was off never becomes a step, so the queue starts again from
    // empty and holds only "recorded".
    run("undoInfo -state on; testMake -n recorded");
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(CommandsTest, ToolCommandsAreQueuedWhenFinalized) {
    UndoQueue& queue = UndoQueue::instance();
    run("testTool");
    EXPECT_EQ(queue.size(), 0u) << "not finalized: not queued";
    run("testTool -f");
    ASSERT_EQ(queue.size(), 1u);
    run("undo");
    // The first testTool took the name "tooled", so the second node became "tooled1". Only the
    // finalized second run was queued, so undo removes that node and leaves the first.
    EXPECT_EQ(app.scene().findNode("tooled1"), nullptr);
    EXPECT_NE(app.scene().findNode("tooled"), nullptr);
}

TEST_F(CommandsTest, RegistryRefusesClashesAndKnowsOwners) {
    CommandRegistry& registry = CommandRegistry::instance();
    EXPECT_TRUE(registry.contains("undoInfo")) << "built-in commands register themselves";
    // The name already belongs to "testCommands", so a different owner cannot replace it. The
    // count below shows that the first registration stays in place.
    EXPECT_FALSE(registry.add("testMake", &create<MakeCommand>, nullptr, "other"));
    EXPECT_THAT(lastError(), HasSubstr("that name is taken"));
    EXPECT_EQ(registry.ownedBy("testCommands").size(), kTestCommands.size());
    EXPECT_TRUE(registry.remove("testThrow"));
    EXPECT_FALSE(registry.remove("testThrow"));
    EXPECT_TRUE(fails("testThrow"));
    EXPECT_EQ(lastError(), "line 1: Cannot find procedure \"testThrow\".");
}

TEST_F(CommandsTest, TheScriptBridgeRunsHandlersThroughTheEngine) {
    // The handler is stored as command text under the name "made". Calling callbacks.made()
    // through the Python entry point must run that text, which the new node proves.
    app.setHandler("made", "testMake -n fromHandler");
    ASSERT_TRUE(MGlobal::executePythonCommand("callbacks.made()"));
    EXPECT_NE(app.scene().findNode("fromHandler"), nullptr);
}
