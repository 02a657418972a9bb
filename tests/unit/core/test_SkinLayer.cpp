// Layers and the layer manager: ids, the tree, the current layer, paint targets, per-vertex opacity,
// mirror hooks and the whole-layer edits (merge down, mask and transparency conversions, restore).
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"

#include "skinnedMeshFixture.h"

#include <host/application/Application.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>
#include <vector>

namespace {

constexpr unsigned int VERTS = 6;

// A manager without host objects: enough for everything that does not write to a skin cluster.
class LayerTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        // Set before any layer is added, since new layers size their weight arrays from this
        // count.
        manager.setMeshVertCount(VERTS);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    // createLayer alone leaves a layer outside the tree; setParent puts it there. The manager
    // keeps ownership, so the reference holds only while the layer stays in the manager.
    SkinLayer& addLayer(SkinLayer* parent = nullptr) {
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(parent != nullptr ? parent : manager.getRootLayer(), LAYER_POSITION_LAST);
        return *layer;
    }

    // Ids in child order, where index 0 is the bottom of the stack.
    std::vector<int> childIds(const SkinLayer& parent) {
        std::vector<int> ids;
        for (const SkinLayer* child : parent.getChildren()) {
            ids.push_back(child->getId());
        }
        return ids;
    }

    host::Application& app = host::Application::instance();
    SkinLayerManager manager;
};

void setWeight(SkinLayer& layer, unsigned int v, unsigned int influence, float value) {
    // The influence needs a mapping before its storage can be addressed, otherwise the lookup has
    // no weight to point at. Mapping the same influence again is harmless, so loops may call this
    // for each vertex.
    layer.influenceWeightList.addInfluenceMapping(influence);
    *layer.influenceWeightList.getLogicalInfluence(influence, v) = value;
}

float weight(const SkinLayer& layer, unsigned int v, unsigned int influence) {
    // An influence the layer does not hold gives a null pointer, which counts as weight zero.
    const Weight* w = layer.influenceWeightList.getLogicalInfluence(influence, v);
    return w == nullptr ? 0.0f : *w;
}

void setMask(SkinLayer& layer, std::vector<float> values) {
    // Sizing the mask is what makes it initialised, and from then on it takes part in the vertex
    // opacity.
    layer.maskWeights.resize(static_cast<unsigned int>(values.size()), 0);
    for (unsigned int v = 0; v < values.size(); v++) {
        layer.maskWeights.setWeight(v, values[v]);
    }
}

} // namespace

TEST_F(LayerTest, NewManagerHoldsOnlyTheRootAndIdsOnlyGrow) {
    ASSERT_EQ(manager.getLayers().size(), 1u);
    EXPECT_EQ(manager.getRootLayer()->getId(), 0);
    EXPECT_EQ(manager.getRootLayer()->name, "<root>");
    EXPECT_EQ(manager.getRootLayer()->getIndex(), LAYER_POSITION_UNDEFINED);

    // A requested id is honoured only above those already used: -1 asks for the next one (1), 10
    // is taken as it is, and 5 becomes 11 although 5 itself was free.
    EXPECT_EQ(manager.createLayer(-1)->getId(), 1);
    EXPECT_EQ(manager.createLayer(10)->getId(), 10);
    EXPECT_EQ(manager.createLayer(5)->getId(), 11);
    EXPECT_EQ(manager.getLayerByID(10)->name, "<untitled>");
    EXPECT_EQ(manager.getLayerByID(10)->influenceWeightList.getNumVerts(), VERTS);

    // Unknown ids give null from both lookup and removal, without an exception.
    EXPECT_EQ(manager.getLayerByID(7), nullptr);
    EXPECT_EQ(manager.getLayerByID(-1), nullptr);
    EXPECT_EQ(manager.removeLayer(7), nullptr);
    // The root holds the result of the whole stack: it cannot be taken out.
    EXPECT_EQ(manager.removeLayer(0), nullptr);
    EXPECT_EQ(manager.getLayerByID(0), manager.getRootLayer());

    // A removed layer keeps its id when it comes back, and new ids stay above it.
    std::unique_ptr<SkinLayer> removed = manager.removeLayer(11);
    // Ownership has moved to the caller: the manager no longer finds the layer, but the layer
    // itself lives on and can be handed back.
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(manager.getLayerByID(11), nullptr);
    manager.addLayer(std::move(removed));
    EXPECT_NE(manager.getLayerByID(11), nullptr);
    // The next id is 12, not an unused lower one such as 2.
    EXPECT_EQ(manager.createLayer(-1)->getId(), 12);
}

