// The dependency graph through the public API: sparse plugs, lazy evaluation, dirtiness, internal
// values, connection rules, modifiers with undo, names and plug-in node types.
#include "graphTestNodes.h"

#include <host/application/Application.h>
#include <host/graph/Scene.h>
#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlugArray.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using graphtest::AdderNode;
using graphtest::TableNode;
using host::Application;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Fixture for graph tests against the one Application that the whole process shares. Both ends of
// a test reset it, so a test starts with no nodes left by the one before and can predict generated
// names such as testAdder1.
class GraphTest : public testing::Test {
protected:
    void SetUp() override {
        graphtest::registerTestNodeTypes();
        app.reset();
        app.setConsoleEcho(false);
        // The counter is static and shared by the AdderNode instances, so it must go back to zero
        // here for a test to compare it with absolute counts.
        AdderNode::sumComputes = 0;
    }
    // Leaves the shared application empty and its console echo on again for whatever test suite
    // runs next in the same process.
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    // Makes a node directly, with no modifier and so no undo. An empty name lets the host number
    // the type name. A failure is recorded with EXPECT, so the test goes on with whatever object
    // came back.
    MObject create(const char* type, const char* name = "") {
        MFnDependencyNode fn;
        MStatus status;
        const MObject node = fn.create(type, name, &status);
        EXPECT_TRUE(status) << type;
        return node;
    }

    // Finds the plug afresh on each call, by long or short attribute name. For an attribute nested
    // in an array, such as cells inside rows, the result has no row index yet and the caller must
    // select one before using it.
    static MPlug plug(const MObject& node, const char* name) {
        return MFnDependencyNode(node).findPlug(name, true);
    }

    // Copies the logical indices of the existing elements into a std::vector, in the order the
    // plug reports them, so that ElementsAre checks the order as well as the contents.
    static std::vector<int> indices(const MPlug& array) {
        MIntArray found;
        array.getExistingArrayAttributeIndices(found);
        return std::vector<int>(found.begin(), found.end());
    }

    // Counts the errors since the log was last emptied. Callers compare two counts taken around an
    // operation, so earlier errors do not disturb them.
    std::size_t errorCount() const {
        std::size_t count = 0;
        for (const auto& entry : app.logEntries()) {
            count += entry.kind == host::MessageKind::Error ? 1 : 0;
        }
        return count;
    }

    // Every node (name, type, object) and connection of the scene, for exact comparisons.
    struct SceneState {
        std::vector<std::string> nodes;
        // Addresses are compared but not followed. They make undo prove that it brought back the
        // same node object, not a new one with the same name and type.
        std::vector<const host::Node*> objects;
        std::vector<std::string> connections;
        // The vectors are compared in order, so a node that undo puts back at another position
        // counts as a difference. Attribute values are not part of the state; tests check those
        // separately.
        bool operator==(const SceneState& o) const {
            return nodes == o.nodes && objects == o.objects && connections == o.connections;
        }
    };

    // Walks the nodes in scene order and takes just their incoming connections, which lists a
    // connection once, at its destination, in a form such as "renamed.sum -> made.values[6]".
    SceneState state() const {
        SceneState s;
        for (const auto& node : app.scene().nodes()) {
            s.nodes.push_back(node->name() + ":" + node->type().name);
            s.objects.push_back(node.get());
            for (const host::Connection& c : node->incoming()) {
                s.connections.push_back(c.source->name() + "." + host::pathName(c.sourcePath) + " -> " +
                                        c.destination->name() + "." + host::pathName(c.destinationPath));
            }
        }
        return s;
    }

    Application& app = Application::instance();
};

} // namespace

