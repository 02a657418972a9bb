// Transferring layer stacks between skinned meshes of a real host scene: a plane onto a denser plane
// placed elsewhere, in every vertex mapping mode, checked against interpolation computed here; a layer
// tree added after the layers the destination already has.
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/flattener.h"
#include "core/transfer/transfer.h"

#include <host/application/Application.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Node.h>
#include <host/skinning/SkinBinding.h>
#include <maya/MDagModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Row = std::array<float, 3>;

// Source weights that vary linearly over the plane, so that interpolation is exact.
Row linearRow(const MPoint& p) {
    // Over this plane left runs from 0.05 to 0.45 and right from 0.25 to 0.35, which leaves 0.2 to
    // 0.7 for the first joint. The weights stay inside 0 to 1 and sum to 1, so clamping or
    // normalising does not bend the linear ramp.
    const float left = static_cast<float>(0.25 + 0.1 * p.x);  // x in [-2, 2]
    const float right = static_cast<float>(0.3 - 0.05 * p.z); // z in [-1, 1]
    return {1.0f - left - right, left, right};
}

// A mesh with its skin cluster and the manager that holds its layers. The points serve to compute
// expected weights, and because they are in object space, the offset of the plane does not show in
// them.
struct SkinnedPlane {
    MObject transform, shape, cluster;
    std::unique_ptr<SkinLayerManager> manager;
    MPointArray points; // object space
};

// Shares three joints among the planes a test adds, so that influence numbers mean the same joint
// on each of them. Planes, with their managers, belong to the fixture, and tests hold plain
// references to them.
class TransferLayersTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        MDagModifier modifier;
        joints[0] = modifier.createNode("joint");
        // Joints 1 and 2 are children of joint 0, which stays at the origin, so their local
        // translations are also their world positions.
        joints[1] = modifier.createNode("joint", joints[0]);
        joints[2] = modifier.createNode("joint", joints[0]);
        ASSERT_TRUE(modifier.doIt());
        ASSERT_TRUE(MFnTransform(joints[1]).setTranslation(MVector(1.5, 0, 0), MSpace::kTransform));
        ASSERT_TRUE(MFnTransform(joints[2]).setTranslation(MVector(0, 0, 1), MSpace::kTransform));
    }
    void TearDown() override {
        // The managers refer to nodes of the scene, so they are destroyed before the scene is
        // reset.
        planes.clear();
        app.reset();
        app.setConsoleEcho(true);
    }

    // A 4 x 2 plane of sx x sy faces, moved by `offset`, bound to the three joints, with a bound manager.
    SkinnedPlane& addPlane(int sx, int sy, const MVector& offset) {
        auto plane = std::make_unique<SkinnedPlane>();
        MDagModifier modifier;
        plane->transform = modifier.createNode("mesh");
        EXPECT_TRUE(modifier.doIt());
        // Creating a mesh node returns its transform. The shape that takes the geometry is the
        // first child, available once the modifier has run.
        plane->shape = MFnDagNode(plane->transform).child(0);
        EXPECT_TRUE(host::nodeOf(plane->shape)->setMeshGeometry(host::makePlane(4.0, 2.0, sx, sy)));
        // Moved before the bind, so that the offset is part of the bind pose and the skin does not
        // deform the plane.
        EXPECT_TRUE(MFnTransform(plane->transform).setTranslation(offset, MSpace::kTransform));
        host::SkinBindOptions options;
        options.maxInfluences = 3;
        MStatus status;
        plane->cluster = host::bindSkin(plane->transform, {joints[0], joints[1], joints[2]}, options,
                                        binds.emplace_back(std::make_unique<MDagModifier>()).operator*(), &status);
        EXPECT_TRUE(status) << status.errorString().asChar();
        plane->manager = std::make_unique<SkinLayerManager>();
        plane->manager->setTargetMesh(plane->shape);
        plane->manager->setSkinCluster(plane->cluster);
        MFnMesh(plane->shape).getPoints(plane->points);
        planes.push_back(std::move(plane));
        return *planes.back();
    }

    // Creates a layer under the given parent, or under the root layer when there is none. It
    // always goes last among its siblings, so the order of calls is the order of the stack, which
    // the tree test counts on.
    static SkinLayer& addLayer(SkinLayerManager& manager, const std::string& name, SkinLayer* parent = nullptr) {
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(parent != nullptr ? parent : manager.getRootLayer(), LAYER_POSITION_LAST);
        layer->name = name;
        return *layer;
    }

    static void fillLinear(SkinLayer& layer, const MPointArray& points) {
        // Stays in scope until the function ends, so the direct writes and the change notice below
        // happen under one flush.
        FlushUpdates flush(layer.getManager());
        for (unsigned int influence = 0; influence < 3; influence++) {
            // The influences are mapped first because the loop below writes straight through the
            // pointers it is given.
            layer.influenceWeightList.addInfluenceMapping(influence);
        }
        for (unsigned int v = 0; v < points.length(); v++) {
            const Row row = linearRow(points[v]);
            for (unsigned int influence = 0; influence < 3; influence++) {
                *layer.influenceWeightList.getLogicalInfluence(influence, v) = row[influence];
            }
        }
        // Weights written through raw pointers do not announce themselves, so the layer is told by
        // hand that everything changed.
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
    }

    // An influence the layer does not have counts as weight 0, so a lost influence shows up as a
    // wrong number instead of a null access.
    static Row rowOf(const SkinLayer& layer, unsigned int v) {
        Row row{};
        for (unsigned int influence = 0; influence < 3; influence++) {
            const Weight* weight = layer.influenceWeightList.getLogicalInfluence(influence, v);
            row[influence] = weight != nullptr ? *weight : 0.0f;
        }
        return row;
    }

    // Planes are bound to the same joints in the same order, so each influence maps to its own
    // number. The mapping has to be spelled out, as influences without a pair are not carried
    // over.
    static Transfer::InfluencesMapping identity() {
        Transfer::InfluencesMapping mapping;
        for (unsigned int influence = 0; influence < 3; influence++) {
            mapping.add(influence, influence);
        }
        return mapping;
    }

    host::Application& app = host::Application::instance();
    std::array<MObject, 3> joints;
    // One modifier per bound plane, kept past addPlane for as long as the fixture lives.
    std::vector<std::unique_ptr<MDagModifier>> binds;
    // The planes are held by pointer, so a reference returned by addPlane stays valid when a later
    // call makes the vector grow.
    std::vector<std::unique_ptr<SkinnedPlane>> planes;
};

} // namespace

