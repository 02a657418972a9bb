// The display mesh of the paint tool: while a mesh is painted its skinned shape is hidden and this
// temporary shape (node type "vlm2MeshDisplay") is drawn in its place, fed by the skin cluster's output
// geometry and coloured per vertex by the painted stack's weight display. Its compute refreshes the
// shared mesh cache (MeshCache::current); MeshDisplayDrawOverride draws from that cache.
#pragma once

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

// Creates the transform "Velmora2_temp_display" with a display node under it, its "referenceMesh" fed
// by element 0 of the skin cluster's "outputGeometry", and tells the user interface. A failure is
// reported and returned, leaving nothing behind.
MStatus createDisplayNode(const MObject& skinCluster, MObject& transform, MObject& displayNode);
