// A skinned mesh behind the host's deformer chain (Orig.worldMesh -> groupParts -> tweak -> groupParts
// -> skinCluster -> mesh), built with commands under a placed mesh transform and a joint chain with
// joint orients, rotate axes and a pivoted parent group; its deformed points against linear skinning
// worked out here. Then primitive construction nodes feeding a mesh, and a source the host cannot
// evaluate, which leaves the mesh its saved shape.
#include <host/application/Application.h>
#include <host/commands/CommandEngine.h>
#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Node.h>
#include <host/values/MessageLog.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using host::Application;

namespace {

class DeformerChainTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    void run(const std::string& script) {
        ASSERT_TRUE(host::CommandEngine::instance().execute(script, nullptr, true)) << script;
    }

    static MObject nodeNamed(const char* name) {
        MSelectionList list;
        list.add(name);
        MObject node;
        list.getDependNode(0, node);
        return node;
    }
    static MPlug plug(const char* node, const char* attribute) {
        return MFnDependencyNode(nodeNamed(node)).findPlug(attribute, true);
    }
    static MMatrix worldMatrix(const char* node) {
        return MFnMatrixData(plug(node, "wm").elementByLogicalIndex(0).asMObject()).matrix();
    }
    static void setMatrix(MPlug target, const MMatrix& m) {
        MFnMatrixData data;
        ASSERT_TRUE(target.setMObject(data.create(m)));
    }
    static MPointArray pointsOf(const char* mesh) {
        MPointArray points;
        MFnMesh(nodeNamed(mesh)).getPoints(points);
        return points;
    }
    static int warningsNaming(const std::string& text) {
        int count = 0;
        for (const host::LogEntry& entry : host::MessageLog::instance().entries()) {
            count += entry.kind == host::MessageKind::Warning && entry.text.find(text) != std::string::npos;
        }
        return count;
    }

    Application& app = Application::instance();
};

