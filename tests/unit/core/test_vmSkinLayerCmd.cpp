// vlm2Layers through the host's command engine, on a real skinned cylinder with a layer data node: the
// failure of every refused call (message and status, and that nothing changed), the queries, the
// immediate settings, the readers of the text arguments, and edits undone and redone through the host's
// undo queue.
#include "core/JsonSerialization.h"
#include "core/SkinLayerData.h"
#include "core/SkinLayerPaintGlobals.h"
#include "core/StatusException.h"
#include "core/layersCommandArguments.h"
#include "core/pluginHooks.h"
#include "core/vmSkinLayerCmd.h"
#include "core/vmSkinLayerDataNode.h"

#include "core/pluginTypesFixture.h"
#include "core/skinnedMeshFixture.h"

#include <host/commands/CommandEngine.h>
#include <host/commands/CommandRegistry.h>
#include <host/commands/UndoQueue.h>
#include <host/graph/NodeRegistry.h>
#include <host/values/MessageLog.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using host::CommandResult;
using testing::EndsWith;
using testing::HasSubstr;

// The cylinder with a layer data node ("layers") on its skin cluster, and vlm2Layers registered with the
// host as the plug-in registers it.
class LayersCommandTest : public SkinnedCylinderTest {
protected:
    // The data types and the command are registered before the base fixture builds the cylinder.
    // The object names are read last, because the objects exist only after that, and they are
    // taken from the nodes so that the command texts use whatever names the host gave them.
    void SetUp() override {
        registerLayerDataTypes();
        ASSERT_TRUE(host::CommandRegistry::instance().add(vmSkinLayerCmd::COMMAND_NAME,
                                                          vmSkinLayerCmd::creator,
                                                          vmSkinLayerCmd::syntaxCreator, "velmoraTests"));
        SkinnedCylinderTest::SetUp();
        mesh = MFnDependencyNode(transform).name().str();
        skin = MFnDependencyNode(cluster).name().str();
        joint = MFnDependencyNode(joints[0]).name().str();
    }

    void TearDown() override {
        // Queued commands hold changes that point into the stacks: they go before the scene does.
        host::CommandEngine::instance().reset();
        SkinnedCylinderTest::TearDown();
        // The palette is static state outside the scene, so a colour set by one test would
        // otherwise still be there in the next.
        SkinLayerPaintGlobals::clearPalette();
        EXPECT_TRUE(host::CommandRegistry::instance().remove(vmSkinLayerCmd::COMMAND_NAME));
        unregisterLayerDataTypes();
    }

    // Returns status, error text and result without judging them, for calls that are meant to
    // fail.
    Outcome run(const std::string& text) { return runStatement(app, text); }

    // Runs the text, expecting success; returns the result.
    CommandResult ok(const std::string& text) {
        // The check is not fatal: after a failed call the test goes on with whatever result came
        // back, and the log shows the command and its error.
        const Outcome outcome = run(text);
        EXPECT_TRUE(outcome.status) << text << ": " << outcome.error;
        return outcome.result;
    }

    // vlm2Layers with the arguments, on the mesh.
    std::string layers(const std::string& arguments) { return "vlm2Layers " + arguments + " " + mesh; }

    // A data node on the skin cluster, made the way a scene file holds one.
    SkinLayerManager& attachDataNode() {
        // The message connection ties the node to the skin cluster. The stack is then looked up
        // from the transform, which works only once that connection is made.
        ok("createNode vlm2SkinLayerData -n layers");
        ok("connectAttr " + skin + ".message layers.skinCluster");
        SkinLayerManager* manager = SkinLayerManager::findManager(transform);
        EXPECT_NE(manager, nullptr);
        return *manager;
    }

    // A layer made with the stack's own code, under `parent` (the root when null).
    static SkinLayer& addLayerDirectly(SkinLayerManager& manager, const std::string& name,
                                       SkinLayer* parent = nullptr) {
        // The undefined id lets the manager choose one. The layer becomes part of the tree only
        // with setParent. As no command runs, nothing lands on the undo queue, and the test
        // controls the stack without relying on -add.
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(parent != nullptr ? parent : manager.getRootLayer(), LAYER_POSITION_LAST);
        layer->name = name;
        return *layer;
    }

    std::string mesh, skin, joint;
};

// ---- readers of text arguments ----

