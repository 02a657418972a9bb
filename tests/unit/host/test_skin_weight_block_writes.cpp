// Block writes (SkinWeightTable::setWeights) against a map per vertex. A row whose influences are all
// among the written ones is rebuilt from the block row alone; any other row is merged with it. Rows fit
// their slots or grow out of them, and the block's zeros remove held pairs and add none.
#include <host/skinning/SkinWeightTable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <vector>

using host::SkinWeightRow;
using host::SkinWeightTable;

namespace {

using Row = std::map<unsigned int, double>;

Row rowOf(const SkinWeightTable& table, unsigned int vertex) {
    const SkinWeightRow row = table.row(vertex);
    Row pairs;
    for (unsigned int k = 0; k < row.size; ++k) {
        pairs[row.influences[k]] = row.weights[k];
    }
    return pairs;
}

// What setWeights does to one row, written plainly: the listed pairs replaced (0 removes), then with
// `normalize` the whole row scaled to sum 1, summing in influence order as the table does.
void writeModelRow(Row& row, const std::vector<unsigned int>& influences, const double* values,
                   bool normalize) {
    for (std::size_t j = 0; j < influences.size(); ++j) {
        if (values[j] == 0.0) {
            row.erase(influences[j]);
        } else {
            row[influences[j]] = values[j];
        }
    }
    double sum = 0.0;
    for (const auto& pair : row) {
        sum += pair.second;
    }
    if (normalize && sum > 0.0) {
        const double scale = 1.0 / sum;
        for (auto& pair : row) {
            pair.second *= scale;
        }
    }
}

} // namespace

TEST(SkinWeightTableBlockWrites, MatchAMapModel) {
    struct Scenario {
        const char* what;
        unsigned int numVertices;
        unsigned int rowsPerWrite;
        unsigned int firstInfluence;
        bool anyVertexOrder;
    };
    const Scenario scenarios[] = {
        {"small blocks, ascending vertices", 400, 60, 0, false},
        {"small blocks, vertices in any order", 400, 60, 3, true},
        {"influence indices too large for a lookup table", 400, 60, 4000000000u, true},
        {"blocks split over threads", 20000, 9000, 0, false},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.what);
        std::mt19937 random(11);
        auto pick = [&random](unsigned int n) {
            return std::uniform_int_distribution<unsigned int>(0, n - 1)(random);
        };
        SkinWeightTable table(scenario.numVertices);
        std::vector<Row> model(scenario.numVertices);
        std::vector<unsigned int> allVertices(scenario.numVertices);
        std::iota(allVertices.begin(), allVertices.end(), 0u);

        for (int round = 0; round < 16; ++round) {
            // Some of 24 influences, in any order: every influence (each row is within them) on even
            // rounds, a few (most rows hold others too) on odd ones.
            std::vector<unsigned int> pool(24);
            std::iota(pool.begin(), pool.end(), scenario.firstInfluence);
            std::shuffle(pool.begin(), pool.end(), random);
            const std::size_t numColumns = round % 2 == 0 ? pool.size() : 1 + pick(6);
            const std::vector<unsigned int> influences(pool.begin(), pool.begin() + numColumns);

            std::shuffle(allVertices.begin(), allVertices.end(), random);
            std::vector<unsigned int> vertices(allVertices.begin(),
                                               allVertices.begin() + scenario.rowsPerWrite);
            if (!scenario.anyVertexOrder) {
                std::sort(vertices.begin(), vertices.end());
            }
            // Half the values are explicit zeros, for influences the row holds or not.
            std::vector<double> values(vertices.size() * influences.size());
            for (double& value : values) {
                value = pick(2) == 0 ? 0.0 : 0.05 * (1 + pick(19));
            }
            const bool normalize = round % 3 == 1;
            const bool wantOldValues = round % 4 < 2;

            std::vector<double> expectedOldValues;
            for (std::size_t k = 0; k < vertices.size(); ++k) {
                Row& row = model[vertices[k]];
                for (unsigned int influence : influences) {
                    const auto found = row.find(influence);
                    expectedOldValues.push_back(found != row.end() ? found->second : 0.0);
                }
                writeModelRow(row, influences, values.data() + k * influences.size(), normalize);
            }
            std::vector<double> oldValues;
            ASSERT_TRUE(table.setWeights(vertices, influences, values, normalize,
                                         wantOldValues ? &oldValues : nullptr))
                << "round " << round;
            if (wantOldValues) {
                EXPECT_EQ(oldValues, expectedOldValues) << "round " << round;
            }
            for (unsigned int v = 0; v < scenario.numVertices; ++v) {
                ASSERT_EQ(rowOf(table, v), model[v]) << "round " << round << ", vertex " << v;
            }
        }
    }
}
