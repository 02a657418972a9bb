// Snapshots of the viewport at 1920 x 1080 of a 1000 x 1000 plane mesh (1M vertices, 2M triangles) seen
// at an angle, filling most of the picture:
//  - ShadedMesh: the scene's mesh drawn grey, lit per vertex (smooth) or per triangle (flat);
//  - ColouredBatch: the same surface as an unlit triangle batch with per-vertex colours replacing the
//    mesh, as a painted mesh drawn through a geometry override is; FacesAndWire: that and the 2M edges
//    as a line batch on top, as an override with a face and a wireframe item draws;
//  - OverrideBatches: turning an override's draw node (positions, colours, a face and a wire item) into
//    those batches (appendOverrideBatches), without rendering;
//  - EncodePng: the rendered picture encoded as PNG, timed apart from rendering;
//  - Baseline: writing every pixel of a 1920 x 1080 colour and depth buffer once, and transforming the
//    1M points once; the least any render of this mesh into such a picture does.
#include <host/application/Application.h>
#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <host/viewport/Snapshot.h>
#include <host/viewport/SoftwareRenderer.h>
#include <host/viewport/View.h>

#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MGeometry.h>
#include <maya/MShaderManager.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
constexpr int SIDE = 1000;

// The plane mesh in the current scene, a camera looking at it from above and in front, and the same
// surface as override data: colours sweeping red to green along X, triangle and edge indices.
struct ViewportScene {
    ViewportScene() {
        host::Application::instance().reset();
        host::Application::instance().setConsoleEcho(false);
        MDagModifier modifier;
        const MObject transform = modifier.createNode("mesh");
        modifier.doIt();
        const MObject shape = MFnDagNode(transform).child(0);
        geometry = host::makePlane(20.0, 20.0, SIDE - 1, SIDE - 1);
        host::nodeOf(shape)->setMeshGeometry(geometry);
        path = MDagPath::getAPathTo(shape);

        const MPoint eye(0.0, 14.0, 16.0);
        MMatrix camera = host::lookAtRotation(eye, MPoint(0.0, 0.0, 0.0));
        camera[3][0] = eye.x, camera[3][1] = eye.y, camera[3][2] = eye.z;
        projection = std::make_unique<host::ViewProjection>(camera, host::CameraSettings(), WIDTH, HEIGHT);

        const int vertexCount = geometry->vertexCount();
        node.name = "paintedShape";
        node.path = path;
        node.positions.assign(geometry->points(), geometry->points() + 3 * vertexCount);
        node.colors.resize(4 * static_cast<std::size_t>(vertexCount));
        for (int v = 0; v < vertexCount; ++v) {
            const float t = (geometry->points()[3 * v] + 10.0f) / 20.0f;
            std::copy_n(std::array<float, 4>{1.0f - t, t, 0.0f, 1.0f}.begin(), 4, &node.colors[4 * v]);
        }
        host::DrawItem faces;
        faces.name = "faces";
        faces.primitive = MHWRender::MGeometry::kTriangles;
        faces.stockShader = MHWRender::MShaderManager::k3dCPVSolidShader;
        for (std::size_t t = 0; t < geometry->triangleCorners().size(); ++t) {
            faces.indices.push_back(
                static_cast<unsigned int>(geometry->topology().connects[geometry->triangleCorners()[t]]));
        }
        host::DrawItem wire;
        wire.name = "wire";
        wire.primitive = MHWRender::MGeometry::kLines;
        wire.depthPriority = 1;
        wire.stockShader = MHWRender::MShaderManager::k3dSolidShader;
        wire.solidColor = {0.1f, 0.1f, 0.1f, 1.0f};
        wire.lineWidth = {1.0f, 1.0f};
        for (unsigned int row = 0; row < SIDE; ++row) {
            for (unsigned int column = 0; column < SIDE; ++column) {
                const unsigned int v = row * SIDE + column;
                if (column + 1 < SIDE) {
                    wire.indices.insert(wire.indices.end(), {v, v + 1});
                }
                if (row + 1 < SIDE) {
                    wire.indices.insert(wire.indices.end(), {v, v + SIDE});
                }
            }
        }
        node.items = {faces, wire};
        const std::vector<const host::DrawNode*> nodes{&node};
        host::appendOverrideBatches(nodes, overrideBatches);
        facesOnly.triangleBatches = overrideBatches.triangleBatches;
    }