// Logical indices are the numbers a caller chooses; physical indices are positions among the
// elements that exist. The test checks both on a flat array and then on an array nested in
// another.
TEST_F(GraphTest, ArrayPlugsAreSparseWithLogicalIndicesInAscendingOrder) {
    const MObject node = create("testAdder");
    MPlug values = plug(node, "values");
    EXPECT_TRUE(values.isArray());
    EXPECT_EQ(values.numElements(), 0u);
    // Written from high to low so that the ascending order read back cannot come from insertion
    // order. The values are half the index: 50, 3.5 and 1.
    for (unsigned int index : {100u, 7u, 2u}) {
        ASSERT_TRUE(values.elementByLogicalIndex(index).setDouble(index * 0.5));
    }
    EXPECT_THAT(indices(values), ElementsAre(2, 7, 100));
    EXPECT_EQ(values.numElements(), 3u);
    EXPECT_EQ(values.elementByPhysicalIndex(1).logicalIndex(), 7u);
    EXPECT_DOUBLE_EQ(values.elementByPhysicalIndex(2).asDouble(), 50.0);
    MStatus status;
    // Three elements exist, so physical indices run from 0 to 2 and 3 is the first one out of
    // range.
    values.elementByPhysicalIndex(3, &status);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    // Looking at an element does not make it exist; it reads the default.
    EXPECT_DOUBLE_EQ(values.elementByLogicalIndex(50).asDouble(), 0.0);
    EXPECT_EQ(values.numElements(), 3u);

    // Nested: rows[5].cells[3] and rows[5].cells[9], reached the way weight lists are written.
    MPlug cells = plug(node, "cells");
    EXPECT_FALSE(cells.setFloat(1.0f)) << "no row chosen";
    // Naming the ancestor attribute sets the row index on this same plug; the call without an
    // attribute sets the plug's own index. Together they address rows[5].cells[9].
    ASSERT_TRUE(cells.selectAncestorLogicalIndex(5, AdderNode::rows));
    ASSERT_TRUE(cells.selectAncestorLogicalIndex(9));
    ASSERT_TRUE(cells.setFloat(0.25f));
    // Changes the cell index alone. The plug still holds row 5 from before, so the write lands in
    // rows[5].cells[3].
    ASSERT_TRUE(cells.selectAncestorLogicalIndex(3, AdderNode::cells));
    ASSERT_TRUE(cells.setFloat(0.75f));
    EXPECT_EQ(cells.name(), "testAdder1.rows[5].cells[3]");
    EXPECT_EQ(cells.partialName(), "r[5].c[3]");
    const MPlug rows = plug(node, "rows");
    EXPECT_THAT(indices(rows), ElementsAre(5));
    const MPlug row = rows.elementByLogicalIndex(5);
    const MPlug rowCells = row.child(AdderNode::cells);
    EXPECT_THAT(indices(rowCells), ElementsAre(3, 9));
    EXPECT_FLOAT_EQ(rowCells.elementByLogicalIndex(9).asFloat(), 0.25f);
    EXPECT_FLOAT_EQ(rowCells.elementByLogicalIndex(4).asFloat(), 0.5f) << "attribute default";
    // Climbs back up: the parent of the cells array element is rows[5], and the array of that
    // element must equal the plug found by name.
    EXPECT_EQ(rowCells.elementByLogicalIndex(9).parent().array(), rows);
}

