// The commands that build and bind geometry (poly primitives, joint, skinCluster, skinPercent,
// pointPosition), the selection settings commands and the user interface commands, run as command
// text through the engine: their results, the scene they leave, undo and redo, and their errors.
#include <host/application/Application.h>
#include <host/values/CommandResult.h>
#include <host/commands/Commands.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <host/selection/Selection.h>
#include <host/commands/UiState.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MVector.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

using host::Application;
using host::CommandEngine;
using host::CommandResult;
using host::UndoQueue;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Absolute tolerance of 1e-9, as a matcher so that it can stand inside ElementsAre, where
// EXPECT_NEAR cannot be used.
auto near(double value) {
    return DoubleNear(value, 1e-9);
}

// The application, the command engine, the undo queue and the user interface state are reached
// through process-wide instances, so a test would otherwise start with its predecessor's scene.
// The tests count on a fresh start: names such as pPlane1 or joint1 come out as written only while
// no earlier node holds them.
class BuildCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.reset();
        host::UiState::instance().reset();
        CommandEngine::instance().reset();
        app.setConsoleEcho(false);
    }

    // Clears the three instances in the opposite order to SetUp and turns the console echo back
    // on, since SetUp switched it off for the whole process.
    void TearDown() override {
        CommandEngine::instance().reset();
        host::UiState::instance().reset();
        app.reset();
        app.setConsoleEcho(true);
    }

    // Runs undoable command text; the statement's result.
    CommandResult run(const std::string& text) {
        // A failed command is recorded without ending the test, and the caller then gets whatever
        // the result holds, so callers check the kind or the size before they index into it.
        CommandResult result;
        const MStatus status = CommandEngine::instance().execute(text, &result, true);
        EXPECT_TRUE(status) << text << ": " << lastMessage();
        return result;
    }

    // Runs text that must fail; the error it displayed.
    std::string fail(const std::string& text) {
        // The log is emptied first so that the returned text can only come from this command; a
        // command that fails without a message gives an empty string instead of an older error.
        app.clearLog();
        EXPECT_FALSE(CommandEngine::instance().execute(text, nullptr, true)) << text;
        return lastMessage();
    }

    std::string lastMessage() const {
        const auto log = app.logEntries();
        return log.empty() ? std::string() : log.back().text;
    }

    // Resolves a node name through a selection list. An unknown name is recorded as a failure but
    // does not stop the helper, which then hands back a path that points at nothing.
    static MDagPath path(const char* name) {
        MSelectionList list;
        EXPECT_TRUE(list.add(name)) << name;
        MDagPath result;
        list.getDagPath(0, result);
        return result;
    }

    // Names of the active selection in selection order. Components come back as strings too, and
    // the order counts because callers compare with ElementsAre.
    static std::vector<std::string> selection() {
        MSelectionList active;
        MGlobal::getActiveSelectionList(active);
        MStringArray names;
        active.getSelectionStrings(names);
        std::vector<std::string> result;
        for (unsigned int i = 0; i < names.length(); ++i) {
            result.push_back(names[i].asChar());
        }
        return result;
    }

    // Replaces the active selection (the select command is not this file's subject).
    static void select(std::initializer_list<const char*> names) {
        // An empty list clears the selection. Setting it through the API adds no undo step, which
        // matters to tests that count steps: one call sits among the seven edits that the
        // skinPercent test takes back with exactly seven undos.
        MSelectionList list;
        for (const char* name : names) {
            EXPECT_TRUE(list.add(name)) << name;
        }
        MGlobal::setActiveSelectionList(list);
    }

    static std::string parentOf(const char* name) {
        // Popping the last element turns the node's path into its parent's. A length of 0 means
        // the node sits directly under the world, reported as "|" because the world has no useful
        // partial name.
        MDagPath parent = path(name);
        parent.pop();
        return parent.length() == 0 ? std::string("|") : std::string(parent.partialPathName().asChar());
    }

    // Names, types, DAG parents, connections, translations and the selection: what undo must restore.
    std::string snapshot() {
        // The text follows the scene's node order, so undo and redo must also bring that order
        // back for two snapshots to match. Rotation, scale, mesh points and skin weights are not
        // in it; a test that changes those has to compare them separately.
        std::ostringstream out;
        for (const auto& node : app.scene().nodes()) {
            out << node->name() << ':' << node->type().name << " under "
                << (node->dagParent() != nullptr ? node->dagParent()->name() : std::string("-"));
            // Only incoming connections are written, so a connection between two nodes is listed
            // once, at its destination, with the source node and attribute.
            for (const host::Connection& connection : node->incoming()) {
                out << " <" << connection.source->name() << '.' << host::pathName(connection.sourcePath);
            }
            // Joints are transforms as well and pass this check. Shapes and plain dependency nodes
            // have no translation to read and are left out.
            if (node->object().hasFn(MFn::kTransform)) {
                const MVector t = MFnTransform(node->object()).getTranslation(MSpace::kTransform);
                out << " t=" << t.x << ',' << t.y << ',' << t.z;
            }
            out << '\n';
        }
        for (const std::string& item : selection()) {
            out << "selected " << item << '\n';
        }
        return out.str();
    }

    static void expectPoint(const CommandResult& result, double x, double y, double z) {
        // A fatal assertion leaves only this helper, not the calling test. It is still needed
        // here, because the three reads further down would run past the end of a shorter array.
        ASSERT_EQ(result.kind, CommandResult::Kind::DoubleArray) << result.text();
        ASSERT_EQ(result.doubleValues.size(), 3u);
        EXPECT_NEAR(result.doubleValues[0], x, 1e-9);
        EXPECT_NEAR(result.doubleValues[1], y, 1e-9);
        EXPECT_NEAR(result.doubleValues[2], z, 1e-9);
    }

    // A cylinder of height 4 around Y (pCylinder1) bound to the chain joint1 (0,-2,0) > joint2 (0,0,0) >
    // joint3 (0,2,0).
    void bindCylinder() {
        // Eight height subdivisions give nine rings of 8 vertices, 0.5 apart. Vertices 0 to 7 are
        // the bottom ring at y = -2 beside joint1, and vertex 8 starts the next ring up.
        run("polyCylinder -r 0.5 -h 4 -sx 8 -sy 8 -sz 0");
        // polyCylinder leaves its transform selected, and joint parents a new joint under the
        // selection. Without clearing it, joint1 would end up below the mesh it is about to
        // deform.
        select({});
        // Each new joint becomes the selection, so the next one goes beneath it. The positions are
        // in world space, which makes joint2 and joint3 each lie 2 above their parent.
        run("joint -p 0 -2 0; joint -p 0 0 0; joint -p 0 2 0");
        EXPECT_EQ(run("skinCluster -tsb joint1 joint2 joint3 pCylinder1").text(), "skinCluster1");
    }

    // Bound when the fixture object is constructed, so it is ready before SetUp uses it.
    Application& app = Application::instance();
};

