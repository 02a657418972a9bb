// One interactive step of the paint tool on a plane of 1M vertices bound to 16 joints (8 influences per
// vertex), with the plug-in loaded as the host loads it, a layer stack from the bind weights, the paint
// tool current on the plane and its display mesh drawn through its geometry override:
//  - InteractiveStep: a drag event (the cursor ray, a replace stamp of about 2,000 vertices through the
//    stroke engine, flattening, the skin cluster write and the display's recolouring), then the draw
//    update (the override's updateDG, which pulls the display node's evaluation and so the skin cluster's
//    deformation, its render items and populateGeometry) and the draw callbacks (the tool's feedback and
//    the override's addUIDrawables). Counters give each of the three phases per step. The cursor moves a
//    quarter of the brush radius per step along rows across the plane, so every stamp paints about 300
//    vertices the stroke had not reached (a stroke paints each vertex once at a given strength: going
//    back over painted ground changes nothing).
//  - HoverStep: a mouse move without the button (the cursor ray and the brush drawing), then the draw
//    update and callbacks: what the tool costs when nothing is painted.
//  - StepBaseline: what any step that paints 2,000 vertices cannot avoid touching, in the same run: read
//    and write back 2,000 layer rows of 16 weights, write their skin cluster rows and their colours.
#include "benchScenes.h"

#include <host/application/Application.h>
#include <host/commands/CommandEngine.h>
#include <host/commands/ToolContexts.h>
#include <host/plugins/Plugins.h>
#include <host/viewport/DrawList.h>
#include <host/viewport/Camera.h>
#include <host/viewport/GeometryOverrides.h>
#include <host/viewport/View.h>

#include <maya/MEvent.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MUIDrawManager.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int NUM_JOINTS = 16;
constexpr unsigned int USED_PER_VERTEX = 8;
constexpr int PORT_WIDTH = 1920;
constexpr int PORT_HEIGHT = 1080;

std::string pluginPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velmora2.so").string();
}

void run(const std::string& statement) {
    if (!host::CommandEngine::instance().execute(statement)) {
        std::fprintf(stderr, "benchmark set-up failed at: %s\n", statement.c_str());
        std::abort();
    }
}

// The plane in a fresh scene, the plug-in loaded, a stack whose base layer holds the bind weights, the
// paint tool painting influence 8 with a solid replace brush whose radius (world units) covers about
// 2,000 vertices, the view looking straight down on the plane at 1920 x 1080, and a stroke pressed at
// the start of its path.
struct ToolScene {
    explicit ToolScene(unsigned int side) {
        host::Application::instance().reset();
        scene = std::make_unique<BoundPlaneScene>(side, NUM_JOINTS, USED_PER_VERTEX);
        const std::string mesh = MFnDependencyNode(scene->transform).name().asChar();
        if (!host::PluginManager::instance().isLoaded("velmora2") &&
            !host::PluginManager::instance().load(pluginPath())) {
            std::fprintf(stderr, "could not load %s\n", pluginPath().c_str());
            std::abort();
        }
        run("vlm2Layers -lda " + mesh);
        run("vlm2Layers -add -n \"base\" " + mesh);
        run("vlm2Layers -pt 8 " + mesh);
        // 20 x 20 units, side x side vertices: one vertex per spacing^2; 2,000 of them within r.
        const double spacing = 20.0 / (side - 1);
        const double radius = std::sqrt(2000.0 / 3.14159265) * spacing;
        run("vlm2PaintSettingsCmd -cpm 1 -bri 1.0 -brr " + std::to_string(radius) + " -brs 0 -bpm 0");
        run("viewport -size " + std::to_string(PORT_WIDTH) + " " + std::to_string(PORT_HEIGHT) +
            " -position 0 30 0.001 -lookAt 0 0 0");
        run("select " + mesh);
        run("setToolTo `vlm2PaintContext`");

        // The path: rows 2.2 radii apart over the plane's middle 18 x 18 units, a quarter radius per step.
        host::ViewProjection projection(MMatrix(), host::CameraSettings(), 1, 1);
        host::View::instance().projection(projection);
        const auto toPort = [&](double x, double z) {
            double px = 0.0;
            double py = 0.0;
            projection.worldToPort(MPoint(x, 0.0, z), px, py);
            return std::make_pair(static_cast<short>(px), static_cast<short>(py));
        };
        for (double z = -9.0; z <= 9.0; z += 2.2 * radius) {
            for (double x = -9.0; x <= 9.0; x += radius / 4.0) {
                path.push_back(toPort(x, z));
            }
        }
        drawUpdate();
        event(&host::ToolContexts::press, path[0].first, path[0].second);
        drawUpdate();
    }

