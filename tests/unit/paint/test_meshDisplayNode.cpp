// The paint tool's display mesh on a skinned cylinder: the node feeding the mesh cache, createDisplayNode,
// and what its geometry override draws for the current paint context; and the vlm2Hotkey command.
#include "../core/skinnedMeshFixture.h"
#include "displayMeshFixture.h"

#include "core/hotkeyCommand.h"
#include "core/paintcontext/MeshCache.h"
#include "core/paintcontext/MeshDisplayNode.h"
#include "core/paintcontext/PaintContext.h"
#include "core/paintcontext/PaintSettings.h"

#include <host/commands/CommandRegistry.h>
#include <host/graph/NodeRegistry.h>
#include <host/graph/Scene.h>
#include <host/viewport/DrawRegistry.h>
#include <host/viewport/GeometryOverrides.h>
#include <maya/MDGModifier.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatPointArray.h>
#include <maya/MGlobal.h>
#include <maya/MPlugArray.h>
#include <maya/MRenderItem.h>
#include <maya/MRenderer.h>
#include <maya/MSelectionList.h>
#include <maya/MShaderManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using host::DrawItem;
using host::DrawNode;
using MHWRender::MGeometry;

namespace {

// Lays an index buffer out as one plain list, the form in which a draw item holds its indices, so
// the two can be compared directly. Element order and corner order are kept: two triangles give
// six values, an empty buffer gives an empty list.
template <typename Element, size_t N>
std::vector<unsigned int> flatten(const SimpleBuffer<Element[N]>& buffer) {
    std::vector<unsigned int> values;
    for (size_t i = 0; i < buffer.size; i++) {
        // Each element is itself an array of N indices, so the dereferenced pointer decays to its
        // first index and adding N gives its end.
        values.insert(values.end(), *buffer.get(i), *buffer.get(i) + N);
    }
    return values;
}

// The cylinder with the display node type and its draw override registered as the plug-in does, a
// display node made for its skin cluster, and a paint context that is current and paints its stack.
class MeshDisplayNodeTest : public SkinnedCylinderTest {
protected:
    static void SetUpTestSuite() { registerDisplayMeshType(); }
    static void TearDownTestSuite() { deregisterDisplayMeshType(); }

    // The order matters: the base fixture builds the cylinder and its cluster, the manager is
    // bound before its display is sized, and the context becomes current only once its manager is
    // set.
    void SetUp() override {
        SkinnedCylinderTest::SetUp();
        // MeshCache::current is shared by the whole process, so points left by an earlier test are
        // dropped before this one starts.
        forgetMeshCache();
        PaintSettings::global = PaintSettings();
        bindManager(manager);
        // One colour per vertex of the cylinder; vertices beyond the display's size would be drawn
        // in neutral grey instead.
        manager.getDisplay().resize(vertexCount);
        ASSERT_TRUE(createDisplayNode(cluster, displayTransform, displayNode));
        context.manager = &manager;
        context.displayNodeVisible = true;
        // The global keeps the bare address of a fixture member, which is why TearDown resets it
        // before the fixture is destroyed.
        PaintContext::currentInstance = &context;
    }
    void TearDown() override {
        PaintContext::currentInstance = nullptr;
        PaintSettings::global = PaintSettings();
        SkinnedCylinderTest::TearDown();
        forgetMeshCache();
    }

    std::string displayNodeName() const { return MFnDependencyNode(displayNode).name().asChar(); }

    // A draw update after marking the display's geometry dirty; the display node's draw, or null.
    const DrawNode* draw() {
        // Without the dirty mark, changes made straight to the context, the settings or the
        // colours would give the update no reason to fill the geometry again.
        MHWRender::MRenderer::setGeometryDrawDirty(displayNode, true);
        host::GeometryOverrides& overrides = host::GeometryOverrides::instance();
        overrides.update();
        for (const DrawNode* node : overrides.drawList()) {
            if (node->name == displayNodeName()) {
                return node;
            }
        }
        // Null means the display node has no entry at all. A node whose items are switched off
        // still has an entry, with an empty item list.
        return nullptr;
    }