// Follows one two-node chain, first.sum into second.a, and counts computes after each step to tell
// marking dirty apart from computing.
TEST_F(GraphTest, EvaluationIsLazyAndRecomputesAfterUpstreamChanges) {
    const MObject first = create("testAdder");
    const MObject second = create("testAdder");
    plug(first, "a").setDouble(1.0);
    plug(first, "b").setDouble(2.0);
    plug(second, "b").setDouble(10.0);
    MDGModifier modifier;
    modifier.connect(plug(first, "sum"), plug(second, "a"));
    ASSERT_TRUE(modifier.doIt());
    EXPECT_EQ(AdderNode::sumComputes, 0) << "nothing is computed until read";

    // Reading the far end pulls the chain: first.sum is 1 + 2 = 3, then second.sum is 3 + 10 = 13,
    // which makes two computes.
    EXPECT_DOUBLE_EQ(plug(second, "sum").asDouble(), 13.0);
    EXPECT_EQ(AdderNode::sumComputes, 2);
    EXPECT_DOUBLE_EQ(plug(second, "sum").asDouble(), 13.0);
    EXPECT_DOUBLE_EQ(plug(second, "a").asDouble(), 3.0);
    EXPECT_EQ(AdderNode::sumComputes, 2) << "clean outputs are not computed again";

    plug(first, "a").setDouble(5.0);
    // Setting an input marks what depends on it dirty but computes nothing, so the count stays at
    // 2 until the next read.
    EXPECT_EQ(AdderNode::sumComputes, 2);
    // Both nodes are dirty now: 5 + 2 = 7, then 7 + 10 = 17, two more computes.
    EXPECT_DOUBLE_EQ(plug(second, "sum").asDouble(), 17.0);
    EXPECT_EQ(AdderNode::sumComputes, 4);

    // A change downstream leaves the upstream node clean.
    plug(second, "b").setDouble(0.0);
    // 7 + 0 = 7 with a single new compute, because first.sum still holds its 7 and is reused.
    EXPECT_DOUBLE_EQ(plug(second, "sum").asDouble(), 7.0);
    EXPECT_EQ(AdderNode::sumComputes, 5);

    // Array inputs: total follows its sparse elements.
    MPlug values = plug(first, "values");
    values.elementByLogicalIndex(3).setDouble(1.5);
    values.elementByLogicalIndex(40).setDouble(2.0);
    EXPECT_DOUBLE_EQ(plug(first, "total").asDouble(), 3.5);
    // Overwriting one element must dirty the total of the whole array: it goes from 1.5 + 2 = 3.5
    // to -1 + 2 = 1.
    values.elementByLogicalIndex(3).setDouble(-1.0);
    EXPECT_DOUBLE_EQ(plug(first, "total").asDouble(), 1.0);
}

TEST_F(GraphTest, DirtinessSpreadsThroughConnectionsOfArrayElementsAndChildren) {
    const MObject source = create("testAdder");
    const MObject target = create("testAdder");
    MDGModifier modifier;
    modifier.connect(plug(source, "sum"), plug(target, "values").elementByLogicalIndex(8));
    // This plug names a cell but no row, so it stands for no single value. It is paired with a
    // valid connection to show that one bad operation keeps the whole batch from being made.
    modifier.connect(plug(source, "a"), plug(target, "cells").elementByLogicalIndex(2));
    EXPECT_FALSE(modifier.doIt()) << "the cells plug has no row index";
    EXPECT_TRUE(state().connections.empty());

    MPlug cell = plug(target, "cells");
    // Completes the address to rows[1].cells[2]; the plug is kept in a variable because it is read
    // again further down.
    cell.selectAncestorLogicalIndex(1, AdderNode::rows);
    cell.selectAncestorLogicalIndex(2);
    MDGModifier fixed;
    fixed.connect(plug(source, "sum"), plug(target, "values").elementByLogicalIndex(8));
    fixed.connect(plug(source, "a"), cell);
    ASSERT_TRUE(fixed.doIt());
    EXPECT_THAT(indices(plug(target, "values")), ElementsAre(8)) << "connecting makes the element exist";

    plug(source, "a").setDouble(4.0);
    // b is still 0, so sum is 4 and reaches total through values[8]. The change crosses a
    // connection into an array element and then that element's effect on total.
    EXPECT_DOUBLE_EQ(plug(target, "total").asDouble(), 4.0);
    EXPECT_FLOAT_EQ(cell.asFloat(), 4.0f);
    plug(source, "b").setDouble(1.0);
    EXPECT_DOUBLE_EQ(plug(target, "total").asDouble(), 5.0);

    // Disconnecting keeps the last value and ends the dependency.
    MDGModifier cut;
    // The element values[8] survives the disconnection with its last value, 5, so setting b to 100
    // no longer reaches total.
    cut.disconnect(plug(source, "sum"), plug(target, "values").elementByLogicalIndex(8));
    ASSERT_TRUE(cut.doIt());
    plug(source, "b").setDouble(100.0);
    EXPECT_DOUBLE_EQ(plug(target, "total").asDouble(), 5.0);
    ASSERT_TRUE(cut.undoIt());
    // Undo restores the connection and must also dirty the target: total becomes 4 + 100 = 104 and
    // not the 5 it held.
    EXPECT_DOUBLE_EQ(plug(target, "total").asDouble(), 104.0);
}

