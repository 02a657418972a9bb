// The transfer kernels on small hand-made maps and associations: association-weighted sums, blending with
// the initial weights, influence renaming, in-place transfers, and source data that break the rules.
#include "core/StatusException.h"
#include "core/transfer/transferKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace Transfer;

namespace {

using Row = std::map<unsigned int, float>; // logical influence -> weight
using Sources = std::vector<VertexWeight>;

// Large enough for the vertex numbers used below, which end at 7. One case names VERTS + 10 to get
// a source outside the map.
constexpr unsigned int VERTS = 8;

// A map of VERTS vertices; rows not given are empty (all zeros).
void fillMap(InfluenceWeightsMap& map, const std::map<unsigned int, Row>& rows) {
    map.setNumVerts(VERTS);
    for (const auto& [v, row] : rows) {
        // An influence must be mapped before its weight can be addressed. Rows share influences,
        // so the same one may be mapped again for a later row, and this relies on the weights
        // already written surviving that.
        for (const auto& [logical, value] : row) {
            map.addInfluenceMapping(logical);
            *map.getLogicalInfluence(logical, v) = value;
        }
    }
}

// Reads a row back by logical index, whatever column each influence sits in. Zeros are left out,
// so a column that is mapped but unused does not matter to the comparison. A NaN differs from zero
// and would stay visible.
Row rowOf(const InfluenceWeightsMap& map, unsigned int v) {
    Row row;
    for (unsigned int column = 0; column < map.getNumMappedInfluences(); column++) {
        const float value = *map.getVertWeights(v, column);
        if (value != 0.0f) {
            row[map.getLogicalIndex(column)] = value;
        }
    }
    return row;
}

// Every vertex takes itself as its only source unless given other sources.
VertexTransferAssociations associations(const std::map<unsigned int, Sources>& sources) {
    VertexTransferAssociations table;
    table.vertices.resize(VERTS);
    for (unsigned int v = 0; v < VERTS; v++) {
        table.vertices[v].sources = {{v, 1.0f}};
    }
    // Given lists replace the default self source and are not added to it. Their weights are used
    // as written, so a list may sum to less than 1.
    for (const auto& [v, list] : sources) {
        table.vertices[v].sources = list;
    }
    return table;
}

// Keeps order and repeated targets, which the case with two pairs onto influence 1 depends on.
InfluencesMapping pairs(const std::vector<std::pair<unsigned int, unsigned int>>& list) {
    InfluencesMapping mapping;
    for (const auto& [from, to] : list) {
        mapping.add(from, to);
    }
    return mapping;
}

VertexRange vertices(const std::vector<unsigned int>& list) {
    VertexRange range;
    for (unsigned int v : list) {
        range.addVertex(v);
    }
    // Rebuilt once, after the last vertex, so that the cache covers the whole list.
    range.rebuildSortedCache();
    return range;
}

// Equal sizes plus the presence of each expected influence also rule out extra ones. The presence
// check has to come before at(), which throws for a missing key.
void expectRow(const Row& actual, const Row& expected, const std::string& label) {
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (const auto& [logical, value] : expected) {
        ASSERT_EQ(actual.count(logical), 1u) << label << ": influence " << logical;
        EXPECT_NEAR(actual.at(logical), value, 1e-5) << label << ": influence " << logical;
    }
}

// One transfer onto vertex 3. The row tables are keyed by vertex, the sources say which source
// vertices feed a destination vertex and how strongly, and the mapping leads from source
// influences to destination influences.
struct InfluenceCase {
    const char* name;
    std::map<unsigned int, Row> sourceRows;
    std::map<unsigned int, Row> initialRows;
    std::map<unsigned int, Sources> sources;
    std::vector<std::pair<unsigned int, unsigned int>> mapping;
    float blend;
    Row expectedRow3; // destination vertex 3
};

const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

} // namespace