    // The result points into the node's own item list, so it is looked up again after each draw.
    // Null when the node has no item of that name, as when its items are disabled.
    static const DrawItem* item(const DrawNode& node, const MString& name) {
        for (const DrawItem& each : node.items) {
            if (each.name == name.asChar()) {
                return &each;
            }
        }
        return nullptr;
    }

    MObject displayTransform, displayNode;
    SkinLayerManager manager;
    PaintContext context;
};

TEST_F(MeshDisplayNodeTest, CreatesTheTemporaryTransformFedByTheSkinClustersFirstOutputAndTellsTheInterface) {
    EXPECT_EQ(MFnDependencyNode(displayTransform).name(), MString("Velmora2_temp_display"));
    EXPECT_EQ(MFnDependencyNode(displayNode).typeName(), MeshDisplayNode::NODENAME);
    EXPECT_EQ(MFnDagNode(displayNode).parent(0), displayTransform);

    MPlugArray sources;
    // The two flags ask for connections into the plug and not for those leaving it, so the array
    // holds just the source.
    MFnDependencyNode(displayNode).findPlug("referenceMesh", true).connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0], MFnDependencyNode(cluster).findPlug("outputGeometry", true).elementByLogicalIndex(0));

    const std::vector<host::CallbackEvent> expected = {
        {"display_node_created", "pluginCallbacks", {"Velmora2_temp_display"}}};
    // The whole event list is compared, so a second notification or one under another name fails
    // as well.
    EXPECT_EQ(app.callbackEvents(), expected);
}

TEST_F(MeshDisplayNodeTest, AFailedCreationLeavesNothingBehind) {
    MDGModifier removal;
    // SetUp has already made a display node. It is removed first, so that the lookup by name below
    // can only find something the failed call left behind.
    ASSERT_TRUE(removal.deleteNode(displayTransform));
    ASSERT_TRUE(removal.doIt());
    app.clearLog();
    // Counted after the removal, so the failed call has to return the scene to exactly this size.
    const size_t nodesBefore = host::currentScene().nodes().size();

    // A joint has no outputGeometry: the transform and node made before the connection go again.
    MObject transformOut, nodeOut;
    EXPECT_FALSE(createDisplayNode(joints[0], transformOut, nodeOut));
    EXPECT_EQ(host::currentScene().nodes().size(), nodesBefore);
    EXPECT_EQ(host::currentScene().findNode("Velmora2_temp_display"), nullptr);
    EXPECT_TRUE(transformOut.isNull());
    EXPECT_TRUE(nodeOut.isNull());
    // The one event is from SetUp's successful creation; clearing the log does not drop callback
    // events.
    EXPECT_EQ(app.callbackEvents().size(), 1u) << "only the first creation notified";
}

TEST_F(MeshDisplayNodeTest, ReadingFakeOutputFeedsTheMeshCacheWithTheDeformedMesh) {
    // Bending the middle joint moves the upper half of the skinned output.
    ASSERT_TRUE(MFnTransform(joints[1]).setRotation(MEulerRotation(0.0, 0.0, 0.7), MSpace::kTransform));
    // Emptied after the bend, so whatever the cache holds below was put there by reading the plug.
    forgetMeshCache();
    // The value itself carries nothing and stays 0. Reading it makes the node evaluate, and
    // filling the cache is the side effect wanted.
    EXPECT_EQ(MPlug(displayNode, MeshDisplayNode::attrFakeOutput).asInt(), 0);

    MFloatPointArray deformed;
    ASSERT_TRUE(MFnMesh(shape).getPoints(deformed, MSpace::kObject));
    const MeshCache& cache = MeshCache::current;
    ASSERT_EQ(cache.points.size, deformed.length());
    EXPECT_TRUE(cache.topologyValid);
    float moved = 0.0f;
    for (unsigned int v = 0; v < deformed.length(); v++) {
        const VectorMath::vector& p = *cache.points.get(v);
        EXPECT_NEAR(p.x, deformed[v].x, 1e-5) << v;
        EXPECT_NEAR(p.y, deformed[v].y, 1e-5) << v;
        EXPECT_NEAR(p.z, deformed[v].z, 1e-5) << v;
        // Tracks the largest sideways distance from the axis. Comparing with the shape alone would
        // also pass if the joint's rotation had no effect on either side.
        moved = std::max(moved, std::abs(p.x));
    }
    EXPECT_GT(moved, 1.0f) << "the cache holds the bent mesh, not the bind pose";
}

