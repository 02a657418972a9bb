/*
 * Makes the same edits to a SkinWeightTable and to a std::map per vertex, or to rows worked out by
 * hand, and demands that both end up equal. rowOf reads one table row into a map while checking
 * how it is stored, and expectRows does so for the whole table. The tests start with single edits,
 * then mix every kind of edit at random, then pin down bulk writes, rejected input and loading
 * from compressed rows. Weights are compared exactly, without a tolerance, so the expected numbers
 * must come out of the same arithmetic to the last bit.
 */
#include <host/skinning/SkinWeightTable.h>

#include <maya/MString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

using host::SkinWeightRow;
using host::SkinWeightTable;

namespace {

using Row = std::map<unsigned int, double>;

// Building the map sorts the keys and merges repeated ones, which would hide a disordered or
// duplicated row, so strict ascent is checked on the raw arrays first. EXPECT is used because
// gtest's ASSERT macros need a function returning void.
Row rowOf(const SkinWeightTable& table, unsigned int vertex) {
    const SkinWeightRow row = table.row(vertex);
    Row pairs;
    for (unsigned int k = 0; k < row.size; ++k) {
        if (k > 0) {
            EXPECT_LT(row.influences[k - 1], row.influences[k]) << "vertex " << vertex;
        }
        // A zero weight is expressed by the pair being absent, so a stored 0 is an error even
        // though it would read back the same.
        EXPECT_GT(row.weights[k], 0.0) << "vertex " << vertex;
        pairs[row.influences[k]] = row.weights[k];
    }
    return pairs;
}

// The size check comes first because the loop takes its vertex indices from `expected`. ASSERT
// leaves this helper on a mismatch, but the calling test carries on.
void expectRows(const SkinWeightTable& table, const std::vector<Row>& expected) {
    ASSERT_EQ(table.numVertices(), expected.size());
    for (unsigned int v = 0; v < expected.size(); ++v) {
        EXPECT_EQ(rowOf(table, v), expected[v]) << "vertex " << v;
    }
}

} // namespace

TEST(SkinWeightTable, RowsAreSparseSortedAndZeroRemoves) {
    SkinWeightTable table(3);
    // Influence numbers are keys, not columns of a dense array: 700000 is valid in a table of
    // three vertices and costs one pair.
    ASSERT_TRUE(table.setWeight(1, 700000, 0.25));
    ASSERT_TRUE(table.setWeight(1, 2, 0.5));
    ASSERT_TRUE(table.setWeight(1, 9, 0.125));
    ASSERT_TRUE(table.setWeight(1, 2, 0.75)); // replaces
    ASSERT_TRUE(table.setWeight(2, 4, 0.0));  // nothing to remove, nothing stored

    expectRows(table, {{}, {{2, 0.75}, {9, 0.125}, {700000, 0.25}}, {}});
    EXPECT_EQ(table.weight(1, 9), 0.125);
    EXPECT_EQ(table.weight(1, 3), 0.0);
    EXPECT_EQ(table.weight(7, 2), 0.0); // vertex out of range reads as empty
    EXPECT_EQ(table.verticesWithRows(), std::vector<unsigned int>{1});

    ASSERT_TRUE(table.setWeight(1, 9, 0.0));
    expectRows(table, {{}, {{2, 0.75}, {700000, 0.25}}, {}});
    EXPECT_EQ(table.numPairs(), 2u);

    // setRow takes its pairs in any order and drops zeros: 30, 5, 12 with weights 0.5, 0, 0.25
    // become the row 12 -> 0.25, 30 -> 0.5.
    const unsigned int influences[] = {30, 5, 12};
    const double weights[] = {0.5, 0.0, 0.25};
    ASSERT_TRUE(table.setRow(0, influences, weights, 3));
    ASSERT_TRUE(table.clearRow(1));
    expectRows(table, {{{12, 0.25}, {30, 0.5}}, {}, {}});
}

