/*
 * Gathers the vertices a brush stamp touches, keeps each one's strongest intensity and opacity of
 * the stroke, and runs the paint kernels over them. beginStroke fills the shared task (layer,
 * settings, target list, neighbour graph) that the collecting, kernel and mirror steps read;
 * collectStampRange then fills range and stamp consumes it. task.validStroke gates both, so a
 * refused stroke passes through them without changing the layer. startTool has to come first,
 * because it sizes the per-vertex arrays the later steps index. floodPaint drives the same
 * sequence with a single stamp, but fills range and cache itself.
 */
#include "core/paintcontext/BrushHandler.h"

#include "core/SelectionWeight.h"
#include "core/SkinLayerManager.h"
#include "core/SkinLayerUndoRedo.h"
#include "core/flattener.h"
#include "core/paintcontext/SurfaceNeighbourPointCloud.h"
#include "core/threading2.h"
#include "core/transfer/LocalMirrorConfiguration.h"
#include "core/transfer/transfer.h"

#include <maya/MGlobal.h>

#include <algorithm>
#include <cmath>

namespace {

// Below this a vertex is not painted (compared in double, as the opacity product is formed).
constexpr double MIN_OPACITY = 0.000001;

// The selection weight of v; 0 for a vertex the selection does not cover.
float selectionWeightOf(const SelectionWeight& selection, unsigned int v) {
    if (selection.allVerts()) {
        return 1.0f;
    }
    return v < selection.weights.size ? *selection.weights.get(v) : 0.0f;
}

// Raises the stroke's maxima at v; true when either rose.
bool raiseMaxima(StrokeCache& cache, unsigned int v, float intensity, float opacity) {
    // The comparisons are strict, so an equal value is no rise: with 0.5 cached, an opacity of 0.5
    // or 0.3 returns false and 0.8 returns true. collectSurface relies on this to leave out
    // vertices whose result would not change.
    bool rose = false;
    if (cache.strokeIntensity[v] < intensity) {
        cache.strokeIntensity[v] = intensity;
        rose = true;
    }
    if (cache.strokeOpacity[v] < opacity) {
        cache.strokeOpacity[v] = opacity;
        rose = true;
    }
    return rose;
}

// Borrows the cloud's arrays without copying them, so the graph holds only while the cloud lives
// and its vectors are not resized. Offsets need one entry more than there are vertices, to bound
// the last vertex's neighbours; a cloud that breaks this, or has no vertices, yields a
// default-constructed graph.
NeighbourGraph graphOf(const SurfaceNeighbourPointCloud& cloud) {
    NeighbourGraph graph;
    if (cloud.vertexCount == 0 || cloud.offsets.size() != static_cast<size_t>(cloud.vertexCount) + 1) {
        return graph;
    }
    graph.offsets = cloud.offsets.data();
    graph.neighbours = cloud.neighbours.data();
    graph.weights = cloud.neighbourWeights.data();
    graph.vertexCount = cloud.vertexCount;
    return graph;
}

// Run by the thread pool on one piece of the stamp's range at a time. A null weightList means the
// stroke paints influence weights, the same convention beginStroke and stamp use.
void applyKernelsOnSubrange(const VertexSubrange& subrange, ApplyPaintValuesTask& task) {
    if (task.weightList != nullptr) {
        WeightList::apply(subrange, task);
    } else {
        Influences::apply(subrange, task);
    }
}

} // namespace

// At half the radius smooth gives 0.5, gaussian about 0.085 and solid 1. Callers keep d within 0
// to 1: past the rim the cosine climbs again, so smooth at d = 1.5 would be back at 0.5.
float brushOpacity(BrushShape shape, float d) {
    switch (shape) {
    case BrushShape::smooth:
        return static_cast<float>(0.5 + 0.5 * std::cos(3.141592653589793 * static_cast<double>(d)));
    case BrushShape::gaussian: {
        const double x = 3.14159 * static_cast<double>(d);
        return static_cast<float>(std::pow(2.71828182846, -(x * x)));
    }
    case BrushShape::solid:
    default:
        return 1.0f;
    }
}

