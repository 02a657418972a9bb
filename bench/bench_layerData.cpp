// Saving and loading the stored layer data of a stack of four layers on 1M vertices (a 1000 x 1000
// plane's vertex count, 64 influences, 16 per layer, 8 non-zero weights per vertex in every layer with
// per-vertex variation, masks on two layers, opacities below 1 on two), in both scene file forms:
//  - SaveBinary / SaveAscii: SkinLayerData::writeBinary / writeASCII into a stream that only counts the
//    bytes (the host's own buffering is not measured);
//  - LoadBinary: readBinary from the stored bytes, then the decoding into a fresh manager (setValue);
//  - LoadAscii: readASCII from the arguments the scene reader makes of the written text (made once),
//    then the decoding into a fresh manager;
//  - SaveRecord: the uncompressed layer data stream alone (saveManager);
//  - SnappyCompress / SnappyUncompress: Snappy's raw calls alone on the same record bytes;
//  - CopyBaseline: memcpy of the record bytes, in the same run.
// Counters: recordBytes and writtenBytes (the value's size in the scene), peakMB (the resident memory
// the operation added at its peak, from the kernel's high-water mark reset before each iteration),
// xCompress / xUncompress (time per operation over Snappy's compress or uncompress of the same record,
// measured when the scene is made) and xCopy (over the memcpy of the record).
#include "core/SkinLayer.h"
#include "core/SkinLayerData.h"
#include "core/SkinLayerManager.h"
#include "core/layerDataStream.h"

#include <host/script/ScriptArguments.h>
#include <host/application/Application.h>
#include <host/script/ScriptParser.h>
#include <host/commands/ValueText.h>

#include <maya/MArgList.h>

#include <benchmark/benchmark.h>
#include <snappy.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr unsigned int SIDE = 1000; // 1,000,000 vertices
constexpr unsigned int NUM_LAYERS = 4;
constexpr unsigned int INFLUENCES_PER_LAYER = 16;
constexpr unsigned int USED_PER_VERTEX = 8;

// ---- streams over memory: a writer target that counts, a reader over bytes it does not copy ----

class CountingBuffer : public std::streambuf {
public:
    std::streamsize count = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += n;
        return n;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            count++;
        }
        return traits_type::not_eof(c);
    }
};

class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(const char* data, size_t length) {
        char* begin = const_cast<char*>(data); // read only: no put area is ever set
        setg(begin, begin, begin + length);
    }
};

// ---- resident memory, from /proc/self ----

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t fieldLength = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, fieldLength, field) == 0) {
            return std::stol(line.substr(fieldLength + 1));
        }
    }
    return 0;
}

// Measures the memory an operation adds at its peak: the kernel's high-water mark is reset to the
// current resident size before it and read after it.
class PeakMemory {
public:
    void start() {
        std::ofstream("/proc/self/clear_refs") << "5";
        baseKilobytes = statusKilobytes("VmRSS:");
    }
    void stop() {
        const long added = statusKilobytes("VmHWM:") - baseKilobytes;
        peakKilobytes = std::max(peakKilobytes, added);
    }
    double megabytes() const { return static_cast<double>(peakKilobytes) / 1024.0; }

private:
    long baseKilobytes = 0;
    long peakKilobytes = 0;
};

