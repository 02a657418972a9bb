// Mirroring and transferring layer weights on planes of about 100k vertices bound to 16 joints along X,
// 8 non-zero weights per vertex.
//  - MirroredUpdate: a layer with a live mirror effect edited at 2,000 scattered vertices, through one
//    flattening pass (the mirrored copy is refreshed at the edited vertices and their mirror partners,
//    then both are mixed and written), beside the same pass on a layer without the effect;
//  - MirrorLayer: one whole-layer mirror (positive to negative) onto itself, in place;
//  - TransferLayers: a three-layer stack onto another plane of the same size placed elsewhere (closest
//    point), associations included, beside building the associations alone.
#include "core/SkinLayerManager.h"
#include "core/flattener.h"
#include "core/pluginHooks.h"
#include "core/transfer/transfer.h"

#include <host/application/Application.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Node.h>
#include <host/skinning/SkinBinding.h>

#include <maya/MDagModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>
#include <maya/MSelectionList.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr unsigned int NUM_JOINTS = 16;
constexpr unsigned int USED_PER_VERTEX = 8;
// Must stay well below SIDE * SIDE, because the scene draws random vertices until it holds this
// many different ones.
constexpr unsigned int EDITED_VERTICES = 2000;
constexpr unsigned int SIDE = 317; // 100,489 vertices

// One plane bound to the joint chain, with a manager of its own.
struct Plane {
    // Order matters: a mesh created without a parent comes with a transform, and that transform is
    // what createNode returns, so the shape is fetched as its child once doIt has run. Geometry
    // and placement are set before the bind, which therefore sees the plane where it will stay.
    Plane(const std::vector<MObject>& joints, const MVector& offset) {
        MDagModifier modifier;
        transform = modifier.createNode("mesh");
        modifier.doIt();
        shape = MFnDagNode(transform).child(0);
        // makePlane counts faces, not vertices, along each side: 316 faces give the 317 vertices
        // of SIDE.
        host::nodeOf(shape)->setMeshGeometry(host::makePlane(20.0, 20.0, SIDE - 1, SIDE - 1));
        MFnTransform(transform).setTranslation(offset, MSpace::kTransform);
        host::SkinBindOptions options;
        options.maxInfluences = USED_PER_VERTEX;
        cluster = host::bindSkin(transform, joints, options, bind);
        manager = makeManager();
    }

    // Returns a new manager on this plane's mesh and cluster, owned by the caller and separate
    // from the `manager` member. TransferLayers calls it again for each iteration to get a
    // destination of its own.
    std::unique_ptr<SkinLayerManager> makeManager() const {
        auto made = std::make_unique<SkinLayerManager>();
        made->setTargetMesh(shape);
        made->setSkinCluster(cluster);
        return made;
    }

    MDagModifier bind;
    MObject transform, shape, cluster;
    // Declared last, so it is destroyed before the handles and the bind modifier above.
    std::unique_ptr<SkinLayerManager> manager;
};

// Influences `first` .. first + 7 at 1/8 each, the window sliding along X.
void fillLayer(SkinLayer& layer, unsigned int shift) {
    InfluenceWeightsMap& map = layer.influenceWeightList;
    map.reserveInfluenceMappingMemory(NUM_JOINTS, false);
    for (unsigned int j = 0; j < NUM_JOINTS; ++j) {
        map.addInfluenceMapping(j);
    }
    for (unsigned int v = 0; v < map.getNumVerts(); ++v) {
        // The window can start at 0 to 8, so first + 7 never passes influence 15. In column 100,
        // 100 * 9 / 317 gives 2; with a shift of 3 the window starts at 5 and covers influences 5
        // to 12. The outer modulo wraps a shifted start: column 316 gives 8, and 8 + 3 becomes 2.
        const unsigned int first = ((v % SIDE) * (NUM_JOINTS - USED_PER_VERTEX + 1) / SIDE + shift) %
                                   (NUM_JOINTS - USED_PER_VERTEX + 1);
        Weight* row = map.getVertWeights(v);
        for (unsigned int i = 0; i < USED_PER_VERTEX; ++i) {
            row[first + i] = 1.0f / USED_PER_VERTEX;
        }
    }
}

