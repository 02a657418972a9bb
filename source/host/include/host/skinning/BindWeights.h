// The default weights of a new bind, as the host's skinCluster command gives them with its "closest
// distance" method: each vertex is weighted towards the influences near it, falling off with distance.
//
// The distance of a vertex to an influence is its distance to the influence's bone: the segments from
// the joint to each of its child joints (the nearest one counts), or the joint's position when it has no
// child. Weights are proportional to 1 / distance^dropoffRate, computed as (nearest / distance)^dropoff
// so that far-away geometry neither overflows nor underflows. A vertex on one or more bones (distance
// 0) is shared equally by those influences. Only the maxInfluences largest weights are kept (ties go
// to the lower logical index), and they are normalised to sum 1.
#pragma once

#include <host/values/HostExport.h>

#include <host/skinning/SkinWeightTable.h>

#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <vector>

namespace host {

struct BindInfluence {
    unsigned int logicalIndex = 0;   // the influence's index in the skin cluster's matrix[] array
    MPoint position;                 // the joint's world position
    std::vector<MPoint> segmentEnds; // world positions of its child joints; empty for an end joint
};

struct BindWeightSettings {
    unsigned int maxInfluences = 5; // the host's default for -maximumInfluences
    double dropoffRate = 4.0;       // the host's default for -dropoffRate
};

// Fills `result` with one row per point of `points` (packed x, y, z, world space). Fails, leaving
// `result` unchanged, without influences, for a repeated logical index, a non-finite position or
// point, maxInfluences 0, or a dropoff rate that is not a positive finite number.
HOST_EXPORT MStatus computeBindWeights(const float* points, unsigned int numVertices,
                                          const std::vector<BindInfluence>& influences,
                                          const BindWeightSettings& settings, SkinWeightTable& result);

} // namespace host