TEST_F(GraphTest, InternalAttributesGoThroughTheNodeImplementation) {
    const MObject node = create("testAdder");
    // userNode returns the plug-in's own C++ object behind the node. The static_cast relies on the
    // node having been created as testAdder just above.
    auto* adder = static_cast<AdderNode*>(MFnDependencyNode(node).userNode());
    ASSERT_NE(adder, nullptr);
    ASSERT_TRUE(plug(node, "stash").setInt(42));
    EXPECT_EQ(adder->stashValue, 42);
    // Changes the member without going through a plug. The next read has to ask the node, since a
    // value cached by the host would still be 42.
    adder->stashValue = 7;
    EXPECT_EQ(plug(node, "stash").asInt(), 7);

    MDGModifier modifier;
    modifier.newPlugValueInt(plug(node, "stash"), 9);
    ASSERT_TRUE(modifier.doIt());
    EXPECT_EQ(adder->stashValue, 9);
    // Undo gives back 7, the value the node held when doIt ran, although the last value set
    // through a plug was 42.
    ASSERT_TRUE(modifier.undoIt());
    EXPECT_EQ(adder->stashValue, 7);
}

TEST_F(GraphTest, InternalArraysKeptByTheNodeAnswerPlugsWithoutHostStorage) {
    const MObject node = create("testTable");
    MPlug rows = plug(node, "rows");
    // The widely spaced indices, entered high first, show that the table holds just two entries
    // and still reports them in ascending order.
    rows.elementByLogicalIndex(900000).setFloat(2.0f);
    rows.elementByLogicalIndex(4).setFloat(1.5f);
    auto* table = static_cast<TableNode*>(MFnDependencyNode(node).userNode());
    EXPECT_EQ(table->table.size(), 2u);
    EXPECT_THAT(indices(rows), ElementsAre(4, 900000));
    EXPECT_FLOAT_EQ(rows.elementByPhysicalIndex(1).asFloat(), 2.0f);
    const auto hostNode = host::nodeOf(node);
    // Looks under the plug layer at the host's own storage for rows. It must have no elements,
    // because the two values live in the node's table and a second copy could drift from it.
    EXPECT_TRUE(hostNode->find(host::PlugPath(host::attributeOf(TableNode::rows).get()))->elements.empty());
}