TEST(LayersCommandArguments, ListsAreSplitAtCommasWithoutTheBlanksAround) {
    using SkinLayerCmd::splitList;
    // Blank text is a list of no items, while an empty place between or after commas is kept as an
    // empty item. So "1,,2," gives four items, and the parsers built on this can name a bad item
    // by its position.
    EXPECT_EQ(splitList(""), std::vector<std::string>{});
    EXPECT_EQ(splitList("  "), std::vector<std::string>{});
    EXPECT_EQ(splitList("1"), std::vector<std::string>{"1"});
    EXPECT_EQ(splitList(" 1 ,2,\t3 "), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(splitList("1,,2,"), (std::vector<std::string>{"1", "", "2", ""}));
}

TEST(LayersCommandArguments, WeightsAreFiniteNumbersOfZeroOrMore) {
    // The flag is passed by its short name, but the refusals below name it by the long one,
    // "-vertexWeights".
    const MDoubleArray weights = SkinLayerCmd::parseWeights("0, 0.25,1,1.5,1e-3", "-w");
    ASSERT_EQ(weights.length(), 5u);
    EXPECT_EQ(weights[1], 0.25);
    EXPECT_EQ(weights[3], 1.5); // capped by the edit, not refused here
    EXPECT_EQ(weights[4], 0.001);
    EXPECT_EQ(SkinLayerCmd::parseWeights("", "-w").length(), 0u);

    struct Refused {
        const char* text;
        const char* message;
    };
    // An item's position is its vertex number, counted from 0: in "0.5,-0.25" the bad weight
    // belongs to vertex 1. The whole item must be a number, so "2x" is refused, and so are nan,
    // infinity and 1e999, which is beyond the range of a double.
    for (const Refused& refused : {
             Refused{"0.5,-0.25",
                     "-vertexWeights: the weight of vertex 1, \"-0.25\", is not a number of 0 or more"},
             Refused{"abc", "-vertexWeights: the weight of vertex 0, \"abc\", is not a number of 0 or more"},
             Refused{"1,2x", "-vertexWeights: the weight of vertex 1, \"2x\", is not a number of 0 or more"},
             Refused{"0,,1", "-vertexWeights: the weight of vertex 1, \"\", is not a number of 0 or more"},
             Refused{"0,nan",
                     "-vertexWeights: the weight of vertex 1, \"nan\", is not a number of 0 or more"},
             Refused{"inf", "-vertexWeights: the weight of vertex 0, \"inf\", is not a number of 0 or more"},
             Refused{"1e999",
                     "-vertexWeights: the weight of vertex 0, \"1e999\", is not a number of 0 or more"},
         }) {
        SCOPED_TRACE(refused.text);
        try {
            SkinLayerCmd::parseWeights(refused.text, "-w");
            // Records the failure without leaving the test, so the remaining texts are still
            // tried.
            ADD_FAILURE() << "accepted";
        } catch (const StatusException& error) {
            EXPECT_EQ(error.getMessage(), MString(refused.message));
            EXPECT_EQ(error.getStatus().statusCode(), MStatus::kInvalidParameter);
        }
    }
}

TEST(LayersCommandArguments, InfluencePairsAreWholeNumbersTakenTwoByTwo) {
    // The pairs are read as from, to. The third number has no partner and is dropped without an
    // error.
    const Transfer::InfluencesMapping mapping = SkinLayerCmd::parseInfluencesMapping("1,2,3", "-im");
    ASSERT_EQ(mapping.size(), 1u);
    EXPECT_EQ(mapping.pairs[0].from, 1u);
    EXPECT_EQ(mapping.pairs[0].to, 2u);
    EXPECT_EQ(SkinLayerCmd::parseInfluencesMapping("3,4,4,3", "-im").size(), 2u);
    EXPECT_EQ(SkinLayerCmd::parseInfluencesMapping("", "-im").size(), 0u);

    // Each text has one item that is not a plain decimal whole number. 2147483648 is one more than
    // a signed 32-bit integer holds, and "1 2" is a single item, because only commas separate.
    for (const char* bad : {"1,x", "1,2.5", "1,-2", "1,2147483648", "0x1,2", "1 2"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SkinLayerCmd::parseInfluencesMapping(bad, "-im"), StatusException);
    }
    try {
        // The same rule serves another flag, and the message takes that flag's long name. Items
        // count from 0, so "five" is item 1.
        SkinLayerCmd::parseIndexList("4,five", "-mim");
        ADD_FAILURE() << "accepted";
    } catch (const StatusException& error) {
        EXPECT_EQ(
            error.getMessage(),
            MString("-manualInfluenceMappings: item 1, \"five\", is not an influence index (a whole number "
                    "of 0 or more)"));
    }
}

TEST(LayersCommandArguments, PaintTargetsAreMaskDqOrAnInfluenceIndex) {
    EXPECT_EQ(SkinLayerCmd::parsePaintTarget("mask", "-pt"), PAINT_TARGET_MASK);
    EXPECT_EQ(SkinLayerCmd::parsePaintTarget("dq", "-pt"), PAINT_TARGET_DQ);
    EXPECT_EQ(SkinLayerCmd::parsePaintTarget("12", "-pt"), 12);
    EXPECT_EQ(SkinLayerCmd::parsePaintTargets("0, mask,dq", "-pt"),
              (std::vector<int>{0, PAINT_TARGET_MASK, PAINT_TARGET_DQ}));
    // Text that only starts with a number, and negative numbers (which would alias the named targets),
    // are no paint targets.
    for (const char* bad : {"abc", "12abc", "", "-1", "-2", "Mask"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SkinLayerCmd::parsePaintTarget(bad, "-pt"), StatusException);
    }
}

TEST(LayersCommandArguments, MirrorAxisIsCaseBlindAndFallsBackToX) {
    EXPECT_EQ(SkinLayerCmd::parseMirrorAxis("Y"), VelmoraGlobal::Y);
    EXPECT_EQ(SkinLayerCmd::parseMirrorAxis("z"), VelmoraGlobal::Z);
    // An unknown axis raises no error, so a mistyped one silently mirrors across x.
    EXPECT_EQ(SkinLayerCmd::parseMirrorAxis("w"), VelmoraGlobal::X);
    EXPECT_EQ(SkinLayerCmd::parseMirrorAxis(""), VelmoraGlobal::X);
}

TEST(LayersCommandArguments, EveryFlagHasAShortAndALongName) {
    const MSyntax syntax = SkinLayerCmd::createSyntax();
    // The count has to be changed along with the flag list. The loop looks each declared flag up
    // by its long name and checks that the syntax pairs it with the same short name.
    EXPECT_EQ(syntax.flags().size(), 51u);
    for (const SkinLayerCmd::FlagDeclaration& flag : SkinLayerCmd::flagDeclarations()) {
        SCOPED_TRACE(flag.shortName);
        const MSyntax::Flag* declared = syntax.findFlag(flag.longName);
        ASSERT_NE(declared, nullptr);
        EXPECT_EQ(declared->shortName, flag.shortName);
    }
}

// ---- refusals ----

struct RefusalCase {
    const char* name;
    // Arguments of vlm2Layers on the cylinder.
    std::string arguments;
    // The text after the "Velmora: vlm2Layers: " prefix, compared in full up to the end of the
    // error.
    std::string message;
    MStatus::MStatusCode status;
};

// Each call is refused with its message and status, and the stack is as it was.
TEST_F(LayersCommandTest, EveryRefusalNamesItsReasonAndChangesNothing) {
    SkinLayerManager& manager = attachDataNode();
    SkinLayer& base = addLayerDirectly(manager, "base");
    SkinLayer& child = addLayerDirectly(manager, "child", &base);
    // With a current layer set, "-pt 1" without an id would fall back to it and succeed. Clearing
    // it makes that case a refusal.
    manager.setCurrentLayer(nullptr);
    // Starts with a blank so that it can be appended to any argument text.
    const std::string id = " -id " + std::to_string(base.getId());
    const std::string before = ok(layers("-q -ll")).stringValue;

    // The cases run one after another on the same stack, so a change let through by any of them
    // would still be there in the checks after the loop. The cluster has three influences, 0 to 2,
    // which makes 3 the first index out of range. Several cases join a valid argument to a bad
    // one, such as "-ma y" with a bad pair list, to show that the arguments are checked before any
    // of them is applied.
    const std::vector<RefusalCase> cases = {
        {"add without name", "-add", "layer name is required when adding layer", MStatus::kInvalidParameter},
        {"unknown layer", "-e -n renamed -id 99", "target layer is not available",
         MStatus::kInvalidParameter},
        {"the root is no layer", "-rm -id 0", "target layer is not available", MStatus::kInvalidParameter},
        {"no -id", "-ttm", "target layer is not available", MStatus::kInvalidParameter},
        {"paint target without current layer", "-pt 1", "target layer is not available",
         MStatus::kInvalidParameter},
        {"unknown parent", "-p 99" + id, "no parent under given ID", MStatus::kInvalidParameter},
        {"under its own child", "-p " + std::to_string(child.getId()) + id,
         "Can't create circular dependency", MStatus::kInvalidParameter},
        {"unknown current layer", "-cl 99", "no layer under given ID", MStatus::kInvalidParameter},
        {"copy without targets", "-cpb copy" + id, "no targets", MStatus::kInvalidParameter},
        {"unknown clipboard operation", "-cpb paste" + id, "invalid clipboard operation",
         MStatus::kInvalidParameter},
        {"mirror with width", "-mlw true -mw 0.2" + id,
         "Mirror width has to be preconfigured via separate call", MStatus::kInvalidParameter},
        {"index without layer", "-li 0", "no layer specified", MStatus::kInvalidParameter},
        {"prune without threshold", "-e -pw" + id, "prune threshold is required", MStatus::kInvalidParameter},
        {"colour of two numbers", "-ici 3 -icv \"1,0\"", "invalid color value", MStatus::kInvalidParameter},
        {"colour not numbers", "-ici 3 -icv \"red,0,0\"", "invalid color value", MStatus::kInvalidParameter},
        {"colour out of range", "-ici 3 -icv \"2,0,0\"", "invalid color value", MStatus::kInvalidParameter},
        {"colour missing", "-ici 3", "invalid color value", MStatus::kInvalidParameter},
        {"transfer without second stack", "-tsd", "no second mesh detected", MStatus::kFailure},
        {"transfer onto the same stack", "-tsd " + skin, "cannot transfer onto self", MStatus::kFailure},
        {"nothing to query", "-q", "nothing to query: give one of the command's query flags",
         MStatus::kInvalidParameter},
        {"resume without suspend", "-bu false",
         "-suspendUpdates false: updates are not suspended, there is nothing to resume",
         MStatus::kInvalidParameter},
        {"weights for no paint target", "-w \"0.5\" -pt abc" + id,
         "-paintTarget: \"abc\" is not a paint target (an influence index, \"mask\" or \"dq\")",
         MStatus::kInvalidParameter},
        {"weights without paint target", "-w \"0.5\"" + id,
         "-vertexWeights needs the paint target (-paintTarget) the weights are for",
         MStatus::kInvalidParameter},
        {"negative weight", "-w \"0.5,-1\" -pt 0" + id,
         "-vertexWeights: the weight of vertex 1, \"-1\", is not a number of 0 or more",
         MStatus::kInvalidParameter},
        {"weight not a number", "-w \"0.5,x\" -pt mask" + id,
         "-vertexWeights: the weight of vertex 1, \"x\", is not a number of 0 or more",
         MStatus::kInvalidParameter},
        {"weights for a missing influence", "-w \"0.5\" -pt 3" + id,
         "-paintTarget: the skin cluster has no influence 3", MStatus::kInvalidParameter},
        {"huge paint target", "-pt 2000000000" + id,
         "-paintTarget: the skin cluster has no influence 2000000000", MStatus::kInvalidParameter},
        {"cut of a huge target", "-cpb cut -pt \"0,2000000000\"" + id,
         "-paintTarget: the skin cluster has no influence 2000000000", MStatus::kInvalidParameter},
        {"copy of no target", "-cpb copy -pt \"0,abc\"" + id,
         "-paintTarget: \"abc\" is not a paint target (an influence index, \"mask\" or \"dq\")",
         MStatus::kInvalidParameter},
        {"mirror pairs not integers", "-cmm -ma y -im \"0,2,x,1\"",
         "-influencesMapping: item 2, \"x\", is not an influence index (a whole number of 0 or more)",
         MStatus::kInvalidParameter},
        {"mirror pairs of a missing influence", "-cmm -ma y -im \"0,7\"",
         "-influencesMapping: the skin cluster has no influence 7", MStatus::kInvalidParameter},
        {"negative mirror width", "-cmm -ma y -mw -1",
         "-mirrorWidth: the seam width must be 0 or more, not -1", MStatus::kInvalidParameter},
        {"manual pairs refused before the mirror configuration changes", "-cmm -ma y -mim \"0,x\"",
         "-manualInfluenceMappings: item 1, \"x\", is not an influence index (a whole number of 0 or more)",
         MStatus::kInvalidParameter},
        {"manual pairs not integers", "-mim \"0,1.5\"",
         "-manualInfluenceMappings: item 1, \"1.5\", is not an influence index (a whole number of 0 or more)",
         MStatus::kInvalidParameter},
        {"opacity above 1", "-e -o 1.5" + id, "-opacity: the opacity must be from 0 to 1, not 1.5",
         MStatus::kInvalidParameter},
        {"negative influence limit", "-il -1",
         "-influenceLimitPerVertex: the limit must be 0 (no limit) or more, not -1",
         MStatus::kInvalidParameter},
        {"prune threshold above 1", "-e -pw -pwt 2" + id,
         "-pruneWeightsThreshold: the threshold must be from 0 to 1, not 2", MStatus::kInvalidParameter},
        {"filter threshold below 0", "-pft -0.5",
         "-pruneWeightsFilterThreshold: the threshold must be from 0 to 1, not -0.5",
         MStatus::kInvalidParameter},
        {"negative column reservation", "-wbs -1" + id,
         "-weightsBufferSize: the column count must be 0 or more, not -1", MStatus::kInvalidParameter},
        {"huge column reservation", "-wbs 2000000000" + id,
         "-weightsBufferSize: 2000000000 columns cannot be reserved; the skin cluster has 3 influences",
         MStatus::kInvalidParameter},
        {"rename outside edit mode", "-n renamed" + id, "-name changes a layer only in edit mode (-edit)",
         MStatus::kInvalidParameter},
        {"disable outside edit mode", "-e false" + id, "-enabled changes a layer only in edit mode (-edit)",
         MStatus::kInvalidParameter},
    };
    for (const RefusalCase& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        // Uses run and non-fatal checks, so a case that fails does not stop the ones after it.
        const Outcome outcome = run(layers(refusal.arguments));
        EXPECT_FALSE(outcome.status);
        EXPECT_EQ(outcome.status.statusCode(), refusal.status);
        EXPECT_THAT(outcome.error, EndsWith("Velmora: vlm2Layers: " + refusal.message));
        EXPECT_TRUE(outcome.result.empty());
    }
    EXPECT_EQ(ok(layers("-q -ll")).stringValue, before);
    // The refused "-bu false" must not move the counter, which is unsigned and would wrap below 0.
    EXPECT_EQ(manager.getSuspendState().getRefCount(), 0u);
    // Several refused calls asked for the y axis, one with a width of -1. The x axis, the empty
    // mappings and the width of 0.1 are what a new stack starts with.
    EXPECT_EQ(manager.getMirrorConfiguration().mirrorAxis, VelmoraGlobal::X);
    EXPECT_TRUE(manager.getMirrorConfiguration().influencesMapping.pairs.empty());
    EXPECT_EQ(manager.getMirrorConfiguration().mirrorWidth, 0.1);
    EXPECT_TRUE(manager.getMirrorInfluenceAssociations().empty());
    // The four colour cases are refused before an entry for influence 3 is made.
    EXPECT_TRUE(SkinLayerPaintGlobals::influencesColorPallete().empty());
}

// Without a stack, every flag that needs one fails the same way, before any layer is looked up.
TEST_F(LayersCommandTest, WithoutAStackEveryStackFlagSaysSo) {
    // Queries and edits are mixed, each with arguments that would be well formed on a mesh with a
    // stack, so that the absent stack is the one reason for failing.
    const std::vector<std::string> needingAStack = {"-q -ll",
                                                    "-q -la -id 1",
                                                    "-q -w -pt 0 -id 1",
                                                    "-q -cl",
                                                    "-q -vc",
                                                    "-q -mw",
                                                    "-q -mim",
                                                    "-add -n a",
                                                    "-rm -id 1",
                                                    "-e -n a -id 1",
                                                    "-e -o 0.5 -id 1",
                                                    "-cl 1",
                                                    "-w \"1\" -pt 0 -id 1",
                                                    "-pt 0",
                                                    "-cmm -ma y",
                                                    "-mim \"1,2\"",
                                                    "-bu true",
                                                    "-wbs 2 -id 1",
                                                    "-il 2",
                                                    "-pft 0.1",
                                                    "-mlw true",
                                                    "-li 0 -id 1"};
    for (const std::string& arguments : needingAStack) {
        SCOPED_TRACE(arguments);
        const Outcome outcome = run(layers(arguments));
        // The status is kFailure, not the kInvalidParameter of bad arguments, so a caller can tell
        // the two apart.
        EXPECT_EQ(outcome.status.statusCode(), MStatus::kFailure);
        EXPECT_THAT(outcome.error, EndsWith("no layer info detected"));
    }
    // Queries that need no stack.
    EXPECT_FALSE(ok(layers("-q -lda")).boolValue);
    // The deformer is found from the mesh itself, without a data node. A joint has none, which
    // gives an empty string and no error.
    EXPECT_EQ(ok(layers("-q -ldt")).stringValue, skin);
    EXPECT_EQ(ok("vlm2Layers -q -ldt " + joint).stringValue, "");
    // Asking for the data node's name fails when there is none, while asking whether there is one
    // (-lda) answers false.
    EXPECT_EQ(run(layers("-q -ldn")).status.statusCode(), MStatus::kFailure);
    // The influence list, unlike -ldt, refuses an object without a skin cluster.
    EXPECT_EQ(run("vlm2Layers -q -ini " + joint).status.statusCode(), MStatus::kInvalidParameter);
    EXPECT_THAT(ok(layers("-q -ini")).stringValue, HasSubstr("\"index\":2"));
    // A call that asks for nothing succeeds and does nothing.
    EXPECT_TRUE(run(layers("")).status);
}

// ---- queries ----

TEST_F(LayersCommandTest, QueriesAnswerFromTheStackFoundThroughAnyObjectOfTheMesh) {
    SkinLayerManager& manager = attachDataNode();
    SkinLayer& base = addLayerDirectly(manager, "base");
    SkinLayer& group = addLayerDirectly(manager, "group");
    addLayerDirectly(manager, "inner", &group);
    manager.setCurrentLayer(&base);
    const std::string baseId = std::to_string(base.getId());
    const std::string groupId = std::to_string(group.getId());

    // Influence 1 weighs 0.5 on vertex 3 only; the mask and dq weights are set on every vertex.
    base.influenceWeightList.addInfluenceMapping(2);
    // Influence 2 is mapped before influence 1, so the column order differs from the influence
    // numbers. Reading by column instead of by influence would return the zeros of influence 2.
    base.influenceWeightList.addInfluenceMapping(1);
    *base.influenceWeightList.getLogicalInfluence(1, 3) = 0.5f;
    base.maskWeights.resize(vertexCount, 0.25f);

    // The transform, the shape and the skin cluster all lead to the same stack.
    for (const std::string& object : {mesh, MFnDependencyNode(shape).name().str(), skin}) {
        SCOPED_TRACE(object);
        EXPECT_TRUE(ok("vlm2Layers -q -lda " + object).boolValue);
        EXPECT_EQ(ok("vlm2Layers -q -ldn " + object).stringValue, "layers");
    }
    // The 0 passes no serialization options, so the expected text is the listing without the
    // weights option.
    EXPECT_EQ(ok(layers("-q -ll")).stringValue, JsonSerialization::listLayers(manager, 0).str());
    EXPECT_EQ(ok(layers("-q -la -id " + groupId)).stringValue, JsonSerialization::serialize(group, 0).str());
    EXPECT_EQ(ok(layers("-q -cl")).intValue, base.getId());
    EXPECT_EQ(ok(layers("-q -nch -id " + groupId)).intValue, 1);
    EXPECT_EQ(ok(layers("-q -vc")).intValue, static_cast<int>(vertexCount));
    EXPECT_EQ(ok(layers("-q -swm")).stringValue,
              manager.getFlattener().writesViaPlugs() ? "plug" : "skinClusterFn");
    // Influence 2 has a column too, but all its weights are zero, so it does not count as used.
    EXPECT_EQ(ok(layers("-q -lui -id " + baseId)).intValues, std::vector<int>{1});
    // A group without weights of its own still answers with an integer array, so scripts get the
    // same type in both cases.
    EXPECT_EQ(ok(layers("-q -lui -id " + groupId)).kind, CommandResult::Kind::IntArray);

    const CommandResult influence = ok(layers("-q -w -pt 1 -id " + baseId));
    ASSERT_EQ(influence.doubleValues.size(), vertexCount);
    // 0.5 and 0.25 are exact in a float, so the doubles compare equal without a tolerance.
    EXPECT_EQ(influence.doubleValues[3], 0.5);
    EXPECT_EQ(influence.doubleValues[4], 0.0);
    EXPECT_EQ(ok(layers("-q -w -pt mask -id " + baseId)).doubleValues,
              std::vector<double>(vertexCount, 0.25));
    // No dq weights, and no column for influence 0: empty arrays.
    EXPECT_EQ(ok(layers("-q -w -pt dq -id " + baseId)).doubleValues, std::vector<double>{});
    EXPECT_EQ(ok(layers("-q -w -pt 0 -id " + baseId)).doubleValues, std::vector<double>{});
    // A query for an influence the cluster does not have gives an empty array, where an edit with
    // such a target is refused.
    EXPECT_EQ(ok(layers("-q -w -pt 1000000 -id " + baseId)).doubleValues, std::vector<double>{});

    // Dual-quaternion weights are paintable only on a layer without children of a weight-blended cluster.
    EXPECT_TRUE(ok(layers("-q -hi -pt 0 -id " + baseId)).boolValue);
    EXPECT_TRUE(ok(layers("-q -hi -pt mask -id " + groupId)).boolValue);
    EXPECT_FALSE(ok(layers("-q -hi -pt dq -id " + baseId)).boolValue);
    // Method 2 is weight blended. The same question now turns true for "base", while "group" stays
    // false because it has a child.
    ok("setAttr " + skin + ".skinningMethod 2");
    EXPECT_TRUE(ok(layers("-q -hi -pt dq -id " + baseId)).boolValue);
    EXPECT_FALSE(ok(layers("-q -hi -pt dq -id " + groupId)).boolValue);

    // From here on, the answers are the settings of a stack that nobody has configured.
    EXPECT_EQ(ok(layers("-q -il")).intValue, 0);
    EXPECT_EQ(ok(layers("-q -pft")).doubleValue, 0.0);
    EXPECT_EQ(ok(layers("-q -mw")).doubleValue, 0.1);
    EXPECT_EQ(ok(layers("-q -ma")).stringValue, "x");
    EXPECT_EQ(ok(layers("-q -vtm")).stringValue, "closestPoint");
    EXPECT_EQ(ok(layers("-q -mim")).intValues, std::vector<int>{});
    EXPECT_EQ(ok(layers("-q -ldt")).stringValue, skin);
    EXPECT_THAT(ok(layers("-q -ini")).stringValue, HasSubstr("\"index\":0"));

    // Selection weights: none without selected components; the selected vertices otherwise.
    EXPECT_TRUE(ok(layers("-q -vsw")).empty());
    const std::string shapeName = MFnDependencyNode(shape).name().str();
    ok("select " + shapeName + ".vtx[2]");
    // No object is named here: the mesh comes from the selected vertex. The array has one value
    // per vertex of the mesh, 1 for a selected vertex and 0 for the others.
    const CommandResult selected = ok("vlm2Layers -q -vsw");
    ASSERT_EQ(selected.doubleValues.size(), vertexCount);
    EXPECT_EQ(selected.doubleValues[2], 1.0);
    EXPECT_EQ(selected.doubleValues[3], 0.0);
}

// ---- immediate settings ----

TEST_F(LayersCommandTest, MirrorConfigurationAppliesAtOnceAndIsNotUndoable) {
    SkinLayerManager& manager = attachDataNode();
    // A reference to the stack's own configuration, so the effect of each command can be read from
    // it directly.
    Transfer::LocalMirrorConfiguration& configuration = manager.getMirrorConfiguration();
    const size_t undoSteps = host::UndoQueue::instance().size();

    // The axis is accepted in capitals. -mw is allowed here because -cmm is the separate call that
    // the refusal of "-mlw true -mw 0.2" asks for.
    ok(layers("-cmm -ma Y -vtm vertexId -im \"0,2,2,0,1,1,5\" -mw 0.25"));
    EXPECT_EQ(configuration.mirrorAxis, VelmoraGlobal::Y);
    EXPECT_EQ(configuration.vertexTransferMode, Transfer::VERTEX_ID);
    ASSERT_EQ(configuration.influencesMapping.size(), 3u); // the unpaired 5 is left out
    EXPECT_EQ(configuration.influencesMapping.pairs[0].from, 0u);
    EXPECT_EQ(configuration.influencesMapping.pairs[0].to, 2u);
    EXPECT_EQ(configuration.mirrorWidth, 0.25);
    EXPECT_EQ(ok(layers("-q -ma")).stringValue, "y");
    EXPECT_EQ(ok(layers("-q -vtm")).stringValue, "vertexId");
    EXPECT_EQ(ok(layers("-q -mw")).doubleValue, 0.25);
    // The count is unchanged, so an undo after this call would take back whatever edit came before
    // it, not the configuration.
    EXPECT_EQ(host::UndoQueue::instance().size(), undoSteps);

    // Any other text: the x axis, closest points. A mapping given replaces the old one as a whole.
    ok(layers("-cmm -ma w -vtm nearest -im \"1,1\""));
    EXPECT_EQ(configuration.mirrorAxis, VelmoraGlobal::X);
    EXPECT_EQ(configuration.vertexTransferMode, Transfer::CLOSEST_POINT);
    EXPECT_EQ(configuration.influencesMapping.size(), 1u);
    // -mw was not given in the second call, so the width set by the first one stays. Only the
    // settings named in a call change.
    EXPECT_EQ(configuration.mirrorWidth, 0.25);
}

TEST_F(LayersCommandTest, ManualInfluenceMappingsAreStoredAndQueriedInKeyOrder) {
    attachDataNode();
    // Read as 5 to 1 and 2 to 7, with the lone 9 dropped. The answer lists the pairs by their
    // first number, so 2, 7 comes before 5, 1.
    ok(layers("-manualInfluenceMappings \"5,1,2,7,9\""));
    EXPECT_EQ(ok(layers("-q -mim")).intValues, (std::vector<int>{2, 7, 5, 1}));
    // An empty text is a list of no pairs and clears the stored mapping.
    ok(layers("-mim \"\""));
    EXPECT_EQ(ok(layers("-q -manualInfluenceMappings")).intValues, std::vector<int>{});
}

TEST_F(LayersCommandTest, SuspendedUpdatesResumeOnlyAsOftenAsSuspended) {
    SkinLayerManager& manager = attachDataNode();
    // -bu and -suspendUpdates are the same flag. Every "true" adds one to the counter and every
    // "false" takes one off, so nested suspensions need as many resumes.
    ok(layers("-bu true"));
    ok(layers("-suspendUpdates true"));
    EXPECT_EQ(manager.getSuspendState().getRefCount(), 2u);
    ok(layers("-bu false"));
    ok(layers("-bu false"));
    EXPECT_EQ(manager.getSuspendState().getRefCount(), 0u);
    // At 0 there is nothing to resume: the call fails and the counter stays at 0 instead of
    // wrapping.
    EXPECT_FALSE(run(layers("-bu false")).status);
    EXPECT_EQ(manager.getSuspendState().getRefCount(), 0u);
}

TEST_F(LayersCommandTest, WeightsBufferReservesColumnsKeepingTheWeights) {
    SkinLayerManager& manager = attachDataNode();
    SkinLayer& base = addLayerDirectly(manager, "base");
    base.influenceWeightList.addInfluenceMapping(1);
    *base.influenceWeightList.getLogicalInfluence(1, 5) = 0.75f;
    const std::string id = " -id " + std::to_string(base.getId());

    // The layer has one column, for influence 1, and grows to three. The weight of 0.75 must still
    // be found under influence 1 after the growth.
    ok(layers("-wbs 3" + id));
    EXPECT_EQ(base.influenceWeightList.getNumInfluences(), 3u);
    EXPECT_EQ(*base.influenceWeightList.getLogicalInfluence(1, 5), 0.75f);
    // A smaller count keeps what is reserved.
    ok(layers("-wbs 0" + id));
    EXPECT_EQ(base.influenceWeightList.getNumInfluences(), 3u);
    EXPECT_FALSE(run(layers("-wbs -1" + id)).status);
    // The cluster has three influences, so a fourth column is refused, and the failed call leaves
    // the three reserved ones.
    EXPECT_FALSE(run(layers("-wbs 4" + id)).status);
}

TEST_F(LayersCommandTest, PaletteEntriesAreSetFromThreeNumbers) {
    // Runs without a layer data node, and 7 is beyond the cylinder's three influences: the palette
    // belongs to no stack and takes any such key. Blanks around the numbers are dropped, and the
    // alpha is set to 1.
    ok(layers("-ici 7 -icv \"1, 0.5,0\""));
    const auto& palette = SkinLayerPaintGlobals::influencesColorPallete();
    ASSERT_EQ(palette.count(7), 1u);
    EXPECT_EQ(palette.at(7), MColor(1.0f, 0.5f, 0.0f, 1.0f));
}

} // namespace