TEST_F(LayerTest, SetParentPlacesLayersByPosition) {
    SkinLayer& root = *manager.getRootLayer();
    SkinLayer& a = addLayer();
    SkinLayer& b = addLayer();
    EXPECT_EQ(childIds(root), (std::vector<int>{a.getId(), b.getId()}));

    struct Case {
        int position;
        std::vector<int> expected;
    };
    // Created without addLayer, so that it starts with no parent and the first case places it into
    // just a and b.
    SkinLayer& c = *manager.createLayer(-1);
    for (const Case& test :
         {Case{0, {c.getId(), a.getId(), b.getId()}}, Case{1, {a.getId(), c.getId(), b.getId()}},
          Case{-1, {a.getId(), b.getId(), c.getId()}}, Case{99, {a.getId(), b.getId(), c.getId()}},
          Case{LAYER_POSITION_UNDEFINED, {a.getId(), b.getId(), c.getId()}}}) {
        // Position 0 or 1 inserts before the child now at that index; -1, the undefined position
        // and a position past the end (99) all append.
        c.setParent(&root, test.position);
        EXPECT_EQ(childIds(root), test.expected) << "position " << test.position;
        EXPECT_EQ(c.getIndex(), root.getChildIndex(&c));
        EXPECT_EQ(c.getParent(), &root);
        // Detaching puts the children back to a and b for the next case, and a layer without a
        // parent has no index.
        c.setParent(nullptr, LAYER_POSITION_UNDEFINED);
        EXPECT_EQ(c.getIndex(), LAYER_POSITION_UNDEFINED);
        EXPECT_EQ(root.getChildIndex(&c), LAYER_POSITION_UNDEFINED);
    }

    // Moving under a sibling takes the layer out of its old parent.
    b.setParent(&a, LAYER_POSITION_LAST);
    EXPECT_EQ(childIds(root), std::vector<int>{a.getId()});
    EXPECT_EQ(childIds(a), std::vector<int>{b.getId()});
    // hasParent climbs the whole chain: b now sits under a, and still counts root as a parent.
    EXPECT_TRUE(b.hasParent(&root));
    EXPECT_TRUE(b.hasParent(&a));
    EXPECT_FALSE(a.hasParent(&b));
}

TEST_F(LayerTest, CircularParentingIsRefusedAndLeavesTheTree) {
    SkinLayer& root = *manager.getRootLayer();
    SkinLayer& top = addLayer();
    SkinLayer& child = addLayer(&top);
    SkinLayer& grandChild = addLayer(&child);

    // Covers the layer itself, its direct child and a deeper descendant, so a check of the
    // immediate child alone would not pass.
    for (SkinLayer* newParent : {&top, &child, &grandChild}) {
        try {
            top.setParent(newParent, 0);
            // Reached only when setParent did not throw; without it a missing exception would go
            // unnoticed.
            ADD_FAILURE() << "no exception for parent " << newParent->getId();
        } catch (const StatusException& error) {
            EXPECT_STREQ(error.what(), "Can't create circular dependency");
            EXPECT_EQ(error.getStatus().statusCode(), MStatus::kInvalidParameter);
        }
        // The refusal has to come before the layer is taken out of its old parent. The next round
        // also relies on the unchanged tree.
        EXPECT_EQ(top.getParent(), &root);
        EXPECT_EQ(childIds(root), std::vector<int>{top.getId()});
        EXPECT_EQ(childIds(top), std::vector<int>{child.getId()});
    }
}

