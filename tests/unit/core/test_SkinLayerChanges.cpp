// The undoable changes of a layer stack on a real bound cylinder: every change run through execute, undo
// and redo twice must give back the layer tree and the skin cluster's weights bit for bit; the edge
// cases of adding, removing, moving and setting weights; discarding a removal; attaching a data node;
// and transferring a stack onto another skinned mesh.
#include "core/JsonSerialization.h"
#include "core/SkinLayerChanges.h"
#include "core/SkinLayerData.h"
#include "core/StatusException.h"
#include "core/pluginHooks.h"
#include "core/vmSkinLayerDataNode.h"

#include "pluginTypesFixture.h"
#include "skinnedMeshFixture.h"

#include <host/graph/NodeRegistry.h>
#include <maya/MPlugArray.h>
#include <maya/MPxCommand.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace SkinLayerChanges;

namespace {

// A float as its bits, so that states compare exactly.
std::string bits(double value) {
    // Narrowing comes first, so doubles read from the skin cluster compare at the same precision
    // as the float weights in the layers: 0.5 gives 3f000000 from either. A difference too small
    // for a float does not show, while -0.0 and 0.0 do differ.
    const float narrowed = static_cast<float>(value);
    std::uint32_t word = 0;
    std::memcpy(&word, &narrowed, sizeof word);
    std::ostringstream out;
    out << std::hex << word;
    return out.str();
}

// A list that was not set reads as "none", which keeps it apart from one filled with zeros. An
// undo that leaves a zeroed mask where there was no mask therefore fails the comparison.
std::string listText(const SkinLayerWeightList& list) {
    if (!list.isInitialized()) {
        return "none";
    }
    std::string text;
    for (unsigned int v = 0; v < list.getSize(); v++) {
        text += bits(list.getWeight(v)) + " ";
    }
    return text;
}

// Uneven rows over the three joints (some summing below 1), so that any mix-up shows in the skin cluster.
float patternWeight(unsigned int v, unsigned int seed, unsigned int influence) {
    // The pattern depends on v + seed alone. With v + seed = 1, left is 0.1 + 0.8 * 0.37 = 0.396,
    // right is 0.604 * 0.61 = 0.368 and the first joint keeps the remaining 0.236. With v + seed =
    // 0 the row is 0.9, 0.1, 0, which the 0.6 scale then turns into 0.54, 0.06, 0.
    const double left = 0.1 + 0.8 * std::fmod((v + seed) * 0.37, 1.0);
    const double right = (1.0 - left) * std::fmod((v + seed) * 0.61, 1.0);
    const double row[] = {1.0 - left - right, left, right};
    const double scale = (v + seed) % 3 == 0 ? 0.6 : 1.0;
    return static_cast<float>(row[influence] * scale);
}

// Writes straight into the layer's weight storage, so the layer has to be told afterwards. The
// flush object is declared first and is therefore destroyed last, after wholeLayerChanged has
// reported the edit.
void fillPattern(SkinLayer& layer, unsigned int seed) {
    FlushUpdates flush(layer.getManager());
    InfluenceWeightsMap& map = layer.influenceWeightList;
    // The mappings must exist before the loop below dereferences getLogicalInfluence, which can
    // return null, as stackState allows for.
    for (unsigned int influence = 0; influence < 3; influence++) {
        map.addInfluenceMapping(influence);
    }
    for (unsigned int v = 0; v < map.getNumVerts(); v++) {
        for (unsigned int influence = 0; influence < 3; influence++) {
            *map.getLogicalInfluence(influence, v) = patternWeight(v, seed, influence);
        }
    }
    layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
}

// The list must be the mask or dq list of the same layer, because the layer is the one reported as
// changed. Values are fractions in [0, 1): with seed 3, vertex 0 gets 0.87 and vertex 1 gets 0.16,
// as 1.16 wraps round.
void fillList(SkinLayer& layer, SkinLayerWeightList& list, unsigned int seed) {
    FlushUpdates flush(layer.getManager());
    const unsigned int count = layer.getManager().getMeshVertCount();
    list.resize(count, 0.0f);
    for (unsigned int v = 0; v < count; v++) {
        list.setWeight(v, static_cast<float>(std::fmod((v + seed) * 0.29, 1.0)));
    }
    layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
}

// The count is a parameter of its own, so a test can also build an array that is too short for the
// mesh.
MDoubleArray valuesOf(unsigned int count, const std::function<double(unsigned int)>& value) {
    MDoubleArray values;
    for (unsigned int v = 0; v < count; v++) {
        values.append(value(v));
    }
    return values;
}

// A skinned mesh with its own bound stack.
struct SkinnedMesh {
    // Members are destroyed in reverse order, so the manager goes before the handles to the shape
    // and cluster it was bound to.
    MObject shape, cluster;
    MDagPath shapePath;
    std::unique_ptr<SkinLayerManager> manager;
};

// Everything a user can see of a stack: the layer tree with every layer's attributes and containers,
// the current layer, the filters, and the skin cluster's weights and blend weights.
std::vector<std::string> stackState(SkinLayerManager& manager, const MObject& cluster,
                                    const MDagPath& shapePath) {
    std::vector<std::string> lines;
    // The lambda calls itself, so it needs a named std::function type that it can capture by
    // reference. The walk lists each parent before its children, in sibling order, so a moved
    // layer changes the order of the lines as well as its own text.
    std::function<void(const SkinLayer&)> visit = [&](const SkinLayer& parent) {
        // The root gets no lines of its own, as only children are listed. Its id appears as the
        // parent of the top layers.
        for (const SkinLayer* layer : parent.getChildren()) {
            const std::string id = "layer " + std::to_string(layer->getId());
            const Transfer::MirrorOptions& mirror = layer->getEffects().mirrorOptions;
            std::ostringstream attributes;
            attributes << id << ": '" << layer->name << "' under " << parent.getId() << " at "
                       << layer->getIndex() << ", opacity " << bits(layer->getOpacity()) << ", enabled "
                       << layer->isEnabled() << ", target " << layer->getCurrPaintTarget() << ", mirror "
                       << mirror.direction << mirror.mirrorWeights << mirror.mirrorMask << mirror.mirrorDq;
            lines.push_back(attributes.str());
            const InfluenceWeightsMap& map = layer->influenceWeightList;
            // Influences are read by logical index, whatever their order in the map. A missing
            // influence is written as zero, so it reads the same as an influence whose weights are
            // all zero.
            for (unsigned int influence = 0; influence < 3; influence++) {
                std::string column = id + " influence " + std::to_string(influence) + ":";
                for (unsigned int v = 0; v < map.getNumVerts(); v++) {
                    const Weight* weight = map.getLogicalInfluence(influence, v);
                    column += " " + bits(weight != nullptr ? *weight : 0.0f);
                }
                lines.push_back(column);
            }
            lines.push_back(id + " mask: " + listText(layer->maskWeights));
            lines.push_back(id + " dq: " + listText(layer->dqWeights));
            visit(*layer);
        }
    };
    visit(*manager.getRootLayer());

    const SkinLayer* current = manager.getCurrentLayer();
    // Having no current layer is a state of its own, written as -1. The first layer's undo leads
    // to it.
    lines.push_back("current " + std::to_string(current != nullptr ? current->getId() : -1));
    lines.push_back("limit " + std::to_string(manager.getInfluenceLimitPerVert()) + ", prune " +
                    bits(manager.getPruneWeightsFilterThreshold()));

    MDoubleArray weights;
    unsigned int influenceCount = 0;
    // The layers are only half of the state: reading the cluster back shows whether an undo also
    // reached the deformer and not just the tree. The values come row by row, one row of
    // influences for each vertex.
    MFnSkinCluster(cluster).getWeights(shapePath, MObject(), weights, influenceCount);
    std::string clusterWeights = "cluster weights:";
    for (unsigned int i = 0; i < weights.length(); i++) {
        clusterWeights += " " + bits(weights[i]);
    }
    lines.push_back(clusterWeights);
    const MPlug blendWeights = MFnDependencyNode(cluster).findPlug("blendWeights", true);
    std::string blend = "cluster blend weights:";
    // Elements are addressed by vertex number, not by their position in the plug array, so the
    // line has one entry per vertex even if the array is sparse.
    for (unsigned int v = 0; v < manager.getMeshVertCount(); v++) {
        blend += " " + bits(blendWeights.elementByLogicalIndex(v).asDouble());
    }
    lines.push_back(blend);
    return lines;
}

// Names the first line where two states differ.
testing::AssertionResult sameState(const std::vector<std::string>& expected,
                                   const std::vector<std::string>& actual) {
    // Runs to the longer of the two lists, so a layer that is missing or left over shows up
    // against "(nothing)" and does not pass as an equal prefix.
    for (size_t i = 0; i < std::max(expected.size(), actual.size()); i++) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string got = i < actual.size() ? actual[i] : "(nothing)";
        if (want != got) {
            return testing::AssertionFailure()
                   << "line " << i << "\n expected: " << want << "\n actual:   " << got;
        }
    }
    return testing::AssertionSuccess();
}

