// The scene commands run as command text through the engine: createNode, delete, rename, select, ls,
// setAttr, getAttr, the connection commands and xform / move / rotate. Each change is checked through
// the API, undone and redone through the undo queue against a fingerprint of the whole scene, and bad
// input is checked to fail with the host's kind of message while changing nothing.
#include <host/application/Application.h>
#include <host/values/CommandResult.h>
#include <host/commands/Commands.h>
#include <host/values/Events.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Scene.h>
#include <maya/MDagPath.h>
#include <maya/MEventMessage.h>
#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using host::Application;
using host::CommandResult;

namespace {

using Strings = std::vector<std::string>;
using Doubles = std::vector<double>;

// Fixture for tests that drive the scene through command text. The helpers fall in pairs: run and
// failure execute text that must succeed or fail, while runAndCheckUndo and expectRefused wrap
// them with fingerprint comparisons, so a test proves both what changed and what did not.
class SceneCommandsTest : public testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override {
        clean();
        // Has to follow clean(), which turns the echo off; the other way round the console would
        // stay silent for later tests in the process.
        app.setConsoleEcho(true);
    }
    // Runs both before and after each test, because the application and the command engine are
    // process-wide instances. Nodes or engine state left by one test would otherwise change the
    // numbered names and selections the next one expects.
    void clean() {
        app.reset();
        host::CommandEngine::instance().reset();
        app.setConsoleEcho(false);
    }

    // Runs undoable command text that must succeed.
    CommandResult run(const std::string& text) {
        // Checked with EXPECT rather than ASSERT because the function returns a value. After a
        // failure the test goes on with whatever the result holds, so later mismatches may only be
        // a consequence of this one.
        CommandResult result;
        const MStatus status = host::CommandEngine::instance().execute(text, &result, true);
        EXPECT_TRUE(status) << text << ": " << status.errorString().asChar();
        return result;
    }
    Strings strings(const std::string& text) { return run(text).stringValues; }
    Doubles doubles(const std::string& text) { return run(text).doubleValues; }

    // Runs text that must fail; returns the failure's message.
    std::string failure(const std::string& text) {
        // No result is asked for, since only the status matters; its error string is what the
        // callers match against.
        const MStatus status = host::CommandEngine::instance().execute(text, nullptr, true);
        EXPECT_FALSE(status) << text;
        return status.errorString().asChar();
    }

    // Fails with a message containing `expected`, leaving the scene and selection as they were.
    void expectRefused(const std::string& text, const std::string& expected) {
        SCOPED_TRACE(text);
        const std::string before = fingerprint();
        // The fingerprint does not cover the undo queue, so its size is compared separately. A
        // refused command that left an undo step would make the next undo appear to do nothing.
        const std::size_t undoSteps = host::UndoQueue::instance().size();
        // The streamed part is evaluated only when the check fails, so the text is executed a
        // second time just to print the message it really gave.
        EXPECT_NE(failure(text).find(expected), std::string::npos) << "message: " << failure(text);
        EXPECT_EQ(fingerprint(), before);
        EXPECT_EQ(host::UndoQueue::instance().size(), undoSteps);
    }

    // Runs text that changes the scene, then checks that undo gives back `before` exactly and redo the
    // state after the command.
    CommandResult runAndCheckUndo(const std::string& text) {
        SCOPED_TRACE(text);
        // The text must change something the fingerprint records. Attributes outside it, such as a
        // joint's side or skin weights, would trip the "changed nothing" check, and those are
        // tested with plain run() instead.
        const std::string before = fingerprint();
        CommandResult result = run(text);
        const std::string after = fingerprint();
        EXPECT_NE(after, before) << "the command changed nothing";
        EXPECT_TRUE(host::UndoQueue::instance().undo());
        EXPECT_EQ(fingerprint(), before);
        // Ends on redo, so the scene is left as the command made it and the test can build on it.
        // A test that wants the earlier state has to undo once more.
        EXPECT_TRUE(host::UndoQueue::instance().redo());
        EXPECT_EQ(fingerprint(), after);
        return result;
    }