// ---- edits, undone and redone through the host ----

// A stack made through the command: "base" (1, from the skin cluster) and "top" (2, empty), with mirror
// pairs configured (joint 0 <-> joint 2, joint 1 on itself).
class LayersCommandEditTest : public LayersCommandTest {
protected:
    void SetUp() override {
        LayersCommandTest::SetUp();
        // Attaches the data node through the command instead of building it by hand, so the stack
        // has to be looked up afterwards.
        ok(layers("-lda"));
        manager = SkinLayerManager::findManager(transform);
        ASSERT_NE(manager, nullptr);
        // The edit cases name the layers as 1 and 2 in their texts, so these ids are checked here.
        EXPECT_EQ(ok(layers("-add -n base")).intValue, 1);
        EXPECT_EQ(ok(layers("-add -n top")).intValue, 2);
        // The mirror edits take their influence pairs from this configuration, so it has to be set
        // before they run.
        ok(layers("-cmm -im \"0,2,2,0,1,1\""));
    }

    // "-w" text of one value per vertex.
    std::string everyVertex(const std::string& value) const {
        std::string text = "\"";
        for (unsigned int v = 0; v < vertexCount; v++) {
            // The comma goes before each value except the first. A comma at the end would add an
            // empty item, which the weight parser refuses.
            text += (v > 0 ? "," : "") + value;
        }
        return text + "\"";
    }

