/*
 * Exercises weight storage for skin layers: a flat list with one float per vertex, a map with one
 * row per vertex and one column per influence, and snapshots that put the contents of either back.
 * The helpers build small maps and lists from literals, and expectRows and entriesOf read whole
 * contents back, so a stray write to a neighbouring cell shows up as well. Callers name an
 * influence by its logical index, while its weights sit in a physical column numbered in order of
 * mapping, and a row may be wider than the mapped columns. The flood tests add vertex
 * connectivity, built by strip or by hand and wrapped by neighboursOf.
 */
#include "core/NeighbourAssociationInfo.h"
#include "core/SkinLayerWeightList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<float>>;

// A map whose columns hold the given logical influences, in that order, filled row by row.
InfluenceWeightsMap makeMap(const std::vector<unsigned int>& logicals, const Rows& rows) {
    InfluenceWeightsMap map;
    // The row count is set first, so that each mapping added below gets a zeroed cell for every
    // vertex.
    map.setNumVerts(static_cast<unsigned int>(rows.size()));
    // Column p belongs to logicals[p] only while the indices are distinct: a repeated index
    // returns its existing column and adds none. Rows must therefore be no longer than the list of
    // distinct indices, or the writes below would leave the row.
    for (unsigned int logical : logicals) {
        map.addInfluenceMapping(logical);
    }
    for (unsigned int v = 0; v < rows.size(); v++) {
        for (unsigned int p = 0; p < rows[v].size(); p++) {
            *map.getVertWeights(v, p) = rows[v][p];
        }
    }
    return map;
}

// Rows over the whole stride, spare columns included.
Rows rowsOf(const InfluenceWeightsMap& map) {
    Rows rows;
    for (unsigned int v = 0; v < map.getNumVerts(); v++) {
        // The pointer addresses one contiguous row, so pointer plus stride marks its end. With two
        // mapped influences and a stride of 3, three values are copied.
        const Weight* row = map.getVertWeights(v);
        rows.emplace_back(row, row + map.getNumInfluences());
    }
    return rows;
}

// Compares shape before values, because the inner loops index both sides by the expected sizes. A
// failed ASSERT leaves only this helper, and the calling test carries on. The name identifies the
// case when a table of cases shares the check.
void expectRows(const InfluenceWeightsMap& map, const Rows& expected, const std::string& name = "") {
    const Rows actual = rowsOf(map);
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t v = 0; v < expected.size(); v++) {
        ASSERT_EQ(actual[v].size(), expected[v].size()) << name << ", vertex " << v;
        for (size_t p = 0; p < expected[v].size(); p++) {
            EXPECT_NEAR(actual[v][p], expected[v][p], 1e-6) << name << ", vertex " << v << ", column " << p;
        }
    }
}

std::vector<float> entriesOf(const SkinLayerWeightList& list) {
    return std::vector<float>(list.getWeights(), list.getWeights() + list.getSize());
}

// Goes through the host's double array, so each value is narrowed to float on the way in. Tests
// can then compare exactly against float literals such as 0.2f.
SkinLayerWeightList makeList(const std::vector<double>& values) {
    SkinLayerWeightList list;
    MDoubleArray array;
    for (double value : values) {
        array.append(value);
    }
    list.setWeights(array);
    return list;
}

// A strip of vertices along x, each connected to the next.
NeighbourAssociationInfo::MeshConnectivity strip(unsigned int count) {
    NeighbourAssociationInfo::MeshConnectivity mesh;
    mesh.connectedVertices.resize(count);
    for (unsigned int v = 0; v < count; v++) {
        mesh.points.emplace_back(v, 0, 0);
        // Each link is stored in both directions: v = 2 puts 1 in the list of vertex 2 and 2 in
        // the list of vertex 1. Vertex 0 has no predecessor and is skipped.
        if (v > 0) {
            mesh.connectedVertices[v].push_back(v - 1);
            mesh.connectedVertices[v - 1].push_back(v);
        }
    }
    return mesh;
}

