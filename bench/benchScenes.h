// Scenes shared by the benchmark suites, made through the host layer as the host's commands make them.
#pragma once

#include <host/application/Application.h>
#include <host/graph/Node.h>
#include <host/geometry/Primitives.h>
#include <host/skinning/SkinBinding.h>

#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>

#include <vector>

// A plane of side x side vertices over 20 x 20 units of the XZ plane, bound to a chain of numJoints
// joints along X with at most perVertex influences per vertex.
struct BoundPlaneScene {
    BoundPlaneScene(unsigned int side, unsigned int numJoints, unsigned int perVertex) {
        host::Application::instance().setConsoleEcho(false);
        MDagModifier modifier;
        transform = modifier.createNode("mesh");
        MObject parent;
        for (unsigned int j = 0; j < numJoints; ++j) {
            joints.push_back(parent.isNull() ? modifier.createNode("joint")
                                             : modifier.createNode("joint", parent));
            parent = joints.back();
        }
        modifier.doIt();
        shape = MFnDagNode(transform).child(0);
        host::nodeOf(shape)->setMeshGeometry(host::makePlane(20.0, 20.0, side - 1, side - 1));
        MFnTransform(joints[0]).setTranslation(MVector(-10, 0, 0), MSpace::kTransform);
        for (unsigned int j = 1; j < numJoints; ++j) {
            MFnTransform(joints[j]).setTranslation(MVector(20.0 / numJoints, 0, 0), MSpace::kTransform);
        }
        host::SkinBindOptions options;
        options.maxInfluences = perVertex;
        cluster = host::bindSkin(transform, joints, options, bind);
    }

    MDagModifier bind;
    MObject transform, shape, cluster;
    std::vector<MObject> joints;
};

// The 1000 x 1000 bound plane; `values` holds 0.25 for the first `perVertex` influences of every
// vertex, ready for MFnSkinCluster::setWeights.
struct BoundPlane : BoundPlaneScene {
    BoundPlane(unsigned int numJoints, unsigned int perVertex) : BoundPlaneScene(1000, numJoints, perVertex) {
        skin.setObject(cluster);
        shapePath = MDagPath::getAPathTo(shape);
        numVertices = MFnMesh(shapePath).numVertices();
        influenceIndices = MIntArray(perVertex, 0);
        for (unsigned int k = 0; k < perVertex; ++k) {
            influenceIndices[k] = static_cast<int>(k);
        }
        values = MDoubleArray(numVertices * perVertex, 0.25);
    }

    MFnSkinCluster skin;
    MDagPath shapePath;
    unsigned int numVertices = 0;
    MIntArray influenceIndices;
    MDoubleArray values;
};

// Made once per process, on first use.
inline BoundPlane& boundPlane(unsigned int numJoints, unsigned int perVertex) {
    static BoundPlane instance(numJoints, perVertex);
    return instance;
}