// Holds one stack on the bound cylinder and the helpers that run changes on it. The layer pointers
// belong to the stack that resetStack last built and are of no use once the manager is replaced.
class LayerChangesTest : public SkinnedCylinderTest {
protected:
    // The base fixture must come first, since resetStack binds its manager to the mesh and cluster
    // made there. TearDown goes the other way round: the manager is released while the hooks and
    // the scene still exist.
    void SetUp() override {
        SkinnedCylinderTest::SetUp();
        PluginHooks::install();
        resetStack();
    }
    void TearDown() override {
        manager.reset();
        PluginHooks::clear();
        SkinnedCylinderTest::TearDown();
    }

    // A new layer is outside the tree until setParent hangs it somewhere. A null parent means the
    // root, and the layer goes after its existing siblings. The undefined id leaves the choice of
    // id to the manager.
    SkinLayer& appendLayer(SkinLayer* parent, const std::string& name) {
        SkinLayer* layer = manager->createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(parent != nullptr ? parent : manager->getRootLayer(), LAYER_POSITION_LAST);
        layer->name = name;
        return *layer;
    }

    // base, group (masked) > {child (with dq weights), child2 (masked)}; base is current; the mirror pairs
    // keep each joint (they all lie on the mirror plane).
    void resetStack() {
        // The assignment destroys the previous manager with its stack before the new one is bound,
        // so two managers are not bound to the cylinder by this fixture at once.
        manager = std::make_unique<SkinLayerManager>();
        bindManager(*manager);
        for (unsigned int influence = 0; influence < 3; influence++) {
            manager->getMirrorConfiguration().influencesMapping.add(influence, influence);
        }
        // Each fill uses a different seed (0, 3, 5, 7, 11, 13), so weights that end up in the
        // wrong layer, or a mask swapped with dq weights, cannot compare equal by chance.
        base = &appendLayer(nullptr, "base");
        fillPattern(*base, 0);
        group = &appendLayer(nullptr, "group");
        fillList(*group, group->maskWeights, 3);
        child = &appendLayer(group, "child");
        fillPattern(*child, 5);
        fillList(*child, child->dqWeights, 7);
        child2 = &appendLayer(group, "child2");
        fillPattern(*child2, 11);
        fillList(*child2, child2->maskWeights, 13);
        manager->setCurrentLayer(base);
    }