TEST_F(MeshDisplayNodeTest, DisconnectingTheSkinClusterDeletesTheDisplayNode) {
    // Read while the node still exists, since the object can no longer be asked for its name after
    // the deletion.
    const std::string name = displayNodeName();
    MDGModifier modifier;
    ASSERT_TRUE(modifier.disconnect(MFnDependencyNode(cluster).findPlug("outputGeometry", true).elementByLogicalIndex(0),
                                    MFnDependencyNode(displayNode).findPlug("referenceMesh", true)));
    ASSERT_TRUE(modifier.doIt());
    EXPECT_EQ(host::currentScene().findNode(name), nullptr);
}

TEST_F(MeshDisplayNodeTest, ItemsAreEnabledOnlyWithACurrentContextShowingTheNodeAndAMeshInTheCache) {
    const DrawNode* node = draw();
    ASSERT_NE(node, nullptr);
    const DrawItem* wire = item(*node, MeshDisplayDrawOverride::WIREFRAME_ITEM);
    const DrawItem* faces = item(*node, MeshDisplayDrawOverride::FACES_ITEM);
    ASSERT_NE(wire, nullptr);
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(wire->primitive, MGeometry::kLines);
    EXPECT_EQ(wire->drawMode, MGeometry::kAll);
    EXPECT_EQ(wire->stockShader, MHWRender::MShaderManager::k3dSolidShader);
    EXPECT_NEAR(wire->solidColor[0], 179.0f / 255.0f, 1e-6);
    EXPECT_NEAR(wire->solidColor[3], 1.0f, 1e-6);
    EXPECT_EQ(wire->lineWidth[0], 1.0f);
    EXPECT_EQ(wire->depthPriority, MHWRender::MRenderItem::sDormantWireDepthPriority);
    EXPECT_EQ(faces->primitive, MGeometry::kTriangles);
    // The faces are limited to shaded and textured display, while the wireframe item above is
    // drawn in all modes.
    EXPECT_EQ(faces->drawMode, MGeometry::kShaded | MGeometry::kTextured);
    EXPECT_EQ(faces->stockShader, MHWRender::MShaderManager::k3dCPVSolidShader);
    EXPECT_FALSE(faces->transparent);
    EXPECT_EQ(faces->depthPriority, MHWRender::MRenderItem::sDormantFilledDepthPriority);

    // Selecting the display node draws its wireframe over dormant ones.
    MSelectionList selected;
    selected.add(MDagPath::getAPathTo(displayNode));
    MGlobal::setActiveSelectionList(selected);
    // The priority is chosen during the update, so the node has to be drawn again before the new
    // selection shows in its items.
    node = draw();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(item(*node, MeshDisplayDrawOverride::WIREFRAME_ITEM)->depthPriority,
              MHWRender::MRenderItem::sActiveWireDepthPriority);

    // The first three flags are the conditions for drawing, the last is the expected outcome. A
    // false points flag empties the cache, but a true one does not fill it: those rows rely on the
    // cache still being full.
    struct Case {
        const char* name;
        bool contextCurrent;
        bool visible;
        bool points;
        bool drawn;
    };
    // The empty cache last: nothing refills it until the skinned mesh changes.
    const Case cases[] = {
        {"no current paint context", false, true, true, false},
        {"display hidden", true, false, true, false},
        {"all there again", true, true, true, true},
        {"mesh cache empty", true, true, false, false},
    };
    for (const Case& c : cases) {
        PaintContext::currentInstance = c.contextCurrent ? &context : nullptr;
        context.displayNodeVisible = c.visible;
        if (!c.points) {
            forgetMeshCache();
        }
        node = draw();
        // The node must stay in the draw list in every row; only its items come and go, both
        // together.
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->items.size(), c.drawn ? 2u : 0u) << c.name;
    }
}