NeighbourAssociationInfo neighboursOf(const NeighbourAssociationInfo::MeshConnectivity& mesh) {
    NeighbourAssociationInfo info;
    // The mesh is captured by copy, so the callback does not depend on the lifetime of the
    // caller's argument, whenever it is run.
    info.initialize([mesh] { return mesh; });
    return info;
}

} // namespace

// ---- SkinLayerWeightList ----

TEST(SkinLayerWeightList, ResizeOnlyGrowsAndFillsTheNewEntries) {
    SkinLayerWeightList list;
    EXPECT_FALSE(list.isInitialized());
    EXPECT_EQ(list.getWeights(), nullptr);

    list.resize(5, 0);
    list.setWeight(4, 0.5f);
    // The second argument fills only entries 5 to 9. The five old ones stay, including the 0.5
    // written at index 4.
    list.resize(10, 1);
    EXPECT_EQ(entriesOf(list), (std::vector<float>{0, 0, 0, 0, 0.5f, 1, 1, 1, 1, 1}));

    // A request below the current size is ignored, so release() is the way back to an empty list
    // here.
    list.resize(3, 0);
    EXPECT_EQ(list.getSize(), 10u);

    list.release();
    EXPECT_FALSE(list.isInitialized());
    EXPECT_EQ(list.getSize(), 0u);
}

TEST(SkinLayerWeightList, HostArraysInAndOut) {
    SkinLayerWeightList list = makeList({0.25, 1.0, 0.0});
    EXPECT_EQ(entriesOf(list), (std::vector<float>{0.25f, 1.0f, 0.0f}));
    EXPECT_EQ(list.getWeight(1), 1.0f);

    MDoubleArray out;
    list.getWeights(out);
    // These values are exact in binary, so the trip from double to float and back allows an exact
    // comparison.
    EXPECT_EQ(out, (MDoubleArray{0.25, 1.0, 0.0}));

    // A shorter array overwrites its entries and keeps the rest: the list never shrinks.
    list.setWeights(MDoubleArray{0.5});
    EXPECT_EQ(entriesOf(list), (std::vector<float>{0.5f, 1.0f, 0.0f}));

    // An empty array is not treated as a very short one: it releases the list instead of leaving
    // its entries alone.
    list.setWeights(MDoubleArray());
    EXPECT_FALSE(list.isInitialized());
    // The output array still holds three values from the earlier read, so a length of 0 shows that
    // the call empties it.
    list.getWeights(out);
    EXPECT_EQ(out.length(), 0u);
}

TEST(SkinLayerWeightList, CopyFromRangeAndPrune) {
    const SkinLayerWeightList source = makeList({0.1, 0.2, 0.3, 0.4});
    SkinLayerWeightList copy;
    // Both bounds are inclusive: 1 to 2 yields two entries, which start at index 0 of the copy.
    copy.copyFromRange(source, 1, 2);
    EXPECT_EQ(entriesOf(copy), (std::vector<float>{0.2f, 0.3f}));

    SkinLayerWeightList pruned = makeList({0.1, 0.2, 0.3});
    // A weight equal to the threshold is removed too, so 0.2 becomes 0. A plain list has no row
    // sum to preserve, and 0.3 stays unscaled.
    pruned.pruneWeights(0.2f);
    EXPECT_EQ(entriesOf(pruned), (std::vector<float>{0, 0, 0.3f}));
}

// ---- InfluenceWeightsMap: mapping and shape ----