    std::vector<std::string> state() { return stackState(*manager, cluster, shapePath); }

    // The change gets its manager here, so it has to be set before execute. The change is passed
    // in and handed back by value: if execute throws, it is destroyed on the way out and the
    // caller is left with nothing to undo.
    template <typename Change> std::unique_ptr<Change> executed(std::unique_ptr<Change> change) {
        change->manager = manager.get();
        change->execute();
        return change;
    }

    std::unique_ptr<SkinLayerManager> manager;
    // Set by resetStack. A test that removes a layer for good, or builds its own manager, must
    // stop using these.
    SkinLayer* base = nullptr;
    SkinLayer* group = nullptr;
    SkinLayer* child = nullptr;
    SkinLayer* child2 = nullptr;
};

} // namespace

// Every change must alter the stack and then give back exactly the states before and after it, twice
// (the second cycle reuses what the first one saved).
TEST_F(LayerChangesTest, EveryChangeUndoesAndRedoesBitForBit) {
    using Make = std::function<std::unique_ptr<SkinLayerChange>()>;
    // Since from and to are doubles, the division is not an integer one. The ramp starts at from
    // and stops one step short of to: halfway through the vertices a ramp from 0 to 1 gives 0.5.
    const auto ramp = [this](double from, double to) {
        return valuesOf(vertexCount, [=](unsigned int v) { return from + (to - from) * v / vertexCount; });
    };
    // The table stores functions and not finished changes, because resetStack builds new layers
    // for every case. base, group and the others are read when make runs, so they point into the
    // stack of that case.
    const struct {
        const char* name;
        Make make;
    } cases[] = {
        {"add a layer under a group", [&] { return addLayer("new", group, false); }},
        {"add a layer under a plain layer", [&] { return addLayer("new", base, false); }},
        {"remove a group with its children", [&] { return removeLayer(group); }},
        {"rename", [&] { return changeLayerName(*child, "renamed"); }},
        {"opacity", [&] { return changeLayerOpacity(*child, 0.25f); }},
        {"disable a group", [&] { return changeLayerEnabled(*group, false); }},
        {"paint target", [&] { return std::make_unique<ChangeCurrentInfluence>(*child, 2); }},
        {"current layer", [&] { return changeCurrentLayer(child); }},
        {"move under a plain layer", [&] { return changeLayerParent(*child2, *base); }},
        {"move to the bottom", [&] { return changeLayerIndex(*child2, 0); }},
        {"mirror weights and dq",
         [&] {
             // The mask flag is left alone, because child has dq weights but no mask in this
             // stack.
             Transfer::MirrorOptions options;
             options.direction = Transfer::MirrorOptions::positiveToNegative;
             options.mirrorWeights = options.mirrorDq = true;
             return mirrorLayer(*child, options);
         }},
        {"mirror effect",
         [&] {
             Transfer::MirrorOptions options;
             options.direction = Transfer::MirrorOptions::negativeToPositive;
             options.mirrorWeights = true;
             return setLayerMirrorEffectOptions(*base, options);
         }},
        {"set influence weights", [&] { return setLayerWeights(*child, ramp(0.0, 1.0), 1); }},
        {"set a new mask", [&] { return setLayerWeights(*base, ramp(1.0, 0.0), PAINT_TARGET_MASK); }},
        {"remove a mask", [&] { return setLayerWeights(*group, MDoubleArray(), PAINT_TARGET_MASK); }},
        {"set dq weights", [&] { return setLayerWeights(*child, ramp(0.2, 0.9), PAINT_TARGET_DQ); }},
        {"cut an influence and dq weights",
         [&] {
             // The final true makes this a cut. The same call with false only copies and leaves
             // the stack as it was.
             return cutCopyLayerWeights(*child, {1, PAINT_TARGET_DQ}, true);
         }},
        {"paste added",
         [&] {
             // The clipboard is filled inside make, after resetStack has put a new manager in
             // place. Copying leaves the stack alone, so the "before" state taken earlier still
             // holds.
             manager->getClipboard().cutCopyFrom(*base, false, 2, nullptr);
             return pasteLayerWeights(*child, VelmoraClipboard::pasteAdd);
         }},
        {"transparency to mask", [&] { return std::make_unique<TransparencyToMask>(*base); }},
        {"mask to transparency", [&] { return std::make_unique<MaskToTransparency>(*child2); }},
        {"influence limit", [&] { return std::make_unique<SetMaxInfluencesPerVert>(1); }},
        {"prune filter", [&] { return std::make_unique<SetPruneFilterValue>(0.3f); }},
        {"prune weights and mask",
         [&] {
             // The threshold is a field of the change and is needed by execute, so it is set
             // before the change is returned. child2 is chosen because it has both influence
             // weights and a mask to prune.
             auto prune = std::make_unique<PruneWeightsChange>(*child2);
             prune->threshold = 0.3f;
             return prune;
         }},
        {"merge down", [&] { return std::make_unique<MergeLayerChange>(*child2); }},
    };

    // The change of one round is destroyed at the end of its block, so it is gone before the next
    // resetStack destroys the manager it points to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetStack();
        const std::vector<std::string> before = state();
        auto change = executed(c.make());
        ASSERT_TRUE(change->undoable);
        const std::vector<std::string> after = state();
        // Without this check a case that does nothing would pass, since its states before and
        // after are the same and every undo and redo would match.
        EXPECT_FALSE(sameState(before, after)) << "the change changed nothing";
        for (int cycle = 0; cycle < 2; cycle++) {
            change->undo();
            EXPECT_TRUE(sameState(before, state())) << "undo " << cycle;
            change->redo();
            EXPECT_TRUE(sameState(after, state())) << "redo " << cycle;
        }
    }
}

