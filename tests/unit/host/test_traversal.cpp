// Walking the dependency graph, host events and object handles.
#include "graphTestNodes.h"

#include <host/application/Application.h>
#include <host/values/Events.h>
#include <host/graph/Node.h>
#include <host/geometry/Primitives.h>
#include <host/skinning/SkinBinding.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MEventMessage.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MObjectHandle.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

// x.translateX -> a.inputA; a.sum -> b.inputA; d.sum -> b.inputB; b.sum -> c.inputA; e.sum -> c.inputB;
// f.sum -> c.values[0] (which feeds c.total, not c.sum).
class TraversalTest : public testing::Test {
protected:
    // Builds the graph drawn above afresh for each test. The ASSERT at the end matters: GoogleTest
    // skips the test body after a fatal failure here, so no test walks a half-connected graph.
    void SetUp() override {
        graphtest::registerTestNodeTypes();
        host::Application::instance().reset();
        host::Application::instance().setConsoleEcho(false);
        x = create("transform", "x");
        // The creation order counts: f ends up last in nodes, and the deletion test drops it with
        // pop_back().
        for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
            nodes.push_back(create("testAdder", name));
        }
        MDGModifier modifier;
        modifier.connect(plug(x, "translateX"), plug(node("a"), "inputA"));
        modifier.connect(plug(node("a"), "sum"), plug(node("b"), "inputA"));
        modifier.connect(plug(node("d"), "sum"), plug(node("b"), "inputB"));
        modifier.connect(plug(node("b"), "sum"), plug(node("c"), "inputA"));
        modifier.connect(plug(node("e"), "sum"), plug(node("c"), "inputB"));
        modifier.connect(plug(node("f"), "sum"), plug(node("c"), "values").elementByLogicalIndex(0));
        ASSERT_TRUE(modifier.doIt());
    }
    void TearDown() override {
        host::Application::instance().reset();
        host::Application::instance().setConsoleEcho(true);
    }

    static MObject create(const char* type, const char* name) {
        return MFnDependencyNode().create(type, name);
    }
    static MPlug plug(const MObject& n, const char* name) {
        return MFnDependencyNode(n).findPlug(name, true);
    }
    // Looks a node up by name among a to f. x is kept apart, so node("x") gives a null MObject, as
    // does a misspelt name.
    MObject node(const char* name) const {
        for (const MObject& n : nodes) {
            if (MFnDependencyNode(n).name() == name) {
                return n;
            }
        }
        return MObject();
    }

    // Names of the nodes visited, pruning at the node named `pruneAt`.
    static std::vector<std::string> walk(MItDependencyGraph& it, const std::string& pruneAt = "") {
        std::vector<std::string> names;
        for (; !it.isDone(); it.next()) {
            names.push_back(MFnDependencyNode(it.currentItem()).name().str());
            // The name is recorded before pruning, so the pruned node stays in the list. prune()
            // has to come before next(), so that the step skips what lies beyond the node.
            if (names.back() == pruneAt) {
                it.prune();
            }
        }
        return names;
    }

    MObject x;
    std::vector<MObject> nodes;
};

} // namespace

// Upstream from c, depth first finishes the branch through b (a, x, then d) before it turns to e
// and f. Breadth first goes by distance: b, e and f are one step away, a and d two, x three.
TEST_F(TraversalTest, NodeLevelWalksVisitEachNodeOnceInDepthOrBreadthOrder) {
    MItDependencyGraph depth(node("c"), MFn::kInvalid, MItDependencyGraph::kUpstream);
    EXPECT_THAT(walk(depth), ElementsAre("c", "b", "a", "x", "d", "e", "f"));
    MItDependencyGraph breadth(node("c"), MFn::kInvalid, MItDependencyGraph::kUpstream,
                               MItDependencyGraph::kBreadthFirst);
    EXPECT_THAT(walk(breadth), ElementsAre("c", "b", "e", "f", "a", "d", "x"));
    MItDependencyGraph downstream(x);
    EXPECT_THAT(walk(downstream), ElementsAre("x", "a", "b", "c"));

    // Pruning at b cuts off a, x and d, but e and f feed c itself and are still visited. After
    // reset() the earlier prune has no effect.
    MItDependencyGraph pruned(node("c"), MFn::kInvalid, MItDependencyGraph::kUpstream);
    EXPECT_THAT(walk(pruned, "b"), ElementsAre("c", "b", "e", "f"));
    ASSERT_TRUE(pruned.reset());
    EXPECT_THAT(walk(pruned), ElementsAre("c", "b", "a", "x", "d", "e", "f"));
}