TEST_F(LayerTest, CurrentLayerFollowsDetachingAndDefaultsToTheBottomLayer) {
    // With only the root present there is no candidate: the root is not offered as the current
    // layer.
    manager.findDefaultCurrentLayer();
    EXPECT_EQ(manager.getCurrentLayer(), nullptr);

    SkinLayer& bottom = addLayer();
    SkinLayer& top = addLayer();
    manager.getDisplay().resize(VERTS);
    // Cleared so that the range checked next comes from setCurrentLayer alone.
    manager.getDisplay().dirtyRange.reset();
    manager.setCurrentLayer(&top);
    EXPECT_EQ(manager.getDisplay().dirtyRange.size(), VERTS);
    // A current layer that is already set is kept; the default applies only when there is none.
    manager.findDefaultCurrentLayer();
    EXPECT_EQ(manager.getCurrentLayer(), &top);

    // Detaching the current layer clears the pointer, so it cannot go on naming a layer outside
    // the tree.
    top.setParent(nullptr, LAYER_POSITION_UNDEFINED);
    EXPECT_EQ(manager.getCurrentLayer(), nullptr);
    manager.findDefaultCurrentLayer();
    EXPECT_EQ(manager.getCurrentLayer(), &bottom);

    // Detaching another layer leaves the current one alone.
    top.setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
    top.setParent(nullptr, LAYER_POSITION_UNDEFINED);
    EXPECT_EQ(manager.getCurrentLayer(), &bottom);
}

TEST(PaintTarget, TextToTarget) {
    // Besides the two words, the whole text has to be a number that fits an int: "12abc" is not
    // cut down to 12, and 99999999999 exceeds the 32-bit range and is undefined instead of
    // wrapping.
    struct Case {
        const char* text;
        int target;
    };
    for (const Case& test :
         {Case{"mask", PAINT_TARGET_MASK}, Case{"dq", PAINT_TARGET_DQ}, Case{"12", 12}, Case{"0", 0},
          Case{"joint1", PAINT_TARGET_UNDEFINED}, Case{"", PAINT_TARGET_UNDEFINED},
          Case{"12abc", PAINT_TARGET_UNDEFINED}, Case{"99999999999", PAINT_TARGET_UNDEFINED}}) {
        EXPECT_EQ(strToPaintTarget(test.text), test.target) << test.text;
    }
    EXPECT_FALSE(SkinLayer::isValidTarget(PAINT_TARGET_UNDEFINED));
    EXPECT_TRUE(SkinLayer::isValidTarget(PAINT_TARGET_MASK));
}

TEST_F(LayerTest, ChangingThePaintTargetNotifiesOnceAndRecoloursEverything) {
    SkinLayer& layer = addLayer();
    // Drops events raised while the layer was added, so that the count below belongs to the target
    // changes.
    app.clearCallbackEvents();
    manager.getDisplay().resize(VERTS);
    manager.getDisplay().dirtyRange.reset();

    layer.setCurrPaintTarget(2);
    // Setting the same target again must do nothing; a second event would make the count 2.
    layer.setCurrPaintTarget(2);
    EXPECT_EQ(layer.getCurrPaintTarget(), 2);
    EXPECT_TRUE(layer.currTargetIsInfluence());
    ASSERT_EQ(app.callbackEvents().size(), 1u);
    EXPECT_EQ(app.callbackEvents()[0].name, "currentPaintTargetChanged");
    EXPECT_EQ(manager.getDisplay().dirtyRange.size(), VERTS);

    layer.setCurrPaintTarget(PAINT_TARGET_MASK);
    // The mask is a defined target but not an influence, so the two questions have to be asked
    // separately.
    EXPECT_TRUE(layer.currTargetIsDefined());
    EXPECT_FALSE(layer.currTargetIsInfluence());
}

TEST_F(LayerTest, VertexOpacityIsOpacityTimesTheEffectiveMask) {
    SkinLayer& layer = addLayer();
    layer.setOpacity(0.5f);
    // Without a mask a vertex counts as fully unmasked, leaving the layer opacity by itself.
    EXPECT_FLOAT_EQ(layer.getVertexOpacity(3), 0.5f);

    setMask(layer, {1, 1, 1, 0.2f, 1, 1});
    // 0.5 opacity times 0.2 mask gives 0.1; vertex 0 has mask 1 and stays at 0.5.
    EXPECT_FLOAT_EQ(layer.getVertexOpacity(3), 0.1f);
    EXPECT_FLOAT_EQ(layer.getVertexOpacity(0), 0.5f);

    LayerEffects& effects = layer.getEffects();
    // The mirrored mask is filled by hand, since only the choice between the two masks matters
    // here, not the mirroring.
    effects.mirroredData.maskWeights.resize(VERTS, 0.6f);
    Transfer::MirrorOptions options;
    options.mirrorMask = true;
    effects.setMirrorOptions(options);
    // The mirrored mask replaces the layer's own: 0.5 * 0.6 = 0.3. Multiplying both masks in would
    // give 0.06.
    EXPECT_FLOAT_EQ(layer.getVertexOpacity(3), 0.3f);
    EXPECT_EQ(&effects.getEffectiveMask(), &effects.mirroredData.maskWeights);
    // Only mask mirroring is switched on, so the weights still come from the layer itself.
    EXPECT_EQ(&effects.getEffectiveInfluenceWeights(), &layer.influenceWeightList);
}