unsigned int calcStampChangeType(int paintTarget) {
    if (paintTarget == PAINT_TARGET_DQ) {
        return VertexRange::CHANGE_TYPE_DQ;
    }
    if (paintTarget == PAINT_TARGET_MASK) {
        return VertexRange::CHANGE_TYPE_MASK;
    }
    return VertexRange::CHANGE_TYPE_WEIGHTS;
}

void BrushHandler::startTool(SkinLayerManager& manager_, SurfaceNeighbourPointCloud& cloud_) {
    manager = &manager_;
    cloud = &cloud_;
    const unsigned int vertexCount = manager_.getMeshVertCount();
    task.cache.strokeIntensity.assign(vertexCount, 0.0f);
    task.cache.strokeOpacity.assign(vertexCount, 0.0f);
    recordedForUndo.assign(vertexCount, 0);
    // The maxima and undo marks of an earlier stroke were just wiped, so that stroke must not go
    // on; stamps need a new beginStroke.
    task.validStroke = false;
}

// The paint target is read once here and kept as a number in the task, so choosing another target
// on the layer during the stroke does not redirect later stamps.
void BrushHandler::beginStroke(LayerWeightsChange& change, const PaintModeSettings& settings) {
    SkinLayer* layer = manager != nullptr ? manager->getCurrentLayer() : nullptr;
    if (layer == nullptr) {
        task.validStroke = false;
        return;
    }
    beginStroke(change, settings, *layer, layer->getCurrPaintTarget());
}

void BrushHandler::beginStroke(LayerWeightsChange& change, const PaintModeSettings& settings, SkinLayer& layer,
                               int paintTarget) {
    // A number that is no mode is refused here, before anything changes.
    const PaintMode mode = PaintKernels::checkedPaintMode(static_cast<int>(settings.mode));
    const bool recache = mode == PaintMode::smooth || mode == PaintMode::sharpen;
    // Dropped before the checks below, so that an early return cannot leave the previous stroke
    // open for stamping.
    task.validStroke = false;
    // The per-vertex arrays were sized for this manager's mesh, so a layer of another manager is
    // refused.
    if (manager == nullptr || cloud == nullptr || &layer.getManager() != manager) {
        return;
    }
    if (!recache && !SkinLayer::isValidTarget(paintTarget)) {
        return;
    }

    change.setLayer(layer);
    std::fill(task.cache.strokeIntensity.begin(), task.cache.strokeIntensity.end(), 0.0f);
    std::fill(task.cache.strokeOpacity.begin(), task.cache.strokeOpacity.end(), 0.0f);
    // The marks belong to one undo record. Left set from the previous stroke, they would keep this
    // stroke's old values out of its own record.
    std::fill(recordedForUndo.begin(), recordedForUndo.end(), uint8_t{0});

    task.paintTarget = paintTarget;
    task.layer = &layer;
    task.settings = settings;
    // Zero or negative counts become 1, so the kernel loop in stamp runs at least once.
    task.settings.iterations = std::max(1, settings.iterations);
    task.change = &change;
    task.neighbours = graphOf(*cloud);
    task.redistributeRemovedWeight = settings.redistributeRemovedWeight;
    task.influencesLimit = settings.influencesLimit;
    task.recacheEachIteration = recache;
    // For any target other than the mask and dual-quaternion weights this stays null, which
    // selects the influence kernels, the influence undo path and influence mirroring.
    task.weightList = paintTarget == PAINT_TARGET_MASK ? &layer.maskWeights
                      : paintTarget == PAINT_TARGET_DQ ? &layer.dqWeights
                                                       : nullptr;
    // The previous-weights copies keep their memory from stroke to stroke: replace, add and scale copy
    // everything below, smooth and sharpen refresh what each iteration reads (a copy of another shape
    // is replaced whole).
    strokeLayerId = layer.getId();

    task.validStroke = task.weightList != nullptr ? WeightList::prepareStroke(task) : Influences::prepareStroke(task);
    // Taken once, before the first stamp. A later copy would contain the stroke's own changes, and
    // overlapping stamps would then build on each other.
    if (!recache) {
        cachePrevWeights(task);
    }

    // Rebuilt for each stroke, so a direction locked by the previous one does not carry over. Just
    // one of the three mirror flags is set, matching the list being painted.
    mirrorOptions = Transfer::MirrorOptions();
    mirrorOptions.mirrorWeights = task.weightList == nullptr;
    mirrorOptions.mirrorMask = paintTarget == PAINT_TARGET_MASK;
    mirrorOptions.mirrorDq = paintTarget == PAINT_TARGET_DQ;
    mirrorOptions.direction = Transfer::MirrorOptions::guess;
    if (task.validStroke && task.settings.interactiveMirror &&
        !manager->getMirrorConfiguration().influencesMapping.isInitialized()) {
        // Said once per stroke rather than once per stamp.
        MGlobal::displayWarning("Velmora: no influence pairs are configured for mirroring, so this stroke is "
                                "not mirrored; configure them with the layers command first");
        // Only the task's copy of the settings is changed; the caller's settings still ask for
        // mirroring at the next stroke.
        task.settings.interactiveMirror = false;
    }
}