// In the first case, 0.25 of row 1 and 0.75 of row 2 give 0.25, 0.75 * 0.6 = 0.45 and 0.75 * 0.4 =
// 0.3. With two pairs onto influence 1, the sums are 0.6 and 1.0, and the total of 1.6 is scaled
// down to 1. A total below 1, as with the unmapped influence, stays as it is. In the repair case
// 1.5 is first cut to 1 and -0.2 to 0, then the row is divided by 1.5, and half of that remains:
// 1/3 and 1/6.
TEST(TransferKernels, InfluenceWeightsOfOneDestinationVertex) {
    const std::vector<InfluenceCase> cases = {
        {"sources mix by their association weights",
         {{1, {{0, 1.0f}}}, {2, {{1, 0.6f}, {2, 0.4f}}}}, {}, {{3, {{1, 0.25f}, {2, 0.75f}}}},
         {{0, 0}, {1, 1}, {2, 2}}, 1.0f, {{0, 0.25f}, {1, 0.45f}, {2, 0.3f}}},
        {"half blend keeps half of the initial row",
         {{2, {{1, 1.0f}}}}, {{3, {{0, 1.0f}}}}, {{3, {{2, 1.0f}}}},
         {{0, 0}, {1, 1}}, 0.5f, {{0, 0.5f}, {1, 0.5f}}},
        {"a blend below the skip threshold keeps the initial row",
         {{2, {{1, 1.0f}}}}, {{3, {{0, 0.3f}, {2, 0.7f}}}}, {{3, {{2, 1.0f}}}},
         {{1, 1}}, 0.00009f, {{0, 0.3f}, {2, 0.7f}}},
        {"a blend above the full threshold ignores the initial row",
         {{2, {{1, 1.0f}}}}, {{3, {{0, 1.0f}}}}, {{3, {{2, 1.0f}}}},
         {{1, 1}}, 0.9995f, {{1, 1.0f}}},
        {"two pairs with one target add up and are capped at 1",
         {{2, {{0, 0.6f}, {1, 0.4f}}}}, {}, {{3, {{2, 1.0f}}}},
         {{0, 1}, {1, 1}, {0, 0}}, 1.0f, {{0, 0.6f / 1.6f}, {1, 1.0f / 1.6f}}},
        {"a pair naming an influence the source lacks is skipped",
         {{2, {{0, 0.6f}, {1, 0.4f}}}}, {}, {{3, {{2, 1.0f}}}},
         {{0, 4}, {5, 1}}, 1.0f, {{4, 0.6f}}},
        {"an unmapped influence is dropped",
         {{2, {{0, 0.5f}, {1, 0.5f}}}}, {}, {{3, {{2, 1.0f}}}},
         {{1, 1}}, 1.0f, {{1, 0.5f}}},
        {"a source row above 1 and out-of-range values are repaired before they are summed",
         {{2, {{0, 1.5f}, {1, 0.5f}, {2, -0.2f}}}, {1, {{2, NOT_A_NUMBER}}}}, {},
         {{3, {{2, 0.5f}, {1, 0.5f}}}},
         {{0, 0}, {1, 1}, {2, 2}}, 1.0f, {{0, 0.5f / 1.5f}, {1, 0.25f / 1.5f}}},
        {"association sources beyond the source's vertices are skipped",
         {{2, {{0, 1.0f}}}}, {}, {{3, {{2, 0.5f}, {VERTS + 10, 0.5f}}}},
         {{0, 0}}, 1.0f, {{0, 0.5f}}},
    };
    for (const InfluenceCase& c : cases) {
        // The initial weights and the destination are separate maps here. Influence 7 exists only
        // in the destination, so finding it in the result would mean that the old destination row
        // was blended in instead of the initial one.
        InfluenceWeightsMap source, initial, destination;
        fillMap(source, c.sourceRows);
        fillMap(initial, c.initialRows);
        fillMap(destination, {{3, {{7, 1.0f}}}}); // replaced wherever initial counts
        const VertexTransferAssociations table = associations(c.sources);
        const float blend = c.blend;
        transferInfluenceWeights(source, destination, initial, table, pairs(c.mapping),
                                 [blend](const VertexTransferInfo&) { return blend; }, vertices({3}), nullptr);
        Row expected = c.expectedRow3;
        expectRow(rowOf(destination, 3), expected, c.name);
        EXPECT_TRUE(rowOf(destination, 4).empty()) << c.name << ": a vertex outside the range was written";
    }
}