    // Everything a command may change: nodes with type and parent, connections, the selection,
    // transform values and mesh points.
    static std::string fingerprint() {
        // Numbers are written with the stream's default six significant digits, which is enough
        // for the values used here but hides smaller differences.
        std::ostringstream out;
        host::Scene& scene = Application::instance().scene();
        // Nodes are written in scene order, so an undo that restored a node at another position in
        // the list would also be noticed.
        for (const auto& node : scene.nodes()) {
            out << node->name() << ":" << node->type().name;
            if (node->isDag() && node->dagParent() != nullptr) {
                out << " under " << node->dagParent()->name();
            }
            // Nodes lacking one of these attributes just skip it. Only the double children are
            // read, one number per axis, so a change to a single axis shows up.
            for (const char* attribute : {"translate", "rotate", "scale"}) {
                if (const host::Attribute* compound = node->findAttribute(attribute)) {
                    for (const auto& child : compound->children) {
                        out << " "
                            << std::get<double>(node->readValue(host::PlugPath(compound).child(child.get())));
                    }
                }
            }
            // A mesh may have no geometry yet, as right after createNode mesh, hence the null
            // check. Points come as one flat list of coordinates, so vertex edits alter the text.
            if (node->type().name == "mesh") {
                if (const auto geometry = node->meshGeometry()) {
                    for (const float coordinate : geometry->pointArray()) {
                        out << " " << coordinate;
                    }
                }
            }
            // Walking only the incoming side records a connection once, at its destination, while
            // still naming both ends.
            for (const host::Connection& connection : node->incoming()) {
                out << " <- " << connection.source->name() << "." << host::pathName(connection.sourcePath)
                    << "->" << host::pathName(connection.destinationPath);
            }
            out << "\n";
        }
        // Selection strings keep the order of the list, so undo has to restore the order as well
        // as the members.
        MSelectionList selected;
        MGlobal::getActiveSelectionList(selected);
        MStringArray names;
        selected.getSelectionStrings(names);
        out << "selected:";
        for (unsigned int i = 0; i < names.length(); ++i) {
            out << " " << names[i].asChar();
        }
        return out.str();
    }

    // A transform "cube" with the mesh shape "cubeShape" holding a unit cube (8 vertices).
    void makeCube() {
        run("createNode transform -n cube; createNode mesh -n cubeShape -p cube");
        host::Node* shape = Application::instance().scene().findNode("cubeShape");
        ASSERT_NE(shape, nullptr);
        // Geometry is put straight on the node, with no command involved. Being an ASSERT inside a
        // helper, a failure here leaves makeCube() but not the test that called it.
        ASSERT_TRUE(shape->setMeshGeometry(host::makeCube(1, 1, 1, 1, 1, 1)));
        // Drops the setup steps, so undo in a test reaches only the commands the test itself ran
        // and cannot take the cube away.
        host::UndoQueue::instance().flush();
    }

    // The active selection as text, in list order. Consecutive components appear as one range,
    // such as cubeShape.vtx[3:5].
    static Strings selection() {
        MSelectionList selected;
        MGlobal::getActiveSelectionList(selected);
        MStringArray names;
        selected.getSelectionStrings(names);
        Strings result;
        for (unsigned int i = 0; i < names.length(); ++i) {
            result.push_back(names[i].asChar());
        }
        return result;
    }

    // Gives null for a name that is not in the scene, which the deletion checks rely on.
    static host::Node* node(const std::string& name) {
        return Application::instance().scene().findNode(name);
    }

    Application& app = Application::instance();
};

// Compares element by element with an absolute tolerance. The size check is an ASSERT so that the
// loop cannot read past the end of the shorter list.
void expectNear(const Doubles& actual, const Doubles& expected, double tolerance = 1e-9) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "at " << i;
    }
}