TEST_F(DeformerChainTest, SkinnedMeshBehindGroupPartsAndTweakFollowsLinearSkinning) {
    // A pivoted, rotated group above a two-joint chain with joint orients and a rotate axis.
    run("createNode transform -n rig;"
        "setAttr rig.t 0 1 0; setAttr rig.r 0 30 0; setAttr rig.rp 1 0 0; setAttr rig.sp 1 0 0; setAttr "
        "rig.s 1 2 1;"
        "createNode joint -n hip -p rig; setAttr hip.jo 0 0 90; setAttr hip.ra 10 0 0;"
        "createNode joint -n knee -p hip; setAttr knee.t 2 0 0; setAttr knee.jo 0 0 -45; setAttr knee.ro 2;");
    // The skinned mesh hangs under a placed transform: the skin works through the geometry matrix.
    run("createNode transform -n body; setAttr body.t 1 0 0.5; setAttr body.r 0 0 20;"
        "createNode mesh -n bodyShapeOrig -p body; setAttr bodyShapeOrig.io 1;"
        "createNode mesh -n bodyShape -p body;"
        "createNode groupId -n tweakGroupId; createNode groupParts -n tweakGroupParts;"
        "createNode tweak -n tweak1; createNode objectSet -n tweakSet1;"
        "createNode groupId -n skinGroupId; createNode groupParts -n skinGroupParts;"
        "createNode skinCluster -n skin1; createNode objectSet -n skinSet1; createNode dagPose -n bindPose1;"
        "connectAttr bodyShapeOrig.w[0] tweakGroupParts.ig;"
        "connectAttr tweakGroupParts.og tweak1.ip[0].ig;"
        "connectAttr tweak1.og[0] skinGroupParts.ig;"
        "connectAttr skinGroupParts.og skin1.ip[0].ig;"
        "connectAttr skin1.og[0] bodyShape.i;"
        "connectAttr tweakGroupId.id tweakGroupParts.gi; connectAttr tweakGroupId.id tweak1.ip[0].gi;"
        "connectAttr skinGroupId.id skinGroupParts.gi; connectAttr skinGroupId.id skin1.ip[0].gi;"
        "connectAttr skinGroupId.id bodyShape.iog[0].og[0].gid; connectAttr skinSet1.mwc "
        "bodyShape.iog[0].og[0].gco;"
        "connectAttr skinGroupId.msg skinSet1.gn[0];"
        "connectAttr skin1.msg skinSet1.ub[0]; connectAttr tweak1.msg tweakSet1.ub[0];"
        "connectAttr hip.msg bindPose1.m[0]; connectAttr knee.msg bindPose1.m[1];"
        "connectAttr hip.wm[0] skin1.ma[0]; connectAttr knee.wm[0] skin1.ma[1];");
    const auto original = host::makeCube(1.0, 3.0, 1.0, 1, 3, 1);
    ASSERT_NE(original, nullptr);
    ASSERT_TRUE(host::nodeOf(nodeNamed("bodyShapeOrig"))->setMeshGeometry(original));

    // Bind: pre-matrices from the joints' placement now, the mesh's own world matrix as the geometry's.
    const MMatrix bindPre[2] = {worldMatrix("hip").inverse(), worldMatrix("knee").inverse()};
    const MMatrix geometryMatrix = worldMatrix("bodyShapeOrig");
    setMatrix(plug("skin1", "pm").elementByLogicalIndex(0), bindPre[0]);
    setMatrix(plug("skin1", "pm").elementByLogicalIndex(1), bindPre[1]);
    setMatrix(plug("skin1", "gm"), geometryMatrix);
    const int vertexCount = original->vertexCount();
    std::vector<double> kneeWeight(static_cast<std::size_t>(vertexCount));
    const MPlug weightList = plug("skin1", "wl");
    for (int v = 0; v < vertexCount; ++v) {
        kneeWeight[v] = static_cast<double>(v % 5) / 4.0;
        const MPlug weights = weightList.elementByLogicalIndex(static_cast<unsigned int>(v)).child(0);
        ASSERT_TRUE(weights.elementByLogicalIndex(0).setDouble(1.0 - kneeWeight[v]));
        ASSERT_TRUE(weights.elementByLogicalIndex(1).setDouble(kneeWeight[v]));
    }
    // A tweak offset moves vertex 3 before it is skinned.
    const MVector tweakOffset(0, 0.25, -0.5);
    const MPlug offset = plug("tweak1", "vl").elementByLogicalIndex(0).child(0).elementByLogicalIndex(3);
    for (unsigned int axis = 0; axis < 3; ++axis) {
        ASSERT_TRUE(offset.child(axis).setFloat(static_cast<float>(tweakOffset[axis])));
    }
    const auto undeformed = [&](int v) {
        const float* p = original->point(v);
        MPoint point(p[0], p[1], p[2]);
        return v == 3 ? point + tweakOffset : point;
    };

    // At the bind pose the mesh is its original shape (with the tweak), in its own object space.
    MPointArray bound = pointsOf("bodyShape");
    ASSERT_EQ(static_cast<int>(bound.length()), vertexCount);
    for (int v = 0; v < vertexCount; ++v) {
        EXPECT_TRUE(bound[v].isEquivalent(undeformed(v), 1e-5)) << "vertex " << v;
    }

    // Pose the joints and the group; each point goes to the world through the geometry matrix, is
    // skinned there and comes back.
    run("setAttr hip.r 0 20 35; setAttr knee.r 50 0 -30; setAttr rig.r 0 45 10");
    const MMatrix skinning[2] = {bindPre[0] * worldMatrix("hip"), bindPre[1] * worldMatrix("knee")};
    const MPointArray posed = pointsOf("bodyShape");
    ASSERT_EQ(static_cast<int>(posed.length()), vertexCount);
    for (int v = 0; v < vertexCount; ++v) {
        const MPoint world = undeformed(v) * geometryMatrix;
        const MPoint hipMoved = world * skinning[0];
        const MPoint kneeMoved = world * skinning[1];
        const MPoint blended(hipMoved.x * (1 - kneeWeight[v]) + kneeMoved.x * kneeWeight[v],
                             hipMoved.y * (1 - kneeWeight[v]) + kneeMoved.y * kneeWeight[v],
                             hipMoved.z * (1 - kneeWeight[v]) + kneeMoved.z * kneeWeight[v]);
        const MPoint expected = blended * geometryMatrix.inverse();
        EXPECT_TRUE(posed[v].isEquivalent(expected, 1e-4))
            << "vertex " << v << ": " << posed[v].x << " " << posed[v].y << " " << posed[v].z << " expected "
            << expected.x << " " << expected.y << " " << expected.z;
    }
}