// Equality is exact on purpose: blending or normalising 0.1, 0.2 and 0.7 again could change their
// last bits. A skipped vertex must keep the very same floats.
TEST(TransferKernels, SkippedVertexKeepsItsInitialRowBitForBit) {
    InfluenceWeightsMap source, destination;
    fillMap(source, {{2, {{0, 1.0f}}}});
    fillMap(destination, {{3, {{0, 0.1f}, {1, 0.2f}, {2, 0.7f}}}});
    const std::vector<float> before(destination.getVertWeights(3),
                                    destination.getVertWeights(3) + destination.getNumInfluences());
    transferInfluenceWeights(source, destination, destination, associations({{3, {{2, 1.0f}}}}), pairs({{0, 0}}),
                             [](const VertexTransferInfo&) { return 0.00009f; }, vertices({3}), nullptr);
    // Reads as many values as were saved before, so that the two vectors have equal length even if
    // the transfer maps further influences.
    const std::vector<float> after(destination.getVertWeights(3),
                                   destination.getVertWeights(3) + before.size());
    EXPECT_EQ(after, before);
}

// Without a copy of the old rows, the vertex handled second would read the row just written. With
// 5 first, it would take the row of 7, and 7 would then get its own row back from 5. In the longer
// range the other vertices have themselves as source and stay as they are.
TEST(TransferKernels, InPlaceTransferSwapsRowsWhicheverVertexComesFirst) {
    // Vertex 5 is the only source of 7 and 7 the only source of 5; many other vertices make the runner
    // split the range into tasks.
    InfluenceWeightsMap map;
    std::map<unsigned int, Row> rows = {{5, {{0, 1.0f}}}, {7, {{1, 0.4f}, {2, 0.6f}}}};
    fillMap(map, rows);
    const VertexTransferAssociations table = associations({{5, {{7, 1.0f}}}, {7, {{5, 1.0f}}}});
    for (const std::vector<unsigned int>& order : {std::vector<unsigned int>{5, 7}, {0, 1, 2, 3, 4, 5, 6, 7}}) {
        transferInfluenceWeights(map, map, map, table, pairs({{0, 0}, {1, 1}, {2, 2}}),
                                 [](const VertexTransferInfo&) { return 1.0f; }, vertices(order), nullptr);
        expectRow(rowOf(map, 5), {{1, 0.4f}, {2, 0.6f}}, "vertex 5");
        expectRow(rowOf(map, 7), {{0, 1.0f}}, "vertex 7");
        // Swap back for the next order.
        transferInfluenceWeights(map, map, map, table, pairs({{0, 0}, {1, 1}, {2, 2}}),
                                 [](const VertexTransferInfo&) { return 1.0f; }, vertices({5, 7}), nullptr);
    }
}

TEST(TransferKernels, UndoPartRestoresTheDestination) {
    InfluenceWeightsMap source, destination;
    fillMap(source, {{2, {{4, 1.0f}}}});
    fillMap(destination, {{3, {{0, 1.0f}}}});
    InfluenceUndoPart undo;
    // The undo part has to be told about the map before the transfer, while the old weights are
    // still there to be restored.
    undo.observed(destination);
    // Influence 4 is new to the destination, so undo must take back a weight in a column the map
    // did not have before. The check reads non-zero weights and does not tell whether the column
    // itself stays.
    transferInfluenceWeights(source, destination, destination, associations({{3, {{2, 1.0f}}}}), pairs({{4, 4}}),
                             [](const VertexTransferInfo&) { return 1.0f; }, vertices({3}), &undo);
    expectRow(rowOf(destination, 3), {{4, 1.0f}}, "after the transfer");
    undo.undo();
    expectRow(rowOf(destination, 3), {{0, 1.0f}}, "after undo");
    undo.redo();
    expectRow(rowOf(destination, 3), {{4, 1.0f}}, "after redo");
}

