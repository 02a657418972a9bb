// Setting one influence's weights on every vertex of a layer through the layers command, on planes of
// about 100k and 1M vertices bound to four joints:
//  - CommandSetWeights: `vlm2Layers -e -id 1 -pt 0 -w "..."` run by the host's command engine (parsing
//    the statement and its number list, finding the stack, the change object, its undo snapshot, the
//    flattening pass and the write to the skin cluster);
//  - ApiSetWeights (baseline): the same change made through the core API, from an array already parsed;
//  - CommandUndo, CommandRedo: the host's undo and redo of that edit.
#include "core/SkinLayerChanges.h"
#include "core/SkinLayerData.h"
#include "core/SkinLayerManager.h"
#include "core/pluginHooks.h"
#include "core/vmSkinLayerCmd.h"
#include "core/vmSkinLayerDataNode.h"

#include <host/application/Application.h>
#include <host/commands/CommandRegistry.h>
#include <host/graph/NodeRegistry.h>

#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

// The plug-in's command and node types registered in this process, so that the command and the API
// path run the same code.
void registerPluginTypes() {
    // Each scene size calls this, but the types are registered once per process. The flag is set
    // only after the last step, so later calls return early only when everything has been
    // registered.
    static bool registered = false;
    if (registered) {
        return;
    }
    host::NodeRegistry& nodes = host::NodeRegistry::instance();
    nodes.registerDataType(SkinLayerData::typeName, SkinLayerData::id, SkinLayerData::creator);
    nodes.registerPluginNode(vmSkinLayerDataNode::NODENAME, vmSkinLayerDataNode::NODEID,
                             vmSkinLayerDataNode::creator, vmSkinLayerDataNode::initialize, MPxNode::kDependNode);
    host::CommandRegistry::instance().add(vmSkinLayerCmd::COMMAND_NAME, vmSkinLayerCmd::creator,
                                          vmSkinLayerCmd::syntaxCreator, "bench");
    PluginHooks::install();
    registered = true;
}

// Builds one skinned plane and prepares the same two edits in both forms, command text and parsed
// arrays. The manager and layer pointers are borrowed from the scene's layer data and are not
// deleted here, so the plane's layers must outlive every benchmark that uses them.
struct CommandScene {
    explicit CommandScene(unsigned int side) {
        host::Application::instance().setConsoleEcho(false);
        registerPluginTypes();
        name = "plane" + std::to_string(side);
        // polyPlane counts subdivisions, one fewer than the vertices along an edge: side 317 gives
        // 316 subdivisions and 317 * 317 = 100,489 vertices.
        const std::string sides = std::to_string(side - 1);
        // The order matters: the joints and the plane must exist before skinCluster binds them,
        // and the layer data is attached before a layer is added to it. Clearing the selection
        // first keeps the new plane from becoming the first joint's parent.
        for (const std::string& command : {
                 "polyPlane -w 20 -h 20 -sx " + sides + " -sy " + sides + " -n \"" + name + "\"",
                 std::string("select -cl"),
                 "joint -p -6 0 0 -n \"" + name + "_a\"",
                 "joint -p -2 0 0 -n \"" + name + "_b\"",
                 "joint -p 2 0 0 -n \"" + name + "_c\"",
                 "joint -p 6 0 0 -n \"" + name + "_d\"",
                 "skinCluster -mi 4 " + name + "_a " + name + "_b " + name + "_c " + name + "_d " + name,
                 "vlm2Layers -lda " + name,
                 "vlm2Layers -add -n \"base\" " + name,
             }) {
            MGlobal::executeCommand(command.c_str());
        }
        MSelectionList list;
        list.add(name.c_str());
        MObject transform;
        list.getDependNode(0, transform);
        manager = SkinLayerManager::findManager(transform);
        layer = manager->getCurrentLayer();
        const unsigned int vertices = manager->getMeshVertCount();
        // Two different weight sets let successive edits alternate instead of writing the same
        // values again. For vertex 8, set 0 gives 0.25 + 0.5 * 1 / 7 = 0.321429 and set 1 gives
        // 0.75 - 0.5 * 3 / 5 = 0.45.
        for (int k = 0; k < 2; k++) {
            std::string text;
            // Nine characters per vertex cover a comma and a number such as 0.321429, so the
            // string does not grow while it is filled.
            text.reserve(vertices * 9);
            values[k].setLength(vertices);
            for (unsigned int v = 0; v < vertices; v++) {
                const double value = k == 0 ? 0.25 + 0.5 * (v % 7) / 7.0 : 0.75 - 0.5 * (v % 5) / 5.0;
                values[k][v] = value;
                text += (v ? "," : "") + std::to_string(value).substr(0, 8);
            }
            commands[k] = "vlm2Layers -e -id " + std::to_string(layer->getId()) + " -pt 0 -w \"" + text + "\" " + name;
        }
        // Drops the setup commands from the undo queue, so the first measured edit starts with an
        // empty one.
        MGlobal::executeCommand("flushUndo");
    }