template <typename Body> double secondsOf(Body body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of a few runs.
template <typename Body> double medianSecondsOf(Body body) {
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(secondsOf(body));
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

// ---- the scene ----

struct LayerDataScene {
    LayerDataScene() {
        host::Application::instance().setConsoleEcho(false);
        manager.setMeshVertCount(SIDE * SIDE);
        buildLayers();

        std::ostringstream recordStream;
        saveManager(manager, recordStream);
        record = recordStream.str();
        compressed.resize(snappy::MaxCompressedLength(record.size()));
        size_t compressedLength = 0;
        snappy::RawCompress(record.data(), record.size(), &compressed[0], &compressedLength);
        compressed.resize(compressedLength);

        SkinLayerData value;
        value.setValue(manager);
        std::ostringstream binaryStream;
        value.writeBinary(binaryStream);
        binary = binaryStream.str();
        std::ostringstream asciiStream;
        value.writeASCII(asciiStream);
        ascii = asciiStream.str();
        asciiArguments = sceneArguments(ascii);

        measureBaselines();
    }

    // Layer k holds influences 16k .. 16k + 15; each vertex uses 8 consecutive ones, the window sliding
    // along X, with weights that vary from vertex to vertex as painted weights do (rows summing to 1).
    void buildLayers() {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> jitter(0.8f, 1.2f);
        const unsigned int numVertices = SIDE * SIDE;
        for (unsigned int k = 0; k < NUM_LAYERS; ++k) {
            SkinLayer& layer = *manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
            layer.setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
            layer.name = "layer" + std::to_string(k);
            InfluenceWeightsMap& map = layer.influenceWeightList;
            map.reserveInfluenceMappingMemory(INFLUENCES_PER_LAYER, false);
            for (unsigned int i = 0; i < INFLUENCES_PER_LAYER; ++i) {
                map.addInfluenceMapping(k * INFLUENCES_PER_LAYER + i);
            }
            for (unsigned int v = 0; v < numVertices; ++v) {
                const unsigned int column = v % SIDE;
                const unsigned int first = column * (INFLUENCES_PER_LAYER - USED_PER_VERTEX + 1) / SIDE;
                Weight* row = map.getVertWeights(v);
                float sum = 0;
                for (unsigned int i = 0; i < USED_PER_VERTEX; ++i) {
                    const float falloff = 1.0f + std::cos(3.14159f * (static_cast<float>(i) + 0.5f) /
                                                              static_cast<float>(USED_PER_VERTEX) -
                                                          1.5708f);
                    row[first + i] = falloff * jitter(random);
                    sum += row[first + i];
                }
                for (unsigned int i = 0; i < USED_PER_VERTEX; ++i) {
                    row[first + i] /= sum;
                }
            }
            if (k == 1 || k == 3) {
                layer.maskWeights.resize(numVertices, 0.0f);
                for (unsigned int v = 0; v < numVertices; ++v) {
                    layer.maskWeights.setWeight(v, static_cast<float>(v / SIDE) / static_cast<float>(SIDE));
                }
            }
            if (k >= 2) {
                layer.setOpacity(0.75f);
            }
        }
    }

    // The arguments of the value in an ASCII scene, as the scene reader hands them to the data type:
    // the tokens after `setAttr -type "<type name>"`.
    static MArgList sceneArguments(const std::string& valueText) {
        std::vector<host::script::Statement> statements;
        host::script::ParseError parseError;
        MArgList arguments;
        std::string error;
        if (!host::script::parse("setAttr -type \"vlm2SkinLayerDataStorage\" " + valueText + ";", statements,
                                 parseError) ||
            !host::toArgList(statements.at(0).args, 2, arguments, error)) {
            throw std::runtime_error("the written ASCII value does not parse");
        }
        return arguments;
    }

    void measureBaselines() {
        std::string scratch(std::max(record.size(), snappy::MaxCompressedLength(record.size())), '\0');
        copySeconds = medianSecondsOf([&] { std::memcpy(&scratch[0], record.data(), record.size()); });
        compressSeconds = medianSecondsOf([&] {
            size_t length = 0;
            snappy::RawCompress(record.data(), record.size(), &scratch[0], &length);
        });
        uncompressSeconds = medianSecondsOf(
            [&] { snappy::RawUncompress(compressed.data(), compressed.size(), &scratch[0]); });
    }

    SkinLayerManager manager;
    std::string record;
    std::string compressed;
    std::string binary;
    std::string ascii;
    MArgList asciiArguments;
    double copySeconds = 0;
    double compressSeconds = 0;
    double uncompressSeconds = 0;
};

LayerDataScene& scene() {
    static LayerDataScene instance;
    return instance;
}

// ---- measuring loop ----

// Runs operation() once per iteration, timed, with the memory it adds at its peak; cleanup() runs
// untimed after each.
template <typename Operation, typename Cleanup>
double measure(benchmark::State& state, PeakMemory& memory, Operation operation, Cleanup cleanup) {
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        memory.start();
        state.ResumeTiming();
        seconds += secondsOf(operation);
        state.PauseTiming();
        memory.stop();
        cleanup();
        state.ResumeTiming();
    }
    return seconds / static_cast<double>(state.iterations());
}

void setCounters(benchmark::State& state, const PeakMemory& memory, double secondsPerOperation,
                 double writtenBytes) {
    const LayerDataScene& s = scene();
    state.counters["recordBytes"] = static_cast<double>(s.record.size());
    state.counters["writtenBytes"] = writtenBytes;
    state.counters["peakMB"] = memory.megabytes();
    state.counters["xCompress"] = secondsPerOperation / s.compressSeconds;
    state.counters["xUncompress"] = secondsPerOperation / s.uncompressSeconds;
    state.counters["xCopy"] = secondsPerOperation / s.copySeconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.record.size()));
}

