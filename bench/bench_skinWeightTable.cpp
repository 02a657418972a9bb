// The skin weight table's block write (setWeights) as a layer flattener uses it after an edit: 2,000
// vertices scattered over a table of 100k or 1M rows, 64 influences each, every row holding 8 of them
// and the block giving zeros for the other 56. Measured with and without the old values, against a
// baseline that reads the same block and the same rows' pairs (the reads such a write cannot avoid).
#include <host/skinning/SkinWeightTable.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace host;

namespace {

constexpr unsigned int kInfluences = 64;
constexpr unsigned int kPerVertex = 8;
constexpr unsigned int kWrittenVertices = 2000;

struct ScatteredWrite {
    explicit ScatteredWrite(unsigned int numVertices) : table(numVertices) {
        // Each vertex holds 8 consecutive influences, the window sliding along the rows.
        std::vector<std::size_t> rowStarts(numVertices + 1);
        std::vector<unsigned int> rowInfluences;
        std::vector<double> rowWeights;
        for (unsigned int v = 0; v < numVertices; ++v) {
            const unsigned int first = firstInfluence(v, numVertices);
            for (unsigned int i = 0; i < kPerVertex; ++i) {
                rowInfluences.push_back(first + i);
                rowWeights.push_back(1.0 / kPerVertex);
            }
            rowStarts[v + 1] = rowInfluences.size();
        }
        table.assignRows(rowStarts, rowInfluences, rowWeights);

        std::mt19937 random(7);
        std::uniform_int_distribution<unsigned int> vertex(0, numVertices - 1);
        while (vertices.size() < kWrittenVertices) {
            vertices.push_back(vertex(random));
            std::sort(vertices.begin(), vertices.end());
            vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
        }
        // The columns in no particular order, as a caller collecting them from a hash set gives them.
        influences.resize(kInfluences);
        for (unsigned int j = 0; j < kInfluences; ++j) {
            influences[j] = (j * 37) % kInfluences;
        }
        values.assign(std::size_t(kWrittenVertices) * kInfluences, 0.0);
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            const unsigned int first = firstInfluence(vertices[k], numVertices);
            for (unsigned int j = 0; j < kInfluences; ++j) {
                if (influences[j] >= first && influences[j] < first + kPerVertex) {
                    values[k * kInfluences + j] = 0.0625 * (1 + (influences[j] - first) % 3);
                }
            }
        }
    }

    static unsigned int firstInfluence(unsigned int vertex, unsigned int numVertices) {
        return static_cast<unsigned int>(std::uint64_t(vertex) * (kInfluences - kPerVertex + 1) /
                                         numVertices);
    }

    SkinWeightTable table;
    std::vector<unsigned int> vertices;
    std::vector<unsigned int> influences;
    std::vector<double> values;
};

ScatteredWrite& scene(unsigned int numVertices) {
    static std::map<unsigned int, std::unique_ptr<ScatteredWrite>> scenes;
    std::unique_ptr<ScatteredWrite>& entry = scenes[numVertices];
    if (entry == nullptr) {
        entry = std::make_unique<ScatteredWrite>(numVertices);
    }
    return *entry;
}

void setCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kWrittenVertices * kInfluences);
}

void BM_ScatteredWriteBaseline(benchmark::State& state) {
    ScatteredWrite& s = scene(static_cast<unsigned int>(state.range(0)));
    for (auto _ : state) {
        // Four sums, so that the loop is bound by the reads and not by one chain of additions.
        double sums[4] = {0.0, 0.0, 0.0, 0.0};
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            sums[i % 4] += s.values[i];
        }
        double total = sums[0] + sums[1] + sums[2] + sums[3];
        for (unsigned int vertex : s.vertices) {
            const SkinWeightRow row = s.table.row(vertex);
            for (unsigned int p = 0; p < row.size; ++p) {
                total += row.weights[p] * row.influences[p];
            }
        }
        benchmark::DoNotOptimize(total);
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

// range(0): table rows; range(1): 1 to ask for the old values.
void BM_ScatteredWrite(benchmark::State& state) {
    ScatteredWrite& s = scene(static_cast<unsigned int>(state.range(0)));
    const bool withOldValues = state.range(1) != 0;
    std::vector<double> oldValues;
    for (auto _ : state) {
        s.table.setWeights(s.vertices, s.influences, s.values, false, withOldValues ? &oldValues : nullptr);
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_ScatteredWriteBaseline)->Arg(100000)->Arg(1000000)->Apply(configure);
BENCHMARK(BM_ScatteredWrite)->ArgsProduct({{100000, 1000000}, {0, 1}})->Apply(configure);
