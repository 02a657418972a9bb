// The brush stroke engine: turns a stroke (begin, any number of stamps, end) into weight changes on one
// layer, recorded in one undo record.
//
// A stamp first collects the vertices it touches and raises, per vertex, the highest intensity and opacity
// any stamp of this stroke gave it (StrokeCache): painting the same spot again within a stroke never
// accumulates. replace, add and scale then recompute the touched vertices from the weights the layer had
// when the stroke began; smooth and sharpen work from the weights as they are before each iteration, so
// they do accumulate while the brush moves. After the kernels, the stamp is mirrored (when interactive
// mirroring is on) and flattened into the skin cluster.
//
// Calling order (main thread): startTool once per painted mesh; per stroke beginStroke, any number of
// collectStampRange + stamp pairs, endStroke. The kernels run on the host's thread pool inside stamp.
//
// The handler holds the manager, the neighbour cloud and the undo record it is given but owns none of
// them: the caller keeps them alive from beginStroke until the stroke's last stamp, and must not stamp a
// stroke whose layer may have left the stack (strokeLayerIsInStack says whether it still is).
#pragma once

#include "core/SkinLayer.h"
#include "core/paintcontext/PaintSettings.h"
#include "core/paintcontext/VectorMath.h"
#include "core/paintcontext/strokePreparation.h"
#include "core/transfer/MirrorOptions.h"
#include "core/vertexrange.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

class LayerWeightsChange;
class SelectionWeight;
class SkinLayerManager;
class SurfaceNeighbourPointCloud;

// Opacity of the brush at d = distance from the centre / radius (0 at the centre, 1 at the rim):
// solid 1; smooth 0.5 + 0.5 cos(pi d), reaching 0 at the rim; gaussian e^-(pi d)^2, about 0.00005 at
// the rim. A number that is no shape paints solid.
float brushOpacity(BrushShape shape, float d);
inline float brushOpacity(BrushShape shape, float distanceSquared, float radius) {
    return brushOpacity(shape, std::sqrt(distanceSquared) / radius);
}

// The change type of a stamp's vertices: dual-quaternion weights, the mask, or influence weights.
unsigned int calcStampChangeType(int paintTarget);

class BrushHandler {
public:
    struct StampInput {
        BrushProjectionMode projectionMode = BrushProjectionMode::surface;
        // With interactive mirroring, the first stamp decides which side is the source for the rest of
        // the stroke; otherwise every stamp decides from its own vertices.
        bool lockMirrorSide = false;
        // Surface brush: the sphere's centre and the vertices the surface walk starts from.
        VectorMath::vector centre;
        const int32_t* vertices = nullptr;
        size_t vertexCount = 0;
        // Screen brush: the painted volume.
        const VectorMath::ConicalFrustum* frustum = nullptr;
    };

    ApplyPaintValuesTask task;
    // The current stamp's vertices.
    VertexRange range;
    SkinLayerManager* manager = nullptr;
    SurfaceNeighbourPointCloud* cloud = nullptr;
    Transfer::MirrorOptions mirrorOptions;

    // Remembers both and sizes the stroke cache to the manager's vertex count.
    void startTool(SkinLayerManager& manager, SurfaceNeighbourPointCloud& cloud);

    // Begins a stroke on the manager's current layer and its paint target; without a manager or a
    // current layer the stroke is invalid.
    void beginStroke(LayerWeightsChange& change, const PaintModeSettings& settings);
    // Begins a stroke on the given layer of the manager and target. The stroke is invalid (its stamps do
    // nothing) when the mode needs a target and has none, or when it cannot paint the chosen list (a
    // list without values can only be replaced or added to). Throws StatusException for a mode outside
    // 1..5, before anything changes.
    void beginStroke(LayerWeightsChange& change, const PaintModeSettings& settings, SkinLayer& layer,
                     int paintTarget);

    // Fills `range` and raises the stroke cache for one stamp. positions[v] is vertex v's position for
    // brush distances (positionCount entries; vertices beyond them, the cloud or the cache are never
    // reached). Start vertices outside the mesh are skipped.
    void collectStampRange(const VectorMath::vector* positions, size_t positionCount, const StampInput& input,
                           const SelectionWeight& selection);

    // Applies the collected stamp: kernels, undo record, mirror, flatten. Nothing for an invalid stroke.
    void stamp();

    // Ends the stroke: later stamps do nothing until the next beginStroke.
    void endStroke();

    bool isStrokeValid() const { return task.validStroke; }
    // The stroke's layer is still in the manager it began in (a layer removed since, by a command or an
    // undo, must not be stamped).
    bool strokeLayerIsInStack() const;

private:
    void collectSurface(const VectorMath::vector* positions, size_t positionCount, const StampInput& input,
                        const SelectionWeight& selection);
    void collectScreen(const VectorMath::vector* positions, size_t positionCount,
                       const VectorMath::ConicalFrustum& frustum, const SelectionWeight& selection);
    void lockMirrorDirection();
    // The vertices of `range` this stroke has not recorded for undo yet (marking them recorded).
    const VertexRange& takeUnrecorded();

    // The layer's id at beginStroke, for strokeLayerIsInStack.
    int strokeLayerId = -1;
    // Per vertex: its values before the stroke are in the undo record.
    std::vector<uint8_t> recordedForUndo;
    VertexRange unrecorded;
};

// One stroke with one stamp over the whole selection of the layer's mesh: every vertex whose selection
// weight is at least 0.000001 gets the settings' intensity at an opacity equal to its selection weight
// (no brush shape, no settings opacity), mirrored when the settings ask for it, recorded in `change`.
void floodPaint(SkinLayer& layer, int paintTarget, const PaintModeSettings& settings, LayerWeightsChange& change);
