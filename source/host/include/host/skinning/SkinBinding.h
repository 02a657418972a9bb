// Binding a mesh to joints, as the host's skinCluster command does: the shape's current geometry is
// kept in an intermediate copy ("<shape>Orig", intermediateObject on, under the same transform) that
// feeds a new skinCluster, whose output drives the shape. Each joint's worldMatrix[0] feeds matrix[i]
// (i its position in the list), bindPreMatrix[i] holds the joint's world inverse matrix at bind time,
// and the default weights fall off with the distance to the joints' bones (host/BindWeights.h).
#pragma once

#include <host/values/HostExport.h>

#include <maya/MDagModifier.h>
#include <maya/MDagPathArray.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <string>
#include <vector>

namespace host {

struct SkinBindOptions {
    unsigned int maxInfluences = 5;
    double dropoffRate = 4.0;
    int skinningMethod = 0;
    std::string name; // the skin cluster's name; the default node name when empty
};

// Makes every change through `modifier` and applies it (doIt): modifier.undoIt() takes the bind back.
// Returns the skin cluster node. Fails, leaving the scene as it was, for a mesh argument that is
// neither a mesh shape nor a transform above one, a shape that already has an input, no joints, a
// joint that is not a joint node or is listed twice, or bad options.
HOST_EXPORT MObject bindSkin(const MObject& meshTransformOrShape, const std::vector<MObject>& joints,
                                const SkinBindOptions& options, MDagModifier& modifier,
                                MStatus* status = nullptr);
HOST_EXPORT MObject bindSkin(const MDagPath& meshTransformOrShape, const MDagPathArray& joints,
                                const SkinBindOptions& options, MDagModifier& modifier,
                                MStatus* status = nullptr);

} // namespace host
