// "closestJoint": binds each selected vertex of a layer rigidly to the nearest of a list of influences,
// nearness being measured to the bones the influences form with their child influences in the bind
// pose (influenceSegment.h says how).
#pragma once

#include "core/tools/influenceSegment.h"

#include <maya/MStatus.h>

#include <vector>

class LayerWeightsChange;
class SelectionWeight;
class SkinClusterInfo;
class SkinLayer;

// One segment per listed influence L and child C of L (see SkinClusterInfo::enumerateInfluenceChildren),
// from L's bind-pose pivot to C's; a point at L's pivot when L has no child influence. Appended in list
// order, then child order. Children that are not listed still shape their parent's bones.
void precalcInfluenceShapes(SkinClusterInfo& skinCluster, const std::vector<unsigned int>& influences,
                            std::vector<InfluenceSegment>& segments);

// For every vertex v of the layer, with s the selection weight of v and W the influence whose segment
// is nearest to v's position on the stack's input mesh (the bind pose; on a tie the earlier segment, so
// list order then child order): every weight w of v's row becomes (W's column ? 1 : 0) * s + (1 - s) * w,
// also for the layer's influences that are not listed. Listed influences the layer has no column for get
// one. The previous weights are recorded in change (which must observe the layer) and the changed
// vertices reported to the flattener.
//
// Refused with an error status carrying the reason, nothing changed or recorded: an empty list, a
// listed index that is not an influence of the stack's skin cluster (or a stack without one), an input
// mesh whose points cannot be read, or a vertex count other than the layer's or the selection's.
// Threads: main thread; the per-vertex part runs on the host's thread pool.
MStatus assignToClosestJoint(SkinLayer& layer, LayerWeightsChange& change,
                             const std::vector<unsigned int>& influences, const SelectionWeight& selection);