    // Everything an edit may change: the layer tree with every layer's weights, masks and dq weights,
    // the current layer, the filters, the data nodes and the skin cluster's weights.
    std::string state() {
        // This runs between an undo and the redo that follows, so it may contain nothing but
        // queries: an undoable command here would discard the step waiting to be redone.
        std::string text =
            JsonSerialization::listLayers(*manager, JsonSerialization::SERIALIZE_INFLUENCE_WEIGHTS).str();
        for (const auto& [id, layer] : manager->getLayers()) {
            // Layers in the tree: an undone addition stays in the stack, detached.
            if (!layer->hasParent(manager->getRootLayer())) {
                continue;
            }
            // Both arrays start empty for each layer and stay so if the weights are not set. In
            // the text, an unset mask therefore differs from a mask of zeros, and an undo that
            // left zeros behind would be noticed.
            MDoubleArray mask, dq;
            if (layer->maskWeights.isInitialized()) {
                layer->maskWeights.getWeights(mask);
            }
            if (layer->dqWeights.isInitialized()) {
                layer->dqWeights.getWeights(dq);
            }
            text += " " + std::to_string(id) + " mask:" + valuesText(mask) + " dq:" + valuesText(dq);
        }
        // The settings are read through the command's own queries, and the node list shows whether
        // an attached data node is gone again after an undo.
        text += " current:" + ok(layers("-q -cl")).text();
        text += " limit:" + ok(layers("-q -il")).text() + " filter:" + ok(layers("-q -pft")).text();
        text += " nodes:" + ok("ls -type vlm2SkinLayerData").text();
        return text + " skin cluster:" + valuesText(clusterWeights());
    }

