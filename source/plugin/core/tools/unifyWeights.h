// "unifyWeights": gives every connected patch of selected vertices of a layer one common weight
// distribution, the normalised average of the patch's rows.
#pragma once

#include <maya/MStatus.h>

class LayerWeightsChange;
class SelectionWeight;
class SkinLayer;

struct UnifyWeightsOptions {
    // How far the rows move toward their patch's average, in [0, 1]; scaled per vertex by the selection.
    float overallEffect = 1.0f;
    // All selected vertices form one patch, connected or not.
    bool singleClusterMode = false;
};

// A vertex counts as selected at a selection weight of 0.001 or more; patches are the groups of selected
// vertices connected through edges of the stack's input mesh (a vertex below the threshold separates
// them). Each patch sums its vertices' rows and normalises the sum to 1 (a patch whose rows are all zero
// keeps zeros); every selected vertex v then moves to it by t = selection(v) * overallEffect:
// w = average * t + (1 - t) * w. Only the layer's influence weights change; the previous ones of the
// selected vertices are recorded in change (which must observe the layer).
//
// A layer without influence weights or columns is left as it is (success). Refused with an error
// status, nothing changed: an input mesh that cannot be read or whose vertex count differs from the
// layer's or the selection's. Threads: main thread.
MStatus unifyWeights(SkinLayer& layer, LayerWeightsChange& change, const SelectionWeight& selection,
                     const UnifyWeightsOptions& options);