TEST(InfluenceWeightsMap, ColumnsAreAddedInOrderOfFirstUse) {
    InfluenceWeightsMap map;
    map.setNumVerts(4);
    // Vertices alone do not make a map initialized; that takes a first column.
    EXPECT_FALSE(map.isInitialized());

    EXPECT_EQ(map.addInfluenceMapping(7), 0u);
    EXPECT_TRUE(map.isInitialized());
    EXPECT_EQ(map.getNumInfluences(), 1u);
    expectRows(map, {{0}, {0}, {0}, {0}});
    *map.getVertWeights(2, 0) = 0.5f;

    // Widening the stride from 1 to 2 moves every row after the first, and the 0.5 at vertex 2
    // must move with its row.
    EXPECT_EQ(map.addInfluenceMapping(2), 1u);
    EXPECT_EQ(map.getNumInfluences(), 2u);
    expectRows(map, {{0, 0}, {0, 0}, {0.5f, 0}, {0, 0}});

    // Mapping a known influence again returns its column and leaves the width alone, so callers
    // may map before each write without checking.
    EXPECT_EQ(map.addInfluenceMapping(7), 0u);
    EXPECT_EQ(map.getNumInfluences(), 2u);

    EXPECT_EQ(map.getPhysicalIndex(2), 1);
    // The two lookups report an unmapped influence differently: this one returns -1, while
    // getPhysicalIndexIfExists returns an unsigned default or the fallback passed as its second
    // argument.
    EXPECT_EQ(map.getPhysicalIndex(5), -1);
    EXPECT_EQ(map.getPhysicalIndexIfExists(5), 0xFFFFFF00u);
    EXPECT_EQ(map.getPhysicalIndexIfExists(5, 3), 3u);
    EXPECT_TRUE(map.hasLogicalInfluence(7));
    EXPECT_FALSE(map.hasLogicalInfluence(5));
    EXPECT_TRUE(map.hasPhysicalInfluence(1));
    EXPECT_FALSE(map.hasPhysicalInfluence(2));
    // An unmapped influence gives a null pointer, with or without a vertex index, so callers must
    // test the result before dereferencing it.
    EXPECT_EQ(map.getLogicalInfluence(5), nullptr);
    EXPECT_EQ(map.getLogicalInfluence(5, 0), nullptr);
    // Logical 7 was mapped first and holds column 0, so its pointer is the start of the whole
    // array.
    EXPECT_EQ(map.getLogicalInfluence(7), map.getVertWeights());
    EXPECT_EQ(*map.getLogicalInfluence(7, 2), 0.5f);
    EXPECT_EQ(map.getLogicalIndex(1), 2u);
    EXPECT_EQ(map.getLogicalIndex(2), InfluenceWeightsMap::UNDEFINED_LOGICAL_INFLUENCE);
}

TEST(InfluenceWeightsMap, ReservedColumnsAreSpareUntilMapped) {
    InfluenceWeightsMap map = makeMap({4}, {{0.5f}, {1.0f}});
    map.reserveInfluenceMappingMemory(3, true);
    EXPECT_EQ(map.getNumInfluences(), 3u);
    expectRows(map, {{0.5f, 0, 0}, {1.0f, 0, 0}});

    // The new influence takes column 1, the first spare one, and not a column after the reserved
    // three.
    EXPECT_EQ(map.addInfluenceMapping(9), 1u);
    EXPECT_EQ(map.getNumInfluences(), 3u); // no growth while spare columns remain
    // The end of a row is measured by the stride of 3, not by the two mapped influences.
    EXPECT_EQ(map.getVertWeightsEnd(map.getVertWeights(1)), map.getVertWeights(1) + 3);

    map.resize(2, 3, false);
    expectRows(map, {{0.5f, 0, 0}, {1.0f, 0, 0}}); // same shape: nothing happens
    // A changed shape without preservation zeroes every weight, the old 0.5 and 1.0 included.
    map.resize(2, 4, false);
    expectRows(map, {{0, 0, 0, 0}, {0, 0, 0, 0}});
}

// ---- InfluenceWeightsMap: columns ----