    using EventHandler = MStatus (host::ToolContexts::*)(MEvent&, MHWRender::MUIDrawManager&,
                                                         const MHWRender::MFrameContext&);
    // One mouse event delivered as the viewport command delivers it.
    void event(EventHandler handler, short x, short y) {
        host::View& view = host::View::instance();
        const MHWRender::MFrameContext frame = host::ViewportFactory::frameContext(view);
        MEvent mouse = host::ViewportFactory::mouseEvent(x, y);
        view.eventDrawables().clear();
        MHWRender::MUIDrawManager drawManager(view.eventDrawables());
        if (!(host::ToolContexts::instance().*handler)(mouse, drawManager, frame)) {
            std::fprintf(stderr, "the paint tool failed a mouse event\n");
            std::abort();
        }
    }
    // The next point of the path (the last one again once it has been walked).
    std::pair<short, short> next() {
        step = std::min(step + 1, path.size() - 1);
        return path[step];
    }
    // The overrides brought up to date, as a snapshot begins.
    static void drawUpdate() { host::GeometryOverrides::instance().update(); }
    // The tool's feedback and the overrides' drawables recorded, as a snapshot records them.
    void drawCallbacks() {
        host::View& view = host::View::instance();
        const MHWRender::MFrameContext frame = host::ViewportFactory::frameContext(view);
        drawables.clear();
        MHWRender::MUIDrawManager drawManager(drawables);
        host::ToolContexts::instance().drawFeedback(drawManager, frame);
        host::GeometryOverrides::instance().addUIDrawables(drawManager, frame);
    }

    std::unique_ptr<BoundPlaneScene> scene;
    host::DrawList drawables;
    std::vector<std::pair<short, short>> path;
    size_t step = 0;
};

// Made once: binding and attaching a stack to 1M vertices takes seconds.
ToolScene& toolScene() {
    static ToolScene scene(1000);
    return scene;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Each>
void timedSteps(benchmark::State& state, ToolScene& tool, Each each) {
    double eventSeconds = 0.0;
    double updateSeconds = 0.0;
    double callbackSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        each(tool);
        eventSeconds += secondsSince(start);
        start = std::chrono::steady_clock::now();
        ToolScene::drawUpdate();
        updateSeconds += secondsSince(start);
        start = std::chrono::steady_clock::now();
        tool.drawCallbacks();
        callbackSeconds += secondsSince(start);
    }
    const auto perStep = [&](double seconds) {
        return benchmark::Counter(seconds * 1e3 / static_cast<double>(state.iterations()));
    };
    state.counters["event_ms"] = perStep(eventSeconds);
    state.counters["drawUpdate_ms"] = perStep(updateSeconds);
    state.counters["callbacks_ms"] = perStep(callbackSeconds);
}

// 3 x 300 steps walk about 900 of the path's 2,300 points.
void InteractiveStep(benchmark::State& state) {
    timedSteps(state, toolScene(), [](ToolScene& tool) {
        const auto [x, y] = tool.next();
        tool.event(&host::ToolContexts::drag, x, y);
    });
}
BENCHMARK(InteractiveStep)->Iterations(300)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Moves without the button between two points beside the stroke, in the same scene (the stroke is
// released first and pressed again after).
void HoverStep(benchmark::State& state) {
    ToolScene& tool = toolScene();
    const short x = tool.path[tool.step].first;
    const short y = tool.path[tool.step].second;
    tool.event(&host::ToolContexts::release, x, y);
    int flip = 0;
    timedSteps(state, tool, [&](ToolScene& t) {
        flip ^= 1;
        t.event(&host::ToolContexts::move, static_cast<short>(x + 4 * flip), y);
    });
    tool.event(&host::ToolContexts::press, x, y);
}
BENCHMARK(HoverStep)->Iterations(300)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Layer rows, skin cluster rows and colours of 1M vertices; each step streams 2,000 consecutive rows of
// each, a new block every time.
void StepBaseline(benchmark::State& state) {
    constexpr size_t vertices = 1000 * 1000;
    constexpr size_t touched = 2000;
    std::vector<float> layer(vertices * NUM_JOINTS, 0.125f);
    std::vector<double> skin(vertices * NUM_JOINTS, 0.125);
    std::vector<float> colours(vertices * 4, 0.5f);
    size_t first = 0;
    for (auto _ : state) {
        for (size_t v = first; v < first + touched; ++v) {
            float sum = 0.0f;
            for (unsigned int j = 0; j < NUM_JOINTS; ++j) {
                float& w = layer[v * NUM_JOINTS + j];
                w = w * 0.5f + 0.0625f;
                sum += w;
                skin[v * NUM_JOINTS + j] = w;
            }
            colours[v * 4] = sum;
        }
        benchmark::DoNotOptimize(colours.data());
        first = (first + touched) % (vertices - touched);
    }
}
BENCHMARK(StepBaseline)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