TEST_F(TraversalTest, TypeFilterReturnsMatchingNodesAndWalksThroughTheOthers) {
    // The adders fail the filter yet are still crossed; otherwise x, three steps up from c, would
    // not be found.
    MItDependencyGraph transforms(node("c"), MFn::kTransform, MItDependencyGraph::kUpstream);
    EXPECT_THAT(walk(transforms), ElementsAre("x"));
    // With this on, a node that fails the filter also ends its branch, so the walk is over at the
    // root c.
    transforms.enablePruningOnFilter();
    ASSERT_TRUE(transforms.reset());
    EXPECT_TRUE(transforms.isDone()) << "the root does not match and the walk may not pass it";
    MItDependencyGraph plugins(x, MFn::kPluginDependNode);
    EXPECT_THAT(walk(plugins), ElementsAre("a", "b", "c"));
}

TEST_F(TraversalTest, PlugLevelWalksFollowOnlyWhatAffectsThePlug) {
    // Starts from c.sum and not from c, so only the inputs that drive sum are followed. walk()
    // gathers node names, so the loop is written out here to collect plugs.
    MItDependencyGraph it(plug(node("c"), "sum"), MFn::kInvalid, MItDependencyGraph::kUpstream,
                          MItDependencyGraph::kDepthFirst, MItDependencyGraph::kPlugLevel);
    std::vector<std::string> plugs;
    for (; !it.isDone(); it.next()) {
        plugs.push_back(it.thisPlug().name().str());
        // previousPlug() is the plug the walk came from: going up, b.sum is reached through its
        // destination c.inputA.
        if (it.thisPlug().name() == "b.sum") {
            EXPECT_EQ(it.previousPlug().name(), "c.inputA");
        }
    }
    EXPECT_THAT(plugs, ElementsAre("c.sum", "b.sum", "a.sum", "x.translateX", "d.sum", "e.sum"))
        << "f feeds c.total, not c.sum";

    MItDependencyGraph down(plug(x, "translateX"), MFn::kInvalid, MItDependencyGraph::kDownstream,
                            MItDependencyGraph::kBreadthFirst, MItDependencyGraph::kPlugLevel);
    EXPECT_THAT(walk(down), ElementsAre("x", "a", "b", "c"));

    MStatus status;
    // A null root is reported through the status pointer, and the iterator must start out done so
    // that a loop over it runs zero times.
    MItDependencyGraph bad(MObject(), MFn::kInvalid, MItDependencyGraph::kUpstream,
                           MItDependencyGraph::kDepthFirst, MItDependencyGraph::kNodeLevel, &status);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    EXPECT_TRUE(bad.isDone());
}

