// The command engine running scripts of 10,000 simple statements, as the velmora program runs them
// (parsed, run one by one, undoable commands kept on the undo queue), each against the same scene
// changes made directly through the API in the same run:
//  - setAttr / getAttr of one plug of one node, against MPlug::setValue / asDouble;
//  - createNode + delete of a transform, against MDagModifier createNode / deleteNode with doIt.
// Each reports statements (or API calls) per second; quote the ratio of a script to its baseline.
#include <host/application/Application.h>
#include <host/commands/Commands.h>
#include <host/graph/Scene.h>

#include <maya/MDagModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <benchmark/benchmark.h>

#include <string>

using namespace host;

namespace {

constexpr int kStatements = 10000;

void newSession() {
    CommandEngine::instance().reset();
    Application::instance().reset();
}

// Runs the text through the engine the way `velmora run` does.
void runScript(benchmark::State& state, const std::string& text) {
    RunOptions options;
    const MStatus status = CommandEngine::instance().runScript(text, "bench", options, nullptr);
    if (!status) {
        state.SkipWithError("the script failed");
    }
}

void reportRate(benchmark::State& state) {
    state.counters["statements/s"] = benchmark::Counter(static_cast<double>(kStatements) * state.iterations(),
                                                        benchmark::Counter::kIsRate);
}

std::string setGetAttrScript() {
    std::string text;
    for (int i = 0; i < kStatements / 2; ++i) {
        text += "setAttr node.translateX " + std::to_string(i) + ";\ngetAttr node.translateX;\n";
    }
    return text;
}

void BM_ScriptSetGetAttr(benchmark::State& state) {
    newSession();
    CommandEngine::instance().execute("createNode transform -n node");
    const std::string text = setGetAttrScript();
    for (auto _ : state) {
        runScript(state, text);
        state.PauseTiming();
        UndoQueue::instance().flush();
        state.ResumeTiming();
    }
    reportRate(state);
    newSession();
}
BENCHMARK(BM_ScriptSetGetAttr)->Unit(benchmark::kMillisecond);

// Baseline: the same values set and read through the plug.
void BM_ApiSetGetAttr(benchmark::State& state) {
    newSession();
    MDagModifier modifier;
    const MObject node = modifier.createNode("transform");
    modifier.doIt();
    MPlug plug = MFnDependencyNode(node).findPlug("translateX", true);
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < kStatements / 2; ++i) {
            plug.setValue(static_cast<double>(i));
            sum += plug.asDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
    reportRate(state);
    newSession();
}
BENCHMARK(BM_ApiSetGetAttr)->Unit(benchmark::kMillisecond);

void BM_ScriptCreateDelete(benchmark::State& state) {
    newSession();
    std::string text;
    for (int i = 0; i < kStatements / 2; ++i) {
        text += "createNode transform -n t;\ndelete t;\n";
    }
    for (auto _ : state) {
        runScript(state, text);
        state.PauseTiming();
        UndoQueue::instance().flush();
        state.ResumeTiming();
    }
    reportRate(state);
    newSession();
}
BENCHMARK(BM_ScriptCreateDelete)->Unit(benchmark::kMillisecond);

// Baseline: the same nodes made and deleted through a DAG modifier each.
void BM_ApiCreateDelete(benchmark::State& state) {
    newSession();
    for (auto _ : state) {
        for (int i = 0; i < kStatements / 2; ++i) {
            MDagModifier create;
            const MObject node = create.createNode("transform");
            create.renameNode(node, "t");
            create.doIt();
            MDagModifier remove;
            remove.deleteNode(node);
            remove.doIt();
        }
    }
    reportRate(state);
    newSession();
}
BENCHMARK(BM_ApiCreateDelete)->Unit(benchmark::kMillisecond);

} // namespace