TEST_F(MeshDisplayNodeTest, FillsPositionsColoursAndTheTrianglesAndEdgesOfTheMeshCache) {
    LayersDisplay& display = manager.getDisplay();
    // Brings the colours up to date first, so the draw has no pending range left to recompute over
    // the values written below.
    display.recalcDirtyRange(nullptr);
    for (unsigned int v = 0; v < vertexCount; v++) {
        // Red encodes the vertex number, so a shifted or reordered buffer is noticed: vertex 20
        // gets 0.2.
        display.colors.set(v, LayersDisplay::rgba{v / 100.0f, 0.25f, 0.5f, 1.0f});
    }
    const DrawNode* node = draw();
    ASSERT_NE(node, nullptr);
    const MeshCache& cache = MeshCache::current;
    ASSERT_EQ(node->positions.size(), 3u * vertexCount);
    ASSERT_EQ(node->colors.size(), 4u * vertexCount);
    for (unsigned int v = 0; v < vertexCount; v++) {
        // Positions are packed as x, y, z, so the y of vertex 2 is at index 7. Colours take four
        // floats, which puts its red at index 8.
        EXPECT_EQ(node->positions[3 * v + 1], cache.points.get(v)->y) << v;
        EXPECT_EQ(node->colors[4 * v], v / 100.0f) << v;
    }
    EXPECT_EQ(item(*node, MeshDisplayDrawOverride::FACES_ITEM)->indices, flatten(cache.triangles));
    EXPECT_EQ(item(*node, MeshDisplayDrawOverride::WIREFRAME_ITEM)->indices, flatten(cache.edges));

    // A display sized for fewer vertices colours the rest neutral grey.
    display.resize(2);
    display.recalcDirtyRange(nullptr);
    node = draw();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->colors.size(), 4u * vertexCount);
    EXPECT_EQ(node->colors[4 * 5], 0.5f);
    EXPECT_EQ(node->colors[4 * 5 + 3], 1.0f);
}

TEST_F(MeshDisplayNodeTest, ShowingSelectedVerticesOnlyDrawsTheSelectedPart) {
    // Has to stay equal to the index written in the component string below.
    const unsigned int selectedVertex = 20;
    MSelectionList selection;
    ASSERT_TRUE(selection.add(MFnDagNode(shape).partialPathName() + ".vtx[20]"));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    // Reads the active selection, so it must follow the call that sets it.
    context.selection.init(shape);
    PaintSettings::global.displaySettings.showSelectedVertsOnly = true;

    // Triangles with at least one corner on the vertex, in cache order, because the filter keeps
    // that order and the index lists are compared element by element.
    std::vector<unsigned int> around;
    const MeshCache& cache = MeshCache::current;
    for (size_t t = 0; t < cache.triangles.size; t++) {
        const unsigned int* corners = *cache.triangles.get(t);
        if (corners[0] == selectedVertex || corners[1] == selectedVertex || corners[2] == selectedVertex) {
            around.insert(around.end(), corners, corners + 3);
        }
    }
    // With an empty cache both lists would be empty and the comparison below would prove nothing.
    ASSERT_FALSE(around.empty());

    const DrawNode* node = draw();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(item(*node, MeshDisplayDrawOverride::FACES_ITEM)->indices, around);
    // An edge is kept only if both its ends are selected, which a single vertex cannot satisfy.
    EXPECT_TRUE(item(*node, MeshDisplayDrawOverride::WIREFRAME_ITEM)->indices.empty());
    // Filtering touches the indices alone. They keep the mesh's own vertex numbers, so all
    // positions must still be there.
    EXPECT_EQ(node->positions.size(), 3u * vertexCount);

    // Selection weights all below the threshold select nothing: empty index buffers.
    context.selection.init(shape);
    context.selection.weights.set(selectedVertex, 0.0005f);
    node = draw();
    ASSERT_NE(node, nullptr);
    // Both items stay enabled with nothing to draw, unlike a hidden display, which has no items.
    ASSERT_EQ(node->items.size(), 2u);
    EXPECT_TRUE(node->items[0].indices.empty());
    EXPECT_TRUE(node->items[1].indices.empty());
}

