// Pictures of the paint tool's display mesh. The skinned cylinder's painted layer holds weights in which
// every vertex differs from its neighbours; for each way of colouring the paint target (the three display
// modes for an influence, the mask, the dual-quaternion weights) the view is rendered through the host's
// snapshot renderer, and next to every front vertex the picture must show the colour the weight display
// computed for that vertex, which must be the colouring's colour of its weights. A brush stroke and its
// undo must show in the next picture without anyone but the plug-in asking for a redraw.
#include "../core/skinnedMeshFixture.h"
#include "displayMeshFixture.h"

#include "core/SelectionWeight.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/flattener.h"
#include "core/paintcontext/BrushHandler.h"
#include "core/paintcontext/MeshCache.h"
#include "core/paintcontext/MeshDisplayNode.h"
#include "core/paintcontext/PaintContext.h"
#include "core/paintcontext/PaintSettings.h"
#include "core/paintcontext/SurfaceNeighbourPointCloud.h"
#include "core/paintcontext/weightColors.h"

#include <host/commands/CommandEngine.h>
#include <host/graph/NodeRegistry.h>
#include <host/graph/Scene.h>
#include <host/viewport/DrawRegistry.h>
#include <host/viewport/Snapshot.h>
#include <host/viewport/View.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using rgba = LayersDisplay::rgba;

constexpr unsigned int RING = 8; // vertices around the cylinder; ring r holds vertices 8r .. 8r + 7

// A value from 0 to 1 in eighths, two eighths or more apart between any two vertices that share a face
// (around the ring, along the axis and across either diagonal): p = ((2i + 4r) mod 9) / 8.
float pattern(unsigned int v) {
    return static_cast<float>((2 * (v % RING) + 4 * (v / RING)) % 9) / 8.0f;
}

float channel(const rgba& c, int k) {
    return k == 0 ? c.r : (k == 1 ? c.g : c.b);
}

// ---- what each colouring shows, from the layer's weights ----

using Colouring = rgba (*)(const SkinLayer&, unsigned int);

// Every influence's colour times its weight: the painted influence (1) white, the others in the
// default colours of their columns (0 red, 2 blue).
rgba mixOfInfluenceColours(const SkinLayer& layer, unsigned int v) {
    const Weight* row = layer.influenceWeightList.getVertWeights(v);
    return {row[0] + row[1], row[1], row[1] + row[2], 1.0f};
}
rgba greyOfInfluence(const SkinLayer& layer, unsigned int v) {
    return WeightColors::greyRampColor(layer.influenceWeightList.getVertWeights(v)[1]);
}
rgba rampOfInfluence(const SkinLayer& layer, unsigned int v) {
    return WeightColors::colorRampColor(layer.influenceWeightList.getVertWeights(v)[1]);
}
// On weighted vertices a partial mask is (m, m, 0.6 m), a full one white.
rgba maskColour(const SkinLayer& layer, unsigned int v) {
    const float m = layer.maskWeights.getWeight(v);
    return {m, m, m > 0.99f ? m : 0.6f * m, 1.0f};
}
rgba greyOfDq(const SkinLayer& layer, unsigned int v) {
    return WeightColors::greyRampColor(layer.dqWeights.getWeight(v));
}

// A pixel next to a vertex where the picture is checked, inside one of the vertex's faces. The vertex's
// own pixel is covered by the wireframe, so the pixel sits a few pixels into a face, clear of its edges
// by a pixel (a one pixel wide wire can only touch pixels whose centre lies within 0.71 of it).
struct Sample {
    unsigned int vertex = 0;
    unsigned int others[2] = {0, 0}; // the face's other corners
    int x = 0;
    int y = 0;
    // The vertex's share of the colour at the pixel centre (perspective-correct barycentric weight).
    double share = 0.0;
};

class DisplaySnapshotTest : public SkinnedCylinderTest {
protected:
    static void SetUpTestSuite() { registerDisplayMeshType(); }
    static void TearDownTestSuite() { deregisterDisplayMeshType(); }

