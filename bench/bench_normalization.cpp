// Row rules and the influence limiter over a million vertex rows of 4, 8 and 32 influences, against a
// loop that streams the same bytes (reads and writes every weight once). Every pass starts from the
// same random weights, restored outside the timed region.
#include "core/SkinLayerWeightList.h"
#include "core/normalization.h"
#include "core/weightsLimit.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr unsigned int NUM_ROWS = 1000000;

// A map of NUM_ROWS x influences random weights (rows summing to about 0.5 .. 1.5, so that both
// capping and scaling have work), and a pristine copy to restore from.
struct RowFixture {
    // With usedPerRow > 0, each row has that many non-zero weights at random columns, as the rows of
    // a skinned mesh do; otherwise every weight is non-zero (the worst case for selections).
    explicit RowFixture(unsigned int influences, unsigned int usedPerRow = 0) {
        map.setNumVerts(NUM_ROWS);
        map.reserveInfluenceMappingMemory(influences, false);
        for (unsigned int i = 0; i < influences; ++i) {
            map.addInfluenceMapping(i);
        }
        std::mt19937 random(42);
        std::uniform_real_distribution<float> weight(0.0f, 3.0f / static_cast<float>(influences));
        const size_t count = static_cast<size_t>(NUM_ROWS) * influences;
        Weight* weights = map.getVertWeights();
        for (size_t i = 0; i < count; ++i) {
            weights[i] = weight(random);
        }
        if (usedPerRow > 0) {
            std::uniform_int_distribution<unsigned int> column(0, influences - 1);
            for (unsigned int v = 0; v < NUM_ROWS; ++v) {
                Weight* row = weights + static_cast<size_t>(v) * influences;
                std::vector<Weight> used(influences, 0.0f);
                for (unsigned int k = 0; k < usedPerRow; ++k) {
                    const unsigned int c = column(random);
                    used[c] = row[c];
                }
                std::copy(used.begin(), used.end(), row);
            }
        }
        pristine.assign(weights, weights + count);
    }

    void restore(benchmark::State& state) {
        state.PauseTiming();
        std::memcpy(map.getVertWeights(), pristine.data(), pristine.size() * sizeof(Weight));
        state.ResumeTiming();
    }

    void setCounters(benchmark::State& state) const {
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * NUM_ROWS);
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                                static_cast<int64_t>(pristine.size() * sizeof(Weight)));
    }

    InfluenceWeightsMap map;
    std::vector<Weight> pristine;
};

void BM_RowStreamBaseline(benchmark::State& state) {
    RowFixture fixture(static_cast<unsigned int>(state.range(0)));
    const size_t count = fixture.pristine.size();
    for (auto _ : state) {
        fixture.restore(state);
        Weight* weights = fixture.map.getVertWeights();
        for (size_t i = 0; i < count; ++i) {
            weights[i] = weights[i] * 0.5f;
        }
        benchmark::ClobberMemory();
    }
    fixture.setCounters(state);
}

template <typename RowRule> void runRowRule(benchmark::State& state, RowRule rule) {
    RowFixture fixture(static_cast<unsigned int>(state.range(0)));
    for (auto _ : state) {
        fixture.restore(state);
        for (unsigned int v = 0; v < NUM_ROWS; ++v) {
            rule(fixture.map, v);
        }
        benchmark::ClobberMemory();
    }
    fixture.setCounters(state);
}

void BM_NormalizeToExactSum(benchmark::State& state) {
    runRowRule(state, [](InfluenceWeightsMap& map, unsigned int v) {
        Normalization::normalizeToExactSum(map, v, 1.0f);
    });
}

void BM_CapWeightsToMaxValue(benchmark::State& state) {
    runRowRule(state, [](InfluenceWeightsMap& map, unsigned int v) {
        Normalization::capWeightsToMaxValue(map, v, 1.0f);
    });
}

void BM_CapWeightsToMaxValueMasked(benchmark::State& state) {
    const auto mask = Normalization::makeMask(static_cast<unsigned int>(state.range(0)), 0);
    runRowRule(state, [&mask](InfluenceWeightsMap& map, unsigned int v) {
        Normalization::capWeightsToMaxValue_masked<true>(map, v, 1.0f, mask.get());
    });
}

void BM_InfluenceLimit4(benchmark::State& state) {
    WeightsLimit::Limiter limiter;
    limiter.prepare(static_cast<size_t>(state.range(0)));
    runRowRule(state, [&limiter](InfluenceWeightsMap& map, unsigned int v) {
        limiter.applyLimit(map.getVertWeights(v), 4);
    });
}

// Rows of a skinned mesh: 2 to 6 influences of 8 or 32 columns in use, limited to 4.
void BM_InfluenceLimit4_SparseRows(benchmark::State& state) {
    const auto influences = static_cast<unsigned int>(state.range(0));
    RowFixture fixture(influences, static_cast<unsigned int>(state.range(1)));
    WeightsLimit::Limiter limiter;
    limiter.prepare(influences);
    for (auto _ : state) {
        fixture.restore(state);
        for (unsigned int v = 0; v < NUM_ROWS; ++v) {
            limiter.applyLimit(fixture.map.getVertWeights(v), 4);
        }
        benchmark::ClobberMemory();
    }
    fixture.setCounters(state);
}

} // namespace

BENCHMARK(BM_RowStreamBaseline)->Arg(4)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeToExactSum)->Arg(4)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapWeightsToMaxValue)->Arg(4)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapWeightsToMaxValueMasked)->Arg(4)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfluenceLimit4)->Arg(4)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfluenceLimit4_SparseRows)
    ->Args({8, 3})
    ->Args({8, 6})
    ->Args({32, 3})
    ->Args({32, 6})
    ->Unit(benchmark::kMillisecond);
