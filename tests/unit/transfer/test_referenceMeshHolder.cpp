/*
 * Checks that setMesh turns flat coordinate and index arrays into a host mesh together with a
 * layer manager bound to it, and that the two are replaced or kept as a pair. Valid input swaps
 * both, refused input leaves both as they were, and clear drops both. Most checks use a local
 * holder; the last test uses the process-wide instance, which the fixture empties before it resets
 * the application that owns the meshes.
 */
#include "core/transfer/ReferenceMeshHolder.h"

#include "core/SkinLayerManager.h"
#include "core/pluginHooks.h"

#include <host/application/Application.h>

#include <maya/MDoubleArray.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

class ReferenceMeshHolderTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        // Goes before the reset, while the scene that holds the mesh still exists.
        ReferenceMeshHolder::instance.clear();
        app.reset();
        app.setConsoleEcho(true);
    }

    host::Application& app = host::Application::instance();
};

// A unit square of two triangles.
const MDoubleArray squareVertices{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
// Three indices per triangle; the two triangles share the diagonal from vertex 0 to vertex 2.
const MIntArray squareTriangles{0, 1, 2, 0, 2, 3};

TEST_F(ReferenceMeshHolderTest, SetMeshBuildsTheMeshAndAFreshManager) {
    ReferenceMeshHolder holder;
    EXPECT_EQ(holder.getManager(), nullptr);
    ASSERT_TRUE(holder.setMesh(squareVertices, squareTriangles));
    ASSERT_NE(holder.getManager(), nullptr);
    MFnMesh mesh(holder.mesh);
    EXPECT_EQ(mesh.numVertices(), 4);
    EXPECT_EQ(mesh.numPolygons(), 2);
    // Vertex 2 is made of values 6 to 8 of the flat array, (1, 0, 1).
    MPoint corner;
    ASSERT_TRUE(mesh.getPoint(2, corner));
    EXPECT_EQ(corner, MPoint(1, 0, 1));
    EXPECT_EQ(holder.getManager()->getMeshVertCount(), 4u);
    EXPECT_EQ(holder.getManager()->getInputMesh(), holder.mesh);

    // A second mesh replaces both, and the layers of the first manager go with it.
    holder.getManager()->createLayer(-1);
    // One triangle in place of the square, so the vertex count drops from 4 to 3 and tells the new
    // mesh from the old.
    ASSERT_TRUE(holder.setMesh(MDoubleArray{0, 0, 0, 1, 0, 0, 0, 1, 0}, MIntArray{0, 1, 2}));
    EXPECT_EQ(MFnMesh(holder.mesh).numVertices(), 3);
    EXPECT_EQ(holder.getManager()->getMeshVertCount(), 3u);
    EXPECT_EQ(holder.getManager()->getLayers().size(), 1u); // the root only

    holder.clear();
    EXPECT_EQ(holder.getManager(), nullptr);
    EXPECT_TRUE(holder.mesh.isNull());
}

// What a damaged JSON file can hand over: refused, and the holder keeps its mesh and manager.
TEST_F(ReferenceMeshHolderTest, RefusalsKeepThePreviousMeshAndManager) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        MDoubleArray vertices;
        MIntArray triangles;
        // Refused by the holder's own checks (kInvalidParameter), or else by the host, with its report.
        bool byTheHolder;
    };
    // Each case breaks one rule: 7 is not a multiple of 3, nor is 4; index 4 is the first one past
    // vertices 0 to 3; 1e300 is finite as a double but beyond the float maximum of about 3.4e38.
    // The repeated vertex passes the holder's checks of counts, ranges and values, and only
    // building the mesh refuses it.
    const Case cases[] = {
        {"7 vertex values", MDoubleArray{0, 0, 0, 1, 0, 0, 1}, MIntArray{0, 1, 2}, true},
        {"4 triangle indices", squareVertices, MIntArray{0, 1, 2, 3}, true},
        {"index past the vertices", squareVertices, MIntArray{0, 1, 4}, true},
        {"negative index", squareVertices, MIntArray{0, -1, 2}, true},
        {"coordinate not a number", MDoubleArray{0, 0, 0, 1, nan, 0, 1, 0, 1}, MIntArray{0, 1, 2}, true},
        {"coordinate beyond single precision", MDoubleArray{0, 0, 0, 1e300, 0, 0, 1, 0, 1},
         MIntArray{0, 1, 2}, true},
        {"vertex twice in a triangle", squareVertices, MIntArray{0, 0, 1}, false},
    };
    ReferenceMeshHolder holder;
    ASSERT_TRUE(holder.setMesh(squareVertices, squareTriangles));
    const SkinLayerManager* manager = holder.getManager();
    const MObject mesh = holder.mesh;
    for (const Case& c : cases) {
        // The capture is closed again before the first assertion, so a fatal failure cannot leave
        // stderr redirected.
        testing::internal::CaptureStderr();
        const MStatus status = holder.setMesh(c.vertices, c.triangles);
        const std::string report = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(status.error()) << c.name;
        if (c.byTheHolder) {
            EXPECT_EQ(status.statusCode(), MStatus::kInvalidParameter) << c.name;
            EXPECT_EQ(report, "") << c.name;
        } else {
            EXPECT_NE(
                report.find(
                    "API error detected in source/plugin/core/transfer/ReferenceMeshHolder.cpp at line "),
                std::string::npos)
                << report;
        }
        // The same manager and mesh objects, not equal copies: setMesh may let go of the old pair
        // only once the new one is known to be good.
        EXPECT_EQ(holder.getManager(), manager) << c.name;
        EXPECT_EQ(holder.mesh, mesh) << c.name;
        EXPECT_EQ(MFnMesh(holder.mesh).numVertices(), 4) << c.name;
    }
}

// The module's unload clears the process-wide holder, so no host object outlives the plug-in.
TEST_F(ReferenceMeshHolderTest, PluginHooksClearDropsTheInstance) {
    ASSERT_TRUE(ReferenceMeshHolder::instance.setMesh(squareVertices, squareTriangles));
    // TearDown clears the instance once more, so clearing an empty holder has to be harmless.
    PluginHooks::clear();
    EXPECT_EQ(ReferenceMeshHolder::instance.getManager(), nullptr);
    EXPECT_TRUE(ReferenceMeshHolder::instance.mesh.isNull());
}

} // namespace