TEST_F(SceneCommandsTest, CreateNodeNamesParentsSelectsAndUndoes) {
    // Without -n the name is the type name plus the first free number, and the new node becomes
    // the selection, replacing the previous one.
    EXPECT_EQ(runAndCheckUndo("createNode transform").stringValue, "transform1");
    EXPECT_EQ(selection(), Strings{"transform1"});
    EXPECT_EQ(runAndCheckUndo("createNode transform -n grp").stringValue, "grp");
    EXPECT_EQ(runAndCheckUndo("createNode joint -p grp -n arm").stringValue, "arm");
    EXPECT_EQ(node("arm")->dagParent(), node("grp"));

    // A shape without a parent gets its transform; the result is the shape.
    EXPECT_EQ(runAndCheckUndo("createNode mesh").stringValue, "polySurfaceShape1");
    EXPECT_EQ(node("polySurfaceShape1")->dagParent(), node("polySurface1"));
    // Shape and transform are numbered in step, so the second mesh gives polySurfaceShape2 below
    // polySurface2.
    EXPECT_EQ(run("createNode mesh").stringValue, "polySurfaceShape2");
    EXPECT_EQ(node("polySurfaceShape2")->dagParent(), node("polySurface2"));

    // A name in use gets a number; -skipSelect keeps the selection.
    EXPECT_EQ(run("createNode transform -n grp -ss").stringValue, "grp1");
    EXPECT_EQ(selection(), Strings{"polySurfaceShape2"});
    // A skinCluster is not a DAG node, so it gets no transform and the result is the node itself.
    EXPECT_EQ(run("createNode skinCluster").stringValue, "skinCluster1");

    struct Case {
        std::string text;
        std::string message;
    };
    // The nodes made above still exist here. The joint below polySurfaceShape1 is therefore
    // refused because a shape cannot be a parent, and the skinCluster below grp because of its own
    // type, not because a name is missing.
    const std::vector<Case> refused = {
        {"createNode noSuchType", "Unknown object type: noSuchType"},
        {"createNode joint -p nowhere", "No object matches name: nowhere"},
        {"createNode joint -p polySurfaceShape1", "must be a transform"},
        {"createNode skinCluster -p grp", "not a DAG node type"},
        {"createNode transform -n \"9lives\"", "invalid name"},
        {"createNode transform -bogus", "Invalid flag"},
        {"createNode", "object"},
    };
    for (const Case& c : refused) {
        expectRefused(c.text, c.message);
    }
}

TEST_F(SceneCommandsTest, DeleteAndRenameRestoreTheSameNodesOnUndo) {
    makeCube();
    // Builds the chain grp > j1 > j2, so that deleting grp has to reach two levels down.
    run("createNode transform -n grp; createNode joint -n j1 -p grp; createNode joint -n j2 -p j1");
    // Ties the subtree to the outside in two ways: a connection into cube and a selection with one
    // member on each side. Deleting grp must cut the first and shorten the second to cube alone.
    run("connectAttr j2.tx cube.ty; select cube j2");
    // Holding a shared pointer keeps the node alive while it is out of the scene. Its address
    // cannot be reused in the meantime, so the pointer comparison after undo really proves it is
    // the same node.
    const std::shared_ptr<host::Node> j2 = node("j2")->pointer();

    // Deleting a parent takes its subtree, its connections and its part of the selection.
    runAndCheckUndo("delete grp");
    EXPECT_EQ(node("j1"), nullptr);
    EXPECT_EQ(selection(), Strings{"cube"});
    EXPECT_TRUE(node("cube")->incoming().empty());
    // runAndCheckUndo left the deletion redone, so one more undo is needed to get the subtree
    // back.
    ASSERT_TRUE(host::UndoQueue::instance().undo());
    EXPECT_EQ(node("j2"), j2.get()) << "undo brings back the very node";
    EXPECT_EQ(node("j2")->dagParent(), node("j1"));
    EXPECT_EQ(selection(), (Strings{"cube", "j2"}));

    // Without objects: the selection.
    run("select j1 cube");
    // Both selected nodes go, j1 with j2 below it and cube with its shape; the undo that follows
    // brings them back for the renames.
    runAndCheckUndo("delete");
    ASSERT_TRUE(host::UndoQueue::instance().undo());

    EXPECT_EQ(runAndCheckUndo("rename j1 elbow").stringValue, "elbow");
    EXPECT_EQ(run("rename j2 elbow").stringValue, "elbow1") << "a clash gets a number";
    run("select cube");
    EXPECT_EQ(runAndCheckUndo("rename box").stringValue, "box") << "one argument renames the selected node";
    // By now j1 is called elbow, so the path uses the new name; a path built from the old one
    // would find nothing.
    EXPECT_EQ(run("rename \"|grp|elbow\" shoulder").stringValue, "shoulder") << "DAG paths name nodes";

    // In "delete grp nowhere" the first name is good and the second is not. All names have to be
    // resolved before anything is deleted, or the fingerprint would show grp missing.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"delete nowhere", "No object matches name: nowhere"},
        {"delete grp nowhere", "No object matches name: nowhere"},
        {"rename nowhere x", "No object matches name: nowhere"},
        {"rename grp \"bad name\"", "not a valid name"},
        {"rename a b c", "object"},
    };
    for (const auto& [text, message] : refused) {
        expectRefused(text, message);
    }
    run("select -cl");
    // With an empty selection the forms that fall back on it have nothing to work on, and must
    // fail rather than quietly succeed.
    expectRefused("delete", "Not enough objects");
    expectRefused("rename x", "nothing is selected");
}