// Source faces are 1 unit wide and dense ones 0.5, so many dense vertices fall between source
// vertices. At x = 0.5 the left weight must come out halfway between 0.25 at x = 0 and 0.35 at x =
// 1, that is 0.3, which equals linearRow at that point.
TEST_F(TransferLayersTest, DenserOffsetPlaneReceivesInterpolatedWeightsInEveryMode) {
    SkinnedPlane& source = addPlane(4, 2, MVector(0, 0, 0));
    fillLinear(addLayer(*source.manager, "base"), source.points);
    // Above the source (closest points lie straight below), and the same UV layout.
    SkinnedPlane& dense = addPlane(8, 4, MVector(0, 0.5, 0));
    // The same topology as the source, shifted sideways: vertex ids match, positions do not.
    SkinnedPlane& twin = addPlane(4, 2, MVector(0.3, 0, 0.2));

    struct Case {
        const char* name;
        SkinnedPlane* destination;
        Transfer::VertexMappingMode mode;
        // The source position whose linear weights destination vertex v should get.
        std::function<MPoint(const SkinnedPlane&, unsigned int)> expectedAt;
    };
    // Both planes have the same size, so a dense vertex's own object-space x and z already name
    // the matching place on the source. The height offset does not enter linearRow.
    const auto below = [](const SkinnedPlane& plane, unsigned int v) { return plane.points[v]; };
    const Case cases[] = {
        {"closest point", &dense, Transfer::CLOSEST_POINT, below},
        {"uv space", &dense, Transfer::UV_SPACE, below},
        {"vertex id", &twin, Transfer::VERTEX_ID,
         [&source](const SkinnedPlane&, unsigned int v) { return source.points[v]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list per case: the dense plane is used twice and keeps the layer of the first
        // transfer, so only this list tells which layer belongs to the current mode.
        std::vector<SkinLayer*> created;
        Transfer::transferLayers(*source.manager, *c.destination->manager, c.mode, identity(), created);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0]->name, "base");
        for (unsigned int v = 0; v < c.destination->points.length(); v++) {
            const Row expected = linearRow(c.expectedAt(*c.destination, v));
            const Row actual = rowOf(*created[0], v);
            for (int i = 0; i < 3; i++) {
                EXPECT_NEAR(actual[i], expected[i], 1e-5) << "vertex " << v;
            }
        }
    }
}

