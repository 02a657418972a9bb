// What the tests of the paint tool's display mesh share: registering its shape type and geometry override
// with the host as the plug-in does (and taking them away), and emptying the process-wide mesh cache so
// that each test starts as a fresh session does.
#pragma once

#include "core/paintcontext/MeshCache.h"
#include "core/paintcontext/MeshDisplayNode.h"

#include <host/application/Application.h>
#include <host/graph/NodeRegistry.h>
#include <host/viewport/DrawRegistry.h>
#include <maya/MMatrix.h>
#include <maya/MPxNode.h>

#include <gtest/gtest.h>

inline void registerDisplayMeshType() {
    ASSERT_TRUE(host::NodeRegistry::instance().registerPluginNode(
        MeshDisplayNode::NODENAME, MeshDisplayNode::NODEID, MeshDisplayNode::creator, MeshDisplayNode::initialize,
        MPxNode::kSurfaceShape, &MeshDisplayNode::kDrawDbClassification));
    ASSERT_TRUE(host::DrawRegistry::instance().addGeometryOverride(MeshDisplayNode::kDrawDbClassification.str(),
                                                                   MeshDisplayNode::DRAW_REGISTRANT_ID.str(),
                                                                   MeshDisplayDrawOverride::creator));
}

inline void deregisterDisplayMeshType() {
    host::Application::instance().reset();
    EXPECT_TRUE(host::DrawRegistry::instance().removeGeometryOverride(MeshDisplayNode::kDrawDbClassification.str(),
                                                                      MeshDisplayNode::DRAW_REGISTRANT_ID.str()));
    EXPECT_TRUE(host::NodeRegistry::instance().deregisterNode(MeshDisplayNode::NODEID));
}

inline void forgetMeshCache() {
    MeshCache& cache = MeshCache::current;
    cache.points.release();
    cache.triangles.release();
    cache.edges.release();
    cache.topologyValid = false;
    cache.objectToWorld = MMatrix();
}