TEST_F(SceneCommandsTest, SelectChangesTheListFiresTheEventAndUndoes) {
    makeCube();
    // With -ss the selection stays on cubeShape, the last node makeCube() created. The first
    // select below is then a real change, as runAndCheckUndo requires.
    run("createNode transform -n grp -ss; createNode joint -n j1 -p grp -ss");
    // Static so that the lambda can use it without a capture; only a captureless lambda converts
    // to the plain function pointer the callback takes. It is zeroed on the next line because it
    // keeps its value if the test runs again.
    static int events = 0;
    events = 0;
    const MCallbackId id = MEventMessage::addEventCallback(
        "SelectionChanged", [](void*) { ++events; }, nullptr);

    runAndCheckUndo("select cube");
    EXPECT_EQ(selection(), Strings{"cube"});
    run("select -add \"|grp|j1\" cubeShape.vtx[3:5]");
    EXPECT_EQ(selection(), (Strings{"cube", "j1", "cubeShape.vtx[3:5]"}));
    // Components may be named through the transform even if they were selected through the shape.
    // Removing vertex 4 from 3:5 splits the range into two single entries.
    runAndCheckUndo("select -d cube cube.vtx[4]");
    EXPECT_EQ(selection(), (Strings{"j1", "cubeShape.vtx[3]", "cubeShape.vtx[5]"}));
    // Toggling works per item and per vertex: j1 and vertex 5 were selected and drop out, grp and
    // vertex 6 were not and come in, which leaves vertices 3 and 6 and grp.
    run("select -tgl j1 grp cubeShape.vtx[5:6]");
    EXPECT_EQ(selection(), (Strings{"cubeShape.vtx[3]", "cubeShape.vtx[6]", "grp"}));
    run("select -r cube.e[0] cube.f[1:2]");
    EXPECT_EQ(selection(), (Strings{"cubeShape.e[0]", "cubeShape.f[1:2]"}));
    runAndCheckUndo("select -cl");
    EXPECT_TRUE(selection().empty());
    // The six select commands alone give six events at one each, so reaching eight needs events
    // from undo or redo too. With one event per change the total is 12: three checked commands at
    // three changes each, plus three plain runs.
    EXPECT_GE(events, 8) << "every change fires SelectionChanged";

    run("select cube");
    const int eventsBefore = events;
    // The valid name comes first, so this also shows that grp is not selected before the bad name
    // is found.
    expectRefused("select grp nowhere", "No object matches name: nowhere");
    // The cube has vertices 0 to 7, so index 99 is out of range although the mesh exists.
    expectRefused("select -add cube.vtx[99]", "");
    expectRefused("select -add -d grp", "only one of");
    EXPECT_EQ(events, eventsBefore) << "a refused select changes nothing and fires nothing";
    MMessage::removeCallback(id);
}

TEST_F(SceneCommandsTest, LsListsByTypePatternAndSelection) {
    makeCube();
    run("createNode transform -n grp; createNode joint -n j1 -p grp; createNode joint -n j2 -p j1");
    run("createNode skinCluster -n skin -ss");
    EXPECT_EQ(strings("ls -type joint"), (Strings{"j1", "j2"}));
    EXPECT_EQ(strings("ls -type transform"), (Strings{"cube", "grp", "j1", "j2"})) << "joints are transforms";
    // Several -type flags form a union, and the result keeps scene order: cubeShape comes first
    // although joint was asked for first.
    EXPECT_EQ(strings("ls -type joint -type mesh"), (Strings{"cubeShape", "j1", "j2"}));
    EXPECT_EQ(strings("ls -l -type joint"), (Strings{"|grp|j1", "|grp|j1|j2"}));
    // With patterns the order follows the arguments instead. The matches of "j*" come before
    // cubeShape, which stands earlier in the scene.
    EXPECT_EQ(strings("ls \"j*\" \"*Shape\""), (Strings{"j1", "j2", "cubeShape"}));
    // The star covers a single level of the path, so |grp|j1 matches and |grp|j1|j2 does not.
    EXPECT_EQ(strings("ls \"|grp|*\""), (Strings{"j1"}));
    EXPECT_EQ(strings("ls -s"), (Strings{"cubeShape"}));
    // A pattern without a match is an empty result, not an error, unlike an unknown name given to
    // select or delete.
    EXPECT_EQ(strings("ls nowhere"), Strings{});
    const Strings all = strings("ls");
    EXPECT_EQ(all, (Strings{"cube", "cubeShape", "grp", "j1", "j2", "skin"}));

    run("select j2 cube.vtx[1:3] cube.vtx[6] grp");
    EXPECT_EQ(strings("ls -sl"), (Strings{"j2", "cube.vtx[1:3]", "cube.vtx[6]", "grp"}))
        << "a transform's only shape's components go by the transform's name";
    // -fl splits 1:3 into single vertices, giving four entries with vertex 6. The components count
    // as their mesh, so -type mesh keeps them and drops j2 and grp.
    EXPECT_EQ(strings("ls -sl -fl -type mesh"),
              (Strings{"cube.vtx[1]", "cube.vtx[2]", "cube.vtx[3]", "cube.vtx[6]"}));
    EXPECT_EQ(strings("ls -sl -l -type joint"), (Strings{"|grp|j1|j2"}));
    // The long form always goes through the shape, while the short form above uses the transform's
    // name.
    EXPECT_EQ(strings("ls -sl -l -type mesh").front(), "|cube|cubeShape.vtx[1:3]");
    EXPECT_EQ(strings("ls -sl \"g*\""), (Strings{"grp"}));
    EXPECT_EQ(strings("ls cube.vtx[0:1]"), (Strings{"cube.vtx[0:1]"}));

    expectRefused("ls -type noSuchType", "Unknown object type: noSuchType");
    expectRefused("ls -sel", "Invalid flag");
}

