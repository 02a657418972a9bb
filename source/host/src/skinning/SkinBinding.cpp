// Binding a mesh to joints: see host/SkinBinding.h.

#include <host/dag/BuiltInNodes.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <host/skinning/BindWeights.h>
#include <host/skinning/SkinBinding.h>
#include <host/skinning/SkinClusterNode.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MPlug.h>

#include <algorithm>

namespace host {

namespace {

// Callers here drop the returned status and hand back a null MObject instead; the out parameter is
// how the reason reaches them, and it may be null.
MStatus failure(MStatus* status, const std::string& message) {
    const MStatus failed = Scene::fail("skinCluster bind: " + message, MStatus::kInvalidParameter);
    if (status != nullptr) {
        *status = failed;
    }
    return failed;
}

// The mesh shape itself, or the first non-intermediate mesh shape under a transform.
Node* meshShapeOf(Node* node) {
    if (node == nullptr) {
        return nullptr;
    }
    // A shape passed directly is accepted even when it is an intermediate object; only the search
    // under a transform filters those out.
    if (node->apiType() == MFn::kMesh) {
        return node;
    }
    if (!node->object().hasFn(MFn::kTransform)) {
        return nullptr;
    }
    for (Node* child : node->dagChildren()) {
        // Skipping intermediate shapes matters because a bind leaves one beside the skinned mesh:
        // the undeformed copy made by bindSkin hangs under the same transform.
        if (child->apiType() == MFn::kMesh && !MFnDagNode(child->object()).isIntermediateObject()) {
            return child;
        }
    }
    return nullptr;
}

MMatrix worldMatrixOf(Node& node) {
    return MDagPath::getAPathTo(node.object()).inclusiveMatrix();
}

// Points are row vectors here (p * world), so the translation sits in row 3 of the matrix.
MPoint positionOf(const MMatrix& world) {
    return MPoint(world[3][0], world[3][1], world[3][2]);
}

std::vector<float> worldPoints(const MeshGeometry& geometry, const MMatrix& world) {
    std::vector<float> points(geometry.pointArray().size());
    const float* source = geometry.points();
    // The bound k + 2 < size keeps the three reads inside the array: 6 floats give k = 0 and 3,
    // and an empty array gives no pass at all.
    for (std::size_t k = 0; k + 2 < points.size(); k += 3) {
        const MPoint p = MPoint(source[k], source[k + 1], source[k + 2]) * world;
        points[k] = static_cast<float>(p.x);
        points[k + 1] = static_cast<float>(p.y);
        points[k + 2] = static_cast<float>(p.z);
    }
    return points;
}

MObject attributeNamed(Node& node, const char* name) {
    return node.attributeObject(node.findAttribute(name));
}

} // namespace

MObject bindSkin(const MObject& meshTransformOrShape, const std::vector<MObject>& joints,
                 const SkinBindOptions& options, MDagModifier& modifier, MStatus* status) {
    Node* shape = meshShapeOf(nodeOf(meshTransformOrShape).get());
    // The parent is needed as well as the shape, since the undeformed copy is created under it.
    if (shape == nullptr || shape->dagParent() == nullptr) {
        failure(status, "the object is not a mesh or a transform above one");
        return MObject();
    }
    // inMesh is the plug the cluster's output gets connected to at the end, so a mesh that is
    // already driven, for example by an earlier bind, is refused.
    if (shape->incomingCovering(PlugPath(shape->findAttribute("inMesh"))) != nullptr) {
        failure(status, "the mesh '" + shape->name() + "' already has an input");
        return MObject();
    }
    if (joints.empty() || options.maxInfluences == 0 || options.skinningMethod < 0 ||
        options.skinningMethod > 2) {
        failure(status, "give at least one joint, at least one influence per vertex and a method 0 to 2");
        return MObject();
    }
    std::vector<Node*> jointNodes;
    for (const MObject& joint : joints) {
        Node* node = nodeOf(joint).get();
        // The position in jointNodes becomes the joint's logical index in the weights,
        // bindPreMatrix and matrix. A joint listed twice would get two indices for the same
        // motion, so it is refused along with null and non-joint nodes.
        if (node == nullptr || node->apiType() != MFn::kJoint ||
            std::find(jointNodes.begin(), jointNodes.end(), node) != jointNodes.end()) {
            failure(status, "every influence must be a different joint");
            return MObject();
        }
        jointNodes.push_back(node);
    }
    MStatus meshStatus;
    const auto geometry = shape->meshGeometry(&meshStatus);
    if (geometry == nullptr) {
        failure(status, "the mesh '" + shape->name() + "' has no geometry");
        return MObject();
    }

    // Default weights, from the world-space points and bones at bind time.
    std::vector<BindInfluence> influences(jointNodes.size());
    for (std::size_t i = 0; i < jointNodes.size(); ++i) {
        influences[i].logicalIndex = static_cast<unsigned int>(i);
        influences[i].position = positionOf(worldMatrixOf(*jointNodes[i]));
        // A joint gets one segment end per direct child joint: a branching joint with two child
        // joints has two, and a leaf joint has none and is described by its position alone.
        for (Node* child : jointNodes[i]->dagChildren()) {
            if (child->apiType() == MFn::kJoint) {
                influences[i].segmentEnds.push_back(positionOf(worldMatrixOf(*child)));
            }
        }
    }
    // The points go to world space because the joint positions above are in world space; distances
    // between the two would mean nothing otherwise.
    const std::vector<float> points = worldPoints(*geometry, worldMatrixOf(*shape));
    BindWeightSettings settings;
    settings.maxInfluences = options.maxInfluences;
    settings.dropoffRate = options.dropoffRate;
    SkinWeightTable weights;
    // The weights are computed before any node is made, so a failure up to here leaves the
    // caller's modifier as it was.
    const MStatus weighted = computeBindWeights(
        points.data(), static_cast<unsigned int>(geometry->vertexCount()), influences, settings, weights);
    if (!weighted) {
        failure(status, "could not compute the default weights");
        return MObject();
    }

    // The new nodes exist before doIt: give them their contents now.
    MStatus step;
    const MObject original = modifier.createNode("mesh", shape->dagParent()->object(), &step);
    // A DAG modifier makes DAG nodes only: the cluster joins the scene through an operation of its own.
    const std::shared_ptr<Node> clusterPointer =
        step ? currentScene().makeNode("skinCluster", &step) : nullptr;
    if (step) {
        // The lambda holds a shared pointer, so the cluster stays alive while the operation is
        // queued. It joins the scene only when the modifier runs.
        modifier.addOperation([clusterPointer](Journal& journal) {
            return currentScene().addNode(clusterPointer, nullptr, &journal);
        });
    }
    const MObject cluster = clusterPointer != nullptr ? clusterPointer->object() : MObject();
    if (!step) {
        failure(status, "could not create the nodes");
        return MObject();
    }
    Node& originalNode = *nodeOf(original);
    Node& clusterNode = *nodeOf(cluster);
    // The copy gets the geometry the shape holds now; it is what the cluster will deform, while
    // the visible shape receives the result.
    originalNode.setMeshGeometry(geometry);
    *skinWeightsOf(clusterNode) = std::move(weights);

    // A shape named "bodyShape" gets an undeformed sibling named "bodyShapeOrig".
    modifier.renameNode(original, MString((shape->name() + "Orig").c_str()));
    if (!options.name.empty()) {
        modifier.renameNode(cluster, MString(options.name.c_str()));
    }
    const std::shared_ptr<Node> keepOriginal = originalNode.pointer();
    const std::shared_ptr<Node> keepCluster = clusterNode.pointer();
    const int method = options.skinningMethod;
    std::vector<MMatrix> bindPreMatrices;
    for (Node* joint : jointNodes) {
        // The inverse of the joint's world matrix at bind time makes bindPreMatrix * matrix the
        // identity until the joint moves, so binding alone does not shift the mesh.
        bindPreMatrices.push_back(worldMatrixOf(*joint).inverse());
    }
    // Read now and captured by value, like the inverses above, so that the operation writes the
    // matrices of the bind pose whenever it runs.
    const MMatrix geometryMatrix = worldMatrixOf(*shape);
    // These values are set inside an operation, through its journal, and after the one that adds
    // the cluster to the scene. The shared pointers keep both nodes valid for the lambda.
    modifier.addOperation(
        [keepOriginal, keepCluster, method, bindPreMatrices, geometryMatrix](Journal& journal) {
            Scene& scene = currentScene();
            MStatus result =
                scene.setValue(*keepOriginal, PlugPath(dagAttributes().intermediateObject), 1.0, &journal);
            if (result) {
                result = scene.setValue(*keepCluster, PlugPath(skinClusterAttributes().geomMatrix),
                                        geometryMatrix, &journal);
            }
            if (result) {
                result = scene.setValue(*keepCluster, PlugPath(skinClusterAttributes().skinningMethod),
                                        static_cast<double>(method), &journal);
            }
            // The result test in the loop condition stops at the first failure, and that status is
            // what the operation reports.
            for (unsigned int i = 0; result && i < bindPreMatrices.size(); ++i) {
                result = scene.setValue(*keepCluster, PlugPath(skinClusterAttributes().bindPreMatrix, {i}),
                                        bindPreMatrices[i], &journal);
            }
            return result;
        });
    const SkinClusterAttributes& skin = skinClusterAttributes();
    // The chain is copy.outMesh to input[0].inputGeometry, then outputGeometry[0] to the shape's
    // inMesh. Both use element 0, since the cluster computes output k from input k.
    modifier.connect(MPlug(original, attributeNamed(originalNode, "outMesh")),
                     MPlug(cluster, clusterNode.attributeObject(skin.inputGeometry), {0u}));
    modifier.connect(MPlug(cluster, clusterNode.attributeObject(skin.outputGeometry), {0u}),
                     MPlug(shape->object(), attributeNamed(*shape, "inMesh")));
    // Index i has to match the one used for the weights and bindPreMatrix above; otherwise a joint
    // would move another joint's vertices.
    for (unsigned int i = 0; i < jointNodes.size(); ++i) {
        Node& joint = *jointNodes[i];
        modifier.connect(MPlug(joint.object(), joint.attributeObject(dagAttributes().worldMatrix), {0u}),
                         MPlug(cluster, clusterNode.attributeObject(skin.matrix), {i}));
    }
    const MStatus applied = modifier.doIt();
    if (status != nullptr) {
        *status = applied;
    }
    // If the modifier fails, the caller gets a null object and the modifier's own status, not one
    // made by failure().
    return applied ? cluster : MObject();
}

// Reduces the paths to their nodes and forwards. World matrices are then taken from the first path
// to each node, so the instance chosen by a path is not kept.
MObject bindSkin(const MDagPath& meshTransformOrShape, const MDagPathArray& joints,
                 const SkinBindOptions& options, MDagModifier& modifier, MStatus* status) {
    std::vector<MObject> jointObjects;
    for (unsigned int i = 0; i < joints.length(); ++i) {
        jointObjects.push_back(joints[i].node());
    }
    return bindSkin(meshTransformOrShape.node(), jointObjects, options, modifier, status);
}

} // namespace host