// ---- poly primitives ----

TEST_F(BuildCommandsTest, PrimitivesMakeANamedSelectedTransformAndShapeThatUndoRemoves) {
    // One command with the two names it must return and the size of the mesh it must build.
    struct Case {
        const char* text;
        const char* transform;
        const char* shape;
        int vertices;
        int faces;
    };
    // The counts follow from the subdivisions. A 4 by 2 plane has 5 * 3 = 15 vertices and 8 faces.
    // The 8 by 2 cylinder has three rings of 8, so 24 vertices, and 16 sides plus 2 caps. The 8 by
    // 4 sphere has three rings and two poles, so 26. The order of the rows matters too, because
    // nodes from earlier rows stay: the second "box" becomes box1, and named cubes use up no pCube
    // number.
    const Case cases[] = {
        {"polyPlane -w 2 -h 3 -sx 4 -sy 2", "pPlane1", "pPlaneShape1", 15, 8},
        {"polyPlane", "pPlane2", "pPlaneShape2", 121, 100},
        {"polyCube -w 2 -h 2 -d 2", "pCube1", "pCubeShape1", 8, 6},
        {"polyCube -sx 2 -sy 2 -sz 2 -n box", "box", "boxShape", 26, 24},
        {"polyCube -n box", "box1", "boxShape1", 8, 6},
        {"polyCylinder -radius 1 -height 2 -subdivisionsX 8 -sy 2 -sz 0", "pCylinder1", "pCylinderShape1", 24,
         18},
        {"polySphere -r 2 -sx 8 -sy 4", "pSphere1", "pSphereShape1", 26, 32},
        {"polyCube -ax 0 1 0 -ch 0", "pCube2", "pCubeShape2", 8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string before = snapshot();
        // Creating the transform, its shape and the new selection must add a single step, so that
        // one undo takes all of it back, including the selection that was there before.
        const std::size_t undoSteps = UndoQueue::instance().size();
        const CommandResult result = run(c.text);
        EXPECT_THAT(result.stringValues, ElementsAre(c.transform, c.shape));
        const MFnMesh mesh(path(c.shape));
        EXPECT_EQ(mesh.numVertices(), c.vertices);
        EXPECT_EQ(mesh.numPolygons(), c.faces);
        EXPECT_GT(mesh.numUVs(), 0);
        EXPECT_EQ(parentOf(c.shape), c.transform);
        EXPECT_THAT(selection(), ElementsAre(c.transform));
        EXPECT_EQ(UndoQueue::instance().size(), undoSteps + 1);

        const std::string after = snapshot();
        ASSERT_TRUE(UndoQueue::instance().undo());
        EXPECT_EQ(snapshot(), before);
        // The redo is more than a check: it leaves the node in the scene, which the numbering of
        // later rows and the plane test after the loop depend on.
        ASSERT_TRUE(UndoQueue::instance().redo());
        EXPECT_EQ(snapshot(), after);
    }
    // The plane's first row runs along +x at z = +height/2.
    MPoint corner;
    // pPlane1 was made with width 2 and height 3, so vertex 0 lies at x = -2/2 = -1 and z = 3/2 =
    // 1.5.
    ASSERT_TRUE(MFnMesh(path("pPlaneShape1")).getPoint(0, corner));
    EXPECT_NEAR(corner.x, -1.0, 1e-6);
    EXPECT_NEAR(corner.z, 1.5, 1e-6);

    // Another axis turns the primitive's up (+Y) to it: a cylinder along +X, a plane facing -Y.
    run("polyCylinder -h 4 -r 1 -sx 8 -sy 1 -sz 1 -ax 2 0 0 -n alongX");
    MPointArray points;
    ASSERT_TRUE(MFnMesh(path("alongXShape")).getPoints(points));
    double low = 0.0, high = 0.0, farthestOff = 0.0;
    for (unsigned int k = 0; k < points.length(); ++k) {
        low = std::min(low, points[k].x);
        high = std::max(high, points[k].x);
        // Distance from the X axis. Its maximum must equal the radius 1, which shows that the
        // cylinder was turned without being stretched.
        farthestOff = std::max(farthestOff, std::hypot(points[k].y, points[k].z));
    }
    EXPECT_NEAR(low, -2.0, 1e-6);
    EXPECT_NEAR(high, 2.0, 1e-6);
    EXPECT_NEAR(farthestOff, 1.0, 1e-6);
    MPoint topCentre; // the last vertex: the +Y cap's centre, now at +X
    ASSERT_TRUE(MFnMesh(path("alongXShape")).getPoint(static_cast<int>(points.length()) - 1, topCentre));
    EXPECT_NEAR(topCentre.x, 2.0, 1e-6);
    // Turning +Y to exactly -Y is the special case of the rotation: the two directions are
    // parallel, so their cross product is zero and gives no axis to turn about.
    run("polyPlane -w 2 -h 3 -sx 1 -sy 1 -ax 0 -1 0 -n facingDown");
    MVector normal;
    ASSERT_TRUE(MFnMesh(path("facingDownShape")).getPolygonNormal(0, normal));
    EXPECT_NEAR(normal.y, -1.0, 1e-6);
}

TEST_F(BuildCommandsTest, PrimitiveErrorsChangeNothing) {
    // Gives the scene a node, a selection and an undo step, so that a failing command that clears
    // or replaces one of them is noticed.
    run("polyCube");
    const std::string before = snapshot();
    const std::size_t undoSteps = UndoQueue::instance().size();
    struct Case {
        const char* text;
        const char* message;
    };
    // The rows cover negative sizes, zero subdivisions, a cylinder with 2 sides and a sphere with
    // 1 height band, an axis without direction, a bad name, a flag without its value and an
    // unknown flag.
    const Case cases[] = {
        {"polyCube -w -1", "polyCube"},         {"polyCube -sx 0", "polyCube"},
        {"polyPlane -sy 0", "polyPlane"},       {"polyCylinder -r -1", "polyCylinder"},
        {"polyCylinder -sx 2", "polyCylinder"}, {"polySphere -sy 1", "polySphere"},
        {"polyPlane -ax 0 0 0", "no length"},   {"polyCube -n \"two words\"", "not a valid name"},
        {"polyCube -depth", "depth"},           {"polyCube -bogus 1", "bogus"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(fail(c.text), HasSubstr(c.message)) << c.text;
        EXPECT_EQ(snapshot(), before) << c.text;
    }
    // Checked once for all rows: a command that fails must not leave an entry behind, or the
    // user's next undo would appear to do nothing.
    EXPECT_EQ(UndoQueue::instance().size(), undoSteps);
}

// ---- joint ----

TEST_F(BuildCommandsTest, JointsChainUnderTheSelectionAtWorldPositions) {
    // With nothing selected the first joint becomes a root. Each later one goes under the joint
    // made before it, since creation moves the selection to the new joint.
    EXPECT_EQ(run("joint -p 1 0 0").text(), "joint1");
    EXPECT_EQ(run("joint -p 1 2 0 -rad 0.5").text(), "joint2");
    EXPECT_EQ(run("joint -position 1 4 0 -name tip").text(), "tip");
    EXPECT_EQ(parentOf("joint2"), "joint1");
    EXPECT_EQ(parentOf("tip"), "joint2");
    EXPECT_THAT(selection(), ElementsAre("tip"));
    // World height 4 minus the parent's world height 2 leaves a local y of 2.
    const MVector local = MFnTransform(path("tip")).getTranslation(MSpace::kTransform);
    EXPECT_NEAR(local.y, 2.0, 1e-12);

    // The parent's placement is taken out, so the new joint still lands at the world position.
    ASSERT_TRUE(MFnTransform(path("joint1")).setRotation(MEulerRotation(0, 0, M_PI / 2)));
    select({"joint1"});
    EXPECT_EQ(run("joint -p 5 5 5").text(), "joint3");
    expectPoint(run("joint -q -p joint3"), 5, 5, 5);
    // joint1 stands at (1, 0, 0), turned 90 degrees about Z. The offset (5, 5, 5) - (1, 0, 0) =
    // (4, 5, 5), turned back by 90 degrees, is (5, -4, 5), the position relative to the parent.
    expectPoint(run("joint -q -p -r joint3"), 5, -4, 5);
    EXPECT_EQ(parentOf("joint3"), "joint1");

    const std::string before = snapshot();
    run("joint -e -p 0 0 7 joint3");
    expectPoint(run("joint -q -p joint3"), 0, 0, 7);
    ASSERT_TRUE(UndoQueue::instance().undo());
    EXPECT_EQ(snapshot(), before);
    ASSERT_TRUE(UndoQueue::instance().undo()); // the creation of joint3, with the selection before it
    EXPECT_EQ(app.scene().findNode("joint3"), nullptr);
    EXPECT_THAT(selection(), ElementsAre("joint1"));
    ASSERT_TRUE(UndoQueue::instance().redo());
    EXPECT_THAT(selection(), ElementsAre("joint3"));
    // Only the creation was redone, so joint3 is back at its first position and not at the edited
    // (0, 0, 7). No joint is named here; the query finds it through the selection that redo
    // restored.
    expectPoint(run("joint -q -p"), 5, 5, 5);

    // polyCube also moves the selection to pCube1, which is why the edit without a name below
    // finds no joint to work on.
    run("polyCube");
    EXPECT_THAT(fail("joint -q -p pCube1"), HasSubstr("is not a joint"));
    EXPECT_THAT(fail("joint -e -p 0 0 0 nothing"), HasSubstr("No object matches name: nothing"));
    EXPECT_THAT(fail("joint -e -p 0 0 0"), HasSubstr("no joint named or selected"));
    EXPECT_THAT(fail("joint -p 0 0"), HasSubstr("needs 3"));
    EXPECT_THAT(fail("joint -n \"a b\""), HasSubstr("not a valid name"));
}

TEST_F(BuildCommandsTest, JointUnderAJointCompensatesItsScale) {
    run("joint -p 0 0 0");
    run("joint -p 2 0 0");
    // The parent's scale feeds the child's inverse scale, so with segment scale compensation (on by
    // default) the child sits where the scaled parent puts it but is not scaled itself.
    run("setAttr joint1.scale 2 3 4");
    // The local offset 2 times the parent's x scale 2 puts joint2 at x = 4. The rows of the matrix
    // are the joint's axes, and their length of 1 shows that the scale 2, 3, 4 did not reach the
    // joint itself.
    const MMatrix tip = path("joint2").inclusiveMatrix();
    EXPECT_TRUE((MPoint(0, 0, 0) * tip).isEquivalent(MPoint(4, 0, 0), 1e-12));
    EXPECT_NEAR(MVector(tip[0][0], tip[0][1], tip[0][2]).length(), 1.0, 1e-12);
    EXPECT_NEAR(MVector(tip[1][0], tip[1][1], tip[1][2]).length(), 1.0, 1e-12);
    ASSERT_TRUE(UndoQueue::instance().undo()); // the scale
    ASSERT_TRUE(UndoQueue::instance().undo()); // joint2, with its connection
    // The connection from joint1 has to go with joint2. The redo then has to bring back both the
    // node and its one incoming connection.
    EXPECT_TRUE(app.scene().findNode("joint1")->outgoing().empty());
    ASSERT_TRUE(UndoQueue::instance().redo());
    ASSERT_EQ(app.scene().findNode("joint2")->incoming().size(), 1u);
    EXPECT_EQ(host::pathName(app.scene().findNode("joint2")->incoming()[0].destinationPath), "inverseScale");
}

// ---- skinCluster ----

TEST_F(BuildCommandsTest, SkinClusterBindsUndoablyAndListsInfluences) {
    run("polyCylinder -r 0.5 -h 4 -sx 8 -sy 8 -sz 0");
    select({});
    run("joint -p 0 -2 0; joint -p 0 0 0; joint -p 0 2 0");
    select({});
    // Made with nothing selected, so it is a root of its own. It shows that binding a whole
    // skeleton stops at that skeleton: naming joint2 reaches up to joint1 and down to joint3 but
    // not to this joint.
    run("joint -n other");
    const std::string before = snapshot();

    // Without -toSelectedBones the whole skeleton of a named joint is bound.
    EXPECT_EQ(run("skinCluster -mi 2 -dr 4 -sm 0 -nw 1 -n skin joint2 pCylinder1").text(), "skin");
    EXPECT_EQ(run("skinCluster -q -inf skin").stringValues,
              (std::vector<std::string>{"joint1", "joint2", "joint3"}));
    // The query accepts the deformed mesh's transform in place of the cluster's name.
    EXPECT_EQ(run("skinCluster -q -influence pCylinder1").stringValues.size(), 3u);
    EXPECT_NE(app.scene().findNode("pCylinderShape1Orig"), nullptr);
    const std::string after = snapshot();

    ASSERT_TRUE(UndoQueue::instance().undo());
    EXPECT_EQ(snapshot(), before);
    ASSERT_TRUE(UndoQueue::instance().redo());
    EXPECT_EQ(snapshot(), after);
    // Takes the bind back once more, because a mesh that already has a skinCluster is refused by
    // the second bind below.
    ASSERT_TRUE(UndoQueue::instance().undo());

    // The selection serves when nothing is named; -tsb keeps to the named joints.
    select({"joint3", "other", "pCylinder1"});
    EXPECT_EQ(run("skinCluster -tsb").text(), "skinCluster1");
    EXPECT_EQ(run("skinCluster -q -inf skinCluster1").stringValues,
              (std::vector<std::string>{"joint3", "other"}));
}

TEST_F(BuildCommandsTest, SkinClusterErrorsChangeNothing) {
    run("polyCube; polyCube");
    select({});
    run("joint; joint");
    // pCube2 is bound in advance so that a row can try to bind it again, while pCube1 stays free.
    // The rows with a bad option use pCube1, so the option is the only reason for them to fail.
    run("skinCluster -tsb joint1 pCube2");
    MDagModifier modifier;
    // Both operations are queued and take effect in doIt, so the node can be given its name before
    // it is in the scene. It is a transform without a mesh below it.
    modifier.renameNode(modifier.createNode("transform"), "loose");
    ASSERT_TRUE(modifier.doIt());
    const std::string before = snapshot();
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"skinCluster pCube1", "at least one joint"},
        {"skinCluster joint1", "mesh to bind"},
        {"skinCluster joint1 pCube1 pCube2", "one mesh at a time"},
        {"skinCluster -mi 0 joint1 pCube1", "-maximumInfluences"},
        {"skinCluster -sm 3 joint1 pCube1", "-skinMethod"},
        {"skinCluster -dr 0 joint1 pCube1", "-dropoffRate"},
        {"skinCluster -nw 5 joint1 pCube1", "-normalizeWeights"},
        {"skinCluster -n \"x y\" joint1 pCube1", "not a valid name"},
        {"skinCluster joint1 nothing", "No object matches name: nothing"},
        {"skinCluster joint1 loose", ""},
        {"skinCluster -tsb joint1 pCube2", ""},
        {"skinCluster -q -inf pCube1", "no skinCluster"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(fail(c.text), HasSubstr(c.message)) << c.text;
        // Compared after each row, so that a bind which gives up halfway shows at once through a
        // leftover node, connection or changed selection.
        EXPECT_EQ(snapshot(), before) << c.text;
    }
}

// ---- skinPercent ----

TEST_F(BuildCommandsTest, SkinPercentQueriesAndSetsWeightsUndoably) {
    bindCylinder();
    // Each vertex's row sums to 1, and the bottom ring leans on joint1.
    const CommandResult row = run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[0]");
    ASSERT_EQ(row.doubleValues.size(), 3u);
    EXPECT_NEAR(row.doubleValues[0] + row.doubleValues[1] + row.doubleValues[2], 1.0, 1e-9);
    EXPECT_GT(row.doubleValues[0], row.doubleValues[2]);
    // One influence and one vertex give a plain number instead of an array. With several vertices
    // the result is an array of vertices times influences: 4 * 1 values for the range 0:3 with one
    // joint, 2 * 3 for the range 0:1 with all three.
    const CommandResult single = run("skinPercent -t joint1 -q -v skinCluster1 pCylinderShape1.vtx[0]");
    ASSERT_EQ(single.kind, CommandResult::Kind::Double);
    EXPECT_DOUBLE_EQ(single.doubleValue, row.doubleValues[0]);
    EXPECT_EQ(run("skinPercent -q -v -t joint1 skinCluster1 pCylinderShape1.vtx[0:3]").doubleValues.size(),
              4u);
    EXPECT_EQ(run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[0:1]").doubleValues.size(), 6u);

    // Taken before the first edit, as the state that the undos at the end must reach.
    const std::vector<double> before =
        run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[*]").doubleValues;
    // joint2 takes 0.5; the others share the rest in proportion to what they had.
    run("skinPercent -tv joint2 0.5 skinCluster1 pCylinderShape1.vtx[0:7]");
    const std::vector<double> set = run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[0]").doubleValues;
    EXPECT_NEAR(set[1], 0.5, 1e-12);
    EXPECT_NEAR(set[0] + set[2], 0.5, 1e-12);
    // Normalizing keeps the ratio between the joints that were not set: weights a and c become 0.5
    // * a / (a + c) and 0.5 * c / (a + c). The comparison relies on joint3 having some weight on
    // the bottom ring.
    EXPECT_NEAR(set[0] / set[2], row.doubleValues[0] / row.doubleValues[2], 1e-9);

    // The two given values already add up to 1, so nothing is left for joint2.
    run("skinPercent -tv joint1 0.25 -tv joint3 0.75 -zri true skinCluster1 pCylinderShape1.vtx[8]");
    EXPECT_THAT(run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[8]").doubleValues,
                ElementsAre(near(0.25), near(0), near(0.75)));
    // Outside a query, -transform with -value sets a weight just as -transformValue does; in a
    // query the same two flags choose what is read.
    run("skinPercent -t joint2 -v 1 skinCluster1 pCylinderShape1.vtx[9]");
    EXPECT_THAT(run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[9]").doubleValues,
                ElementsAre(near(0), near(1), near(0)));
    // Without normalization the other weights stay as they are, so vertex 9 now sums to 0.2 + 1 =
    // 1.2. The next two commands build on this state and must follow in this order.
    run("skinPercent -tv joint1 0.2 -nrm false skinCluster1 pCylinderShape1.vtx[9]");
    EXPECT_THAT(run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[9]").doubleValues,
                ElementsAre(near(0.2), near(1), near(0)));
    // Normalizing with no weight given divides the row by its sum: 0.2 / 1.2 is about 0.167 and 1
    // / 1.2 about 0.833.
    run("skinPercent -nrm true skinCluster1 pCylinderShape1.vtx[9]");
    const std::vector<double> normalized =
        run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[9]").doubleValues;
    EXPECT_NEAR(normalized[0], 0.2 / 1.2, 1e-12);
    // The 0.167 of joint1 is below 0.3 and is dropped, and the remaining 0.833 of joint2 is scaled
    // back up to 1.
    run("skinPercent -prw 0.3 skinCluster1 pCylinderShape1.vtx[9]");
    EXPECT_THAT(run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[9]").doubleValues,
                ElementsAre(near(0), near(1), near(0)));
    // The selection names the vertices when only the cluster is given.
    select({"pCylinderShape1.vtx[10]"});
    run("skinPercent -tv joint3 1 skinCluster1");
    EXPECT_THAT(run("skinPercent -q -v skinCluster1").doubleValues, ElementsAre(near(0), near(0), near(1)));

    // Seven edits were made above; the queries and the selection change between them add no steps.
    // The comparison after the loop is exact, so undo has to put back the very weights that were
    // there.
    for (int step = 0; step < 7; ++step) {
        ASSERT_TRUE(UndoQueue::instance().undo());
    }
    EXPECT_EQ(run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[*]").doubleValues, before);
    // A single redo brings back only the first edit, the one that gave joint2 0.5 on the bottom
    // ring.
    ASSERT_TRUE(UndoQueue::instance().redo());
    EXPECT_NEAR(run("skinPercent -q -v -t joint2 skinCluster1 pCylinderShape1.vtx[0]").doubleValue, 0.5,
                1e-12);
}

TEST_F(BuildCommandsTest, SkinPercentErrorsChangeNothing) {
    bindCylinder();
    // Supplies a mesh that skinCluster1 does not deform. The selection it leaves is cleared next,
    // so that the row without vertices really has none to fall back on.
    run("polyCube");
    select({});
    const std::vector<double> before =
        run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[*]").doubleValues;
    const std::size_t undoSteps = UndoQueue::instance().size();
    struct Case {
        const char* text;
        const char* message;
    };
    // The last row names a good vertex before the bad one. The weights must be unchanged
    // afterwards, so the vertices have to be checked before the first weight is written.
    const Case cases[] = {
        {"skinPercent -q -v joint1 pCylinderShape1.vtx[0]", "is not a skinCluster"},
        {"skinPercent -q -v skinCluster1 pCylinderShape1.vtx[99999]", ""},
        {"skinPercent -q -v skinCluster1 pCylinderShape1.e[0]", "only mesh vertices"},
        {"skinPercent -q -v skinCluster1 pCube1.vtx[0]", "is not deformed by skinCluster1"},
        {"skinPercent -q -v skinCluster1", "name or select the vertices"},
        {"skinPercent -q -t pCube1 skinCluster1 pCylinderShape1.vtx[0]", "is not an influence"},
        {"skinPercent -tv joint1 1.5 skinCluster1 pCylinderShape1.vtx[0]", "between 0 and 1"},
        {"skinPercent -tv nothing 0.5 skinCluster1 pCylinderShape1.vtx[0]",
         "No object matches name: nothing"},
        {"skinPercent -t joint1 skinCluster1 pCylinderShape1.vtx[0]", "needs -value"},
        {"skinPercent -prw -1 skinCluster1 pCylinderShape1.vtx[0]", "-pruneWeights"},
        {"skinPercent skinCluster1 pCylinderShape1.vtx[0]", "give -transformValue"},
        {"skinPercent -q skinCluster1 pCylinderShape1.vtx[0]", "query -value or -transform"},
        {"skinPercent -tv joint1 0.5 skinCluster1 pCylinderShape1.vtx[0] pCube1.vtx[0]", "is not deformed"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(fail(c.text), HasSubstr(c.message)) << c.text;
    }
    EXPECT_EQ(run("skinPercent -q -v skinCluster1 pCylinderShape1.vtx[*]").doubleValues, before);
    EXPECT_EQ(UndoQueue::instance().size(), undoSteps);
}

// ---- pointPosition ----

TEST_F(BuildCommandsTest, PointPositionGivesTheDeformedVertexInWorldOrLocalSpace) {
    run("polyPlane -w 2 -h 2 -sx 1 -sy 1");
    // The plane's own corners are vertex 0 at (-1, 0, 1) and vertex 3 at (1, 0, -1). Moving the
    // transform by 10 in x makes them (9, 0, 1) and (11, 0, -1) in world space, while -local still
    // gives the unmoved point.
    ASSERT_TRUE(MFnTransform(path("pPlane1")).setTranslation(MVector(10, 0, 0), MSpace::kTransform));
    expectPoint(run("pointPosition pPlane1.vtx[0]"), 9, 0, 1);
    expectPoint(run("pointPosition -w pPlaneShape1.vtx[0]"), 9, 0, 1);
    expectPoint(run("pointPosition -l pPlane1.vtx[0]"), -1, 0, 1);
    select({"pPlane1.vtx[3]"});
    expectPoint(run("pointPosition"), 11, 0, -1);

    bindCylinder();
    const CommandResult rest = run("pointPosition pCylinderShape1.vtx[3]");
    // Lifts joint1 from y = -2 to -1. joint2 and joint3 are below it and rise by 1 as well, so
    // with weights that sum to 1 the vertex rises by 1.
    ASSERT_TRUE(MFnTransform(path("joint1")).setTranslation(MVector(0, -1, 0), MSpace::kTransform));
    const CommandResult moved = run("pointPosition pCylinderShape1.vtx[3]");
    ASSERT_EQ(moved.doubleValues.size(), 3u);
    ASSERT_EQ(rest.doubleValues.size(), 3u);
    // The bottom ring follows joint1 almost entirely.
    EXPECT_NEAR(moved.doubleValues[1] - rest.doubleValues[1], 1.0, 0.01);

    struct Case {
        const char* text;
        const char* message;
    };
    // The command answers for exactly one vertex: a whole object, a range, a face and a joint are
    // refused, each with a message that fits the case.
    const Case cases[] = {
        {"pointPosition pPlane1", "one vertex"},
        {"pointPosition pPlane1.vtx[0:1]", "not several"},
        {"pointPosition pPlane1.f[0]", "only mesh vertices"},
        {"pointPosition joint1", "one vertex"},
        {"pointPosition nothing.vtx[0]", "No object matches name"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(fail(c.text), HasSubstr(c.message)) << c.text;
    }
}

// ---- selection settings ----

TEST_F(BuildCommandsTest, SoftSelectAndSymmetrySettingsQueryAndUndo) {
    run("softSelect -sse on -ssd 2.5");
    // A separate undo step from softSelect, so each group of settings can be taken back without
    // touching the other.
    run("symmetricModelling -s 1 -ax \"z\" -about object");
    EXPECT_TRUE(app.selection().softSelect.enabled);
    EXPECT_EQ(app.selection().softSelect.radius, 2.5);
    EXPECT_EQ(app.selection().symmetry.axis, host::SymmetryAxis::Z);
    EXPECT_EQ(run("softSelect -q -sse").intValue, 1);
    EXPECT_EQ(run("softSelect -q -softSelectDistance").doubleValue, 2.5);
    EXPECT_EQ(run("symmetricModelling -q -symmetry").intValue, 1);
    EXPECT_EQ(run("symmetricModelling -q -axis").stringValue, "z");

    ASSERT_TRUE(UndoQueue::instance().undo());
    // The first undo takes back the later command. The values checked after each undo are the
    // defaults: symmetry off on the X axis, soft selection off with a radius of 5.
    EXPECT_FALSE(app.selection().symmetry.enabled);
    EXPECT_EQ(app.selection().symmetry.axis, host::SymmetryAxis::X);
    ASSERT_TRUE(UndoQueue::instance().undo());
    EXPECT_FALSE(app.selection().softSelect.enabled);
    EXPECT_EQ(app.selection().softSelect.radius, 5.0);
    ASSERT_TRUE(UndoQueue::instance().redo());
    EXPECT_EQ(app.selection().softSelect.radius, 2.5);

    EXPECT_THAT(fail("softSelect -ssd -1"), HasSubstr("-softSelectDistance"));
    EXPECT_THAT(fail("softSelect -q"), HasSubstr("query"));
    EXPECT_THAT(fail("symmetricModelling -ax w"), HasSubstr("invalid axis 'w'"));
    EXPECT_THAT(fail("symmetricModelling -about camera"), HasSubstr("-about"));
    // Only softSelect was redone, so the radius is 2.5 and symmetry is still off. The refused
    // commands in between must not have altered either.
    EXPECT_EQ(app.selection().softSelect.radius, 2.5);
    EXPECT_FALSE(app.selection().symmetry.enabled);
}

// ---- user interface ----

TEST_F(BuildCommandsTest, HotkeySetsInViewMessagesAndScriptHandlers) {
    EXPECT_EQ(run("hotkeySet -q -current").stringValue, "Maya_Default");
    EXPECT_FALSE(run("hotkeySet -exists Painting").boolValue);
    // Copying a set creates it without switching to it; the current set changes only through the
    // edit that follows.
    run("hotkeySet -source Maya_Default Painting");
    EXPECT_TRUE(run("hotkeySet -exists Painting").boolValue);
    EXPECT_EQ(run("hotkeySet -q -current").stringValue, "Maya_Default");
    run("hotkeySet -e -current Painting");
    EXPECT_EQ(run("hotkeySet -q -current").stringValue, "Painting");
    EXPECT_EQ(run("hotkeySet -q -hsa").stringValues, (std::vector<std::string>{"Maya_Default", "Painting"}));
    EXPECT_THAT(fail("hotkeySet -e -current Missing"), HasSubstr("does not exist"));
    EXPECT_THAT(fail("hotkeySet Painting"), HasSubstr("already exists"));
    EXPECT_THAT(fail("hotkeySet -source Missing Other"), HasSubstr("does not exist"));
    // Failed edits leave the current set alone, including the attempt to switch to a set that does
    // not exist.
    EXPECT_EQ(run("hotkeySet -q -current").stringValue, "Painting");

    run("inViewMessage -amg \"Weights <hl>copied</hl>\" -pos topCenter -fade -dk");
    run("inViewMessage -smg done");
    // The messages are kept in the order they were shown. The flag that carries the text decides
    // the kind, and markup such as <hl> is stored as given.
    const auto& messages = host::UiState::instance().inViewMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Weights <hl>copied</hl>");
    EXPECT_EQ(messages[0].kind, "assistMessage");
    EXPECT_EQ(messages[0].position, "topCenter");
    EXPECT_TRUE(messages[0].fade && messages[0].dragKill);
    EXPECT_EQ(messages[1].kind, "statusMessage");
    // A status message is also written to the log, where it is the latest entry.
    EXPECT_EQ(lastMessage(), "done");
    EXPECT_THAT(fail("inViewMessage -pos topCenter"), HasSubstr("-message"));

    // A handler becomes a function of the script module tools. One with -command runs that command
    // text when called, and one with -result returns a fixed string.
    run("scriptHandler -name paintStarted -command \"polyCube -n fromScript\"");
    run("scriptHandler -n currentLayerName -r \"base\"");
    EXPECT_EQ(run("scriptHandler -q -name paintStarted -command").stringValue, "polyCube -n fromScript");
    std::string returned;
    ASSERT_TRUE(app.runScript("tools.paintStarted()"));
    // The cube exists only if calling the script function really ran the stored command.
    EXPECT_NE(app.scene().findNode("fromScript"), nullptr);
    ASSERT_TRUE(app.runScript("tools.currentLayerName()", &returned));
    EXPECT_EQ(returned, "base");
    // Using a name again replaces its earlier handler instead of failing, and both the query and
    // the script call must see the new value.
    run("scriptHandler -name currentLayerName -result \"\"");
    EXPECT_EQ(run("scriptHandler -q -name currentLayerName -result").stringValue, "");
    ASSERT_TRUE(app.runScript("tools.currentLayerName()", &returned));
    EXPECT_EQ(returned, "");
    EXPECT_THAT(fail("scriptHandler -command \"x\""), HasSubstr("-name"));
    EXPECT_THAT(fail("scriptHandler -name f"), HasSubstr("one of -command or -result"));
}

} // namespace