TEST_F(SceneCommandsTest, SetAttrAndGetAttrReadAndWriteTypedValues) {
    run("createNode transform -n grp; createNode joint -n j1 -p grp; createNode skinCluster -n skin");

    runAndCheckUndo("setAttr grp.tx 2.5");
    EXPECT_EQ(run("getAttr grp.translateX"), CommandResult::ofDouble(2.5));
    runAndCheckUndo("setAttr grp.t 1 2 3");
    EXPECT_EQ(run("getAttr grp.t"), CommandResult::ofDoubles({1, 2, 3}));
    run("setAttr grp.r -type double3 0 90 0");
    EXPECT_EQ(run("getAttr grp.rotateY"), CommandResult::ofDouble(90));
    run("setAttr grp.v false");
    EXPECT_EQ(run("getAttr grp.v"), CommandResult::ofBool(false));
    run("setAttr j1.side 2");
    EXPECT_EQ(run("getAttr j1.side"), CommandResult::ofInt(2));
    // Two levels of escaping: after the C++ literal the command text still holds backslashes
    // before the inner quotes, and the command parser removes those.
    run("setAttr j1.otherType -type \"string\" \"left \\\"hand\\\"\"");
    EXPECT_EQ(run("getAttr j1.otherType"), CommandResult::ofString("left \"hand\""));
    // Sixteen numbers row by row, with the translation 4 5 6 in the last row. The value is read
    // back through the short name pm to show that both names reach the same element.
    run("setAttr skin.bindPreMatrix[2] -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1");
    EXPECT_EQ(run("getAttr skin.pm[2]"),
              CommandResult::ofDoubles({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}));

    // Array elements by logical index, made when missing; the array reads as its existing elements.
    run("setAttr skin.weightList[3].weights[5] 0.25");
    // Undone by hand, since weights are not part of the fingerprint.
    ASSERT_TRUE(host::UndoQueue::instance().undo());
    EXPECT_EQ(run("getAttr -size skin.weightList[3].weights"), CommandResult::ofInt(0))
        << "undo removes the element";
    // A getAttr ran between this redo and the undo before it. The redo can only succeed if a query
    // leaves the redo steps alone.
    ASSERT_TRUE(host::UndoQueue::instance().redo());
    run("setAttr skin.wl[3].w[1] 0.75");
    EXPECT_EQ(run("getAttr skin.weightList[3].weights[5]"), CommandResult::ofDouble(0.25));
    // Elements come in order of logical index, not of creation: index 1 was set last but is read
    // first, and the gap up to index 5 is not filled with zeros.
    EXPECT_EQ(run("getAttr skin.weightList[3].weights"), CommandResult::ofDoubles({0.75, 0.25}));
    // The size counts existing elements, so indices 1 and 5 give 2, not 6.
    EXPECT_EQ(run("getAttr -size skin.weightList[3].weights"), CommandResult::ofInt(2));
    EXPECT_EQ(run("getAttr -size skin.weightList"), CommandResult::ofInt(1));

    EXPECT_EQ(run("getAttr -type grp.tx").stringValue, "double");
    EXPECT_EQ(run("getAttr -type grp.t").stringValue, "double3");
    EXPECT_EQ(run("getAttr -type grp.v").stringValue, "bool");
    EXPECT_EQ(run("getAttr -type j1.otherType").stringValue, "string");
    EXPECT_EQ(run("getAttr -type skin.pm[2]").stringValue, "matrix");

    // Reading a computed plug evaluates it: the joint's world matrix follows its parent.
    const Doubles world = doubles("getAttr j1.worldMatrix[0]");
    // Elements 12 to 15 are the last row, the translation. j1 sits at its parent's origin, so it
    // gets grp's 1 2 3 unchanged, even though grp is also rotated by 90 degrees.
    expectNear(Doubles(world.begin() + 12, world.end()), {1, 2, 3, 1});

    // Gives j1.tz a source, which is what makes setting it fail in the table below.
    run("connectAttr grp.ty j1.tz");
    // Messages name the attribute in its long form even when the command used the short one, so
    // grp.tx is reported as grp.translateX.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"setAttr grp.noSuchAttr 1", "No object matches name: grp.noSuchAttr"},
        {"setAttr nowhere.tx 1", "No object matches name: nowhere.tx"},
        {"setAttr grp.t 1 2", "grp.translate"},
        {"setAttr grp.tx 1 2", "grp.translateX"},
        {"setAttr grp.tx \"high\"", "grp.translateX"},
        {"setAttr grp.tx", "no value"},
        {"setAttr j1.otherType 3", "j1.otherType"},
        {"setAttr j1.tz 1", "'j1.translateZ' is locked or connected"},
        {"setAttr j1.worldMatrix[0] -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "not writable"},
        {"setAttr skin.weightList 1", "is an array"},
        {"setAttr grp.tx[0] 1", "not an array"},
        {"getAttr grp.noSuchAttr", "No object matches name: grp.noSuchAttr"},
        {"getAttr skin.weights", "index for each array"},
        {"getAttr grp", "No object matches name: grp"},
    };
    for (const auto& [text, message] : refused) {
        expectRefused(text, message);
    }
    // -lock and -keyable are accepted (this host keeps no lock state).
    run("setAttr -l true grp.tx; setAttr -k false grp.ty 4");
    // A flag can come with a value, which is still written: ty was 2 from the earlier triple and
    // is now 4. With the flag alone, as for grp.tx, no value is needed.
    EXPECT_EQ(run("getAttr grp.ty"), CommandResult::ofDouble(4));
}