// Random edits of every kind against a plain map per vertex; rows grow out of their slots, move, and
// the pool is rebuilt, while every other row must stay as it was.
TEST(SkinWeightTable, MatchesAMapModelThroughRandomEdits) {
    constexpr unsigned int kVertices = 3000;
    SkinWeightTable table(kVertices);
    std::vector<Row> model(kVertices);
    // The fixed seed makes a failing sequence of edits repeatable with the same standard library.
    std::mt19937 random(7);
    auto pick = [&random](unsigned int n) {
        return std::uniform_int_distribution<unsigned int>(0, n - 1)(random);
    };
    // About a quarter of the weights are exact zeros, so removals are mixed in throughout; the
    // rest start at 0.01 and cannot be zero by chance.
    auto someWeight = [&random, &pick]() {
        return pick(4) == 0 ? 0.0 : std::uniform_real_distribution<double>(0.01, 1.0)(random);
    };

    for (int round = 0; round < 60; ++round) {
        for (int edit = 0; edit < 200; ++edit) {
            const unsigned int v = pick(kVertices);
            // Single edits stay within influences 0 to 11, while the bulk write below uses 12 to
            // 31, 3 and 40 to 44. The two overlap at 3 alone, so a bulk write mostly adds pairs
            // the single edits never make.
            const unsigned int influence = pick(12);
            const double w = someWeight();
            ASSERT_TRUE(table.setWeight(v, influence, w));
            if (w == 0.0) {
                model[v].erase(influence);
            } else {
                model[v][influence] = w;
            }
        }
        // A bulk write over a block of vertices with new influences, which grows most of those rows.
        std::vector<unsigned int> vertices;
        for (unsigned int v = pick(kVertices / 2); vertices.size() < 500; v += 1 + pick(2)) {
            vertices.push_back(v % kVertices);
        }
        // setWeights refuses a vertex listed twice, so the list is made distinct before use.
        std::sort(vertices.begin(), vertices.end());
        vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
        // The three ranges do not overlap, so the influences are distinct whatever is drawn, as
        // setWeights requires. They are deliberately left out of ascending order.
        const std::vector<unsigned int> influences = {12u + pick(20), 3u, 40u + pick(5)};
        std::vector<double> values;
        for (unsigned int v : vertices) {
            // The nesting fixes the layout of `values`: all influences of the first vertex, then
            // those of the next. Model and table must agree on it.
            for (unsigned int influence : influences) {
                values.push_back(someWeight());
                if (values.back() == 0.0) {
                    model[v].erase(influence);
                } else {
                    model[v][influence] = values.back();
                }
            }
        }
        ASSERT_TRUE(table.setWeights(vertices, influences, values));
        if (round % 10 == 3) {
            const unsigned int removed = pick(12);
            table.removeInfluence(removed);
            for (Row& row : model) {
                row.erase(removed);
            }
        }
        // setRow replaces the whole row, whatever it held, so the model row is assigned rather
        // than edited. Influence 7 has weight 0 and is therefore missing from the expected row.
        if (round % 10 == 7) {
            const unsigned int v = pick(kVertices);
            const unsigned int rowInfluences[] = {90, 1, 50, 7, 8, 9};
            const double rowWeights[] = {0.1, 0.2, 0.3, 0.0, 0.5, 0.6};
            ASSERT_TRUE(table.setRow(v, rowInfluences, rowWeights, 6));
            model[v] = {{1, 0.2}, {8, 0.5}, {9, 0.6}, {50, 0.3}, {90, 0.1}};
        }
        // Compacting in the middle leaves 29 more rounds of edits to run on the compacted table.
        if (round == 30) {
            table.compact();
        }
    }
    expectRows(table, model);

    // Shrinking to 1500 and growing to 1510 must bring the last ten vertices back empty, not with
    // the rows they held before, just as the model's vector does.
    table.resize(kVertices / 2);
    table.resize(kVertices / 2 + 10);
    model.resize(kVertices / 2);
    model.resize(kVertices / 2 + 10);
    expectRows(table, model);
    // Equality has to depend on the rows and not on how they are laid out in memory, or the
    // compacted table would differ from its copy.
    const SkinWeightTable copy = table;
    table.compact();
    EXPECT_EQ(table, copy);
}

TEST(SkinWeightTable, BulkSetAndGetInVertexMajorOrderWithNormalizeAndOldValues) {
    SkinWeightTable table(4);
    ASSERT_TRUE(table.setWeight(0, 1, 0.5));
    ASSERT_TRUE(table.setWeight(0, 8, 0.5));
    ASSERT_TRUE(table.setWeight(2, 5, 1.0));

    const std::vector<unsigned int> vertices = {2, 0, 3};
    const std::vector<unsigned int> influences = {5, 1}; // not in ascending order
    // vertex 2: 5 -> 0.25, 1 -> 0.5; vertex 0: 5 -> 0.5, 1 -> 0 (removed); vertex 3: nothing written
    const std::vector<double> values = {0.25, 0.5, 0.5, 0.0, 0.0, 0.0};
    std::vector<double> oldValues;
    ASSERT_TRUE(table.setWeights(vertices, influences, values, true, &oldValues));

    // Old values use the layout of `values` and show the state before the write: vertex 2 held 5
    // -> 1.0, vertex 0 held 1 -> 0.5. Vertex 0's influence 8 is not reported because it was not
    // listed.
    EXPECT_EQ(oldValues, (std::vector<double>{1.0, 0.0, 0.0, 0.5, 0.0, 0.0}));
    // Normalisation covers the row's other influences too: vertex 0 keeps 8 -> 0.5 beside 5 -> 0.5.
    expectRows(table, {{{5, 0.5}, {8, 0.5}}, {}, {{1, 2.0 / 3.0}, {5, 1.0 / 3.0}}, {}});

    // Reading uses another order of vertices and influences than the write, and absent pairs read
    // as 0. The thirds compare exactly because 0.25 and 0.5 are powers of two: dividing them by
    // the sum 0.75 rounds just as 1.0 / 3.0 and 2.0 / 3.0 do.
    std::vector<double> read;
    ASSERT_TRUE(table.getWeights(std::vector<unsigned int>{0, 2}, std::vector<unsigned int>{8, 1, 5}, read));
    EXPECT_EQ(read, (std::vector<double>{0.5, 0.0, 0.5, 0.0, 2.0 / 3.0, 1.0 / 3.0}));

    ASSERT_TRUE(table.setWeights(vertices, influences, values)); // without normalize: as given
    expectRows(table, {{{5, 0.5}, {8, 0.5}}, {}, {{1, 0.5}, {5, 0.25}}, {}});
}