struct PrimitiveCase {
    const char* script;
    int vertices;
    int faces;
    int vertex;
    MPoint position;
};

TEST_F(DeformerChainTest, PrimitiveNodesFeedTheMeshWithTheHostsOrder) {
    const PrimitiveCase cases[] = {
        // Width 2, height 4, depth 6: the belt starts at the front bottom row (-x, -y, +z).
        {"setAttr source.w 2; setAttr source.h 4; setAttr source.d 6", 8, 6, 7, MPoint(1, -2, -3)},
        // Two columns (files write .sx or .sw): the front bottom row has three vertices along +x.
        {"setAttr source.sx 2", 12, 10, 1, MPoint(0, -0.5, 0.5)},
        {"setAttr source.sw 3", 16, 14, 3, MPoint(0.5, -0.5, 0.5)},
    };
    for (const PrimitiveCase& c : cases) {
        run("createNode transform -n box; createNode mesh -n boxShape -p box; createNode polyCube -n source;"
            "connectAttr source.out boxShape.i;");
        run(c.script);
        MFnMesh mesh(nodeNamed("boxShape"));
        EXPECT_EQ(mesh.numVertices(), c.vertices) << c.script;
        EXPECT_EQ(mesh.numPolygons(), c.faces) << c.script;
        const MPointArray points = pointsOf("boxShape");
        ASSERT_GT(static_cast<int>(points.length()), c.vertex) << c.script;
        EXPECT_TRUE(points[c.vertex].isEquivalent(c.position, 1e-6)) << c.script;
        run("delete box source");
    }

    // The unit cube's faces, as the host lists them.
    run("createNode transform -n box; createNode mesh -n boxShape -p box; createNode polyCube -n cube;"
        "connectAttr cube.out boxShape.i;");
    const int expectedFaces[6][4] = {{0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6},
                                     {6, 7, 1, 0}, {1, 7, 5, 3}, {6, 0, 2, 4}};
    MFnMesh cube(nodeNamed("boxShape"));
    ASSERT_EQ(cube.numPolygons(), 6);
    for (int f = 0; f < 6; ++f) {
        MIntArray vertices;
        cube.getPolygonVertices(f, vertices);
        ASSERT_EQ(vertices.length(), 4u);
        for (unsigned int k = 0; k < 4; ++k) {
            EXPECT_EQ(vertices[k], expectedFaces[f][k]) << "face " << f;
        }
    }

    // A cylinder of four sides without cap subdivisions: two rings and one polygon per cap; the
    // first vertex one quarter turn from +x toward -z, at the bottom.
    run("createNode transform -n tube; createNode mesh -n tubeShape -p tube; createNode polyCylinder -n "
        "cylinder;"
        "setAttr cylinder.sa 4; setAttr cylinder.h 3; connectAttr cylinder.out tubeShape.i;");
    MFnMesh tube(nodeNamed("tubeShape"));
    EXPECT_EQ(tube.numVertices(), 8);
    EXPECT_EQ(tube.numPolygons(), 6);
    EXPECT_TRUE(pointsOf("tubeShape")[0].isEquivalent(MPoint(0, -1.5, -1), 1e-6));
    EXPECT_TRUE(pointsOf("tubeShape")[5].isEquivalent(MPoint(-1, 1.5, 0), 1e-6));

    run("createNode transform -n ball; createNode mesh -n ballShape -p ball; createNode polySphere -n sphere;"
        "setAttr sphere.sa 6; setAttr sphere.sh 4; setAttr sphere.r 2; connectAttr sphere.out ballShape.i;");
    EXPECT_EQ(MFnMesh(nodeNamed("ballShape")).numVertices(), 6 * 3 + 2);
    EXPECT_TRUE(pointsOf("ballShape")[6 * 3 + 1].isEquivalent(MPoint(0, 2, 0), 1e-6))
        << "the top pole comes last";

    run("createNode transform -n floor; createNode mesh -n floorShape -p floor; createNode polyPlane -n "
        "plane;"
        "setAttr plane.w 4; setAttr plane.h 2; setAttr plane.sw 2; setAttr plane.sh 1; connectAttr plane.out "
        "floorShape.i;");
    EXPECT_EQ(MFnMesh(nodeNamed("floorShape")).numVertices(), 6);
    EXPECT_TRUE(pointsOf("floorShape")[0].isEquivalent(MPoint(-2, 0, 1), 1e-6));
    EXPECT_TRUE(pointsOf("floorShape")[5].isEquivalent(MPoint(2, 0, -1), 1e-6));
}

