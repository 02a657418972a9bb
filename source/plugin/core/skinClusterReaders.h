// Reading a skin cluster's weights into a layer: the opposite direction of skinClusterWriters.h, used
// when a layer starts from what the cluster holds.
#pragma once

#include <maya/MObject.h>

class SkinLayer;

// Reads the cluster's weights (and blend weights) into the layer, whose vertex count must be the mesh's.
// The layer's columns follow the cluster's "matrix" element order and hold exactly the cluster's weights
// afterwards; values of vertices beyond the mesh and of unknown influence indices are skipped with a
// warning.
void readSkinClusterWeights(const MObject& skinCluster, SkinLayer& layer);