TEST(InfluenceWeightsMap, SetInfluenceWeightsMakesRoomInEachRow) {
    // Row 0 leaves no room, row 1 scales the others from 1 down to 0.75, row 2 fits as it is.
    InfluenceWeightsMap map = makeMap({0, 1, 2}, {{0.5f, 0.5f, 0}, {0.6f, 0.4f, 0.4f}, {0, 0.1f, 0.1f}});
    // The column's old values do not count towards the room needed. In row 1 the others sum to 0.6
    // + 0.4 = 1.0 and 0.25 is written, so they are scaled by 0.75 to 0.45 and 0.3.
    map.setInfluenceWeights(2, MDoubleArray{1.0, 0.25, 0.5});
    // Row 2 ends at a sum of 0.6: the others are scaled down when they don't fit but not scaled up
    // to reach 1.
    expectRows(map, {{0, 0, 1.0f}, {0.45f, 0.3f, 0.25f}, {0, 0.1f, 0.5f}});

    MDoubleArray column;
    map.getLogicalInfluenceWeights(2, column);
    EXPECT_EQ(column.length(), 3u);
    EXPECT_NEAR(column[1], 0.25, 1e-6);
    // This overload takes a physical column, while the logical variant above looks the column up
    // first.
    map.getInfluenceWeights(1, column);
    EXPECT_NEAR(column[1], 0.3, 1e-6);
    // An unmapped influence reads as one zero per vertex, and the earlier contents of the array
    // are replaced.
    map.getLogicalInfluenceWeights(8, column);
    EXPECT_EQ(column, (MDoubleArray{0, 0, 0}));
}

TEST(InfluenceWeightsMap, RejectedColumnWritesLeaveTheMapUnchanged) {
    struct Case {
        const char* name;
        std::function<void(InfluenceWeightsMap&)> write;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"unmapped column",
         [](auto& m) {
             m.setInfluenceWeights(1, MDoubleArray{1, 1});
         },
         "invalid influence specified"},
        {"too few values", [](auto& m) { m.setInfluenceWeights(0, MDoubleArray{1}); },
         "invalid source vertex count"},
        {"too many values for a new influence",
         [](auto& m) {
             // Influence 6 is not mapped yet, so the length has to be checked before a column is
             // added for it. Otherwise the failed call would leave an empty column behind.
             m.setLogicalInfluenceWeights(6, MDoubleArray{1, 1, 1});
         },
         "invalid source vertex count"},
    };
    for (const Case& c : cases) {
        InfluenceWeightsMap map = makeMap({3}, {{0.5f}, {0.25f}});
        try {
            c.write(map);
            // Reached only if the write did not throw. The checks after the catch block still run,
            // so the state of the map is reported as well.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const SkinLayerException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        EXPECT_FALSE(map.hasLogicalInfluence(6)) << c.name;
        EXPECT_EQ(map.getNumInfluences(), 1u) << c.name;
        expectRows(map, {{0.5f}, {0.25f}}, c.name);
    }

    InfluenceWeightsMap map = makeMap({3}, {{0.5f}, {0.25f}});
    // With a valid length, the unmapped influence gets its column and the usual scaling applies:
    // 0.5 beside 0.5 fits, while 1.0 leaves no room for the 0.25 in row 1.
    map.setLogicalInfluenceWeights(6, MDoubleArray{0.5, 1.0});
    expectRows(map, {{0.5f, 0.5f}, {0, 1.0f}});
}

// ---- InfluenceWeightsMap: queries and edits ----

TEST(InfluenceWeightsMap, UsedInfluencesAndSums) {
    InfluenceWeightsMap map = makeMap({5, 1, 3}, {{0.25f, 0, 0.5f}, {0, 0, 0.25f}});
    EXPECT_FLOAT_EQ(map.vertexWeightSum(0), 0.75f);
    EXPECT_TRUE(map.isPhysicalInfluenceUsed(0));
    EXPECT_FALSE(map.isPhysicalInfluenceUsed(1));
    EXPECT_TRUE(map.isLogicalInfluenceUsed(3));
    EXPECT_FALSE(map.isLogicalInfluenceUsed(1));
    // An influence without a column counts as unused and is not an error.
    EXPECT_FALSE(map.isLogicalInfluenceUsed(9));

    std::vector<unsigned int> used;
    // The callback receives logical indices in column order, so 5 comes before 3. Logical 1 is
    // mapped but has no weight on any vertex and is left out.
    map.enumerateUsedInfluences([&](unsigned int logical) { used.push_back(logical); });
    EXPECT_EQ(used, (std::vector<unsigned int>{5, 3}));

    InfluenceWeightsMap noColumns;
    noColumns.setNumVerts(2);
    EXPECT_EQ(noColumns.vertexWeightSum(1), 0.0f);
}