bool BrushHandler::strokeLayerIsInStack() const {
    // Never reads through task.layer, so the answer also holds when that layer has been destroyed.
    // Comparing the address as well as the id rejects another layer object found under the same
    // id.
    return manager != nullptr && task.layer != nullptr && manager->getLayerByID(strokeLayerId) == task.layer;
}

void BrushHandler::collectStampRange(const VectorMath::vector* positions, size_t positionCount,
                                     const StampInput& input, const SelectionWeight& selection) {
    // Cleared before the checks, so after a refused or empty collection stamp finds no vertices
    // and returns instead of reapplying the previous range.
    range.reset();
    if (!task.validStroke || positions == nullptr) {
        return;
    }
    if (input.projectionMode == BrushProjectionMode::screen) {
        if (input.frustum != nullptr) {
            collectScreen(positions, positionCount, *input.frustum, selection);
        }
    } else {
        collectSurface(positions, positionCount, input, selection);
    }
    // Has to follow the collection, since the side is judged from the collected vertices, and
    // precede stamp, which passes the direction to the mirror step.
    if (input.lockMirrorSide) {
        lockMirrorDirection();
    }
}

void BrushHandler::collectSurface(const VectorMath::vector* positions, size_t positionCount,
                                  const StampInput& input, const SelectionWeight& selection) {
    // The visitor indexes positions and cache with vertices from the cloud, so the smallest count
    // bounds them all: 100 positions, 80 cache entries and 90 cloud vertices give 80.
    const size_t limit = std::min({positionCount, task.cache.strokeIntensity.size(),
                                   static_cast<size_t>(cloud->vertexCount)});
    // Clamped before squaring; otherwise a radius of -2 would square to 4 and paint like a radius
    // of 2.
    const float radius = std::max(0.0f, static_cast<float>(task.settings.brushRadius));
    const float radiusSquared = radius * radius;
    const PaintModeSettings& settings = task.settings;
    // Smooth and sharpen build on the current weights, so passing over a vertex again has an
    // effect even when its maxima do not rise.
    const bool addEveryReached = task.recacheEachIteration;

    const auto visitor = [&](unsigned int v) {
        if (v >= limit) {
            return false;
        }
        const float distanceSquared = VectorMath::lengthSquared(positions[v] - input.centre);
        // Negated rather than written as a greater-than test, so that a NaN distance is rejected
        // too.
        if (!(distanceSquared <= radiusSquared)) {
            return false;
        }
        const double opacity = static_cast<double>(brushOpacity(settings.brushShape, distanceSquared, radius)) *
                               settings.opacity * selectionWeightOf(selection, v);
        // A vertex inside the sphere that is too faint or unselected still returns true, unlike
        // one beyond the radius. The negated test also catches NaN: with radius 0 a vertex at the
        // centre gives d = 0/0, and smooth and gaussian then paint nothing.
        if (!(opacity >= MIN_OPACITY)) {
            return true;
        }
        // raiseMaxima stands on the left so that it runs in every mode. With the operands swapped,
        // smooth and sharpen would skip it and the cache would stay at zero.
        if (raiseMaxima(task.cache, v, settings.intensity, static_cast<float>(opacity)) || addEveryReached) {
            range.addVertex(v);
        }
        return true;
    };

    // Reset once per stamp rather than per start vertex, so the walks from all starts share one
    // iterator state.
    cloud->resetIterator();
    for (size_t i = 0; i < input.vertexCount; i++) {
        const int32_t start = input.vertices[i];
        if (start >= 0 && static_cast<size_t>(start) < limit) {
            cloud->iterate(static_cast<unsigned int>(start), visitor);
        }
    }
}