TEST_F(GraphTest, BadConnectionsAreRejectedWithAnErrorAndChangeNothing) {
    const MObject first = create("testAdder");
    const MObject second = create("testAdder");
    const MObject transform = create("transform");
    MDGModifier chain;
    // This one connection gives several of the cases below something to clash with: the occupied
    // destination, the repeated connection and the cycle.
    chain.connect(plug(first, "sum"), plug(second, "a"));
    ASSERT_TRUE(chain.doIt());

    struct Case {
        const char* what;
        MPlug source;
        MPlug destination;
    };
    // In the cycle case second.sum would feed first.b, which feeds first.sum, which already feeds
    // second.a and so second.sum.
    const Case cases[] = {
        {"message to number", plug(first, "link"), plug(second, "b")},
        {"matrix to number", plug(transform, "matrix"), plug(second, "b")},
        {"into a non-writable output", plug(first, "a"), plug(second, "sum")},
        {"array plug without an index", plug(first, "sum"), plug(second, "values")},
        {"second source for one destination", plug(first, "a"), plug(second, "a")},
        {"the connection again", plug(first, "sum"), plug(second, "a")},
        {"a cycle", plug(second, "sum"), plug(first, "b")},
        {"a plug into itself", plug(first, "a"), plug(first, "a")},
        {"a null plug", MPlug(), plug(first, "a")},
    };
    const auto before = state();
    for (const Case& c : cases) {
        const std::size_t errors = errorCount();
        MDGModifier modifier;
        const MStatus added = modifier.connect(c.source, c.destination);
        // A bad connection may be refused when it is queued or when it is carried out. The test
        // accepts either, as long as exactly one error is logged and the scene stays the same.
        const MStatus done = added ? modifier.doIt() : added;
        EXPECT_FALSE(done) << c.what;
        EXPECT_EQ(errorCount(), errors + 1) << c.what;
        EXPECT_TRUE(state() == before) << c.what;
    }
    // Setting a connected destination is refused too.
    EXPECT_FALSE(plug(second, "a").setDouble(1.0));
    EXPECT_FALSE(plug(first, "values").setDouble(1.0)) << "an array plug takes no value";
    EXPECT_FALSE(plug(first, "a").setString("text"));
    EXPECT_FALSE(plug(first, "link").setDouble(1.0));
}

TEST_F(GraphTest, ModifierUndoRestoresTheSceneExactlyAndRedoesIt) {
    const MObject kept = create("testAdder", "kept");
    const MObject doomed = create("testAdder", "doomed");
    plug(kept, "a").setDouble(1.0);
    plug(kept, "values").elementByLogicalIndex(2).setDouble(5.0);
    MDGModifier wiring;
    wiring.connect(plug(doomed, "sum"), plug(kept, "b"));
    // Runs the other way from the connection above, so deleting doomed has to drop, and undo has
    // to restore, both an incoming and an outgoing connection.
    wiring.connect(plug(kept, "link"), plug(doomed, "link"));
    ASSERT_TRUE(wiring.doIt());
    plug(doomed, "a").setDouble(3.0);
    // 1 + 3 = 4. This read also brings the 3 from doomed.sum into kept.b, the value expected to
    // remain there once doomed is deleted.
    ASSERT_DOUBLE_EQ(plug(kept, "sum").asDouble(), 4.0);
    const auto before = state();

    // Queues a creation, renames, a connection, values and a deletion in one modifier. The
    // operations refer to nodes by MObject, so renaming kept after it was connected does not break
    // the earlier step.
    MDGModifier modifier;
    const MObject made = modifier.createNode("testAdder");
    modifier.renameNode(made, "made");
    modifier.connect(plug(kept, "sum"), plug(made, "values").elementByLogicalIndex(6));
    modifier.renameNode(kept, "renamed");
    modifier.newPlugValueDouble(plug(kept, "a"), 10.0);
    modifier.newPlugValueDouble(plug(kept, "values").elementByLogicalIndex(9), 1.0);
    modifier.deleteNode(doomed);
    ASSERT_TRUE(modifier.doIt());

    const auto after = state();
    EXPECT_THAT(after.nodes, ElementsAre("renamed:testAdder", "made:testAdder"));
    EXPECT_THAT(after.connections, ElementsAre("renamed.sum -> made.values[6]"));
    // made.total has the single element values[6], fed by kept.sum, which is the new a of 10 plus
    // the retained b of 3.
    EXPECT_DOUBLE_EQ(plug(made, "total").asDouble(), 13.0) << "b kept the value it had from the deleted node";

    ASSERT_TRUE(modifier.undoIt());
    // Equality includes the node addresses, so doomed must return as the same object; the MObject
    // held by the test is used again just below.
    EXPECT_TRUE(state() == before);
    EXPECT_EQ(MFnDependencyNode(kept).name(), "kept");
    EXPECT_DOUBLE_EQ(plug(kept, "a").asDouble(), 1.0);
    EXPECT_THAT(indices(plug(kept, "values")), ElementsAre(2)) << "the element set by the modifier is gone";
    EXPECT_DOUBLE_EQ(plug(kept, "sum").asDouble(), 4.0);
    // The new value must travel through the restored connection: 1 + 6 = 7.
    plug(doomed, "a").setDouble(6.0);
    EXPECT_DOUBLE_EQ(plug(kept, "sum").asDouble(), 7.0) << "the deleted node is back and connected";

    // The line above changed doomed.a after the undo. It goes back to 3 first, so that the redo
    // starts from the same values as the first run.
    plug(doomed, "a").setDouble(3.0);
    ASSERT_TRUE(modifier.doIt());
    EXPECT_TRUE(state() == after);
    EXPECT_DOUBLE_EQ(plug(made, "total").asDouble(), 13.0);
}