TEST(InfluenceWeightsMap, PruneKeepsTheRowSum) {
    struct Case {
        const char* name;
        std::vector<float> row;
        std::vector<float> expected;
    };
    // Removed weight is handed to the survivors in proportion. In the last case 0.1 goes and 0.4
    // of the original 0.5 remains, so each 0.2 is scaled by 1.25 to 0.25. If no weight survives
    // there is nothing to scale, and the row stays zero.
    const std::vector<Case> cases = {
        {"small weight removed", {0.05f, 0.45f, 0.5f}, {0, 0.45f / 0.95f, 0.5f / 0.95f}},
        {"everything removed", {0.05f, 0.05f, 0}, {0, 0, 0}},
        {"nothing removed", {0.3f, 0.3f, 0}, {0.3f, 0.3f, 0}},
        {"the threshold itself is removed", {0.1f, 0.2f, 0.2f}, {0, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        InfluenceWeightsMap map = makeMap({0, 1, 2}, {c.row});
        map.pruneWeights(0, 0.1f);
        expectRows(map, {c.expected}, c.name);
    }

    InfluenceWeightsMap whole = makeMap({0, 1}, {{0.05f, 0.95f}, {0.5f, 0.5f}});
    // Without a vertex index the same rule runs over each row separately: 0.95 grows to 1.0 in the
    // first row, and the second has nothing to prune.
    whole.pruneWeights(0.1f);
    expectRows(whole, {{0, 1.0f}, {0.5f, 0.5f}});
}

TEST(InfluenceWeightsMap, ForceWeightCap) {
    InfluenceWeightsMap map = makeMap({0, 1, 2}, {{1.5f, 0.25f, 0}});
    // Each weight is capped at 1 by itself and the sum after capping is returned: 1.0 + 0.25 =
    // 1.25. The row is not normalised, so the result can still exceed 1.
    EXPECT_FLOAT_EQ(map.forceWeightCap(0), 1.25f);
    expectRows(map, {{1.0f, 0.25f, 0}});
}

// ---- InfluenceWeightsMap: copies ----

TEST(InfluenceWeightsMap, CopiesTakeTheSourceMapping) {
    const InfluenceWeightsMap source = makeMap({4, 2}, {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.5f}});

    InfluenceWeightsMap range = makeMap({9}, {{1.0f}});
    // The target's own column for influence 9 and its single row are both replaced, and source
    // rows 1 and 2 become rows 0 and 1.
    range.copyFromRange(source, 1, 2);
    expectRows(range, {{0.3f, 0.4f}, {0.5f, 0.5f}});
    EXPECT_EQ(range.getPhysicalIndex(2), 1);
    EXPECT_FALSE(range.hasLogicalInfluence(9));

    InfluenceWeightsMap scattered;
    // Target row i takes source row indices[i]. Index 7 lies beyond the three source rows and
    // yields a row of zeros.
    const unsigned int indices[] = {2, 7, 0};
    scattered.copyFromRandomAccess(source, indices, 3);
    expectRows(scattered, {{0.5f, 0.5f}, {0, 0}, {0.1f, 0.2f}});
    EXPECT_EQ(scattered.getPhysicalIndex(4), 0);

    InfluenceWeightsMap untouched = makeMap({1}, {{0.7f}});
    // A source without weights leaves the target as it was, instead of clearing it.
    untouched.copyFromRange(InfluenceWeightsMap(), 0, 0);
    expectRows(untouched, {{0.7f}});
}

// ---- InfluenceWeightsMap: parent mapping ----

TEST(InfluenceWeightsMap, ParentMappingFollowsTheParentArray) {
    InfluenceWeightsMap parent = makeMap({1, 2, 3}, {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}});
    // The child maps the same influences in another order: its column 0 is logical 3, which is
    // column 2 in the parent. A lookup is therefore needed to get from one to the other.
    InfluenceWeightsMap child = makeMap({3, 1}, {{0, 0}, {0, 0}});
    EXPECT_TRUE(child.isParentMapValid()); // no parent

    child.setParentMap(&parent);
    EXPECT_EQ(child.getParentMap(), &parent);
    // Setting the parent does not build the lookup. initializeParentMapping() must run before
    // getParentInfluence(), and again whenever the mapping has become invalid.
    EXPECT_FALSE(child.isParentMapValid());
    child.initializeParentMapping();
    ASSERT_TRUE(child.isParentMapValid());
    EXPECT_EQ(*child.getParentInfluence(0, 1), 0.6f); // logical 3 at vertex 1
    EXPECT_EQ(*child.getParentInfluence(1, 0), 0.1f); // logical 1 at vertex 0

    // A new parent column moves the parent's array.
    parent.addInfluenceMapping(8);
    EXPECT_FALSE(child.isParentMapValid());
    child.initializeParentMapping();
    EXPECT_EQ(*child.getParentInfluence(0, 1), 0.6f);

    // A new own column needs a new lookup.
    child.addInfluenceMapping(2);
    EXPECT_FALSE(child.isParentMapValid());
    child.initializeParentMapping();
    EXPECT_EQ(*child.getParentInfluence(2, 1), 0.5f);

    // So does a copy that replaces the own mapping.
    child.copyFromRange(makeMap({2}, {{0.1f}, {0.2f}}), 0, 1);
    EXPECT_FALSE(child.isParentMapValid());
    child.initializeParentMapping();
    // The child's column 0 now stands for logical 2, so it leads to the parent's column 1, where
    // vertex 0 holds 0.2.
    EXPECT_EQ(*child.getParentInfluence(0, 0), 0.2f);
}