TEST_F(SceneCommandsTest, ConnectionCommandsConnectForceDisconnectAndList) {
    run("createNode transform -n a; createNode transform -n b; createNode transform -n c; createNode joint "
        "-n j");
    run("createNode skinCluster -n skin");
    runAndCheckUndo("connectAttr a.tx b.tx");
    EXPECT_EQ(run("isConnected a.tx b.translateX"), CommandResult::ofBool(true));
    // The query has a direction: the first plug must be the source, so the swapped pair is not
    // connected.
    EXPECT_EQ(run("isConnected b.tx a.tx"), CommandResult::ofBool(false));

    // Without -force an already-connected destination is an error; -force replaces its source.
    expectRefused("connectAttr c.tx b.tx", "already connected");
    runAndCheckUndo("connectAttr -f c.tx b.tx");
    // A destination has only one source, so forcing c.tx in removes a.tx. The undo inside the
    // check above had to bring that older connection back.
    EXPECT_EQ(run("isConnected a.tx b.tx"), CommandResult::ofBool(false));
    run("connectAttr c.ty j.ty; connectAttr j.worldMatrix[0] skin.matrix[1]");

    EXPECT_EQ(strings("listConnections c"), (Strings{"b", "j"}));
    EXPECT_EQ(strings("listConnections -p true c"), (Strings{"b.translateX", "j.translateY"}));
    // With -c the result is a flat list of pairs, the queried node's own plug first whichever way
    // the data flows. j.translateY is a destination here and j.worldMatrix[0] a source, yet both
    // lead their pair.
    EXPECT_EQ(strings("listConnections -c 1 -p 1 j"),
              (Strings{"j.translateY", "c.translateY", "j.worldMatrix[0]", "skin.matrix[1]"}));
    // -s 0 leaves out the nodes feeding j and -d 0 the nodes it feeds, so the two calls divide its
    // neighbours between them.
    EXPECT_EQ(strings("listConnections -s 0 j"), (Strings{"skin"}));
    EXPECT_EQ(strings("listConnections -d 0 j"), (Strings{"c"}));
    EXPECT_EQ(strings("listConnections -type joint c"), (Strings{"j"}));
    EXPECT_EQ(strings("listConnections c.ty"), (Strings{"j"}));
    // The only connection a had was replaced by the forced one from c.
    EXPECT_TRUE(run("listConnections a").empty()) << "no connection: no result";

    runAndCheckUndo("disconnectAttr c.tx b.tx");
    EXPECT_EQ(run("isConnected c.tx b.tx"), CommandResult::ofBool(false));

    // The first row repeats the disconnect that just succeeded, so it fails for want of a
    // connection, not because of a wrong name.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"disconnectAttr c.tx b.tx", "There is no connection from 'c.translateX' to 'b.translateX'"},
        {"connectAttr a.tx nowhere.tx", "No object matches name: nowhere.tx"},
        {"connectAttr a.tx b.worldMatrix[0]", "writable"},
        {"connectAttr a.tx", "object"},
        {"listConnections nowhere", "No object matches name: nowhere"},
        {"listConnections -type noSuchType a", "Unknown object type"},
        {"isConnected a.tx b.nope", "No object matches name: b.nope"},
    };
    for (const auto& [text, message] : refused) {
        expectRefused(text, message);
    }
}