TEST_F(LayerChangesTest, FirstLayerTakesTheSkinClusterWeightsAndBecomesCurrent) {
    // Starts with no layers at all. The pointers set by resetStack lead into the old stack and are
    // not used in this test.
    manager = std::make_unique<SkinLayerManager>();
    bindManager(*manager);
    // Read before the add, so the comparison is with what the cluster held and not with what the
    // new stack wrote back.
    const MDoubleArray clusterBefore = clusterWeights();

    auto first = executed(addLayer("first", nullptr, false));
    SkinLayer* layer = static_cast<AddLayer&>(*first).layer;
    EXPECT_EQ(MPxCommand::currentIntResult(), layer->getId());
    EXPECT_EQ(manager->getCurrentLayer(), layer);
    for (unsigned int v = 0; v < vertexCount; v++) {
        for (unsigned int influence = 0; influence < 3; influence++) {
            // The cluster's weights lie vertex by vertex with three influences each: influence 1
            // of vertex 2 is at 2 * 3 + 1 = 7.
            EXPECT_FLOAT_EQ(*layer->influenceWeightList.getLogicalInfluence(influence, v),
                            clusterBefore[v * 3 + influence]);
        }
    }

    // Undo takes the layer (and the current layer) away; redo gives back both.
    const std::vector<std::string> after = state();
    first->undo();
    // The only layer is gone, so no other layer is left to become current.
    EXPECT_EQ(manager->getCurrentLayer(), nullptr);
    first->redo();
    EXPECT_TRUE(sameState(after, state()));

    // Only the first layer of a stack takes the cluster's weights. The second starts without any
    // and does not take over as current layer.
    auto second = executed(addLayer("second", nullptr, false));
    EXPECT_FALSE(static_cast<AddLayer&>(*second).layer->influenceWeightList.isInitialized());
    EXPECT_EQ(manager->getCurrentLayer(), layer);

    manager = std::make_unique<SkinLayerManager>();
    bindManager(*manager);
    // The stack is empty again, so this would be a first layer too, but the final true keeps it
    // from taking the cluster's weights.
    auto forcedEmpty = executed(addLayer("empty", nullptr, true));
    EXPECT_FALSE(static_cast<AddLayer&>(*forcedEmpty).layer->influenceWeightList.isInitialized());
}

// The removed subtree leaves the manager with its top layer, and a discarded removal takes it away for
// good: nothing in the stack may point into it (run under ASan).
TEST_F(LayerChangesTest, DiscardedRemovalLeavesNoReferenceToTheRemovedSubtree) {
    // Makes the subtree three levels deep, so the removal has to deal with descendants and not
    // just direct children. It is also made current, which forces the removal to pick a current
    // layer outside the subtree.
    SkinLayer& grandchild = appendLayer(child, "grandchild");
    fillPattern(grandchild, 17);
    manager->setCurrentLayer(&grandchild);
    // The ids are copied now, because they must be looked up after the layers have left the
    // manager.
    const int removedIds[] = {group->getId(), child->getId(), child2->getId(), grandchild.getId()};
    const std::vector<std::string> before = state();

    auto removal = executed(removeLayer(group));
    auto& held = static_cast<RemoveLayer&>(*removal);
    // Counts child, child2 and grandchild. The removed group itself is not among its descendants.
    EXPECT_EQ(held.removedDescendants.size(), 3u);
    for (int id : removedIds) {
        EXPECT_EQ(manager->getLayerByID(id), nullptr) << id;
    }
    EXPECT_EQ(manager->getCurrentLayer(), base);
    EXPECT_EQ(manager->getRootLayer()->getChildren(), std::vector<SkinLayer*>{base});

    removal->undo();
    // The current layer stays the one picked when the subtree left.
    manager->setCurrentLayer(&grandchild);
    EXPECT_TRUE(sameState(before, state()));
    removal->redo();
    // The change is destroyed while its removal is in force. From here on group, child, child2 and
    // grandchild must not be touched, and the rest of the test uses only base and new layers.
    removal.reset();

    // The stack goes on: list it, add, flatten and query.
    const std::string listing =
        JsonSerialization::listLayers(*manager, JsonSerialization::SERIALIZE_INFLUENCE_WEIGHTS).asChar();
    // The quotes are part of the search, so only the exact name counts and not a longer word that
    // contains it.
    EXPECT_EQ(listing.find("\"group\""), std::string::npos);
    auto added = executed(addLayer("after", nullptr, false));
    SkinLayer* layer = static_cast<AddLayer&>(*added).layer;
    auto weights =
        executed(setLayerWeights(*layer, valuesOf(vertexCount, [](unsigned int) { return 0.5; }), 2));
    // The root's weights are the mixed result, so they are brought up to date before they are
    // read.
    manager->getFlattener().applyChanges();
    // The new layer gives 0.5 to influence 2 and leaves the other 0.5 to base below it. The
    // pattern for vertex 0 has 0 there, so the expected value is 0.5 + 0.5 * 0 = 0.5.
    EXPECT_NEAR(*manager->getRootLayer()->influenceWeightList.getLogicalInfluence(2, 0),
                0.5 + 0.5 * patternWeight(0, 0, 2), 1e-6);
    EXPECT_EQ(manager->getLayers().size(), 3u); // root, base and the new layer
    auto current = executed(changeCurrentLayer(layer));
    EXPECT_EQ(manager->getCurrentLayer(), layer);
}