TEST_F(TraversalTest, SkinClusterIsFoundUpstreamOfTheMeshItDeforms) {
    MDagModifier build;
    const MObject transform = build.createNode("mesh");
    const MObject joint = build.createNode("joint");
    ASSERT_TRUE(build.doIt());
    // createNode("mesh") hands back the transform, so the shape is fetched as its child, once
    // doIt() has built the nodes.
    const MObject shape = MFnDagNode(transform).child(0);
    ASSERT_TRUE(host::nodeOf(shape)->setMeshGeometry(host::makePlane(2.0, 2.0, 2, 2, nullptr)));
    MDagModifier bind;
    MStatus status;
    // bind.doIt() is not called here, so the skin cluster and its connections must be in place
    // when bindSkin returns.
    const MObject skin = host::bindSkin(transform, {joint}, host::SkinBindOptions(), bind, &status);
    ASSERT_TRUE(status);

    // As the plug-in looks for it: upstream from inMesh, plug level, depth first, no pruning.
    MItDependencyGraph it(plug(shape, "inMesh"), MFn::kInvalid, MItDependencyGraph::kUpstream,
                          MItDependencyGraph::kDepthFirst, MItDependencyGraph::kPlugLevel);
    MObject found;
    for (; !it.isDone() && found.isNull(); it.next()) {
        if (it.currentItem().hasFn(MFn::kSkinClusterFilter)) {
            found = it.currentItem();
        }
    }
    EXPECT_EQ(found, skin);
    MItDependencyGraph filtered(shape, MFn::kSkinClusterFilter, MItDependencyGraph::kUpstream);
    ASSERT_FALSE(filtered.isDone());
    EXPECT_EQ(filtered.currentItem(), skin);
    MItDependencyGraph joints(shape, MFn::kJoint, MItDependencyGraph::kUpstream);
    ASSERT_FALSE(joints.isDone());
    EXPECT_EQ(joints.currentItem(), joint) << "the joint feeds the skin cluster's matrix";
}

namespace {

// What onEvent gets through its void pointer. It must outlive the registration, and id is known
// only after addEventCallback returns, so with removeItself on no event may fire before then.
struct Listener {
    int calls = 0;
    MCallbackId id = 0;
    bool removeItself = false;
};

// Counts first, then may remove its own callback while the event is still being delivered, which
// the dispatcher has to cope with.
void onEvent(void* data) {
    auto* listener = static_cast<Listener*>(data);
    ++listener->calls;
    if (listener->removeItself) {
        MMessage::removeCallback(listener->id);
    }
}

} // namespace

TEST(EventMessage, CallbacksRunOnTheirEventUntilRemoved) {
    Listener first;
    Listener once;
    once.removeItself = true;
    MStatus status;
    first.id = MEventMessage::addEventCallback("SelectionChanged", onEvent, &first, &status);
    ASSERT_TRUE(status);
    once.id = MEventMessage::addEventCallback("SelectionChanged", onEvent, &once);
    EXPECT_NE(first.id, once.id);

    // The first event reaches both listeners and makes once drop out, SceneOpened reaches neither,
    // and the third reaches only first. Hence 2 calls and 1.
    host::fireEvent("SelectionChanged");
    host::fireEvent("SceneOpened");
    host::fireEvent("SelectionChanged");
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(once.calls, 1);
    EXPECT_TRUE(MMessage::removeCallback(first.id));
    EXPECT_EQ(MMessage::removeCallback(first.id), MStatus::kInvalidParameter);
    host::fireEvent("SelectionChanged");
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(host::callbackCount("SelectionChanged"), 0u);

    EXPECT_EQ(MEventMessage::addEventCallback("NoSuchEvent", onEvent, &first, &status), 0u);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
}

TEST_F(TraversalTest, ObjectHandlesTellDeletedNodesFromGoneOnes) {
    // A node is alive while something still holds it and valid only while it is also in the scene;
    // the two answers differ between a delete and its undo.
    MObjectHandle handle(node("f"));
    {
        MDGModifier remove;
        remove.deleteNode(node("f"));
        ASSERT_TRUE(remove.doIt());
        // Drops the fixture's own reference to f. If it stayed, it would outlast the modifier and
        // the node would still be alive at the end of the test.
        nodes.pop_back();
        EXPECT_TRUE(handle.isAlive());
        EXPECT_FALSE(handle.isValid());
        ASSERT_TRUE(remove.undoIt());
        EXPECT_TRUE(handle.isValid());
        // Deletes f again so that it is out of the scene when the block ends and the modifier goes
        // away with it.
        ASSERT_TRUE(remove.doIt());
    }
    EXPECT_FALSE(handle.isAlive()) << "the modifier held the last reference";
    EXPECT_FALSE(handle.isValid());
}