// Each source layer carries something the copy must keep: A1 its opacity, mask and weights, B its
// disabled state and effects, and A its child. The layer C, already in the destination, shows
// where the copies are placed.
TEST_F(TransferLayersTest, TreeIsAddedAfterTheDestinationsOwnLayers) {
    SkinnedPlane& source = addPlane(4, 2, MVector(0, 0, 0));
    SkinnedPlane& destination = addPlane(8, 4, MVector(0, 0, 0));
    SkinLayer& a = addLayer(*source.manager, "A");
    SkinLayer& a1 = addLayer(*source.manager, "A1", &a);
    SkinLayer& b = addLayer(*source.manager, "B");
    fillLinear(a1, source.points);
    a1.setOpacity(0.4f);
    b.setEnabled(false);
    {
        // The block ends the flush before the transfer starts, so the mask edit is complete by
        // then.
        FlushUpdates flush(*source.manager);
        a1.maskWeights.resize(source.points.length(), 0.0f);
        for (unsigned int v = 0; v < source.points.length(); v++) {
            // With x from -2 to 2 the mask runs from 0.1 to 0.9, inside the range of a weight, so
            // interpolation stays exact here as well.
            a1.maskWeights.setWeight(v, static_cast<float>(0.5 + 0.2 * source.points[v].x));
        }
        a1.wholeLayerChanged(VertexRange::CHANGE_TYPE_MASK);
    }
    Transfer::MirrorOptions effect;
    // Differs from the default, which is false, so finding it true on the copy proves that the
    // effects were carried over.
    effect.mirrorDq = true;
    b.getEffects().setMirrorOptions(effect);
    addLayer(*destination.manager, "C");

    std::vector<SkinLayer*> created;
    Transfer::transferLayers(*source.manager, *destination.manager, Transfer::CLOSEST_POINT, identity(), created);

    std::vector<std::string> createdNames;
    for (const SkinLayer* layer : created) {
        createdNames.push_back(layer->name);
    }
    // Created layers are reported with a parent ahead of its children and siblings in stack order,
    // which the indexes used below rely on.
    EXPECT_EQ(createdNames, (std::vector<std::string>{"A", "A1", "B"}));
    std::vector<std::string> topNames;
    for (const SkinLayer* layer : destination.manager->getRootLayer()->getChildren()) {
        topNames.push_back(layer->name);
    }
    // A1 must be missing here, since its copy belongs under the copy of A and not at the top
    // level.
    EXPECT_EQ(topNames, (std::vector<std::string>{"C", "A", "B"}));
    ASSERT_EQ(created[0]->getChildren().size(), 1u);
    EXPECT_EQ(created[0]->getChildren()[0], created[1]);
    EXPECT_FLOAT_EQ(created[1]->getOpacity(), 0.4f);
    EXPECT_FALSE(created[2]->isEnabled());
    EXPECT_TRUE(created[2]->getEffects().mirrorOptions.mirrorDq);
    // The mask reaches a layer whose mask never held anything, interpolated like the weights.
    ASSERT_TRUE(created[1]->maskWeights.isInitialized());
    // For example, at x = 0.5 the expected mask is 0.6, halfway between the source values 0.5 at x
    // = 0 and 0.7 at x = 1.
    for (unsigned int v = 0; v < destination.points.length(); v++) {
        EXPECT_NEAR(created[1]->maskWeights.getWeight(v), 0.5 + 0.2 * destination.points[v].x, 1e-5);
    }
}

// Source and destination are the same stack, so the layers to copy must be settled before the
// first copy is added. Otherwise the copies would be met as sources and copied again.
TEST_F(TransferLayersTest, StackTransferredOntoItselfCopiesItsTreeOnce) {
    SkinnedPlane& plane = addPlane(4, 2, MVector(0, 0, 0));
    SkinLayer& a = addLayer(*plane.manager, "A");
    addLayer(*plane.manager, "A1", &a);
    std::vector<SkinLayer*> created;
    Transfer::transferLayers(*plane.manager, *plane.manager, Transfer::VERTEX_ID, identity(), created);
    EXPECT_EQ(created.size(), 2u);
    // The two top layers are A and its copy. The copy of A1 is counted in the created list but
    // sits one level down.
    EXPECT_EQ(plane.manager->getRootLayer()->getChildren().size(), 2u);
}

// A plane of 4 x 2 faces has 5 * 3 = 15 vertices and one of 8 x 4 has 9 * 5 = 45, so ids cannot be
// matched one to one.
TEST_F(TransferLayersTest, VertexIdBetweenMeshesOfDifferentCountsIsRefused) {
    SkinnedPlane& source = addPlane(4, 2, MVector(0, 0, 0));
    SkinnedPlane& dense = addPlane(8, 4, MVector(0, 0, 0));
    addLayer(*source.manager, "A");
    std::vector<SkinLayer*> created;
    EXPECT_THROW(Transfer::transferLayers(*source.manager, *dense.manager, Transfer::VERTEX_ID, identity(), created),
                 StatusException);
    // The refusal must come before any layer is made: neither the list nor the destination may
    // hold a partial result.
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(dense.manager->getRootLayer()->getChildren().empty());
}