TEST_F(SceneCommandsTest, XformMoveAndRotateInObjectAndWorldSpace) {
    run("createNode transform -n grp; createNode transform -n child -p grp");
    // A parent with translation, rotation and scale all set makes object and world values differ,
    // so mixing up the spaces cannot pass unnoticed.
    run("setAttr grp.t 10 0 0; setAttr grp.ry 90; setAttr grp.s 2 2 2");

    runAndCheckUndo("xform -t 1 2 3 child");
    expectNear(doubles("xform -q -t child"), {1, 2, 3});
    // The parent scales by 2, turns +x toward -z and moves by 10 in x.
    expectNear(doubles("xform -q -ws -t child"), {10 + 6, 4, -2});
    runAndCheckUndo("xform -ws -t 0 0 0 child");
    expectNear(doubles("xform -q -ws -t child"), {0, 0, 0});
    run("xform -ws -t 0 0 0 child; xform -r -ws -t 0 4 0 child");
    // World origin is (-10, 0, 0) from grp; undoing the turn gives (0, 0, -10) and undoing the
    // scale (0, 0, -5). The relative 4 in world y is halved to 2, which makes (0, 2, -5).
    expectNear(doubles("getAttr child.t"), {0, 2, -5});
    run("xform -ro 0 0 30 -s 1 3 1 child");
    expectNear(doubles("xform -q -ro child"), {0, 0, 30});
    // The world orientation read back and set again in world space gives the same rotate values.
    const Doubles worldRotation = doubles("xform -q -ws -ro child");
    // std::to_string keeps six decimals, so the angles lose some precision on their way through
    // the text. That is why the comparison below allows 1e-4.
    run("xform -ws -ro " + std::to_string(worldRotation[0]) + " " + std::to_string(worldRotation[1]) + " " +
        std::to_string(worldRotation[2]) + " child");
    expectNear(doubles("xform -q -ro child"), {0, 0, 30}, 1e-4);
    expectNear(doubles("xform -q -s child"), {1, 3, 1});
    runAndCheckUndo("xform -r -s 2 1 1 child");

    // move: absolute world space by default; -r offsets; -os along the object's axes.
    runAndCheckUndo("move 1 1 1 child");
    expectNear(doubles("xform -q -ws -t child"), {1, 1, 1});
    // grp has no parent, so a world offset goes into its translate values as it is.
    run("move -r 0 0 2 grp");
    expectNear(doubles("getAttr grp.t"), {10, 0, 2});
    // After the 90 degree turn grp's own x axis points along world -z, so z drops from 2 to 1. Its
    // scale of 2 does not lengthen the step.
    run("move -r -os 1 0 0 grp");
    expectNear(doubles("getAttr grp.t"), {10, 0, 1});
    run("move -ls 1 2 3 grp");
    expectNear(doubles("getAttr grp.t"), {1, 2, 3});

    // rotate: absolute sets the values; relative turns about the world (or -os the own) axes.
    runAndCheckUndo("rotate 0 0 45 grp");
    expectNear(doubles("getAttr grp.r"), {0, 0, 45});
    run("rotate 0 90 0 grp; rotate -r -os 90 0 0 grp");
    const Doubles turned = doubles("xform -q -ws -ro grp");
    // A world rotation of zero means the child has to take a local rotation that cancels the one
    // of its parent.
    run("rotate -ws 0 0 0 child");
    expectNear(doubles("xform -q -ws -ro child"), {0, 0, 0}, 1e-9);
    // Starts again from the same 90 degrees about y, so the only difference from the turn above is
    // which axes the relative rotation uses.
    run("rotate 0 90 0 grp; rotate -r 90 0 0 grp");
    EXPECT_GT(std::abs(doubles("xform -q -ws -ro grp")[0] - turned[0]) +
                  std::abs(doubles("xform -q -ws -ro grp")[2] - turned[2]),
              1.0)
        << "world and object axes differ once the object is turned";

    // The selection stands in for objects.
    run("select child");
    // Read before the move, because the earlier rotations of grp carried the child to a position
    // that is not worth working out by hand.
    const Doubles before = doubles("xform -q -ws -t child");
    run("move -r 1 0 0");
    expectNear(doubles("xform -q -ws -t child"), {before[0] + 1, before[1], before[2]}, 1e-9);

    // Connecting grp.tx makes any move of grp fail from here on, which the table needs.
    run("createNode joint -n j; connectAttr j.tx grp.tx");
    // In "move 1 2 3 child grp" the child alone could move, but grp is driven. The command must
    // refuse as a whole, and the fingerprint would show a child that had already been moved.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"xform -t 1 2 child nowhere", "Flag"},
        {"xform -t 1 2 3 nowhere", "No object matches name: nowhere"},
        {"move 1 2 3 nowhere", "No object matches name: nowhere"},
        {"move 1 2 grp", "three numbers"},
        {"move 1 2 3 child grp", "locked or connected"},
        {"rotate 1 2 3 grpShape", "No object matches name"},
        {"xform -q grp", "query one of"},
    };
    for (const auto& [text, message] : refused) {
        expectRefused(text, message);
    }
    // createNode left the joint selected, so the selection has to be emptied before testing the
    // case without objects.
    run("select -cl");
    expectRefused("move 1 2 3", "Nothing is selected");
}