SkinLayer& addLayer(SkinLayerManager& manager, unsigned int shift) {
    // Lives until the function returns, so its destructor runs after the layer has been parented,
    // filled and reported as changed.
    FlushUpdates flush(manager);
    SkinLayer& layer = *manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
    layer.setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
    fillLayer(layer, shift);
    // fillLayer writes through raw row pointers, so the change is reported here explicitly, once
    // all rows are in place.
    layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
    return layer;
}

struct TransferScene {
    TransferScene() {
        host::Application::instance().setConsoleEcho(false);
        PluginHooks::install();
        MDagModifier modifier;
        MObject parent;
        for (unsigned int j = 0; j < NUM_JOINTS; ++j) {
            // Each joint is the child of the one before, so the translations set below are local
            // and add up along the chain.
            joints.push_back(parent.isNull() ? modifier.createNode("joint") : modifier.createNode("joint", parent));
            parent = joints.back();
        }
        modifier.doIt();
        MFnTransform(joints[0]).setTranslation(MVector(-9.375, 0, 0), MSpace::kTransform);
        for (unsigned int j = 1; j < NUM_JOINTS; ++j) {
            MFnTransform(joints[j]).setTranslation(MVector(1.25, 0, 0), MSpace::kTransform);
        }
        // Joint j sits at -9.375 + 1.25 j: joint 15 - j is its mirror image.
        for (unsigned int j = 0; j < NUM_JOINTS; ++j) {
            // Running over all 16 joints enters each pair in both directions: 3 to 12 and, later,
            // 12 to 3. With joint 3 at -5.625 and joint 12 at 5.625, the two do mirror each other.
            pairs.add(j, NUM_JOINTS - 1 - j);
            identity.add(j, j);
        }

        mirrored = std::make_unique<Plane>(joints, MVector(0, 0, 0));
        mirrored->manager->getMirrorConfiguration().influencesMapping.copyFrom(pairs);
        mirroredLayer = &addLayer(*mirrored->manager, 0);
        // Starts from the layer's current options, so only mirrorWeights differs when they are set
        // again.
        Transfer::MirrorOptions effect = mirroredLayer->getEffects().mirrorOptions;
        effect.mirrorWeights = true;
        mirroredLayer->getEffects().setMirrorOptions(effect);

        // Same geometry, joints and weights as the mirrored plane, which makes it the baseline for
        // MirroredUpdate. MirrorLayer later rewrites this layer in place.
        plain = std::make_unique<Plane>(joints, MVector(0, 0, 0));
        plainLayer = &addLayer(*plain->manager, 0);

        source = std::make_unique<Plane>(joints, MVector(0, 0, 0));
        for (unsigned int k = 0; k < 3; ++k) {
            // Shifts of 0, 3 and 6 give every vertex a different window in each of the three
            // layers.
            addLayer(*source->manager, k * 3);
        }
        // The sideways offsets are smaller than half a face (20 / 316 is about 0.063), so closest
        // points fall inside faces instead of on source vertices. Its own manager gets no layers.
        destination = std::make_unique<Plane>(joints, MVector(0.013, 0.5, -0.021));

        std::mt19937 random(7);
        const unsigned int vertices = mirrored->manager->getMeshVertCount();
        std::uniform_int_distribution<unsigned int> vertex(0, vertices - 1);
        // Counts distinct vertices, not draws: a vertex drawn twice does not enlarge the range, so
        // another is drawn.
        while (edited.size() < EDITED_VERTICES) {
            edited.addVertex(vertex(random));
        }
        edited.changeType = VertexRange::CHANGE_TYPE_WEIGHTS;
        edited.rebuildSortedCache();
        all.setToAllVerts(vertices);
        all.changeType = VertexRange::CHANGE_TYPE_WEIGHTS;
        clusterName = MFnDependencyNode(source->cluster).name();
    }

