/*
 * Checks that weight edits can be undone and redone through records that hold snapshots of the
 * touched vertices. A record first observes a container, then saves the vertices about to change,
 * and only then may the edit happen. Undo writes the snapshots back after capturing the current
 * state, and redo depends on that capture. The tests cover influence maps, whose columns may be
 * added, moved or dropped in between, then plain weight lists, which may have had no buffer. The
 * last ones use a record that joins three containers of a layer and carries the result through to
 * the skin cluster.
 */
#include "core/SkinLayerUndoRedo.h"

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"

#include "core/skinnedMeshFixture.h"
#include "core/weightMapTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using InfluenceChange =
    SkinLayerUndoRedo::WeightsChange<SkinLayerUndoRedo::VertexInfluenceData, InfluenceWeightsMap>;
using ListChange = SkinLayerUndoRedo::WeightsChange<SkinLayerUndoRedo::VertexWeightData, SkinLayerWeightList>;

// One expected column below is written out with 20 entries, and the vertex numbers used with these
// small containers stay below 20, so changing this count means revisiting them.
constexpr unsigned int VERTEX_COUNT = 20;

// The end is exclusive: (0, 3) covers vertices 0, 1 and 2.
VertexRange verticesFromTo(unsigned int first, unsigned int end) {
    VertexRange range;
    range.changedFrom = first;
    range.changedTo = end;
    return range;
}

// Produces the form that lists single vertices. Callers pass them unsorted on purpose, since
// restoring must not depend on their order.
VertexRange vertexSet(const std::vector<unsigned int>& vertices) {
    VertexRange range;
    for (unsigned int v : vertices) {
        range.addVertex(v);
    }
    return range;
}

void setColumn(InfluenceWeightsMap& map, unsigned int logical, const VertexRange& range, float value) {
    // The call returns the physical column whether the influence is new or already mapped. It has
    // to come before any entry is addressed, because adding a column can change the array's stride
    // and move entries.
    const unsigned int physical = map.addInfluenceMapping(logical);
    range.forEach([&](unsigned int v) { *map.getVertWeights(v, physical) = value; });
}

std::vector<float> entries(const SkinLayerWeightList& list) {
    return std::vector<float>(list.getWeights(), list.getWeights() + list.getSize());
}

// A map of VERTEX_COUNT vertices with logical influences 3 and 1: vertex v holds 0.01 v and 0.5.
InfluenceWeightsMap makeMap() {
    InfluenceWeightsMap map;
    map.setNumVerts(VERTEX_COUNT);
    // Mapping 3 before 1 puts influence 3 in physical column 0 and influence 1 in column 1.
    // Logical and physical numbers thus differ, and code that confuses them fails the comparisons.
    map.addInfluenceMapping(3);
    map.addInfluenceMapping(1);
    for (unsigned int v = 0; v < VERTEX_COUNT; v++) {
        *map.getVertWeights(v, 0) = 0.01f * static_cast<float>(v);
        *map.getVertWeights(v, 1) = 0.5f;
    }
    return map;
}

TEST(InfluenceUndoRecord, OverlappingSavesRestoreTheStateBeforeTheFirstChange) {
    // Both range forms: a stroke announces vertex sets, a whole-layer tool a range.
    const struct {
        const char* name;
        VertexRange first;
        VertexRange second;
    } cases[] = {
        {"ranges", verticesFromTo(0, 10), verticesFromTo(5, 15)},
        {"vertex sets", vertexSet({9, 0, 1, 2, 3, 4, 5, 6, 7, 8}),
         vertexSet({14, 5, 6, 7, 8, 9, 10, 11, 12, 13})},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        InfluenceWeightsMap map = makeMap();
        const std::vector<float> before3 = column(map, 3);
        const std::vector<float> before1 = column(map, 1);

        InfluenceChange change;
        change.observed(map);
        change.saveUndoInfo(testCase.first);
        setColumn(map, 3, testCase.first, 0.9f);
        change.saveUndoInfo(testCase.second);
        setColumn(map, 3, testCase.second, 0.7f);
        // Influence 1 changes only here, although the record was never told which influences would
        // be edited. A save names vertices alone, so it has to cover all of their columns.
        setColumn(map, 1, testCase.second, 0.1f);
        const std::vector<float> after3 = column(map, 3);
        const std::vector<float> after1 = column(map, 1);
        EXPECT_EQ(change.numChanges(), 2u);

        // Where saves overlap, the oldest snapshot has to win. Vertex 7 starts at 0.07 for
        // influence 3, is painted 0.9, saved again with that value, then painted 0.7. Undo must
        // end at 0.07, not at the 0.9 held by the second snapshot.
        change.undo();
        EXPECT_EQ(column(map, 3), before3);
        EXPECT_EQ(column(map, 1), before1);
        change.redo();
        // After redo the overlapping vertices 5 to 9 hold 0.7 again, while 0 to 4 hold the 0.9 of
        // the first edit.
        EXPECT_EQ(column(map, 3), after3);
        EXPECT_EQ(column(map, 1), after1);
    }
}