// Tests each vertex against the volume instead of walking the surface, so separate parts of the
// mesh are reached without start vertices and the cloud's size plays no part in the limit.
void BrushHandler::collectScreen(const VectorMath::vector* positions, size_t positionCount,
                                 const VectorMath::ConicalFrustum& frustum, const SelectionWeight& selection) {
    const size_t limit = std::min(positionCount, task.cache.strokeIntensity.size());
    const PaintModeSettings& settings = task.settings;
    for (size_t i = 0; i < limit; i++) {
        float d = 0.0f;
        if (!frustum.contains(positions[i], d)) {
            continue;
        }
        const auto v = static_cast<unsigned int>(i);
        const double opacity = static_cast<double>(brushOpacity(settings.brushShape, d)) * settings.opacity *
                               selectionWeightOf(selection, v);
        if (!(opacity >= MIN_OPACITY)) {
            continue;
        }
        // The result is ignored: a vertex in the volume joins the range even when its maxima stay
        // as they were.
        raiseMaxima(task.cache, v, settings.intensity, static_cast<float>(opacity));
        range.addVertex(v);
    }
}

void BrushHandler::lockMirrorDirection() {
    // Only a mirrored stroke needs a side, and only a stamp that touched something can tell it.
    if (mirrorOptions.direction != Transfer::MirrorOptions::guess || !task.settings.interactiveMirror ||
        range.empty()) {
        return;
    }
    Transfer::LocalMirrorConfiguration& configuration = manager->getMirrorConfiguration();
    configuration.ensureVertexMirrorCache();
    range.rebuildSortedCache();
    // Once this leaves guess, the check at the top returns early for later stamps. A stroke that
    // begins on the positive side and crosses the middle therefore keeps mirroring positive to
    // negative.
    mirrorOptions.direction = Transfer::isRangeOnPositiveSide(range, configuration.vertexMapping)
                                  ? Transfer::MirrorOptions::positiveToNegative
                                  : Transfer::MirrorOptions::negativeToPositive;
}

// Returns a reference to either range or unrecorded, so the result holds only until one of them is
// changed. With range {3, 4, 5} and 4 already recorded it returns {3, 5}; when nothing was
// recorded yet it hands back range itself and spares the copy.
const VertexRange& BrushHandler::takeUnrecorded() {
    unrecorded.reset();
    unrecorded.changeType = range.changeType;
    bool allNew = true;
    range.forEach([&](unsigned int v) {
        if (v < recordedForUndo.size() && recordedForUndo[v] != 0) {
            allNew = false;
        }
    });
    if (allNew) {
        range.forEach([&](unsigned int v) {
            if (v < recordedForUndo.size()) {
                recordedForUndo[v] = 1;
            }
        });
        return range;
    }
    range.forEach([&](unsigned int v) {
        if (v < recordedForUndo.size() && recordedForUndo[v] == 0) {
            recordedForUndo[v] = 1;
            unrecorded.addVertex(v);
        }
    });
    unrecorded.rebuildSortedCache();
    return unrecorded;
}