TEST_F(LayerTest, MirrorHooks) {
    // The flat list is read as source and target pairs. A number left over at the end is dropped
    // ({3, 7, 8} keeps 3 to 7), and for a repeated source the last pair wins ({1, 2, 1, 5} keeps 1
    // to 5).
    struct Case {
        std::vector<int> pairs;
        std::map<unsigned int, unsigned int> expected;
    };
    for (const Case& test :
         {Case{{3, 7, 8}, {{3, 7}}}, Case{{1, 2, 1, 5}, {{1, 5}}}, Case{{4}, {}}, Case{{}, {}}}) {
        MIntArray pairs;
        for (int value : test.pairs) {
            pairs.append(value);
        }
        // Each call replaces the whole table, which is why the case with one lone number ends up
        // empty after the pair before it.
        manager.setMirrorInfluenceAssociations(pairs);
        EXPECT_EQ(manager.getMirrorInfluenceAssociations(), test.expected);
    }

    // Only layers that show mirrored data are reported changed when the configuration changes.
    SkinLayer& plain = addLayer();
    SkinLayer& mirrored = addLayer();
    Transfer::MirrorOptions options;
    options.mirrorWeights = true;
    mirrored.getEffects().setMirrorOptions(options);
    EXPECT_FALSE(mirrored.dirty);
    int reported = 0;
    mirrored.getEffects().onChange = [&reported]() { reported++; };
    // Adds 100 so that the total tells which layer reported: a wrong call on the plain layer would
    // give 101, not 1.
    plain.getEffects().onChange = [&reported]() { reported += 100; };
    manager.mirrorConfigurationChanged();
    EXPECT_EQ(reported, 1);
}