// ---- vlm2Hotkey ----

class HotkeyCommandTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        ASSERT_TRUE(host::CommandRegistry::instance().add(HotkeyCommand::Cmd::COMMAND_NAME,
                                                          HotkeyCommand::Cmd::creator,
                                                          HotkeyCommand::Cmd::syntaxCreator, "velmora2"));
    }
    void TearDown() override {
        // Cleared even if a test never set it, since the pointer would otherwise outlive the
        // context member it refers to.
        PaintContext::currentInstance = nullptr;
        host::CommandRegistry::instance().remove(HotkeyCommand::Cmd::COMMAND_NAME);
        app.reset();
        app.setConsoleEcho(true);
    }

    MStatus run(const std::string& flags) {
        return MGlobal::executeCommand(MString(HotkeyCommand::Cmd::COMMAND_NAME) + " " + flags.c_str());
    }

    host::Application& app = host::Application::instance();
    // Not made current by SetUp: each test decides whether the command can reach it.
    PaintContext context;
};

TEST_F(HotkeyCommandTest, FlagsDriveTheCurrentContextsInput) {
    // The flags to run and the state expected afterwards. State carries over: the bare toggle
    // flips the help in rows three, four and six, so it ends opposite to how it began.
    struct Case {
        const char* flags;
        bool brushSize;
        bool helpVisible;
        bool sampling;
    };
    const bool helpAtStart = context.helpContext.visible;
    // Each row runs on the state the rows above left.
    const Case cases[] = {
        {"-pbs true", true, helpAtStart, false},
        {"-paintContextBrushSize false", false, helpAtStart, false},
        {"-pth", false, !helpAtStart, false},
        {"-paintContextToggleHelp", false, helpAtStart, false},
        {"-psi true", false, helpAtStart, true},
        {"-pbs true -pth -psi false -pvf true", true, !helpAtStart, false},
    };
    PaintContext::currentInstance = &context;
    for (const Case& c : cases) {
        EXPECT_TRUE(run(c.flags)) << c.flags;
        EXPECT_EQ(context.input.brushSizeActive, c.brushSize) << c.flags;
        EXPECT_EQ(context.helpContext.visible, c.helpVisible) << c.flags;
        EXPECT_EQ(context.selectInfluence.samplingActive, c.sampling) << c.flags;
    }
}

// The fixture's context is a bystander here. It would change only if the command reached it by
// some way other than the current instance.
TEST_F(HotkeyCommandTest, WithoutACurrentContextItSucceedsDoingNothing) {
    const bool helpAtStart = context.helpContext.visible;
    EXPECT_TRUE(run("-pbs true -pth -psi true -pvf true"));
    EXPECT_FALSE(context.input.brushSizeActive);
    EXPECT_EQ(context.helpContext.visible, helpAtStart);
    EXPECT_FALSE(context.selectInfluence.samplingActive);
}

TEST_F(HotkeyCommandTest, AMissingBooleanFailsParsingAndChangesNothing) {
    PaintContext::currentInstance = &context;
    const bool helpAtStart = context.helpContext.visible;
    // A value missing, a value missing after a valid flag, and a word that is no boolean. In the
    // second the help must not toggle, so all flags have to be parsed before the first one acts.
    for (const char* flags : {"-pbs", "-pth -psi", "-pbs maybe"}) {
        // Emptied for each run, so an error from the previous flags cannot count for this one.
        app.clearLog();
        EXPECT_FALSE(run(flags)) << flags;
        bool reported = false;
        for (const host::LogEntry& entry : app.logEntries()) {
            reported = reported || entry.kind == host::MessageKind::Error;
        }
        EXPECT_TRUE(reported) << flags;
        EXPECT_EQ(context.helpContext.visible, helpAtStart) << flags;
        EXPECT_FALSE(context.selectInfluence.samplingActive) << flags;
    }
}

} // namespace