TEST(InfluenceUndoRecord, InfluencesAddedAfterTheSnapshotAreZeroedOnTheSavedVertices) {
    InfluenceWeightsMap map = makeMap();
    const VertexRange painted = verticesFromTo(2, 6);
    InfluenceChange change;
    change.observed(map);
    change.saveUndoInfo(painted);
    // A new influence painted: it gets the next column, and the array grows (its stride changes).
    setColumn(map, 7, painted, 0.25f);
    setColumn(map, 3, painted, 0.0f);
    const std::vector<float> after7 = column(map, 7);

    // The snapshot knows nothing of influence 7, so undo cannot copy an old value for it. It must
    // zero the entries on the saved vertices, otherwise the painted 0.25 would stay beside the
    // restored weights.
    change.undo();
    EXPECT_EQ(column(map, 7), std::vector<float>(VERTEX_COUNT, 0.0f));
    EXPECT_EQ(column(map, 3), column(makeMap(), 3));
    EXPECT_EQ(column(map, 1), column(makeMap(), 1));
    change.redo();
    EXPECT_EQ(column(map, 7), after7);
}

TEST(InfluenceUndoRecord, ColumnsReorderedSinceTheSnapshotAreRestoredByLogicalInfluence) {
    InfluenceWeightsMap map = makeMap();
    const VertexRange all = verticesFromTo(0, VERTEX_COUNT);
    InfluenceChange change;
    change.observed(map);
    change.saveUndoInfo(all);
    // A wholesale replacement (as a paste does) maps 1 before 3 and drops nothing.
    InfluenceWeightsMap reordered;
    reordered.setNumVerts(VERTEX_COUNT);
    reordered.addInfluenceMapping(1);
    reordered.addInfluenceMapping(3);
    // The last vertex is inclusive here, unlike the end of the ranges above. The call replaces the
    // column mapping along with the weights.
    map.copyFromRange(reordered, 0, VERTEX_COUNT - 1);

    // Column 0 of the snapshot belongs to influence 3, but column 0 of the map now belongs to
    // influence 1. Copying by position would give influence 3 the constant 0.5, so undo has to
    // match columns by logical number.
    change.undo();
    EXPECT_EQ(column(map, 3), column(makeMap(), 3));
    EXPECT_EQ(column(map, 1), column(makeMap(), 1));
}

TEST(InfluenceUndoRecord, AnInfluenceNoLongerMappedGetsItsColumnBack) {
    InfluenceWeightsMap map = makeMap();
    const VertexRange saved = verticesFromTo(4, 8);
    InfluenceChange change;
    change.observed(map);
    change.saveUndoInfo(saved);
    // The map is replaced by one that only knows influence 5.
    InfluenceWeightsMap other;
    other.setNumVerts(VERTEX_COUNT);
    setColumn(other, 5, verticesFromTo(0, VERTEX_COUNT), 0.3f);
    map.copyFromRange(other, 0, VERTEX_COUNT - 1);

    change.undo();
    // Influences 3 and 1 are gone from the map at this point, so undo has to map them again before
    // it can put their weights back.
    ASSERT_TRUE(map.hasLogicalInfluence(3));
    ASSERT_TRUE(map.hasLogicalInfluence(1));
    const std::vector<float> original3 = column(makeMap(), 3);
    for (unsigned int v = 0; v < VERTEX_COUNT; v++) {
        // Only the saved vertices 4 to 7 return to their old rows. Vertex 5 gets 0.05, 0.5 and 0
        // for influences 3, 1 and 5, whereas vertex 10 keeps 0, 0 and 0.3 from the replacement.
        const bool restored = saved.contains(v);
        EXPECT_EQ(column(map, 3)[v], restored ? original3[v] : 0.0f) << "vertex " << v;
        EXPECT_EQ(column(map, 1)[v], restored ? 0.5f : 0.0f) << "vertex " << v;
        EXPECT_EQ(column(map, 5)[v], restored ? 0.0f : 0.3f) << "vertex " << v;
    }
}