    // A base layer from the bind under the painted layer (a mask lets the base through, so the skinned
    // mesh keeps its shape whatever is painted), and the paint tool's state as the tool sets it up: the
    // display mesh fed by the skin cluster, the skinned shape hidden, the display's redraws going to the
    // tool. The view looks at the cylinder's side from z = 4.6 through a 500 x 500 port: the cylinder
    // fills the middle fifth across (faces 40 to 60 pixels wide), clear of the help text at the left.
    void SetUp() override {
        SkinnedCylinderTest::SetUp();
        forgetMeshCache();
        PaintSettings::global = PaintSettings();
        bindManager(manager);
        {
            FlushUpdates flush(manager);
            SkinLayer* base = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
            base->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
            base->initializeFromSkinCluster();
            layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
            layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        }
        writePattern();
        manager.setCurrentLayer(layer);
        WeightColors::takeMesh(manager);
        ASSERT_TRUE(createDisplayNode(cluster, displayTransform, displayNode));
        context.manager = &manager;
        context.displayNode = displayNode;
        context.shapePath = shapePath;
        PaintContext::currentInstance = &context;
        manager.getDisplay().redrawCallback = displayChangedInCurrentPaintContext;
        context.setDisplayNodeVisible(true);
        ASSERT_TRUE(host::CommandEngine::instance().execute(
            "viewport -size 500 500 -position 0 0 4.6 -lookAt 0 0 0", nullptr, true));
        cloud.init(manager.getInputMesh());
        handler.startTool(manager, cloud);
    }
    void TearDown() override {
        PaintContext::currentInstance = nullptr;
        PaintSettings::global = PaintSettings();
        SkinnedCylinderTest::TearDown();
        forgetMeshCache();
    }

    // Influence 1 gets the pattern, the rest goes to influence 0 on even rings and to influence 2 on odd
    // ones; the mask and the dual-quaternion weights get the pattern too.
    void writePattern() {
        FlushUpdates flush(manager);
        InfluenceWeightsMap& weights = layer->influenceWeightList;
        weights.setNumVerts(vertexCount);
        for (unsigned int influence = 0; influence < 3; influence++) {
            weights.addInfluenceMapping(influence);
        }
        layer->maskWeights.resize(vertexCount, 0.0f);
        layer->dqWeights.resize(vertexCount, 0.0f);
        for (unsigned int v = 0; v < vertexCount; v++) {
            const float p = pattern(v);
            const bool evenRing = (v / RING) % 2 == 0;
            Weight* row = weights.getVertWeights(v);
            row[0] = evenRing ? 1.0f - p : 0.0f;
            row[1] = p;
            row[2] = evenRing ? 0.0f : 1.0f - p;
            layer->maskWeights.setWeight(v, p);
            layer->dqWeights.setWeight(v, p);
        }
        layer->wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
    }

    // One stroke of one stamp, recorded in `change`: replace with 0.5 inside a surface brush of radius 0.6
    // around `vertex` (the vertex and its four neighbours along the ring and the axis).
    void paintAround(unsigned int vertex, LayerWeightsChange& change) {
        PaintModeSettings settings = PaintSettings::buildDefaultSettings(PaintMode::replace);
        settings.intensity = 0.5f;
        settings.brushRadius = 0.6;
        handler.beginStroke(change, settings);
        ASSERT_TRUE(handler.isStrokeValid());
        const int32_t start[] = {static_cast<int32_t>(vertex)};
        BrushHandler::StampInput input;
        input.centre = *MeshCache::current.points.get(vertex);
        input.vertices = start;
        input.vertexCount = 1;
        const MeshCache& cache = MeshCache::current;
        handler.collectStampRange(cache.points.get(), cache.points.size, input, SelectionWeight());
        handler.stamp();
        handler.endStroke();
    }

    static host::RgbaImage snapshot() {
        host::RgbaImage image;
        EXPECT_TRUE(
            host::renderSnapshot(host::currentScene(), host::View::instance(), host::DrawList(), image));
        return image;
    }