// The root holds the mixed result and every layer hangs from it; a detached layer (an undone add) is
// outside the tree: requests naming them are refused, and nothing changes.
TEST_F(LayerChangesTest, RootAndDetachedLayersAreRefused) {
    // Created without a parent, which gives the same kind of layer outside the tree as an undone
    // add. It does not appear in the state, which walks down from the root.
    SkinLayer* detached = manager->createLayer(SkinLayer::UNDEFINED_LAYER_ID);
    const std::vector<std::string> before = state();
    const struct {
        const char* name;
        std::function<std::unique_ptr<SkinLayerChange>()> make;
    } cases[] = {
        {"remove the root", [&] { return removeLayer(manager->getRootLayer()); }},
        {"make the root current", [&] { return changeCurrentLayer(manager->getRootLayer()); }},
        {"make a detached layer current", [&] { return changeCurrentLayer(detached); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The factory and execute both run inside the check, so a refusal from either of them
        // counts.
        EXPECT_THROW(executed(c.make()), StatusException);
        EXPECT_TRUE(sameState(before, state()));
    }
}

TEST_F(LayerChangesTest, MovingUnderALayerPaintsItsMaskUntilUndone) {
    // Starts from an influence target, so both the switch to the mask and its return can be seen.
    base->setCurrPaintTarget(1);
    auto move = executed(changeLayerParent(*child2, *base));
    EXPECT_EQ(base->getCurrPaintTarget(), PAINT_TARGET_MASK);
    EXPECT_EQ(child2->getParent(), base);
    // The moved layer is returned as the command's result, in the form serialize gives with no
    // flags set.
    EXPECT_EQ(MPxCommand::currentStringResult(), JsonSerialization::serialize(*child2, 0));
    move->undo();
    EXPECT_EQ(base->getCurrPaintTarget(), 1);
    EXPECT_EQ(child2->getParent(), group);
    // child2 was the second child of group, so undo must give back its place among the siblings
    // and not only its parent.
    EXPECT_EQ(child2->getIndex(), 1);

    // A move under its own descendant is refused before the target's paint target changes.
    const std::vector<std::string> before = state();
    try {
        // child lies inside group, so this move would close a loop in the tree. The try block is
        // used because the test checks the status code and not just that something was thrown.
        executed(changeLayerParent(*group, *child));
        ADD_FAILURE() << "no error";
    } catch (const StatusException& error) {
        EXPECT_EQ(error.getStatus().statusCode(), MStatus::kInvalidParameter);
    }
    // The state includes each layer's paint target, so a target switched before the refusal would
    // show here.
    EXPECT_TRUE(sameState(before, state()));
}

TEST_F(LayerChangesTest, LayerIndexIsClampedToTheSiblings) {
    // group now has three children, child at 0, child2 at 1 and third at 2, so 2 is the highest
    // valid index.
    SkinLayer& third = appendLayer(group, "third");
    const struct {
        int requested;
        // Both ends lead to the last place: 99 is cut down to 2, and negative values such as -1
        // and -2 also mean 2.
        int expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {99, 2}, {-1, 2}, {-2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        auto move = executed(changeLayerIndex(*child, c.requested));
        EXPECT_EQ(child->getIndex(), c.expected);
        move->undo();
        // Each round must start with child at 0 again, or the next request would be tested from a
        // different order. The index of third shows that the siblings moved back too.
        EXPECT_EQ(child->getIndex(), 0);
        EXPECT_EQ(third.getIndex(), 2);
    }
}

// Bad weights are refused before anything changes, with the status and a message that says why.
TEST_F(LayerChangesTest, SetWeightsRefusesBadRequestsBeforeChangingAnything) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // All values are valid except the one at the given vertex, so the message has to name that
    // vertex. With 0.5 as the value the whole array is valid, which leaves the target as the only
    // thing to refuse.
    const auto with = [this](unsigned int vertex, double value) {
        return valuesOf(vertexCount, [=](unsigned int v) { return v == vertex ? value : 0.5; });
    };
    // Every case sets weights on child and expects the same status code, so the message parts are
    // what tells one reason from another. Where a value is at fault, both the vertex and the value
    // must be named.
    const struct {
        const char* name;
        MDoubleArray weights;
        int target;
        std::vector<std::string> message;
    } cases[] = {
        {"undefined target", with(0, 0.5), PAINT_TARGET_UNDEFINED, {"paint target is undefined"}},
        {"empty influence", MDoubleArray(), 1, {"Cannot unset weights for an influence"}},
        {"short array", valuesOf(5, [](unsigned int) { return 0.5; }), 1, {"Invalid vertex count"}},
        {"unknown influence", with(0, 0.5), 7, {"Skin cluster does not have provided logical influence"}},
        {"not a number", with(4, nan), 1, {"vertex 4", "nan"}},
        {"infinite mask value", with(0, inf), PAINT_TARGET_MASK, {"vertex 0", "inf"}},
        {"negative dq value", with(9, -0.25), PAINT_TARGET_DQ, {"vertex 9", "-0.25"}},
    };
    const std::vector<std::string> before = state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            executed(setLayerWeights(*child, c.weights, c.target));
            ADD_FAILURE() << "no error";
        } catch (const StatusException& error) {
            EXPECT_EQ(error.getStatus().statusCode(), MStatus::kInvalidParameter);
            for (const std::string& part : c.message) {
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
            }
        }
        // Compares after each refusal, so weights written before the bad vertex was reached, such
        // as the first nine in the negative dq case, would be caught.
        EXPECT_TRUE(sameState(before, state()));
    }
}