    static std::string valuesText(const MDoubleArray& values) {
        std::string text;
        for (unsigned int i = 0; i < values.length(); i++) {
            // std::to_string writes six decimals, so two states count as equal when their weights
            // agree to that precision.
            text += " " + std::to_string(values[i]);
        }
        return text;
    }

    // Found in the scene during SetUp; the fixture neither creates nor deletes it.
    SkinLayerManager* manager = nullptr;
};

struct EditCase {
    const char* name;
    // Run before the edit, and not undone.
    std::string setUp;
    // Arguments of one call, which must make exactly one undo step.
    std::string edit;
};

// Each edit changes the stack; undo gives back exactly the state before it, redo exactly the state after.
TEST_F(LayersCommandEditTest, EveryEditIsUndoneAndRedoneThroughTheHost) {
    // Serves twice: as the edit of the "mask" case, and later as the preparation of "mask to
    // transparency", which needs a mask to work from.
    const std::string topMask = "-id 2 -pt mask -w " + everyVertex("0.5");
    // All cases share one stack. Each edit is undone at the end of its turn, but the preparations
    // stay and pile up: after the "mask" case, layer 2 keeps a weight of 1 on influence 1 until a
    // later preparation replaces it. Adding or moving a case can therefore change what the next
    // ones start from. In "-e -id 1 -e false" the first -e turns on edit mode and the second, with
    // a value, is -enabled.
    const std::vector<EditCase> cases = {
        {"add", "", "-add -n third"},
        {"add under a layer", "", "-add -n inner -p 2"},
        {"remove", "", "-rm -id 2"},
        {"rename", "", "-e -id 2 -n renamed"},
        {"opacity", "", "-e -id 1 -o 0.25"},
        {"disable", "", "-e -id 1 -e false"},
        {"reorder", "", "-id 2 -li 0"},
        {"reparent", "", "-id 2 -p 1"},
        {"current layer", "", "-cl 2"},
        {"no current layer", "", "-cl 0"},
        {"paint target", "", "-id 2 -pt mask"},
        // (A column once given to a layer stays, holding zeros after an undo: it exists before the edit.)
        {"influence weights", "-id 2 -pt 1 -w " + everyVertex("0.25"),
         "-id 2 -pt 1 -w " + everyVertex("0.5")},
        {"mask", "-id 2 -pt 1 -w " + everyVertex("1"), topMask},
        {"dq weights", "", "-id 2 -pt dq -w " + everyVertex("0.25")},
        {"cut", "", "-id 1 -cpb cut -pt \"0,2\""},
        {"paste", "-id 1 -cpb copy -pt 1", "-id 2 -cpb pasteAdd"},
        {"transparency to mask", "", "-id 1 -ttm"},
        {"mask to transparency", topMask, "-id 2 -mtt"},
        {"merge down", "-id 2 -pt 1 -w " + everyVertex("0.5"), "-e -id 2 -lmd"},
        {"prune", "", "-e -id 1 -pw -pwt 0.4"},
        {"influence limit", "", "-il 1"},
        {"prune filter", "", "-pft 0.4"},
        {"mirror", "", "-id 1 -mlw true -md 1"},
        {"mirror effect", "-id 2 -pt 1 -w " + everyVertex("0.5"), "-id 2 -cme -mlw true"},
        {"attach another data node", "", "-lda"},
    };
    for (const EditCase& edit : cases) {
        SCOPED_TRACE(edit.name);
        if (!edit.setUp.empty()) {
            ok(layers(edit.setUp));
        }
        // Taken after the preparation, so the undo is expected to lead back to the prepared stack,
        // not to the one before it.
        const std::string before = state();
        const size_t undoSteps = host::UndoQueue::instance().size();
        ok(layers(edit.edit));
        // One step for the whole edit, or the single undo below would take back just a part of it.
        EXPECT_EQ(host::UndoQueue::instance().size(), undoSteps + 1);
        const std::string after = state();
        // An edit that did nothing would pass the undo and redo checks without proving anything.
        EXPECT_NE(after, before);
        ok("undo");
        EXPECT_EQ(state(), before);
        ok("redo");
        EXPECT_EQ(state(), after);
        // Leaves the stack as it was before the edit, so that later cases still find layers 1 and
        // 2 in place, even after "remove" or "merge down".
        ok("undo");
    }
}