// ---- InfluenceWeightsMap: flood to transparency ----

TEST(InfluenceWeightsMap, FloodToTransparencySpreadsNormalisedRowsOutwards) {
    NeighbourAssociationInfo info = neighboursOf(strip(4));
    InfluenceWeightsMap map = makeMap({0, 1}, {{0.2f, 0.2f}, {0, 0}, {0, 0}, {0, 0}});
    // Row 0 is first normalised from 0.2 and 0.2 to 0.5 and 0.5. The result then travels along the
    // strip, although only vertex 1 touches the weighted vertex directly.
    map.floodToTransparency(info);
    expectRows(map, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}});
}

TEST(InfluenceWeightsMap, FloodToTransparencyCopiesTheFarthestWeightedNeighbour) {
    // Vertex 2 lies between 0 (distance 1) and 1 (distance 2); vertex 3 is connected to nothing.
    NeighbourAssociationInfo::MeshConnectivity mesh;
    mesh.points = {MPoint(0, 0, 0), MPoint(3, 0, 0), MPoint(1, 0, 0), MPoint(9, 9, 9)};
    mesh.connectedVertices = {{2}, {2}, {0, 1}, {}};
    NeighbourAssociationInfo info = neighboursOf(mesh);

    InfluenceWeightsMap map = makeMap({0, 1}, {{1.0f, 0}, {0, 0.5f}, {0, 0}, {0, 0}});
    map.floodToTransparency(info);
    // Vertex 1 is normalised from 0.5 to 1.0, and vertex 2 takes that whole row, not a blend of
    // both neighbours. Vertex 3 has no neighbour to take weights from and stays zero.
    expectRows(map, {{1.0f, 0}, {0, 1.0f}, {0, 1.0f}, {0, 0}});
}

TEST(InfluenceWeightsMap, FloodToTransparencyEdgeCases) {
    NeighbourAssociationInfo info = neighboursOf(strip(3));
    InfluenceWeightsMap zeros = makeMap({0}, {{0}, {0}, {0}});
    // No vertex has any weight to spread, so the flood must come to an end with every row still
    // zero.
    zeros.floodToTransparency(info);
    expectRows(zeros, {{0}, {0}, {0}});

    // A mesh with more vertices than the map: the extra vertices are never written.
    NeighbourAssociationInfo larger = neighboursOf(strip(5));
    // The only weight sits on the map's last vertex, whose neighbour 3 exists in the mesh but has
    // no row here.
    InfluenceWeightsMap small = makeMap({0}, {{0}, {0}, {0.5f}});
    small.floodToTransparency(larger);
    expectRows(small, {{1.0f}, {1.0f}, {1.0f}});
}