TEST_F(LayerChangesTest, SetWeightsCapsValuesAtOne) {
    // Too large a value is corrected while a negative one is refused: 1.5 at vertex 3 becomes 1.
    // Vertex 4 keeps 0.25, so the cap applies to single values and does not rescale the list.
    const MDoubleArray weights = valuesOf(vertexCount, [](unsigned int v) { return v == 3 ? 1.5 : 0.25; });
    executed(setLayerWeights(*base, weights, PAINT_TARGET_MASK));
    EXPECT_EQ(base->maskWeights.getWeight(3), 1.0f);
    EXPECT_EQ(base->maskWeights.getWeight(4), 0.25f);
    // The same input goes through the influence path, which must cap in the same way as the mask
    // path.
    executed(setLayerWeights(*base, weights, 0));
    EXPECT_EQ(*base->influenceWeightList.getLogicalInfluence(0, 3), 1.0f);
}

TEST_F(LayerChangesTest, CopyIsNeverUndoableAndFillsTheClipboard) {
    const std::vector<std::string> before = state();
    auto copy = executed(cutCopyLayerWeights(*child, {2, PAINT_TARGET_DQ}, false));
    EXPECT_FALSE(copy->undoable);
    EXPECT_TRUE(sameState(before, state()));
    const auto& items = manager->getClipboard().items;
    // The test stops here if the count is wrong, because the next lines index both items.
    ASSERT_EQ(items.size(), 2u);
    // child was filled with seed 5, so the first item must hold influence 2 of that pattern. The
    // items follow the order of the request, with the dq weights second.
    EXPECT_EQ(items[0].values[5], patternWeight(5, 5, 2));
    EXPECT_EQ(items[1].values[5], child->dqWeights.getWeight(5));
}

// The snapshot comes before edits that are not undoable themselves: undoing it gives back the layer as
// it was then, and redo the layer as it was at that undo.
TEST_F(LayerChangesTest, SnapshotUndoesTheEditsThatFollowIt) {
    const std::vector<std::string> before = state();
    // Execute only records the layer, so the state must still be the same right after it.
    auto snapshot = executed(createLayerWeightsSnapshot(*child));
    EXPECT_TRUE(sameState(before, state()));
    // Touches all three kinds of weights. child has no mask at this point, so undoing must take
    // the new mask away and not just restore old values.
    for (int target : {0, PAINT_TARGET_MASK, PAINT_TARGET_DQ}) {
        auto edit = setLayerWeights(*child, valuesOf(vertexCount, [](unsigned int v) { return v % 2 * 0.5; }),
                                    target);
        edit->undoable = false;
        // The returned change is dropped at once, so nothing but the snapshot can bring the old
        // weights back.
        executed(std::move(edit));
    }
    const std::vector<std::string> edited = state();
    for (int cycle = 0; cycle < 2; cycle++) {
        snapshot->undo();
        EXPECT_TRUE(sameState(before, state())) << "undo " << cycle;
        snapshot->redo();
        EXPECT_TRUE(sameState(edited, state())) << "redo " << cycle;
    }
}

namespace {

// Works without a manager of its own, since attaching the data node is what creates one.
// Registering the node type is left to each test, because one of them needs it to be absent.
class AttachDataTest : public SkinnedCylinderTest {
protected:
    void registerNodeType() {
        registerLayerDataTypes();
        registered = true;
    }
    // The scene is torn down first, so the node type is unregistered after the test's nodes are
    // gone. The flag keeps a test that did not register the type from unregistering it.
    void TearDown() override {
        SkinnedCylinderTest::TearDown();
        if (registered) {
            unregisterLayerDataTypes();
        }
    }

    // Zero means that the skin cluster does not normalize weights. It is expected while the data
    // node is attached, and a nonzero value before that and after an undo.
    int normalizeWeights() { return MFnDependencyNode(cluster).findPlug("normalizeWeights", true).asInt(); }

    bool registered = false;
};

} // namespace