    // The front vertices away from the caps (rings 1 to 7, facing the camera at +z), each with its
    // sample pixel: of the pixels near the vertex that lie inside one of its faces clear of the edges,
    // the one where the vertex has the largest share.
    std::vector<Sample> findSamples() {
        host::ViewProjection view(MMatrix(), host::CameraSettings(), 1, 1);
        EXPECT_TRUE(host::View::instance().projection(view));
        const MMatrix world = MDagPath::getAPathTo(displayNode).inclusiveMatrix();
        const MeshCache& cache = MeshCache::current;
        std::vector<double> px(vertexCount), py(vertexCount), depth(vertexCount);
        for (unsigned int v = 0; v < vertexCount; v++) {
            const VectorMath::vector& p = *cache.points.get(v);
            EXPECT_TRUE(view.worldToPort(MPoint(p.x, p.y, p.z) * world, px[v], py[v], &depth[v]));
        }
        std::vector<Sample> samples;
        for (unsigned int v = RING; v < 8 * RING; v++) {
            if (cache.points.get(v)->z < 0.3f) {
                continue;
            }
            Sample best;
            best.vertex = v;
            for (size_t t = 0; t < cache.triangles.size; t++) {
                const unsigned int* corners = *cache.triangles.get(t);
                const unsigned int* at = std::find(corners, corners + 3, v);
                if (at == corners + 3) {
                    continue;
                }
                const unsigned int a = corners[(at - corners + 1) % 3];
                const unsigned int b = corners[(at - corners + 2) % 3];
                considerPixelsAround(px, py, depth, v, a, b, best);
            }
            EXPECT_GT(best.share, 0.8) << "vertex " << v << " has a pixel close to it";
            samples.push_back(best);
        }
        return samples;
    }

    static void considerPixelsAround(const std::vector<double>& px, const std::vector<double>& py,
                                     const std::vector<double>& depth, unsigned int v, unsigned int a,
                                     unsigned int b, Sample& best) {
        const unsigned int corner[3] = {v, a, b};
        // Twice the signed area of (p, q, r) on the screen.
        const auto cross = [&](double x0, double y0, double x1, double y1, double x2, double y2) {
            return (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
        };
        const double area = cross(px[v], py[v], px[a], py[a], px[b], py[b]);
        if (std::abs(area) < 1.0) {
            return;
        }
        const int cx = static_cast<int>(std::floor(px[v]));
        const int cy = static_cast<int>(std::floor(py[v]));
        for (int y = cy - 6; y <= cy + 6; y++) {
            for (int x = cx - 6; x <= cx + 6; x++) {
                const double sx = x + 0.5, sy = y + 0.5;
                double screenShare[3];
                bool clear = true;
                for (int k = 0; k < 3; k++) {
                    const unsigned int p = corner[(k + 1) % 3], q = corner[(k + 2) % 3];
                    const double edge = cross(px[p], py[p], px[q], py[q], sx, sy);
                    screenShare[k] = edge / area;
                    const double length = std::hypot(px[q] - px[p], py[q] - py[p]);
                    clear = clear && screenShare[k] > 0.0 && std::abs(edge) / length >= 1.0;
                }
                if (!clear) {
                    continue;
                }
                double sum = 0.0;
                for (int k = 0; k < 3; k++) {
                    sum += screenShare[k] / depth[corner[k]];
                }
                const double share = screenShare[0] / depth[v] / sum;
                if (share > best.share) {
                    best.others[0] = a;
                    best.others[1] = b;
                    best.x = x;
                    best.y = y;
                    best.share = share;
                }
            }
        }
    }

    // Renders the view and checks it, then the display's colours, returning what disagrees (the first
    // few of each). Each sample's pixel must show its vertex's display colour: between the vertex and the
    // pixel the face's colour moves toward the other corners' by their share, so that share times how
    // far their colours lie from the vertex's, plus the byte rounding, is how far the pixel may be off.
    // Every vertex's display colour must be the colouring's colour of its weights.
    std::string mismatches(const std::vector<Sample>& samples, Colouring expected) {
        const host::RgbaImage image = snapshot();
        const LayersDisplay& display = manager.getDisplay();
        std::string found;
        int pictureCount = 0, displayCount = 0;
        for (const Sample& s : samples) {
            const rgba& own = *display.colors.get(s.vertex);
            const std::array<std::uint8_t, 4> pixel = image.portPixel(s.x, s.y);
            for (int k = 0; k < 3; k++) {
                const float spread =
                    std::max(std::abs(channel(*display.colors.get(s.others[0]), k) - channel(own, k)),
                             std::abs(channel(*display.colors.get(s.others[1]), k) - channel(own, k)));
                const double tolerance = (1.0 - s.share) * spread + 1.0 / 255.0;
                if (std::abs(pixel[k] / 255.0 - channel(own, k)) > tolerance && pictureCount++ < 4) {
                    found += "  vertex " + std::to_string(s.vertex) + " channel " + std::to_string(k) +
                             ": pixel (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ") shows " +
                             std::to_string(pixel[k] / 255.0) + ", the display " +
                             std::to_string(channel(own, k)) + " (tolerance " + std::to_string(tolerance) +
                             ")\n";
                }
            }
        }
        for (unsigned int v = 0; v < vertexCount; v++) {
            const rgba want = expected(*layer, v);
            const rgba& own = *display.colors.get(v);
            for (int k = 0; k < 3; k++) {
                if (std::abs(channel(own, k) - channel(want, k)) > 1e-5f && displayCount++ < 4) {
                    found += "  vertex " + std::to_string(v) + " channel " + std::to_string(k) +
                             ": the display has " + std::to_string(channel(own, k)) +
                             ", the colouring gives " + std::to_string(channel(want, k)) + "\n";
                }
            }
        }
        if (pictureCount + displayCount > 0) {
            found += "  (" + std::to_string(pictureCount) + " pixel and " + std::to_string(displayCount) +
                     " display channels off)\n";
        }
        return found;
    }