TEST_F(DeformerChainTest, PrimitivesTurnTheirUpToTheirAxis) {
    // The four-sided cylinder of height 3 above, its first vertex (0, -1.5, -1) at the bottom, built
    // along other axes: the shortest turn takes +Y to the axis (about X for -Y).
    run("createNode transform -n tube; createNode mesh -n tubeShape -p tube; createNode polyCylinder -n "
        "cylinder; setAttr cylinder.sa 4; setAttr cylinder.h 3; connectAttr cylinder.out tubeShape.i;");
    const struct {
        const char* axis;
        MPoint first;
    } cases[] = {
        {"1 0 0", MPoint(-1.5, 0, -1)},
        {"0 0 2", MPoint(0, 1, -1.5)},
        {"0 -1 0", MPoint(0, 1.5, 1)},
        {"0 1 0", MPoint(0, -1.5, -1)},
    };
    for (const auto& c : cases) {
        run(std::string("setAttr cylinder.ax ") + c.axis);
        const MPointArray points = pointsOf("tubeShape");
        ASSERT_EQ(points.length(), 8u) << c.axis;
        EXPECT_TRUE(points[0].isEquivalent(c.first, 1e-6))
            << c.axis << ": " << points[0].x << " " << points[0].y << " " << points[0].z;
    }
    // Along a slanted axis the cylinder's top ring centre lies on the axis.
    run("setAttr cylinder.ax 1 1 0");
    const MPointArray slanted = pointsOf("tubeShape");
    MVector top(0, 0, 0);
    for (unsigned int k = 4; k < 8; ++k) {
        top += MVector(slanted[k]) * 0.25;
    }
    EXPECT_TRUE(top.isEquivalent(MVector(1, 1, 0).normal() * 1.5, 1e-6));
}

TEST_F(DeformerChainTest, MeshKeepsItsSavedShapeWhenItsSourceCannotBeEvaluated) {
    // The primitive's axis has no length, so no direction to build it along: the mesh keeps the
    // geometry it holds and names the node once, however often it is read.
    run("createNode transform -n box; createNode mesh -n boxShape -p box;");
    const auto saved = host::makePlane(1.0, 1.0, 1, 1);
    ASSERT_TRUE(host::nodeOf(nodeNamed("boxShape"))->setMeshGeometry(saved));
    run("createNode polyCube -n history; setAttr history.ax 0 0 0; connectAttr history.out boxShape.i;");
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(MFnMesh(nodeNamed("boxShape")).numVertices(), 4);
        run("setAttr history.w 2");
    }
    EXPECT_EQ(warningsNaming("mesh boxShape: its input comes from history, which velmora cannot evaluate; "
                             "the mesh keeps its saved shape"),
              1);

    // Back on the y axis the node evaluates and the mesh takes its output.
    run("setAttr history.ax 0 1 0");
    EXPECT_EQ(MFnMesh(nodeNamed("boxShape")).numVertices(), 8);
}

} // namespace