TEST(TransferKernels, AssociationsThatDoNotCoverTheRangeAreRefusedBeforeAnythingChanges) {
    InfluenceWeightsMap source, destination;
    fillMap(source, {{2, {{4, 1.0f}}}});
    fillMap(destination, {{3, {{0, 1.0f}}}});
    VertexTransferAssociations table = associations({});
    // The table now covers vertices 0 to 2. Vertex 1 of the range is covered and vertex 3 is not,
    // so a kernel that checked while writing could already have changed something by the time it
    // failed.
    table.vertices.resize(3);
    try {
        transferInfluenceWeights(source, destination, destination, table, pairs({{4, 4}}),
                                 [](const VertexTransferInfo&) { return 1.0f; }, vertices({1, 3}), nullptr);
        FAIL() << "no error";
    } catch (const StatusException& error) {
        EXPECT_NE(std::string(error.what()).find("vertex 3"), std::string::npos) << error.what();
    }
    expectRow(rowOf(destination, 3), {{0, 1.0f}}, "unchanged");
    // The refusal must also come before the mapping's targets are added to the destination, not
    // just before weights are written.
    EXPECT_FALSE(destination.hasLogicalInfluence(4));
}

TEST(TransferKernels, WeightListsSumBlendAndSwapInPlace) {
    SkinLayerWeightList source, list;
    source.resize(VERTS, 0.0f);
    list.resize(VERTS, 0.0f);
    source.setWeight(1, 0.2f);
    source.setWeight(2, 1.7f); // out of range: read as 1
    list.setWeight(3, 0.8f);
    // Traced through: the sources give 0.5 * 0.2 + 0.5 * 1 = 0.6, and half of that plus half of
    // the initial 0.8 makes 0.7.
    const VertexTransferAssociations table = associations({{3, {{1, 0.5f}, {2, 0.5f}}}});
    transferWeightList(source, list, list, table, [](const VertexTransferInfo&) { return 0.5f; }, vertices({3}),
                       nullptr);
    EXPECT_FLOAT_EQ(list.getWeight(3), 0.8f * 0.5f + (0.1f + 0.5f) * 0.5f);

    // Blend 0 keeps the initial value exactly.
    list.setWeight(4, 0.123456f);
    transferWeightList(source, list, list, associations({{4, {{1, 1.0f}}}}),
                       [](const VertexTransferInfo&) { return 0.0f; }, vertices({4}), nullptr);
    // Exact equality, since a blend of 0 must not pass the value through any arithmetic that
    // rounds.
    EXPECT_EQ(list.getWeight(4), 0.123456f);

    // In place: 5 and 7 swap whatever the order of processing.
    list.setWeight(5, 0.25f);
    list.setWeight(7, 0.75f);
    ListUndoPart undo;
    undo.observed(list);
    // As with influence rows, the old values must be read before either is overwritten, otherwise
    // both vertices would end up with the same weight. The undo part has observed the list just
    // before, so undo brings back 0.25 and 0.75.
    transferWeightList(list, list, list, associations({{5, {{7, 1.0f}}}, {7, {{5, 1.0f}}}}),
                       [](const VertexTransferInfo&) { return 1.0f; }, vertices({5, 7}), &undo);
    EXPECT_EQ(list.getWeight(5), 0.75f);
    EXPECT_EQ(list.getWeight(7), 0.25f);
    undo.undo();
    EXPECT_EQ(list.getWeight(5), 0.25f);
    EXPECT_EQ(list.getWeight(7), 0.75f);
}