TEST_F(LayersCommandEditTest, AnEditWithUndoTurnedOffIsMadeButNotQueued) {
    const size_t undoSteps = host::UndoQueue::instance().size();
    // The weights are written although undo is off, which the query below confirms. Such an edit
    // cannot be taken back with "undo".
    ok(layers("-ue false -id 2 -pt 1 -w " + everyVertex("0.5")));
    EXPECT_EQ(host::UndoQueue::instance().size(), undoSteps);
    // In a query -w takes no value, so the mesh name that layers() puts after it is still read as
    // the object.
    EXPECT_EQ(ok(layers("-q -id 2 -pt 1 -w")).doubleValues, std::vector<double>(vertexCount, 0.5));
    // A copy to the clipboard is never queued either.
    ok(layers("-id 2 -cpb copy -pt 1"));
    EXPECT_EQ(host::UndoQueue::instance().size(), undoSteps);
}

TEST_F(LayersCommandEditTest, LayersAreFoundByIdOrAsTheCurrentLayer) {
    // A parent that names no layer adds at the top level.
    const int added = ok(layers("-add -n extra -p 99")).intValue;
    EXPECT_EQ(manager->getLayerByID(added)->getParent(), manager->getRootLayer());

    // Without -id, the paint target is the current layer's.
    EXPECT_EQ(ok(layers("-q -cl")).intValue, 1);
    ok(layers("-pt 2"));
    EXPECT_EQ(manager->getLayerByID(1)->getCurrPaintTarget(), 2);
    // The call went to the current layer alone; "top" has not been given a paint target yet.
    EXPECT_EQ(manager->getLayerByID(2)->getCurrPaintTarget(), PAINT_TARGET_UNDEFINED);

    // The root's id clears the current layer; the paint target then needs an id.
    ok(layers("-cl 0"));
    // With no current layer the query answers -1, not the 0 that was used to clear it.
    EXPECT_EQ(ok(layers("-q -cl")).intValue, -1);
    EXPECT_THAT(run(layers("-pt 1")).error, EndsWith("target layer is not available"));
    ok(layers("-pt 1 -id 2"));
    EXPECT_EQ(manager->getLayerByID(2)->getCurrPaintTarget(), 1);

    // A removed layer is no target, nor is an id given by mistake replaced by the current layer.
    ok(layers("-cl 2"));
    ok(layers("-rm -id 1"));
    EXPECT_THAT(run(layers("-e -id 1 -n again")).error, EndsWith("target layer is not available"));
    EXPECT_THAT(run(layers("-pt 0 -id 1")).error, EndsWith("target layer is not available"));
}