TEST_F(AttachDataTest, CreatesConnectsAndRemovesOneDataNode) {
    registerNodeType();
    const MString name = MString("VelmoraData_") + MFnDependencyNode(cluster).name();
    auto attach = attachData(cluster);
    // Runs without the manager being set, unlike the layer changes. The manager is found through
    // the shape afterwards.
    attach->execute();
    const vmSkinLayerDataNode* node = vmSkinLayerDataNode::getNodeForSkinCluster(cluster);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(MFnDependencyNode(node->thisMObject()).name(), name);
    EXPECT_EQ(normalizeWeights(), 0);
    ASSERT_NE(SkinLayerManager::findManager(shape), nullptr);

    for (int cycle = 0; cycle < 2; cycle++) {
        attach->undo();
        EXPECT_EQ(vmSkinLayerDataNode::getNodeForSkinCluster(cluster), nullptr);
        EXPECT_NE(normalizeWeights(), 0);
        attach->redo();
        // The same single node comes back: a redo must not add another one.
        EXPECT_EQ(vmSkinLayerDataNode::getNodeForSkinCluster(cluster), node);
        MPlugArray destinations;
        // The two flags ask for the plugs that the message plug feeds and not for its source. A
        // second data node left by a redo would make this two.
        MFnDependencyNode(cluster).findPlug("message", true).connectedTo(destinations, false, true);
        EXPECT_EQ(destinations.length(), 1u);
    }
}

TEST_F(AttachDataTest, NodeThatCannotBeCreatedIsReportedWithAMessage) {
    // The node type is deliberately not registered here, so creating the node has to fail.
    auto attach = attachData(cluster);
    try {
        attach->execute();
        ADD_FAILURE() << "no error";
    } catch (const StatusException& error) {
        EXPECT_FALSE(error.getStatus());
        EXPECT_NE(std::string(error.what()).find("could not create a layer data node"), std::string::npos)
            << error.what();
    }
    // A failed attach must leave the cluster as it was: with normalization switched off and no
    // data node, the skin would be half converted.
    EXPECT_NE(normalizeWeights(), 0);
}

namespace {

// The stack of the bound cylinder transferred onto a second cylinder bound to the same joints.
class TransferChangeTest : public LayerChangesTest {
protected:
    // Builds, binds and keeps a separate mesh with an empty stack. The default of 8 sides gives
    // the vertex order that the "vertexId" test relies on, while another number gives a mesh that
    // can only be matched by position.
    SkinnedMesh& addCylinder(const std::vector<MObject>& influences, int sides = 8) {
        auto mesh = std::make_unique<SkinnedMesh>();
        MDagModifier modifier;
        const MObject meshTransform = modifier.createNode("mesh");
        EXPECT_TRUE(modifier.doIt());
        // Creating a mesh node through the modifier gives back its parent transform. The shape
        // that holds the geometry is the first child.
        mesh->shape = MFnDagNode(meshTransform).child(0);
        EXPECT_TRUE(host::nodeOf(mesh->shape)->setMeshGeometry(host::makeCylinder(0.5, 4.0, sides, 8, 0)));
        host::SkinBindOptions options;
        options.maxInfluences = 3;
        MStatus status;
        // The modifier that made the binding is stored in the fixture so that it lives as long as
        // the test. emplace_back returns the new element, which is passed on directly.
        mesh->cluster = host::bindSkin(meshTransform, influences, options,
                                       *binds.emplace_back(std::make_unique<MDagModifier>()), &status);
        EXPECT_TRUE(status) << status.errorString().asChar();
        mesh->shapePath = MDagPath::getAPathTo(mesh->shape);
        mesh->manager = std::make_unique<SkinLayerManager>();
        mesh->manager->setTargetMesh(mesh->shape);
        mesh->manager->setSkinCluster(mesh->cluster);
        // The vector stores pointers, so the returned reference stays valid when a later call adds
        // another mesh and the vector grows.
        meshes.push_back(std::move(mesh));
        return *meshes.back();
    }
    void TearDown() override {
        // The target managers are released before the base class takes down the scene that holds
        // their meshes and clusters.
        meshes.clear();
        LayerChangesTest::TearDown();
    }

    // The source is the stack built by resetStack. The influence pairs are left empty, which asks
    // for joints to be matched by themselves, and a test adds pairs before execute to override
    // that.
    std::unique_ptr<TransferWeightsChange> transferOnto(SkinnedMesh& target,
                                                        Transfer::VertexMappingMode mode) {
        auto transfer = std::make_unique<TransferWeightsChange>();
        transfer->manager = manager.get();
        transfer->targetManager = target.manager.get();
        transfer->vertexTransferMode = mode;
        return transfer;
    }

    std::vector<std::string> targetState(SkinnedMesh& target) {
        return stackState(*target.manager, target.cluster, target.shapePath);
    }

    std::vector<std::unique_ptr<MDagModifier>> binds;
    std::vector<std::unique_ptr<SkinnedMesh>> meshes;
};

// Gives every layer as a path from the given parent, each parent before its children. One list
// thus checks names, nesting and order together: child under group reads "group/child".
std::vector<std::string> treeNames(const SkinLayer& parent) {
    std::vector<std::string> names;
    for (const SkinLayer* layer : parent.getChildren()) {
        names.push_back(layer->name);
        for (const std::string& name : treeNames(*layer)) {
            names.push_back(layer->name + "/" + name);
        }
    }
    return names;
}

} // namespace