    MObject displayTransform, displayNode;
    SkinLayerManager manager;
    SkinLayer* layer = nullptr;
    PaintContext context;
    SurfaceNeighbourPointCloud cloud;
    BrushHandler handler;
};

TEST_F(DisplaySnapshotTest, EveryColouringShowsTheDisplaysColoursAtTheirVerticesBeforeAndAfterAStroke) {
    struct Case {
        const char* name;
        int paintTarget;
        WeightsDisplayMode mode;
        Colouring expected;
    };
    // Target or mode changes from each row to the next; for the mask and the dual-quaternion weights the
    // mode is one that would colour an influence differently.
    const Case cases[] = {
        {"all influences", 1, WeightsDisplayMode::allInfluences, mixOfInfluenceColours},
        {"current influence, grey", 1, WeightsDisplayMode::currentInfluence, greyOfInfluence},
        {"current influence, coloured", 1, WeightsDisplayMode::currentInfluenceColored, rampOfInfluence},
        {"mask", PAINT_TARGET_MASK, WeightsDisplayMode::allInfluences, maskColour},
        {"dual-quaternion weights", PAINT_TARGET_DQ, WeightsDisplayMode::currentInfluenceColored, greyOfDq},
    };
    const std::vector<Sample> samples = findSamples();
    ASSERT_EQ(samples.size(), 21u) << "three front vertices on each of rings 1 to 7";
    // The stroke's centre: the front vertex of the middle ring.
    unsigned int strokeCentre = 4 * RING;
    for (unsigned int v = 4 * RING; v < 5 * RING; v++) {
        if (MeshCache::current.points.get(v)->z > MeshCache::current.points.get(strokeCentre)->z) {
            strokeCentre = v;
        }
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer->setCurrPaintTarget(c.paintTarget);
        // What the paint tool does when the settings command changes the display settings.
        LayersDisplay::Settings settings = PaintSettings::global.displaySettings;
        settings.weightsDisplayMode = c.mode;
        manager.getDisplay().setSettings(settings);
        // From here on nothing but the draw override asks the display to recolour, and nothing but the
        // plug-in asks the host to fill the display mesh's buffers again.
        EXPECT_EQ(mismatches(samples, c.expected), "") << "shown";

        std::vector<rgba> before;
        for (const Sample& s : samples) {
            before.push_back(c.expected(*layer, s.vertex));
        }
        LayerWeightsChange stroke;
        paintAround(strokeCentre, stroke);
        int recoloured = 0;
        for (size_t i = 0; i < samples.size(); i++) {
            const rgba now = c.expected(*layer, samples[i].vertex);
            bool changed = false;
            for (int k = 0; k < 3; k++) {
                changed = changed || std::abs(channel(now, k) - channel(before[i], k)) > 0.1f;
            }
            recoloured += changed ? 1 : 0;
        }
        EXPECT_GE(recoloured, 3) << "the stroke changes what several sampled vertices show";
        EXPECT_EQ(mismatches(samples, c.expected), "") << "after a stroke";

        stroke.undo();
        EXPECT_EQ(mismatches(samples, c.expected), "") << "after undoing the stroke";
    }
}

} // namespace