TEST_F(GraphTest, FailingDoItLeavesTheSceneAsItWas) {
    const MObject node = create("testAdder", "only");
    plug(node, "a").setDouble(2.0);
    const auto before = state();
    MDGModifier modifier;
    const MObject made = modifier.createNode("testAdder");
    modifier.newPlugValueDouble(plug(node, "a"), 8.0);
    modifier.renameNode(node, "other");
    // Joins a message attribute to a number, which is refused. It comes last so that the creation,
    // the value and the rename queued before it have to be left without effect too.
    modifier.connect(plug(made, "link"), plug(node, "a"));
    EXPECT_FALSE(modifier.doIt());
    EXPECT_TRUE(state() == before);
    EXPECT_DOUBLE_EQ(plug(node, "a").asDouble(), 2.0);
    EXPECT_FALSE(MFnDependencyNode(made).name() == "other");
    // Undo after a failed doIt succeeds and changes nothing, so a caller may call it without
    // knowing whether doIt went through.
    EXPECT_TRUE(modifier.undoIt());
    EXPECT_TRUE(state() == before);
}

TEST_F(GraphTest, NamesAreUniqueAndChecked) {
    EXPECT_EQ(MFnDependencyNode(create("joint")).name(), "joint1");
    EXPECT_EQ(MFnDependencyNode(create("joint")).name(), "joint2");
    const MObject named = create("transform", "arm");
    // A taken name is made unique by adding a number instead of being refused.
    EXPECT_EQ(MFnDependencyNode(create("transform", "arm")).name(), "arm1");
    MFnDependencyNode fn(named);
    // The name already ends in a number, so the host counts on from it: joint1 and joint2 are in
    // use and joint3 is the first free one. setName returns the name actually given.
    EXPECT_EQ(fn.setName("joint1"), "joint3");
    EXPECT_EQ(fn.absoluteName(), ":joint3");
    // One name for each rule: empty, starting with a digit, and containing a blank, a path
    // separator or a hyphen. A refused name must leave the current one in place.
    for (const char* bad : {"", "1arm", "arm leg", "arm|leg", "a-b"}) {
        MStatus status;
        fn.setName(bad, false, &status);
        EXPECT_EQ(status, MStatus::kInvalidParameter) << bad;
        EXPECT_EQ(fn.name(), "joint3");
    }
    MStatus status;
    MFnDependencyNode().create("noSuchType", &status);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    MDGModifier modifier;
    // An unknown type is refused when the creation is queued, before doIt, with a null object and
    // a log entry naming the type.
    EXPECT_TRUE(modifier.createNode("noSuchType").isNull());
    EXPECT_THAT(app.logEntries().back().text, HasSubstr("noSuchType"));
}