    // Looks the source cluster up by name and compares the result with the stored object, so
    // another node that has taken the name does not count. This one cluster stands for the whole
    // scene.
    bool isAlive() const {
        MSelectionList list;
        MObject found;
        return list.add(clusterName) && list.getDependNode(0, found) && found == source->cluster;
    }

    std::vector<MObject> joints;
    Transfer::InfluencesMapping pairs, identity;
    std::unique_ptr<Plane> mirrored, plain, source, destination;
    SkinLayer* mirroredLayer = nullptr;
    SkinLayer* plainLayer = nullptr;
    VertexRange edited, all;
    MString clusterName;
};

TransferScene& scene() {
    static std::unique_ptr<TransferScene> instance;
    if (instance == nullptr || !instance->isAlive()) {
        // Destroys the old scene before the new one is built; assignment alone would keep both
        // alive during construction.
        instance.reset();
        instance = std::make_unique<TransferScene>();
    }
    return *instance;
}

void MirroredUpdate(benchmark::State& state) {
    TransferScene& s = scene();
    const bool withEffect = state.range(0) != 0;
    SkinLayer& layer = withEffect ? *s.mirroredLayer : *s.plainLayer;
    for (auto _ : state) {
        // No weight is altered: the vertices are only reported as changed, again in each
        // iteration, so that every pass has the same edit to process.
        layer.vertexRangeChanged(s.edited);
        layer.getManager().getFlattener().applyChanges();
    }
    state.SetLabel(withEffect ? "with mirror effect" : "baseline: same pass, no effect");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * EDITED_VERTICES);
}
BENCHMARK(MirroredUpdate)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void MirrorLayer(benchmark::State& state) {
    TransferScene& s = scene();
    Transfer::MirrorOptions options;
    options.direction = Transfer::MirrorOptions::positiveToNegative;
    options.mirrorWeights = true;
    s.plain->manager->getMirrorConfiguration().influencesMapping.copyFrom(s.pairs);
    // Builds the vertex associations before the loop, keeping their cost out of the timing.
    s.plain->manager->getMirrorConfiguration().ensureVertexMirrorCache();
    for (auto _ : state) {
        Transfer::mirrorLayer(*s.plainLayer, s.all, nullptr, options);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * s.all.size());
}
BENCHMARK(MirrorLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

void TransferLayers(benchmark::State& state) {
    TransferScene& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        // A new manager per iteration keeps transferred layers from piling up. Its creation and
        // destruction are untimed, and the pointers in `created` are not used after the reset.
        std::unique_ptr<SkinLayerManager> destination = s.destination->makeManager();
        std::vector<SkinLayer*> created;
        state.ResumeTiming();
        Transfer::transferLayers(*s.source->manager, *destination, Transfer::CLOSEST_POINT, s.identity, created);
        state.PauseTiming();
        destination.reset();
        state.ResumeTiming();
    }
    // Counts each vertex once per iteration, although three layers are transferred.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * s.all.size());
}
BENCHMARK(TransferLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

void TransferAssociationsOnly(benchmark::State& state) {
    TransferScene& s = scene();
    MMatrix sourceMatrix, destinationMatrix;
    s.source->manager->getOutputMeshTransform(sourceMatrix);
    s.destination->manager->getOutputMeshTransform(destinationMatrix);
    for (auto _ : state) {
        // Uses the same meshes and mode as TransferLayers, so the difference between the two times
        // is roughly the cost of moving the layers. The table is also destroyed within the timed
        // region.
        Transfer::VertexTransferAssociations associations;
        associations.initVertexTransferFrom(s.source->manager->getInputMesh(), s.destination->manager->getInputMesh(),
                                            false, sourceMatrix, destinationMatrix, VelmoraGlobal::X,
                                            Transfer::CLOSEST_POINT);
        benchmark::DoNotOptimize(associations.vertices.data());
    }
    state.SetLabel("baseline: the associations of TransferLayers alone");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * s.all.size());
}
BENCHMARK(TransferAssociationsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