void BrushHandler::stamp() {
    if (!task.validStroke || range.empty()) {
        return;
    }
    VLM_ASSERT(task.layer != nullptr && manager != nullptr);
    // Lives until stamp returns, so its scope covers the kernels and the mirroring alike.
    FlushUpdates flush(*manager);
    SkinLayer& layer = *task.layer;
    // Set before takeUnrecorded, which copies the change type to the range it builds.
    range.changeType = calcStampChangeType(task.paintTarget);
    if (range.isIndexed() && range.size() == manager->getMeshVertCount()) {
        // A stamp over the whole mesh: the range form walks it in order without a member list.
        const unsigned int changeType = range.changeType;
        range.setToAllVerts(manager->getMeshVertCount());
        range.changeType = changeType;
    }
    range.rebuildSortedCache();

    // The undo record keeps each vertex's values from before the stroke first touched it: a vertex
    // already recorded by an earlier stamp is not recorded again.
    const VertexRange& fresh = takeUnrecorded();
    // Recording comes before the kernels because they overwrite the values the record has to keep.
    if (task.weightList != nullptr) {
        auto& record = task.paintTarget == PAINT_TARGET_MASK ? task.change->maskChange : task.change->dqWeightsChange;
        WeightList::prepare(layer, *task.weightList, fresh, record);
    } else if (!fresh.empty()) {
        Influences::prepare(fresh, task);
    }

    for (int32_t iteration = 0; iteration < task.settings.iterations; iteration++) {
        // Lets the second iteration start from what the first one wrote. The other modes do not
        // refresh, so each of their iterations starts from the copy made at beginStroke.
        if (task.recacheEachIteration) {
            cachePrevWeightsAround(task, range);
        }
        ParallelVertexRange2::run(applyKernelsOnSubrange, range, task);
    }
    layer.vertexRangeChanged(range);

    if (task.settings.interactiveMirror) {
        // Receives the undo record because mirroring writes to vertices outside range, which the
        // recording above did not cover.
        Transfer::mirrorLayer(layer, range, task.change, mirrorOptions);
    }
}

void BrushHandler::endStroke() {
    // Only the flag falls; range, maxima and pointers stay in place until the next stroke replaces
    // them.
    task.validStroke = false;
}

void floodPaint(SkinLayer& layer, int paintTarget, const PaintModeSettings& settings, LayerWeightsChange& change) {
    SkinLayerManager& manager = layer.getManager();
    FlushUpdates flush(manager);
    // Declared before the handler, which keeps a pointer to it, so the cloud is destroyed after
    // the handler.
    SurfaceNeighbourPointCloud cloud;
    cloud.init(manager.getInputMesh());
    SelectionWeight selection;
    selection.init(manager.getTargetMesh());

    BrushHandler handler;
    handler.startTool(manager, cloud);
    handler.beginStroke(change, settings, layer, paintTarget);
    if (!handler.isStrokeValid()) {
        return;
    }
    // Skips collectStampRange, which would need positions and a brush shape, and writes the cache
    // directly. This has to follow beginStroke, which zeroes it.
    StrokeCache& cache = handler.task.cache;
    const auto vertexCount = static_cast<unsigned int>(cache.strokeIntensity.size());
    if (selection.allVerts()) {
        handler.range.setToAllVerts(vertexCount);
        std::fill(cache.strokeIntensity.begin(), cache.strokeIntensity.end(), settings.intensity);
        std::fill(cache.strokeOpacity.begin(), cache.strokeOpacity.end(), 1.0f);
    } else {
        for (unsigned int v = 0; v < vertexCount; v++) {
            const float weight = selectionWeightOf(selection, v);
            if (static_cast<double>(weight) >= MIN_OPACITY) {
                handler.range.addVertex(v);
                cache.strokeIntensity[v] = settings.intensity;
                // A vertex with selection weight 0.4 is painted at opacity 0.4. Vertices below the
                // threshold keep the zeros from beginStroke and stay out of the range; if none
                // qualifies, stamp does nothing.
                cache.strokeOpacity[v] = weight;
            }
        }
    }
    handler.stamp();
    handler.endStroke();
}