// ---- WeightsChange ----

TEST(WeightsChange, MapRangeSnapshotRestoresOnlyItsVertices) {
    InfluenceWeightsMap map = makeMap({0, 1}, {{1, 0}, {0.5f, 0.5f}, {0, 1}});
    WeightsChange change;
    // The bounds are inclusive. restore() takes no map, so the snapshot refers back to this one,
    // which must still exist when restore() is called.
    change.initializeMapRange(1, 2, map);
    EXPECT_EQ(change.getFirstVert(), 1u);
    EXPECT_EQ(change.getLastVert(), 2u);
    EXPECT_EQ(change.getRandomAccess(), nullptr);

    // A weight of 1 for the new influence pushes the two older columns to 0 on every vertex, so
    // there is something to undo in each row.
    map.setLogicalInfluenceWeights(5, MDoubleArray{1, 1, 1});
    *map.getVertWeights(0, 0) = 0.25f;
    change.restore();
    // The influence added after the snapshot is 0 on the restored vertices only.
    expectRows(map, {{0.25f, 0, 1}, {0.5f, 0.5f, 0}, {0, 1, 0}});
}

TEST(WeightsChange, ScatteredMapSnapshot) {
    InfluenceWeightsMap map = makeMap({3}, {{0.1f}, {0.2f}, {0.3f}});
    std::unique_ptr<unsigned int[]> indices(new unsigned int[3]{2, 0, 40});
    WeightsChange change;
    // Ownership of the index array passes to the snapshot, which is why the checks below read it
    // through getRandomAccess().
    change.initializeMapRandomAccess(std::move(indices), 3, map);
    EXPECT_EQ(change.getRandomAccessLength(), 3u);
    EXPECT_EQ(change.getRandomAccess()[0], 2u);

    map.setLogicalInfluenceWeights(3, MDoubleArray{0.9, 0.9, 0.9});
    change.restore(); // vertex 40 lies beyond the map and is skipped
    // Vertex 1 was not in the index list, so it keeps the 0.9 written after the snapshot.
    expectRows(map, {{0.1f}, {0.9f}, {0.3f}});
}

TEST(WeightsChange, ListSnapshots) {
    SkinLayerWeightList list = makeList({0.1, 0.2, 0.3});
    WeightsChange change;
    change.initializeListRange(1, 2, list);
    list.setWeight(1, 0.9f);
    list.setWeight(0, 0.8f);
    change.restore();
    EXPECT_EQ(entriesOf(list), (std::vector<float>{0.8f, 0.2f, 0.3f}));

    // A list released after the snapshot is recreated at its former size.
    list.release();
    change.restore();
    // Entry 0 was outside the snapshot, so the recreated list holds 0 there and not the former
    // 0.8. The same snapshot has now been restored twice.
    EXPECT_EQ(entriesOf(list), (std::vector<float>{0, 0.2f, 0.3f}));

    // A list that did not exist when the snapshot was taken stops existing again.
    SkinLayerWeightList absent;
    WeightsChange creation;
    creation.initializeListRange(0, 3, absent);
    absent.resize(4, 1);
    // Restoring releases the list rather than filling it with zeros, so undoing a creation brings
    // back the uninitialized state.
    creation.restore();
    EXPECT_FALSE(absent.isInitialized());
}

#ifdef VELMORA_ASSERTIONS
// Built only when VELMORA_ASSERTIONS is defined, since the test relies on the asserts ending the
// process.
TEST(InfluenceWeightsMapDeathTest, Preconditions) {
    InfluenceWeightsMap map = makeMap({0}, {{0.5f}, {0.5f}});
    EXPECT_DEATH(map.getVertWeights(2), "vertIndex < this->numVerts");
    // The text is a regular expression, so the two bars of the condition are escaped; bare bars
    // would mean alternatives.
    EXPECT_DEATH(map.resize(0, 1, false), "numVerts != 0 \\|\\| this->numVerts == 0");
    SkinLayerWeightList list = makeList({0.1});
    EXPECT_DEATH(list.setWeight(1, 0), "weightCount > index");
}
#endif