TEST(InfluenceUndoRecord, AMapWithoutWeightsAtTheSnapshotHasItsRowsZeroed) {
    InfluenceWeightsMap map;
    map.setNumVerts(VERTEX_COUNT);
    InfluenceChange change;
    change.observed(map);
    change.saveUndoInfo(verticesFromTo(0, 3));
    // Paints two vertices more than were announced. Undo may clear only rows 0 to 2, so vertices 3
    // and 4 keep their 1.
    setColumn(map, 2, verticesFromTo(0, 5), 1.0f);

    change.undo();
    EXPECT_EQ(column(map, 2),
              (std::vector<float>{0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    change.redo();
    EXPECT_EQ(column(map, 2),
              (std::vector<float>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(InfluenceUndoRecord, RedoWithoutUndoWritesNothing) {
    InfluenceWeightsMap map = makeMap();
    InfluenceChange change;
    change.observed(map);
    change.saveUndoInfo(verticesFromTo(0, 5));
    setColumn(map, 3, verticesFromTo(0, 5), 0.9f);
    const std::vector<float> changed = column(map, 3);

    // Redo has nothing to write until an undo has captured the changed state. It must leave the
    // weights alone and must not make a capture of its own.
    change.redo();
    EXPECT_EQ(column(map, 3), changed);
    EXPECT_FALSE(change.redoCaptured);
    EXPECT_TRUE(change.redoSnapshots.empty());
}

TEST(InfluenceUndoRecord, RepeatedUndoAndRedoReuseTheFirstRedoCapture) {
    InfluenceWeightsMap map = makeMap();
    InfluenceChange change;
    change.observed(map);
    change.saveUndoInfo(verticesFromTo(0, 5));
    setColumn(map, 3, verticesFromTo(0, 5), 0.9f);
    change.saveUndoInfo(vertexSet({3, 12}));
    setColumn(map, 3, vertexSet({3, 12}), 0.8f);
    const std::vector<float> changed = column(map, 3);

    change.undo();
    ASSERT_EQ(change.redoSnapshots.size(), 2u);
    // Keeps the address of the first capture, so that the later comparison notices if another undo
    // replaced it with a new one.
    const auto* firstRedo = change.redoSnapshots[0].get();
    change.redo();
    change.undo();
    change.redo();
    EXPECT_EQ(change.redoSnapshots.size(), 2u);
    EXPECT_EQ(change.redoSnapshots[0].get(), firstRedo);
    EXPECT_EQ(change.numChanges(), 2u);
    EXPECT_EQ(column(map, 3), changed);
    change.undo();
    EXPECT_EQ(column(map, 3), column(makeMap(), 3));
}

TEST(ListUndoRecord, AListThatHeldNoBufferIsReleasedAgainOnUndo) {
    SkinLayerWeightList mask;
    ListChange change;
    change.observed(mask);
    // The save happens while the list has no buffer, and the record has to remember that state,
    // since there are no weights to copy.
    change.saveUndoInfo(verticesFromTo(0, 4));
    // The operation creates the mask (zeros everywhere) and paints the announced vertices.
    mask.resize(VERTEX_COUNT, 0.0f);
    for (unsigned int v = 0; v < 4; v++) {
        mask.setWeight(v, 0.5f);
    }
    const std::vector<float> painted = entries(mask);

    // Undo must release the buffer instead of filling it with zeros, because an uninitialized list
    // and a list of zeros are different states. Redo then has to create it at full size again:
    // four entries of 0.5 followed by sixteen zeros.
    change.undo();
    EXPECT_FALSE(mask.isInitialized());
    change.redo();
    EXPECT_EQ(entries(mask), painted);
    change.undo();
    EXPECT_FALSE(mask.isInitialized());
}

TEST(ListUndoRecord, OverlappingSavesRestoreTheStateBeforeTheFirstChange) {
    SkinLayerWeightList list;
    list.resize(VERTEX_COUNT, 0.25f);
    ListChange change;
    change.observed(list);
    change.saveUndoInfo(verticesFromTo(0, 10));
    for (unsigned int v = 0; v < 10; v++) {
        list.setWeight(v, 1.0f);
    }
    change.saveUndoInfo(vertexSet({5, 14, 9}));
    for (unsigned int v : {5u, 9u, 14u}) {
        list.setWeight(v, 0.0f);
    }
    const std::vector<float> changed = entries(list);

    // Vertex 5 went from 0.25 to 1 and then to 0, and it appears in both saves; vertex 14 appears
    // only in the second. Both must come back as 0.25.
    change.undo();
    EXPECT_EQ(entries(list), std::vector<float>(VERTEX_COUNT, 0.25f));
    change.redo();
    EXPECT_EQ(entries(list), changed);
}

TEST(ListUndoRecord, RedoWithoutUndoAndUnobservedRecordsDoNothing) {
    SkinLayerWeightList list;
    list.resize(VERTEX_COUNT, 0.25f);
    ListChange change;
    change.undo(); // nothing observed, nothing recorded
    change.observed(list);
    change.saveUndoInfo(verticesFromTo(0, 2));
    list.setWeight(0, 1.0f);
    change.redo();
    EXPECT_EQ(list.getWeight(0), 1.0f);
}

// ---- the record of a whole layer ----

class LayerWeightsChangeTest : public SkinnedCylinderTest {
protected:
    void SetUp() override {
        SkinnedCylinderTest::SetUp();
        bindManager(manager);
        layer = manager.createLayer(-1);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        // The map needs its vertex count before a column is added and filled. Influence 0 then
        // gets full weight everywhere, which gives the skin cluster a known starting state.
        layer->influenceWeightList.setNumVerts(vertexCount);
        setColumn(layer->influenceWeightList, 0, verticesFromTo(0, vertexCount), 1.0f);
        layer->wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
        FlushUpdates flush(manager);
    }

    SkinLayerManager manager;
    SkinLayer* layer = nullptr;
};

TEST_F(LayerWeightsChangeTest, UndoAndRedoRestoreAllThreeContainersAndReachTheSkinCluster) {
    const VertexRange stamp = vertexSet({1, 2, 40});
    LayerWeightsChange change;
    change.setLayer(*layer);
    ASSERT_TRUE(change.isUndoable());
    {
        // The inner block ends the life of this object before the cluster weights are read, so the
        // edits have reached the cluster by then. The three saves precede all edits, as each
        // container has its own record.
        FlushUpdates flush(manager);
        change.influenceWeightsChange.saveUndoInfo(stamp);
        change.maskChange.saveUndoInfo(stamp);
        change.dqWeightsChange.saveUndoInfo(stamp);
        setColumn(layer->influenceWeightList, 0, stamp, 0.0f);
        setColumn(layer->influenceWeightList, 2, stamp, 1.0f);
        layer->maskWeights.resize(vertexCount, 1.0f);
        layer->dqWeights.resize(vertexCount, 0.0f);
        stamp.forEach([&](unsigned int v) { layer->dqWeights.setWeight(v, 0.5f); });
        layer->wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
    }
    EXPECT_DOUBLE_EQ(clusterWeight(40, 2), 1.0);

    change.undo();
    // A count left above zero would mean that undo had suspended updates without resuming them,
    // and later edits would not get through.
    EXPECT_EQ(manager.getSuspendState().getRefCount(), 0u);
    EXPECT_EQ(column(layer->influenceWeightList, 2), std::vector<float>(vertexCount, 0.0f));
    EXPECT_EQ(column(layer->influenceWeightList, 0), std::vector<float>(vertexCount, 1.0f));
    EXPECT_FALSE(layer->maskWeights.isInitialized());
    EXPECT_FALSE(layer->dqWeights.isInitialized());
    // The test does no flushing of its own after undo, so undo itself has to bring the restored
    // weights to the cluster.
    EXPECT_DOUBLE_EQ(clusterWeight(40, 0), 1.0);
    EXPECT_DOUBLE_EQ(clusterWeight(40, 2), 0.0);

    change.redo();
    EXPECT_FLOAT_EQ(*layer->influenceWeightList.getLogicalInfluence(2, 40), 1.0f);
    ASSERT_TRUE(layer->dqWeights.isInitialized());
    EXPECT_FLOAT_EQ(layer->dqWeights.getWeight(2), 0.5f);
    EXPECT_DOUBLE_EQ(clusterWeight(40, 2), 1.0);
}

// A record that was never given a layer must tolerate undo and redo as no-ops, and undo must not
// mark a redo state as captured.
TEST(LayerWeightsChangeWithoutLayer, IsNotUndoableAndDoesNothing) {
    LayerWeightsChange change;
    EXPECT_FALSE(change.isUndoable());
    change.undo();
    change.redo();
    EXPECT_EQ(change.influenceWeightsChange.numChanges(), 0u);
    EXPECT_FALSE(change.maskChange.redoCaptured);
}

} // namespace