// Measures one way of saving the stack into a stream that only counts the bytes it receives.
template <typename Save> void measureSave(benchmark::State& state, Save save) {
    LayerDataScene& s = scene();
    PeakMemory memory;
    CountingBuffer counter;
    const double seconds = measure(
        state, memory,
        [&] {
            std::ostream out(&counter);
            save(s.manager, out);
        },
        [] {});
    setCounters(state, memory, seconds, static_cast<double>(counter.count) / state.iterations());
}

void BM_SaveBinary(benchmark::State& state) {
    measureSave(state, [](SkinLayerManager& manager, std::ostream& out) {
        SkinLayerData value;
        value.setValue(manager);
        value.writeBinary(out);
    });
}

void BM_SaveAscii(benchmark::State& state) {
    measureSave(state, [](SkinLayerManager& manager, std::ostream& out) {
        SkinLayerData value;
        value.setValue(manager);
        value.writeASCII(out);
    });
}

void BM_SaveRecord(benchmark::State& state) {
    measureSave(state, [](SkinLayerManager& manager, std::ostream& out) { saveManager(manager, out); });
}

// Measures one way of reading the stored value and handing it to a fresh manager; the manager is
// destroyed outside the timing.
template <typename Read> void measureLoad(benchmark::State& state, double storedBytes, Read read) {
    PeakMemory memory;
    std::unique_ptr<SkinLayerManager> target;
    size_t layers = 0;
    const double seconds = measure(
        state, memory,
        [&] {
            SkinLayerData value;
            read(value);
            target = std::make_unique<SkinLayerManager>();
            value.setValue(*target);
        },
        [&] {
            layers = target->getLayers().size();
            target.reset();
        });
    state.counters["layers"] = static_cast<double>(layers);
    setCounters(state, memory, seconds, storedBytes);
}

void BM_LoadBinary(benchmark::State& state) {
    LayerDataScene& s = scene();
    measureLoad(state, static_cast<double>(s.binary.size()), [&](SkinLayerData& value) {
        MemoryBuffer buffer(s.binary.data(), s.binary.size());
        std::istream in(&buffer);
        value.readBinary(in, static_cast<unsigned int>(s.binary.size()));
    });
}

void BM_LoadAscii(benchmark::State& state) {
    LayerDataScene& s = scene();
    measureLoad(state, static_cast<double>(s.ascii.size()), [&](SkinLayerData& value) {
        unsigned int index = 0;
        value.readASCII(s.asciiArguments, index);
    });
}

void BM_SnappyCompress(benchmark::State& state) {
    LayerDataScene& s = scene();
    PeakMemory memory;
    std::string output(snappy::MaxCompressedLength(s.record.size()), '\0');
    size_t length = 0;
    const double seconds = measure(
        state, memory, [&] { snappy::RawCompress(s.record.data(), s.record.size(), &output[0], &length); },
        [] {});
    setCounters(state, memory, seconds, static_cast<double>(length));
}

void BM_SnappyUncompress(benchmark::State& state) {
    LayerDataScene& s = scene();
    PeakMemory memory;
    std::string output(s.record.size(), '\0');
    const double seconds = measure(
        state, memory, [&] { snappy::RawUncompress(s.compressed.data(), s.compressed.size(), &output[0]); },
        [] {});
    setCounters(state, memory, seconds, static_cast<double>(output.size()));
}

void BM_CopyBaseline(benchmark::State& state) {
    LayerDataScene& s = scene();
    PeakMemory memory;
    std::string output(s.record.size(), '\0');
    const double seconds = measure(
        state, memory, [&] { std::memcpy(&output[0], s.record.data(), s.record.size()); }, [] {});
    benchmark::ClobberMemory();
    setCounters(state, memory, seconds, static_cast<double>(output.size()));
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_CopyBaseline)->Apply(configure);
BENCHMARK(BM_SnappyCompress)->Apply(configure);
BENCHMARK(BM_SnappyUncompress)->Apply(configure);
BENCHMARK(BM_SaveRecord)->Apply(configure);
BENCHMARK(BM_SaveBinary)->Apply(configure);
BENCHMARK(BM_SaveAscii)->Apply(configure);
BENCHMARK(BM_LoadBinary)->Apply(configure);
BENCHMARK(BM_LoadAscii)->Apply(configure);