TEST_F(LayerTest, MergeDown) {
    SkinLayer& lower = addLayer();
    SkinLayer& upper = addLayer();
    for (unsigned int v = 0; v < VERTS; v++) {
        setWeight(lower, v, 0, 1.0f);
    }
    setWeight(upper, 0, 1, 1.0f); // full weight: covers the lower layer
    setWeight(upper, 1, 1, 0.6f); // at half opacity: lower keeps 0.7
    // Vertex 1 of the upper layer ends with an effective weight of 0.6 * 0.5 = 0.3, leaving 0.7
    // for the lower one.
    setMask(upper, {1, 0.5f, 1, 1, 1, 1});

    WeightsChange nothing;
    // Merging the bottom layer is a quiet no-op, not an error.
    lower.mergeDown(nothing); // index 0: nothing below it
    EXPECT_FLOAT_EQ(weight(lower, 0, 0), 1.0f);
    EXPECT_FALSE(lower.influenceWeightList.hasLogicalInfluence(1));

    WeightsChange change;
    upper.mergeDown(change);
    EXPECT_FLOAT_EQ(weight(lower, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(weight(lower, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(weight(lower, 1, 0), 0.7f);
    EXPECT_FLOAT_EQ(weight(lower, 1, 1), 0.3f);
    // The upper layer has mask 1 here but no weights, and a mask alone covers nothing, so the
    // lower weight is kept.
    EXPECT_FLOAT_EQ(weight(lower, 2, 0), 1.0f);
    EXPECT_FLOAT_EQ(weight(upper, 0, 1), 1.0f); // the merged layer keeps its weights

    // The snapshot belongs to the lower layer, the one that was written to; influence 1, which the
    // merge brought in, goes back to zero.
    change.restore();
    for (unsigned int v = 0; v < VERTS; v++) {
        EXPECT_FLOAT_EQ(weight(lower, v, 0), 1.0f);
        EXPECT_FLOAT_EQ(weight(lower, v, 1), 0.0f);
    }
}

TEST_F(LayerTest, MaskAndTransparencyConversions) {
    SkinLayer& layer = addLayer();
    // Vertex 1 holds 0.25 on two influences, a sum of 0.5, and vertex 4 a full 1.0; the
    // conversions below work from these sums.
    setWeight(layer, 1, 0, 0.25f);
    setWeight(layer, 1, 2, 0.25f);
    setWeight(layer, 4, 2, 1.0f);

    // Without a mask there is nothing to convert and nothing to snapshot.
    WeightsChange weightsSnapshot;
    WeightsChange maskSnapshot;
    layer.maskToTransparency(&weightsSnapshot, &maskSnapshot);
    EXPECT_FLOAT_EQ(weight(layer, 1, 0), 0.25f);
    // A snapshot taken by the call above would bring back 1.0 on restore, so 0.9 surviving shows
    // that none was made.
    setWeight(layer, 4, 2, 0.9f);
    weightsSnapshot.restore();
    EXPECT_FLOAT_EQ(weight(layer, 4, 2), 0.9f);
    setWeight(layer, 4, 2, 1.0f);

    WeightsChange maskBefore;
    layer.transparencyToMask(&maskBefore);
    ASSERT_TRUE(layer.maskWeights.isInitialized());
    // The mask becomes the sum of each vertex's weights: 0.25 + 0.25 = 0.5 at vertex 1, 1 at
    // vertex 4 and 0 where there are none.
    const std::vector<float> expectedMask{0, 0.5f, 0, 0, 1, 0};
    for (unsigned int v = 0; v < VERTS; v++) {
        EXPECT_FLOAT_EQ(layer.maskWeights.getWeight(v), expectedMask[v]) << v;
    }
    maskBefore.restore();
    // The layer had no mask before, so restoring removes it instead of leaving one filled with
    // values.
    EXPECT_FALSE(layer.maskWeights.isInitialized());

    setMask(layer, {1, 0.5f, 1, 1, 0.2f, 1});
    layer.maskToTransparency(&weightsSnapshot, &maskSnapshot);
    // The mask is multiplied into the weights (0.25 * 0.5 = 0.125, 1.0 * 0.2 = 0.2) and then
    // dropped; keeping it would apply it twice.
    EXPECT_FALSE(layer.maskWeights.isInitialized());
    EXPECT_FLOAT_EQ(weight(layer, 1, 0), 0.125f);
    EXPECT_FLOAT_EQ(weight(layer, 4, 2), 0.2f);

    // Both snapshots go back together, because the weights are only right with the mask they were
    // stored with.
    layer.restoreWeights(weightsSnapshot, &maskSnapshot);
    ASSERT_TRUE(layer.maskWeights.isInitialized());
    EXPECT_FLOAT_EQ(layer.maskWeights.getWeight(4), 0.2f);
    EXPECT_FLOAT_EQ(weight(layer, 4, 2), 1.0f);
}

TEST_F(LayerTest, RestoringAScatteredSnapshotReportsOnlyItsVertices) {
    SkinLayer& layer = addLayer();
    setWeight(layer, 2, 0, 1.0f);
    { FlushUpdates flushAttaching(manager); }
    // Stays open to the end of the test, so that the range collected by restoreWeights can still
    // be examined. The short scope before it has already used up the changes from attaching the
    // layer.
    FlushUpdates scope(manager);

    auto indices = std::make_unique<unsigned int[]>(3);
    indices[0] = 2;
    indices[1] = 4;
    indices[2] = 999; // beyond the mesh: neither restored nor reported
    WeightsChange snapshot;
    // Has to be taken before the weight is changed below; the snapshot takes ownership of the
    // index array.
    snapshot.initializeMapRandomAccess(std::move(indices), 3, layer.influenceWeightList);
    setWeight(layer, 2, 0, 0.5f);

    layer.restoreWeights(snapshot, nullptr);
    EXPECT_FLOAT_EQ(weight(layer, 2, 0), 1.0f);
    const VertexRange& changed = manager.getFlattener().getChangedRange();
    // The range stays a list of vertices; widened to a span from 2 to 4 it would also report
    // vertex 3, which did not change.
    EXPECT_TRUE(changed.isIndexed());
    std::vector<unsigned int> members(changed.vertices.begin(), changed.vertices.end());
    // Sorted because the comparison should not depend on the order in which the range keeps its
    // vertices.
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<unsigned int>{2, 4}));
    EXPECT_EQ(changed.changeType, VertexRange::CHANGE_TYPE_ALL);
    EXPECT_TRUE(layer.dirty);
    // The root holds the result of the stack, so a change in a layer makes it out of date too.
    EXPECT_TRUE(manager.getRootLayer()->dirty);
}

TEST_F(LayerTest, TextForm) {
    SkinLayer& layer = addLayer();
    layer.name = "arm";
    std::ostringstream out;
    // The cast gives the null the layer pointer type, which selects the layer's own output
    // operator; null is printed as text and not followed.
    out << &layer << " " << static_cast<const SkinLayer*>(nullptr);
    EXPECT_EQ(out.str(), "{Layer#1 'arm'} {layer: NULL}");
}

using ManagerHostTest = SkinnedCylinderTest;

TEST_F(ManagerHostTest, BindingReadsTheMeshAndTheSkinningMethod) {
    SkinLayerManager manager;
    // Can be asked before a skin cluster is bound, and then answers false.
    EXPECT_FALSE(manager.isDqBlendMode());
    bindManager(manager);
    EXPECT_EQ(manager.getMeshVertCount(), vertexCount);
    EXPECT_EQ(manager.getRootLayer()->influenceWeightList.getNumVerts(), vertexCount);
    EXPECT_FALSE(manager.getInputMesh().isNull());
    // The input mesh is the geometry going into the skin cluster, not the shape that shows its
    // result.
    EXPECT_FALSE(manager.getInputMesh() == shape);
    MDagPath path;
    ASSERT_TRUE(manager.getOutputMeshPath(path));
    EXPECT_TRUE(path.node() == shape);
    // The neighbour table reads the input mesh on first use.
    EXPECT_FALSE(manager.getNeighbourInfo().getVertexNeighbours(0).empty());

    MPlug method = MFnDependencyNode(cluster).findPlug("skinningMethod", true);
    for (int value : {0, 1, 2}) {
        ASSERT_TRUE(method.setInt(value));
        // The attribute is read on each call, so a change is seen without binding again; among 0,
        // 1 and 2 only 2 counts as blending.
        EXPECT_EQ(manager.isDqBlendMode(), value == 2) << value;
    }
}

// Every layer's arrays are sized for the stack's count: another one is refused, in every build, and a
// mesh of another count leaves the stack unbound.
TEST_F(ManagerHostTest, AnotherVertexCountIsRefusedAndChangesNothing) {
    // One stack larger and one smaller than the mesh, so a check in a single direction would not
    // be enough.
    for (const unsigned int stackVertCount : {vertexCount + 5, vertexCount - 5}) {
        SCOPED_TRACE(stackVertCount);
        SkinLayerManager manager;
        manager.setMeshVertCount(stackVertCount);
        // Repeating the same count is allowed; only a different one is refused.
        manager.setMeshVertCount(stackVertCount);
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        EXPECT_THROW(manager.setMeshVertCount(vertexCount), StatusException);
        EXPECT_THROW(manager.setMeshVertCount(0), StatusException);
        EXPECT_THROW(bindManager(manager), StatusException);
        // The failed bind must leave nothing half set: no cluster, no input mesh, and the old
        // count in both manager and layer.
        EXPECT_FALSE(manager.hasSkinCluster());
        EXPECT_TRUE(manager.getInputMesh().isNull());
        EXPECT_EQ(manager.getMeshVertCount(), stackVertCount);
        EXPECT_EQ(layer->influenceWeightList.getNumVerts(), stackVertCount);
    }
}

// These are at file level because the lookup lambda below captures nothing and can reach only
// statics.
static SkinLayerManager* lookedUpManager = nullptr;
static MObject lookedUpCluster;

TEST_F(ManagerHostTest, FindManagerGoesFromAnyObjectToTheSkinClusterAndThroughTheLookup) {
    SkinLayerManager manager;
    lookedUpManager = &manager;
    // The lookup is shared by all managers, so it is put back at the end. The checks in between
    // use EXPECT, which does not leave the test early and skip that step.
    const SkinLayerManager::ManagerLookup saved = SkinLayerManager::managerLookup;
    SkinLayerManager::managerLookup = [](const MObject& skinCluster) {
        return skinCluster == lookedUpCluster ? lookedUpManager : nullptr;
    };
    lookedUpCluster = cluster;

    for (const MObject& object : {transform, shape, cluster}) {
        EXPECT_EQ(SkinLayerManager::findManager(object), &manager);
    }
    // The joint drives the cluster but is not geometry deformed by it, so the search finds no
    // manager.
    EXPECT_EQ(SkinLayerManager::findManager(joints[0]), nullptr);

    MSelectionList selection;
    selection.add(joints[0]);
    selection.add(transform);
    selection.add(cluster);
    // The joint is first in the selection, and this form does not move on to the transform behind
    // it.
    EXPECT_EQ(SkinLayerManager::findManager(selection), nullptr);
    std::vector<SkinLayerManager*> found;
    // The limit counts selected items, not managers found: the joint uses one place and is passed
    // on as null, and the cluster in third place is not reached.
    SkinLayerManager::findManagers(selection, 2, [&found](SkinLayerManager* each) { found.push_back(each); });
    EXPECT_EQ(found, (std::vector<SkinLayerManager*>{nullptr, &manager}));

    SkinLayerManager::managerLookup = saved;
}

TEST(ManagerLookup, FindsNothingWithoutADataNode) {
    host::Application::instance().reset();
    SkinLayerManager::ManagerLookup saved = SkinLayerManager::managerLookup;
    // With no lookup installed, the search has to return null instead of calling through it.
    SkinLayerManager::managerLookup = nullptr;
    EXPECT_EQ(SkinLayerManager::findManager(MObject()), nullptr);
    EXPECT_EQ(SkinLayerManager::findManager(MSelectionList()), nullptr);
    int calls = 0;
    SkinLayerManager::findManagers(MSelectionList(), 5, [&calls](SkinLayerManager*) { calls++; });
    // The limit of 5 is only an upper bound: an empty selection makes no calls at all.
    EXPECT_EQ(calls, 0);
    SkinLayerManager::managerLookup = saved;
}

TEST_F(ManagerHostTest, ALayerReadFromTheSkinClusterFlattensBackToTheSameWeights) {
    SkinLayerManager manager;
    bindManager(manager);
    const MDoubleArray before = clusterWeights();
    {
        // The flattened weights reach the skin cluster when this scope closes, so the second
        // reading has to come after the block, while the changed range is checked inside it.
        FlushUpdates scope(manager);
        SkinLayer& layer = *manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer.setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        layer.initializeFromSkinCluster();
        EXPECT_EQ(manager.getFlattener().getChangedRange().size(), vertexCount);
    }
    const MDoubleArray after = clusterWeights();
    ASSERT_EQ(after.length(), before.length());
    // A single unmasked layer covers the cluster's weights completely, so flattening may add no
    // more than rounding error.
    for (unsigned int i = 0; i < after.length(); i++) {
        ASSERT_NEAR(after[i], before[i], 1e-6) << i;
    }
}

TEST_F(ManagerHostTest, FloodToTransparencyFillsEmptyVerticesFromTheInputMeshNeighbours) {
    SkinLayerManager manager;
    bindManager(manager);
    SkinLayer& layer = *manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
    layer.setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
    // The only weight in the layer, and only half strength, so all other vertices must get theirs
    // by spreading from here.
    setWeight(layer, 0, 1, 0.5f);

    WeightsChange snapshot;
    layer.floodToTransparency(&snapshot);
    for (unsigned int v = 0; v < vertexCount; v++) {
        // Filled vertices and the partly transparent vertex 0 alike are brought to a full sum;
        // with a single influence that is 1.0 everywhere.
        ASSERT_NEAR(weight(layer, v, 1), 1.0f, 1e-6) << v;
    }
    snapshot.restore();
    EXPECT_FLOAT_EQ(weight(layer, 0, 1), 0.5f);
    // Vertex 1 was empty before the flood and has to be empty again, not just vertex 0 back at its
    // old value.
    EXPECT_FLOAT_EQ(weight(layer, 1, 1), 0.0f);
}