TEST_F(SceneCommandsTest, MovingVerticesEditsTheMeshUndoably) {
    makeCube();
    run("setAttr cube.t 0 10 0; setAttr cube.s 2 2 2");
    // Reads the shape's own points, before the transform is applied, so the results show how world
    // input was converted to object space.
    const auto pointOf = [](int vertex) {
        const float* p = node("cubeShape")->meshGeometry()->point(vertex);
        return Doubles{p[0], p[1], p[2]};
    };
    // Kept from before any edit; the offsets checked below are totals measured from these corners.
    const Doubles corner0 = pointOf(0);
    const Doubles corner3 = pointOf(3);

    // World-space offsets are divided by the shape's world matrix (scale 2 here).
    runAndCheckUndo("move -r 0 1 0 cube.vtx[0] cubeShape.vtx[3]");
    // A world step of 1 over a scale of 2 is 0.5 in the mesh. The two vertices are named once
    // through the transform and once through the shape, and both must reach the same mesh.
    expectNear(pointOf(0), {corner0[0], corner0[1] + 0.5, corner0[2]}, 1e-6);
    expectNear(pointOf(3), {corner3[0], corner3[1] + 0.5, corner3[2]}, 1e-6);
    run("move -os -r 0 1 0 cube.vtx[0]");
    // An object-space offset is added undivided, so vertex 0 is now 0.5 + 1 above its start.
    expectNear(pointOf(0), {corner0[0], corner0[1] + 1.5, corner0[2]}, 1e-6);

    // Absolute moves put each vertex at the world position.
    run("select cube.vtx[5:6]; move 4 10 0");
    // World (4, 10, 0) less the translation is (4, 0, 0), halved to (2, 0, 0). Both vertices land
    // on the same point, because an absolute move does not keep their spacing.
    expectNear(pointOf(5), {2, 0, 0}, 1e-6);
    expectNear(pointOf(6), {2, 0, 0}, 1e-6);

    // Index 8 is the first one past the cube's eight vertices.
    expectRefused("move -r 0 1 0 cube.vtx[8]", "");
    expectRefused("move -r 0 1 0 cube.f[0]", "only mesh vertices");
    // The good vertex comes first and must stay where it is; the mesh points in the fingerprint
    // would reveal a partial edit.
    expectRefused("move -r 0 1 0 cube.vtx[0] nowhere", "No object matches name: nowhere");
}

} // namespace