// A stack that could not be bound to its skin cluster (its stored vertex count differs from the mesh's)
// keeps its stored layers to write them back unchanged: every edit is refused, queries answer.
TEST_F(LayersCommandTest, AStackThatCannotBindIsQueriedButNotEdited) {
    ok("createNode vlm2SkinLayerData -n layers");
    MSelectionList list;
    MObject nodeObject;
    ASSERT_TRUE(list.add("layers"));
    ASSERT_TRUE(list.getDependNode(0, nodeObject));
    // The cast gives null if the node's user object is of another class, which the assertion
    // catches before the manager is read.
    auto* node = dynamic_cast<vmSkinLayerDataNode*>(MFnDependencyNode(nodeObject).userNode());
    ASSERT_NE(node, nullptr);
    SkinLayerManager& manager = *node->getManager();
    // The wrong vertex count has to be in place before the connection below, because connecting is
    // when the stack is bound to the cluster and the counts are compared.
    manager.setMeshVertCount(vertexCount + 1);
    const std::string id = " -id " + std::to_string(addLayerDirectly(manager, "kept").getId());
    ok("connectAttr " + skin + ".message layers.skinCluster");
    // The stack must be found and yet be unbound. If either were not so, the edits below would
    // fail for another reason, or not fail at all.
    ASSERT_EQ(SkinLayerManager::findManager(transform), &manager);
    ASSERT_FALSE(manager.hasSkinCluster());
    const std::string before =
        JsonSerialization::listLayers(manager, JsonSerialization::SERIALIZE_INFLUENCE_WEIGHTS).str();

    // The arguments are valid ones, so the unbound stack is what stops them. The list also has
    // calls that change no layer, such as a copy to the clipboard, the mirror configuration and
    // the suspension of updates.
    const std::vector<std::string> edits = {"-add -n a",
                                            "-e -n renamed" + id,
                                            "-e -o 0.5" + id,
                                            "-li 0" + id,
                                            "-cl 1",
                                            "-pt mask" + id,
                                            "-pt mask -w \"\"" + id,
                                            "-ws" + id,
                                            "-cpb copy -pt mask" + id,
                                            "-ttm" + id,
                                            "-mtt" + id,
                                            "-cmm -ma y",
                                            "-mim \"0,1\"",
                                            "-mlw true" + id,
                                            "-cme -mlm true" + id,
                                            "-il 2",
                                            "-pft 0.2",
                                            "-e -lmd" + id,
                                            "-e -pw -pwt 0.1" + id,
                                            "-wbs 2" + id,
                                            "-bu true",
                                            "-rm" + id};
    for (const std::string& edit : edits) {
        SCOPED_TRACE(edit);
        const Outcome outcome = run(layers(edit));
        EXPECT_EQ(outcome.status.statusCode(), MStatus::kFailure);
        // This message comes for all the edits, whatever layer or value they name.
        EXPECT_THAT(outcome.error, HasSubstr("the layer stack is not bound to its skin cluster"));
    }
    // Compared with the weights included, so a change of the stored values would show as well as
    // one of the tree.
    EXPECT_EQ(JsonSerialization::listLayers(manager, JsonSerialization::SERIALIZE_INFLUENCE_WEIGHTS).str(),
              before);
    // The refused "-bu true" must not leave the stack suspended, or a later resume would be needed
    // to balance it.
    EXPECT_EQ(manager.getSuspendState().getRefCount(), 0u);
    // The layer list, a single layer and the check for a data node do not need the binding, so the
    // kept layers can still be inspected.
    EXPECT_EQ(ok(layers("-q -ll")).stringValue, JsonSerialization::listLayers(manager, 0).str());
    EXPECT_EQ(ok(layers("-q -la" + id)).stringValue,
              JsonSerialization::serialize(*manager.getLayerByID(1), 0).str());
    EXPECT_TRUE(ok(layers("-q -lda")).boolValue);
}
