// A real host scene for layer stack tests: a cylinder around Y from -2 to 2 (8 x 8 subdivisions, 72
// vertices incl. caps) bound to the joint chain (0,-2,0) > (0,0,0) > (0,2,0), and helpers to bind a
// manager to it and read the skin cluster's weights back.
#pragma once

#include "core/SkinLayerManager.h"

#include <host/application/Application.h>
#include <host/graph/Node.h>
#include <host/geometry/Primitives.h>
#include <host/skinning/SkinBinding.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MVector.h>

#include <gtest/gtest.h>

#include <array>

class SkinnedCylinderTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        bindCylinder();
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    void bindCylinder(int skinningMethod = 0) {
        MDagModifier modifier;
        transform = modifier.createNode("mesh");
        joints[0] = modifier.createNode("joint");
        joints[1] = modifier.createNode("joint", joints[0]);
        joints[2] = modifier.createNode("joint", joints[1]);
        ASSERT_TRUE(modifier.doIt());
        shape = MFnDagNode(transform).child(0);
        ASSERT_TRUE(host::nodeOf(shape)->setMeshGeometry(host::makeCylinder(0.5, 4.0, 8, 8, 0)));
        ASSERT_TRUE(MFnTransform(joints[0]).setTranslation(MVector(0, -2, 0), MSpace::kTransform));
        ASSERT_TRUE(MFnTransform(joints[1]).setTranslation(MVector(0, 2, 0), MSpace::kTransform));
        ASSERT_TRUE(MFnTransform(joints[2]).setTranslation(MVector(0, 2, 0), MSpace::kTransform));
        host::SkinBindOptions options;
        options.maxInfluences = 3;
        options.skinningMethod = skinningMethod;
        MStatus status;
        cluster = host::bindSkin(transform, {joints[0], joints[1], joints[2]}, options, bind, &status);
        ASSERT_TRUE(status) << status.errorString().asChar();
        shapePath = MDagPath::getAPathTo(shape);
        vertexCount = static_cast<unsigned int>(MFnMesh(shape).numVertices());
    }

    // Binds a manager the way the data node does: output mesh, then skin cluster.
    void bindManager(SkinLayerManager& manager) {
        manager.setTargetMesh(shape);
        manager.setSkinCluster(cluster);
    }

    // Every weight of the skin cluster, vertex-major, one column per influence (in "matrix" order).
    MDoubleArray clusterWeights() {
        MDoubleArray weights;
        unsigned int influenceCount = 0;
        EXPECT_TRUE(MFnSkinCluster(cluster).getWeights(shapePath, MObject(), weights, influenceCount));
        return weights;
    }

    double clusterWeight(unsigned int vertex, unsigned int influence) {
        MPlug plug = MFnDependencyNode(cluster).findPlug("weightList", true);
        return plug.elementByLogicalIndex(vertex).child(0).elementByLogicalIndex(influence).asDouble();
    }

    host::Application& app = host::Application::instance();
    MDagModifier bind;
    MObject transform, shape, cluster;
    std::array<MObject, 3> joints;
    MDagPath shapePath;
    unsigned int vertexCount = 0;
};