TEST_F(GraphTest, PluginNodesBehaveLikeBuiltInOnes) {
    MDGModifier modifier;
    MStatus status;
    const MObject node = modifier.createNode(AdderNode::id, &status);
    ASSERT_TRUE(status);
    ASSERT_TRUE(modifier.doIt());
    MFnDependencyNode fn(node);
    EXPECT_EQ(fn.typeName(), "testAdder");
    EXPECT_EQ(fn.typeId(), AdderNode::id);
    EXPECT_TRUE(node.hasFn(MFn::kPluginDependNode));
    auto* adder = static_cast<AdderNode*>(fn.userNode());
    ASSERT_NE(adder, nullptr);
    EXPECT_TRUE(adder->constructed);
    EXPECT_EQ(adder->thisMObject(), node);
    EXPECT_EQ(adder->name(), fn.name());
    // One attribute answers to its long name, inputA, and its short name, a; plugs found by name
    // and by attribute object compare equal.
    EXPECT_EQ(fn.attribute("inputA"), AdderNode::a);
    EXPECT_EQ(fn.findPlug("a", true), fn.findPlug(AdderNode::a, true));
    EXPECT_FALSE(fn.hasAttribute("nothing"));
    EXPECT_TRUE(fn.hasAttribute("msg")) << "every node has a message attribute";
    EXPECT_EQ(MFnDependencyNode(create("transform")).userNode(), nullptr)
        << "built-in nodes have no user node";

    // Message connections relate nodes, as a skin cluster and its data node are related.
    const MObject other = create("testAdder");
    MDGModifier link;
    link.connect(plug(other, "message"), plug(node, "link"));
    ASSERT_TRUE(link.doIt());
    MPlugArray feeds;
    // The two flags leave out plugs that feed this one and ask for those it feeds, here node.link
    // alone.
    EXPECT_TRUE(plug(other, "message").connectedTo(feeds, false, true));
    ASSERT_EQ(feeds.length(), 1u);
    EXPECT_EQ(feeds[0].node(), node);
    EXPECT_EQ(plug(node, "link").source().node(), other);
    MPlugArray all;
    fn.getConnections(all);
    EXPECT_EQ(all.length(), 1u);

    // Registration mistakes fail without touching the registry.
    host::NodeRegistry& registry = host::NodeRegistry::instance();
    // The name is already registered, which is enough to refuse it; the next call clashes through
    // the id instead, under a name of its own.
    EXPECT_FALSE(registry.registerPluginNode("testAdder", MTypeId(0x7F0FFu), AdderNode::creator, nullptr,
                                             MPxNode::kDependNode));
    EXPECT_FALSE(registry.registerPluginNode("otherName", AdderNode::id, AdderNode::creator, nullptr,
                                             MPxNode::kDependNode));
    EXPECT_FALSE(registry.deregisterNode(AdderNode::id)) << "nodes of the type exist";
    EXPECT_FALSE(MPxNode::addAttribute(AdderNode::a)) << "only during initialize";
}