// Shared joints are matched by themselves; the tree lands after the target's own layer; undo and redo
// give back the target stack and skin cluster bit for bit; discarding the undone change leaves the
// target stack usable.
TEST_F(TransferChangeTest, TransfersTheTreeAfterTheTargetsLayersWithUndoAndRedo) {
    // Twelve sides give a vertex count different from the source, so weights cannot be copied by
    // vertex number and must be found by position.
    SkinnedMesh& target = addCylinder({joints[0], joints[1], joints[2]}, 12);
    {
        // The change is dropped after it ran, and the layer it added stays in the target.
        // executed() is not used because it would set the source's manager.
        auto own = addLayer("own", nullptr, false);
        own->manager = target.manager.get();
        own->execute();
    }
    const std::vector<std::string> before = targetState(target);

    auto transfer = transferOnto(target, Transfer::CLOSEST_POINT);
    transfer->execute();
    EXPECT_EQ(transfer->layers.size(), 4u);
    // "own" stays first, so the transferred layers are added after it and do not replace it.
    EXPECT_EQ(treeNames(*target.manager->getRootLayer()),
              (std::vector<std::string>{"own", "base", "group", "group/child", "group/child2"}));
    const std::vector<std::string> after = targetState(target);
    EXPECT_FALSE(sameState(before, after));
    for (int cycle = 0; cycle < 2; cycle++) {
        transfer->undo();
        EXPECT_TRUE(sameState(before, targetState(target))) << "undo " << cycle;
        transfer->redo();
        EXPECT_TRUE(sameState(after, targetState(target))) << "redo " << cycle;
    }

    transfer->undo();
    // The undone change still held its four layers, so this shows that dropping them leaves
    // nothing behind in the target. Adding, flattening and listing then walk the whole stack once
    // more.
    transfer.reset();
    EXPECT_EQ(treeNames(*target.manager->getRootLayer()), std::vector<std::string>{"own"});
    auto more = addLayer("more", nullptr, true);
    more->manager = target.manager.get();
    more->execute();
    target.manager->getFlattener().applyChanges();
    EXPECT_NE(JsonSerialization::listLayers(*target.manager, 0).asChar(), std::string());
}

// On meshes of the same vertex order, "vertexId" copies each layer through the given pairs.
TEST_F(TransferChangeTest, GivenInfluencePairsCarryTheWeights) {
    SkinnedMesh& target = addCylinder({joints[0], joints[1], joints[2]});
    auto transfer = transferOnto(target, Transfer::VERTEX_ID);
    // The pairs run from source to target and swap the outer joints. Identical pairs would not
    // show whether they were used, as automatic matching would give the same result.
    transfer->influencesMapping.add(0, 2);
    transfer->influencesMapping.add(1, 1);
    transfer->influencesMapping.add(2, 0);
    transfer->execute();
    ASSERT_EQ(transfer->layers.size(), 4u);
    const SkinLayer& copy = *transfer->layers[0];
    for (unsigned int v = 0; v < vertexCount; v++) {
        // base was filled with seed 0. At vertex 0 its influence 0 holds 0.9 * 0.6 = 0.54, which
        // must now be under influence 2 of the copy.
        EXPECT_NEAR(*copy.influenceWeightList.getLogicalInfluence(2, v), patternWeight(v, 0, 0), 1e-6) << v;
        EXPECT_NEAR(*copy.influenceWeightList.getLogicalInfluence(0, v), patternWeight(v, 0, 2), 1e-6) << v;
    }
    // Masks and dq weights belong to no joint, so the pairs do not affect them and they must
    // arrive bit for bit. The transferred layers are listed parent first: base, group, child,
    // child2.
    EXPECT_EQ(listText(transfer->layers[1]->maskWeights), listText(group->maskWeights));
    EXPECT_EQ(listText(transfer->layers[2]->dqWeights), listText(child->dqWeights));
}

TEST_F(TransferChangeTest, RefusesWhatItCannotTransfer) {
    MDagModifier modifier;
    const MObject otherJoint = modifier.createNode("joint");
    ASSERT_TRUE(modifier.doIt());
    // Bound to a joint that the source does not use, so automatic matching finds no pair.
    SkinnedMesh& foreign = addCylinder({otherJoint});
    SkinnedMesh& empty = addCylinder({joints[0], joints[1], joints[2]});

    // Checks the target's state as well as the error, since a refusal halfway could leave some of
    // the layers in its tree.
    const auto expectRefusal = [&](TransferWeightsChange& transfer, SkinnedMesh& target, const char* part) {
        const std::vector<std::string> before = targetState(target);
        try {
            transfer.execute();
            ADD_FAILURE() << "no error";
        } catch (const StatusException& error) {
            EXPECT_EQ(error.getStatus().statusCode(), MStatus::kInvalidParameter);
            EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
        }
        EXPECT_TRUE(sameState(before, targetState(target)));
    };
    {
        SCOPED_TRACE("no shared influence");
        expectRefusal(*transferOnto(foreign, Transfer::CLOSEST_POINT), foreign, "-influencesMapping");
    }
    {
        SCOPED_TRACE("no layers");
        auto transfer = transferOnto(foreign, Transfer::CLOSEST_POINT);
        transfer->manager = empty.manager.get();
        // A pair is given so that the lack of shared joints cannot be the reason. What is left to
        // refuse is the source stack without layers.
        transfer->influencesMapping.add(0, 0);
        expectRefusal(*transfer, foreign, "no layers");
    }
}