    std::string name;
    SkinLayerManager* manager = nullptr;
    SkinLayer* layer = nullptr;
    MDoubleArray values[2];
    std::string commands[2];
};

// Scenes are built on first use and kept until the process exits, so benchmarks of one size share
// a plane and its current weights. The map is not locked, so calls must come from one thread at a
// time.
CommandScene& scene(unsigned int side) {
    static std::map<unsigned int, std::unique_ptr<CommandScene>> scenes;
    std::unique_ptr<CommandScene>& entry = scenes[side];
    if (entry == nullptr) {
        entry = std::make_unique<CommandScene>(side);
    }
    return *entry;
}

unsigned int sideOf(const benchmark::State& state) {
    return static_cast<unsigned int>(state.range(0));
}

void CommandSetWeights(benchmark::State& state) {
    CommandScene& s = scene(sideOf(state));
    int k = 0;
    for (auto _ : state) {
        // The toggle picks set 1 first, then 0, and so on. The last argument makes the edit
        // undoable, so the cost of its undo record is included.
        if (!MGlobal::executeCommand(s.commands[k ^= 1].c_str(), false, true)) {
            state.SkipWithError("the command failed");
        }
        state.PauseTiming();
        // Discards the edit's undo record outside the timing, so records do not pile up over the
        // iterations.
        MGlobal::executeCommand("flushUndo");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * s.manager->getMeshVertCount());
}

void ApiSetWeights(benchmark::State& state) {
    CommandScene& s = scene(sideOf(state));
    int k = 0;
    for (auto _ : state) {
        std::unique_ptr<SkinLayerChanges::SkinLayerChange> change =
            SkinLayerChanges::setLayerWeights(*s.layer, s.values[k ^= 1], 0);
        // The change is created from the layer alone, so its manager is assigned before it is
        // executed.
        change->manager = s.manager;
        change->execute();
        state.PauseTiming();
        // Freeing the change is left out of the timing, matching the untimed flush in the command
        // benchmark.
        change.reset();
        state.ResumeTiming();
    }
    state.SetLabel("baseline: the same change through the core API");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * s.manager->getMeshVertCount());
}

void CommandUndo(benchmark::State& state) {
    CommandScene& s = scene(sideOf(state));
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration needs a fresh edit to undo, made untimed. The undo puts the earlier
        // weights back, so each iteration starts from the same layer state.
        MGlobal::executeCommand(s.commands[k ^= 1].c_str(), false, true);
        state.ResumeTiming();
        MGlobal::executeCommand("undo");
        state.PauseTiming();
        MGlobal::executeCommand("flushUndo");
        state.ResumeTiming();
    }
}

void CommandRedo(benchmark::State& state) {
    CommandScene& s = scene(sideOf(state));
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MGlobal::executeCommand(s.commands[k ^= 1].c_str(), false, true);
        // The untimed edit and undo leave exactly one entry to redo. Since the redo leaves its
        // weights in place, alternating the sets makes the next edit differ from them.
        MGlobal::executeCommand("undo");
        state.ResumeTiming();
        MGlobal::executeCommand("redo");
        state.PauseTiming();
        MGlobal::executeCommand("flushUndo");
        state.ResumeTiming();
    }
}

// Wall-clock time is reported, so work done on other threads counts by its elapsed time.
BENCHMARK(CommandSetWeights)->Arg(317)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ApiSetWeights)->Arg(317)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CommandUndo)->Arg(317)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CommandRedo)->Arg(317)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