    std::shared_ptr<const host::MeshGeometry> geometry;
    MDagPath path;
    std::unique_ptr<host::ViewProjection> projection;
    host::DrawNode node;
    host::DrawList overrideBatches;
    host::DrawList facesOnly;
};

ViewportScene& viewportScene() {
    static ViewportScene instance;
    return instance;
}

void BM_Viewport_ShadedMesh(benchmark::State& state) {
    ViewportScene& scene = viewportScene();
    const host::Shading shading = state.range(0) != 0 ? host::Shading::Smooth : host::Shading::Flat;
    scene.geometry->vertexNormals(); // cached with the mesh, as between two snapshots of a still scene
    const host::DrawList nothing;
    for (auto _ : state) {
        host::RgbaImage image = host::renderView(host::currentScene(), *scene.projection, nothing, shading);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetLabel(shading == host::Shading::Smooth ? "smooth" : "flat");
}
BENCHMARK(BM_Viewport_ShadedMesh)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Viewport_ColouredBatch(benchmark::State& state) {
    ViewportScene& scene = viewportScene();
    for (auto _ : state) {
        host::RgbaImage image =
            host::renderView(host::currentScene(), *scene.projection, scene.facesOnly, host::Shading::Smooth);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_Viewport_ColouredBatch)->Unit(benchmark::kMillisecond);

void BM_Viewport_FacesAndWire(benchmark::State& state) {
    ViewportScene& scene = viewportScene();
    for (auto _ : state) {
        host::RgbaImage image =
            host::renderView(host::currentScene(), *scene.projection, scene.overrideBatches, host::Shading::Smooth);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_Viewport_FacesAndWire)->Unit(benchmark::kMillisecond);

void BM_Viewport_OverrideBatches(benchmark::State& state) {
    ViewportScene& scene = viewportScene();
    const std::vector<const host::DrawNode*> nodes{&scene.node};
    for (auto _ : state) {
        host::DrawList list;
        host::appendOverrideBatches(nodes, list);
        benchmark::DoNotOptimize(list.triangleBatches.data());
    }
}
BENCHMARK(BM_Viewport_OverrideBatches)->Unit(benchmark::kMillisecond);

void BM_Viewport_EncodePng(benchmark::State& state) {
    ViewportScene& scene = viewportScene();
    const host::RgbaImage image =
        host::renderView(host::currentScene(), *scene.projection, scene.facesOnly, host::Shading::Smooth);
    std::string bytes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(host::encodePng(image, bytes));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_Viewport_EncodePng)->Unit(benchmark::kMillisecond);

// Every pixel of the colour and depth buffers written once, and every point transformed once by a 4x4
// matrix into floats.
void BM_Viewport_Baseline(benchmark::State& state) {
    ViewportScene& scene = viewportScene();
    const std::size_t pixels = static_cast<std::size_t>(WIDTH) * HEIGHT;
    const MMatrix m = scene.projection->viewProjectionMatrix();
    const std::size_t vertexCount = scene.node.positions.size() / 3;
    const float* in = scene.node.positions.data();
    for (auto _ : state) {
        std::vector<std::uint8_t> colour(pixels * 4);
        std::vector<float> depth(pixels);
        std::fill(colour.begin(), colour.end(), std::uint8_t{64});
        std::fill(depth.begin(), depth.end(), std::numeric_limits<float>::infinity());
        std::vector<float> clip(vertexCount * 4);
        for (std::size_t i = 0; i < vertexCount; ++i) {
            const double x = in[3 * i], y = in[3 * i + 1], z = in[3 * i + 2];
            for (int k = 0; k < 4; ++k) {
                clip[4 * i + k] = static_cast<float>(x * m[0][k] + y * m[1][k] + z * m[2][k] + m[3][k]);
            }
        }
        benchmark::DoNotOptimize(colour.data());
        benchmark::DoNotOptimize(depth.data());
        benchmark::DoNotOptimize(clip.data());
    }
}
BENCHMARK(BM_Viewport_Baseline)->Unit(benchmark::kMillisecond);

} // namespace