TEST(SkinWeightTable, BadInputIsRejectedAndChangesNothing) {
    SkinWeightTable table(3);
    ASSERT_TRUE(table.setWeight(0, 1, 0.5));
    ASSERT_TRUE(table.setWeight(2, 4, 0.75));
    const SkinWeightTable before = table;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Each case breaks one rule. Several put a valid entry before the bad one, so an
    // implementation that wrote while still checking would leave a changed row behind.
    struct BulkCase {
        const char* what;
        std::vector<unsigned int> vertices;
        std::vector<unsigned int> influences;
        std::vector<double> values;
    };
    const BulkCase cases[] = {
        {"too few values", {0, 1}, {1, 2}, {0.1, 0.2, 0.3}},
        {"too many values", {0}, {1}, {0.1, 0.2}},
        {"vertex out of range", {0, 3}, {1}, {0.1, 0.2}},
        {"vertex listed twice", {1, 1}, {1}, {0.1, 0.2}},
        {"influence listed twice", {0}, {6, 6}, {0.1, 0.2}},
        {"negative weight", {0, 1}, {1}, {0.1, -0.2}},
        {"NaN weight", {0, 1}, {1}, {nan, 0.2}},
        {"infinite weight", {0, 1}, {1}, {0.2, inf}},
    };
    for (const BulkCase& bad : cases) {
        // The 42 shows whether a rejected call touched the caller's old values; it must still be
        // there afterwards.
        std::vector<double> oldValues = {42.0};
        const MStatus status = table.setWeights(bad.vertices, bad.influences, bad.values, true, &oldValues);
        EXPECT_EQ(status, MStatus::kInvalidParameter) << bad.what;
        EXPECT_FALSE(status.errorString().isEmpty()) << bad.what;
        EXPECT_EQ(table, before) << bad.what;
        EXPECT_EQ(oldValues, std::vector<double>{42.0}) << bad.what;
    }

    EXPECT_FALSE(table.setWeight(3, 1, 0.5));
    EXPECT_FALSE(table.setWeight(0, 1, -0.5));
    EXPECT_FALSE(table.setWeight(0, 1, nan));
    const unsigned int repeated[] = {3, 1, 3};
    const double weights[] = {0.2, 0.3, 0.4};
    EXPECT_FALSE(table.setRow(0, repeated, weights, 3));
    const unsigned int distinct[] = {3, 1, 2};
    const double negative[] = {0.2, -0.3, 0.4};
    EXPECT_FALSE(table.setRow(0, distinct, negative, 3));
    EXPECT_FALSE(table.clearRow(3));
    // A failed read behaves differently from a failed write: its output vector is emptied, so
    // stale numbers cannot be taken for weights.
    std::vector<double> read = {1.0};
    EXPECT_FALSE(table.getWeights(std::vector<unsigned int>{5}, std::vector<unsigned int>{1}, read));
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(table, before);
}

TEST(SkinWeightTable, AssignRowsFromCompressedFormAndRemoveAnInfluence) {
    SkinWeightTable table;
    // Row r spans rowStarts[r] up to, not including, rowStarts[r + 1], so four offsets describe
    // three rows: pairs 0-1, none, and pairs 2-4. The zero weight of influence 3 in the last row
    // is not stored.
    const std::vector<std::size_t> rowStarts = {0, 2, 2, 5};
    const std::vector<unsigned int> influences = {0, 3, 1, 3, 9};
    const std::vector<double> weights = {0.5, 0.5, 0.2, 0.0, 0.8};
    ASSERT_TRUE(table.assignRows(rowStarts, influences, weights));
    expectRows(table, {{{0, 0.5}, {3, 0.5}}, {}, {{1, 0.2}, {9, 0.8}}});

    const SkinWeightTable before = table;
    // Three broken forms follow: a row whose influences descend (3, 0), offsets that go backwards
    // (3, then 2), and a last offset of 4 although there are five pairs.
    const std::vector<unsigned int> unsorted = {3, 0, 1, 3, 9};
    EXPECT_FALSE(table.assignRows(rowStarts, unsorted, weights));
    EXPECT_FALSE(table.assignRows(std::vector<std::size_t>{0, 3, 2, 5}, influences, weights));
    EXPECT_FALSE(table.assignRows(std::vector<std::size_t>{0, 2, 2, 4}, influences, weights));
    EXPECT_EQ(table, before);

    table.removeInfluence(3);
    expectRows(table, {{{0, 0.5}}, {}, {{1, 0.2}, {9, 0.8}}});
}