TEST_F(GraphTest, NodeThatNeedsAnInputIsDeletedWithItsLastInputAndRestoredByUndo) {
    const MObject source = create("testAdder", "source");
    const MObject dependent = create("testAdder", "dependent");
    // The flag is set on this node's own object, so source, which is of the same type and has no
    // inputs either, is not deleted.
    static_cast<AdderNode*>(MFnDependencyNode(dependent).userNode())->setExistWithoutInConnections(false);
    MDGModifier connect;
    connect.connect(plug(source, "sum"), plug(dependent, "a"));
    ASSERT_TRUE(connect.doIt());
    MDGModifier cut;
    cut.disconnect(plug(source, "sum"), plug(dependent, "a"));
    // The deletion happens inside this doIt as a result of the disconnection. The same undo
    // therefore has to bring back the node first and then its connection.
    ASSERT_TRUE(cut.doIt());
    EXPECT_THAT(state().nodes, ElementsAre("source:testAdder"));
    ASSERT_TRUE(cut.undoIt());
    EXPECT_THAT(state().nodes, ElementsAre("source:testAdder", "dependent:testAdder"));
    EXPECT_EQ(state().connections.size(), 1u);

    // An element whose attribute deletes it on disconnection goes with its connection.
    MDGModifier feed;
    // A node may feed itself here because sum does not depend on inputs; an input of sum would
    // make a cycle.
    feed.connect(plug(source, "sum"), plug(source, "inputs").elementByLogicalIndex(3));
    ASSERT_TRUE(feed.doIt());
    MDGModifier unfeed;
    unfeed.disconnect(plug(source, "sum"), plug(source, "inputs").elementByLogicalIndex(3));
    ASSERT_TRUE(unfeed.doIt());
    // Unlike values in the earlier test, where a disconnected element stays with its last value,
    // inputs loses its element.
    EXPECT_TRUE(indices(plug(source, "inputs")).empty());
    ASSERT_TRUE(unfeed.undoIt());
    EXPECT_THAT(indices(plug(source, "inputs")), ElementsAre(3));
    EXPECT_TRUE(plug(source, "inputs").elementByLogicalIndex(3).isDestination());

    MDGModifier remove;
    remove.deleteNode(dependent);
    ASSERT_TRUE(remove.doIt());
    MDGModifier again;
    // The MObject is still held after the deletion, but its node is no longer in the scene, so a
    // second deletion has nothing to remove and must fail.
    again.deleteNode(dependent);
    EXPECT_FALSE(again.doIt()) << "deleting what is gone fails";
}

TEST_F(GraphTest, DynamicAttributesBelongToTheirNodeAlone) {
    const MObject first = create("testAdder", "first");
    const MObject second = create("testAdder", "second");
    const MPlug sumBefore = plug(first, "sum"); // a plug made before the node has attributes of its own
    MFnNumericAttribute numeric;
    const MObject gain = numeric.create("gain", "gn", MFnNumericData::kDouble, 2.0);
    MFnDependencyNode node(first);
    ASSERT_TRUE(node.addAttribute(gain));
    EXPECT_FALSE(node.addAttribute(gain)) << "one attribute joins one node";
    // The short name ia is free, yet the long name inputA belongs to the type. A clash on one of
    // the two names is enough to refuse the attribute.
    EXPECT_FALSE(node.addAttribute(numeric.create("inputA", "ia", MFnNumericData::kDouble, 0.0)))
        << "a name the type has";
    EXPECT_TRUE(node.hasAttribute("gn"));
    EXPECT_FALSE(MFnDependencyNode(second).hasAttribute("gain"));
    EXPECT_EQ(node.attributeCount(), MFnDependencyNode(second).attributeCount() + 1);

    // The new attribute drives other nodes; the node's own plugs, old and new, still evaluate.
    EXPECT_DOUBLE_EQ(plug(first, "gain").asDouble(), 2.0);
    MDGModifier modifier;
    modifier.connect(plug(first, "gain"), plug(second, "a"));
    ASSERT_TRUE(modifier.doIt());
    plug(first, "gain").setDouble(4.0);
    plug(first, "a").setDouble(1.0);
    // gain replaces the input a of second: 4 + 0 = 4. The plug made before the attribute was added
    // then reads 1 + 0 = 1.
    EXPECT_DOUBLE_EQ(plug(second, "sum").asDouble(), 4.0);
    EXPECT_DOUBLE_EQ(sumBefore.asDouble(), 1.0);

    // The node is still of its registered type, which cannot go while the node is there.
    MDGModifier removal;
    // Removes the other testAdder, so that first, with its added attribute, is the one node that
    // can hold the type in the registry.
    removal.deleteNode(second);
    ASSERT_TRUE(removal.doIt());
    const auto host = host::nodeOf(first);
    // Compares addresses: the node's type must still lead to the very entry in the registry, not
    // to a copy made when the node gained its own attribute.
    EXPECT_EQ(&host->type().registered(), host::NodeRegistry::instance().find("testAdder").get());
    EXPECT_TRUE(host->type().isA("testAdder"));
    EXPECT_FALSE(host::NodeRegistry::instance().deregisterNode(AdderNode::id));
}
