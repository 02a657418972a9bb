/*
 * Checks the JSON form of layers, influence lists and host arrays in both directions. For writing,
 * a layer or list is serialized and the text is compared directly or parsed again with rapidjson
 * to look at keys, order and values. For reading, hand-made JSON is applied to an existing layer
 * and the layer's state is checked, including that a rejected document leaves the checked state as
 * it was. Most layer tests use a small stack without a skin cluster; those that need real
 * influences or cluster weights run on the bound cylinder. A round trip joins the two directions,
 * so a change to the writer usually needs a matching change to the reader.
 */
#include "core/JsonSerialization.h"

#include "core/SkinClusterInfo.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"

#include "core/skinnedMeshFixture.h"
#include "core/weightMapTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using JsonSerialization::SERIALIZE_INFLUENCE_WEIGHTS;

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void. After a parse
// error the test is marked failed but goes on with the returned document.
rapidjson::Document parse(const MString& text) {
    rapidjson::Document document;
    document.Parse(text.asChar());
    EXPECT_FALSE(document.HasParseError()) << text.asChar();
    return document;
}

// rapidjson keeps members in the order of the text, so comparing this list checks the key order as
// well as the set of keys. The value must be an object.
std::vector<std::string> memberNames(const rapidjson::Value& object) {
    std::vector<std::string> names;
    for (const auto& member : object.GetObject()) {
        names.emplace_back(member.name.GetString());
    }
    return names;
}

// Takes one weight per vertex, vertex 0 first. `logical` is the influence's index; the map answers
// with the physical column that holds it, and new columns line up in the order they are added.
void setColumn(InfluenceWeightsMap& map, unsigned int logical, const std::vector<float>& values) {
    const unsigned int physical = map.addInfluenceMapping(logical);
    for (unsigned int v = 0; v < values.size(); v++) {
        *map.getVertWeights(v, physical) = values[v];
    }
}

// A stack without a skin cluster: A (children A1, A2) and B under the root, on a 4-vertex mesh.
// Created A, B, A1, A2 so that id order and list order differ.
class LayerStackTest : public testing::Test {
protected:
    static constexpr unsigned int VERTEX_COUNT = 4;

    void SetUp() override {
        manager.setMeshVertCount(VERTEX_COUNT);
        a = addLayer("A", manager.getRootLayer());
        b = addLayer("B", manager.getRootLayer());
        a1 = addLayer("A1", a);
        a2 = addLayer("A2", a);
    }

    // A null parent leaves the layer outside the tree, which the "loose" and "copy" layers below
    // rely on. Ids are assigned by the manager, so tests ask getId() instead of assuming numbers.
    SkinLayer* addLayer(const char* name, SkinLayer* parent) {
        SkinLayer* layer = manager.createLayer(-1);
        layer->name = name;
        if (parent != nullptr) {
            layer->setParent(parent, LAYER_POSITION_LAST);
        }
        layer->setMeshVertCount(VERTEX_COUNT);
        return layer;
    }

    // gtest builds a new fixture for each test, so moves and edits in one test do not reach the
    // next. The pointers below refer to layers made by this manager and must not be used beyond
    // its lifetime.
    SkinLayerManager manager;
    SkinLayer* a = nullptr;
    SkinLayer* b = nullptr;
    SkinLayer* a1 = nullptr;
    SkinLayer* a2 = nullptr;
};

// ---- writing ----

TEST_F(LayerStackTest, LayerObjectHasItsKeysInOrder) {
    // Comparing the whole text fixes the key order, the compact layout and the number format.
    // Flags of 0 leave out "influences". Children appear as ids, not nested objects, and opacity
    // is "1.0" with its fraction, which matters because the typed reader does not take an integer
    // as a double.
    EXPECT_STREQ(JsonSerialization::serialize(*a, 0).asChar(),
                 (R"({"id":)" + std::to_string(a->getId()) +
                  R"(,"name":"A","enabled":true,"opacity":1.0,"index":0,"paintTarget":null,"parentId":null,)"
                  R"("children":[)" +
                  std::to_string(a1->getId()) + "," + std::to_string(a2->getId()) +
                  R"(],"effects":{"mirrorMask":false,"mirrorWeights":false,"mirrorDq":false}})")
                     .c_str());
}

// The index is the position among siblings, so A2 has 1 under A. A parentId of null does not tell
// a top-level layer from a loose one; only the index does, being null for the loose layer.
TEST_F(LayerStackTest, LayerObjectPlacesTheLayerInItsTree) {
    SkinLayer* loose = addLayer("loose", nullptr);
    const struct {
        SkinLayer* layer;
        bool hasIndex;
        int index;
        bool hasParentId;
        int parentId;
    } cases[] = {
        {a, true, 0, false, 0},
        {b, true, 1, false, 0},
        {a2, true, 1, true, a->getId()},
        {loose, false, 0, false, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.layer->name);
        const rapidjson::Document object = parse(JsonSerialization::serialize(*testCase.layer, 0));
        // The type is asserted first because rapidjson's GetInt may only be called on an integer.
        // When no index is expected, the next line demands an explicit null.
        ASSERT_EQ(object["index"].IsInt(), testCase.hasIndex);
        EXPECT_TRUE(testCase.hasIndex || object["index"].IsNull());
        if (testCase.hasIndex) {
            EXPECT_EQ(object["index"].GetInt(), testCase.index);
        }
        ASSERT_EQ(object["parentId"].IsInt(), testCase.hasParentId);
        EXPECT_TRUE(testCase.hasParentId || object["parentId"].IsNull());
        if (testCase.hasParentId) {
            EXPECT_EQ(object["parentId"].GetInt(), testCase.parentId);
        }
    }
}

TEST_F(LayerStackTest, PaintTargetIsNullMaskDqOrTheInfluenceIndex) {
    const struct {
        int target;
        const char* expected;
    } cases[] = {
        {PAINT_TARGET_UNDEFINED, "null"},
        {PAINT_TARGET_MASK, "\"mask\""},
        {PAINT_TARGET_DQ, "\"dq\""},
        {0, "0"},
        {12, "12"},
    };
    for (const auto& testCase : cases) {
        a->setCurrPaintTarget(testCase.target);
        const std::string text = JsonSerialization::serialize(*a, 0).asChar();
        // The trailing comma makes the search cover the whole value: without it, an expected 12
        // would also be found in 120.
        EXPECT_NE(text.find(std::string("\"paintTarget\":") + testCase.expected + ","), std::string::npos)
            << text;
    }
}

// The result is one flat array without the root layer. A1 and A2 come before B although B was
// created earlier, so the order follows the tree and not the ids.
TEST_F(LayerStackTest, LayerListIsDepthFirstInChildOrder) {
    const rapidjson::Document list = parse(JsonSerialization::listLayers(manager, 0));
    ASSERT_TRUE(list.IsArray());
    std::vector<std::string> names;
    for (const auto& layer : list.GetArray()) {
        names.emplace_back(layer["name"].GetString());
        EXPECT_FALSE(layer.HasMember("influences"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "A2", "B"}));
}

// The columns are added as 5, 2, 11 and must come out in that order, not sorted. Influence 2 has
// only zeros and is still written, so a reader can tell an existing empty column from a missing
// one.
TEST_F(LayerStackTest, InfluencesAreWrittenPerColumnInColumnOrderIncludingAllZeroColumns) {
    setColumn(a->influenceWeightList, 5, {0.1f, 0.2f, 0.3f, 0.4f});
    setColumn(a->influenceWeightList, 2, {0.0f, 0.0f, 0.0f, 0.0f});
    setColumn(a->influenceWeightList, 11, {0.9f, 0.8f, 0.7f, 0.6f});

    const rapidjson::Document object = parse(JsonSerialization::serialize(*a, SERIALIZE_INFLUENCE_WEIGHTS));
    ASSERT_EQ(memberNames(object).back(), "influences");
    const rapidjson::Value& influences = object["influences"];
    ASSERT_EQ(memberNames(influences), (std::vector<std::string>{"5", "2", "11"}));
    for (const auto& member : influences.GetObject()) {
        // The key is the logical index, which selects the column to compare with. The expected
        // floats are widened to double because 0.1f is about 0.10000000149 and would not equal the
        // literal 0.1.
        const std::vector<float> expected =
            column(a->influenceWeightList, std::stoi(member.name.GetString()));
        ASSERT_EQ(member.value.Size(), VERTEX_COUNT);
        for (unsigned int v = 0; v < VERTEX_COUNT; v++) {
            // Floats are written as doubles, exactly.
            EXPECT_EQ(member.value[v].GetDouble(), static_cast<double>(expected[v]));
        }
    }
    // A layer without weights has an empty object.
    EXPECT_TRUE(
        parse(JsonSerialization::serialize(*b, SERIALIZE_INFLUENCE_WEIGHTS))["influences"].ObjectEmpty());
}

// TEST_F takes the suite name from the class, so this empty subclass groups the tests here under
// their own name while reusing the bound cylinder.
class InfluenceObjectsTest : public SkinnedCylinderTest {};

TEST_F(InfluenceObjectsTest, SkinClusterInfluencesAreWrittenWithPathOrName) {
    SkinClusterInfo info(cluster);
    std::vector<SkinClusterInfo::Influence> influences;
    info.listInfluences(influences);
    ASSERT_EQ(influences.size(), 3u);
    // This entry gets a name but no path, so it must be written with "name" where the connected
    // joints have "path". Its index 7 lies apart from the list position 3, which shows that the
    // logical index is what gets written.
    SkinClusterInfo::Influence disconnected;
    disconnected.logicalIndex = 7;
    disconnected.name = "disconnected";
    disconnected.labelText = "hand";
    disconnected.labelSide = 1;
    influences.push_back(disconnected);

    const rapidjson::Document array = parse(JsonSerialization::serialize(influences));
    ASSERT_TRUE(array.IsArray());
    ASSERT_EQ(array.Size(), 4u);
    // Pivots are world positions, while the fixture sets each joint's translation relative to its
    // parent: -2, then -2 + 2 = 0, then 0 + 2 = 2.
    const double jointHeights[] = {-2.0, 0.0, 2.0};
    for (unsigned int i = 0; i < 3; i++) {
        const rapidjson::Value& influence = array[i];
        EXPECT_EQ(memberNames(influence),
                  (std::vector<std::string>{"pivot", "path", "index", "labelText", "labelSide"}));
        EXPECT_STREQ(influence["path"].GetString(), MDagPath::getAPathTo(joints[i]).fullPathName().asChar());
        EXPECT_EQ(influence["index"].GetUint(), influences[i].logicalIndex);
        ASSERT_EQ(influence["pivot"].Size(), 3u);
        EXPECT_NEAR(influence["pivot"][1].GetDouble(), jointHeights[i], 1e-9);
    }
    const rapidjson::Value& last = array[3];
    EXPECT_EQ(memberNames(last),
              (std::vector<std::string>{"pivot", "name", "index", "labelText", "labelSide"}));
    EXPECT_STREQ(last["name"].GetString(), "disconnected");
    EXPECT_EQ(last["index"].GetInt(), 7);
    EXPECT_STREQ(last["labelText"].GetString(), "hand");
    EXPECT_EQ(last["labelSide"].GetInt(), 1);
}

// ---- reading ----

TEST_F(InfluenceObjectsTest, WeightsReadIntoABoundLayerReachTheSkinCluster) {
    // The manager is bound to mesh and cluster before the layer is read, and nothing is called
    // afterwards to push the weights: reading alone has to update the cluster. The JSON has no
    // opacity, so the layer gets the default 1.0 and its full weight on influence 2 leaves nothing
    // for influence 0.
    SkinLayerManager manager;
    bindManager(manager);
    SkinLayer* layer = manager.createLayer(-1);
    layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
    std::string ones;
    for (unsigned int v = 0; v < vertexCount; v++) {
        ones += v == 0 ? "1.0" : ",1.0";
    }
    rapidjson::Document document;
    document.Parse((R"({"influences": {"2": [)" + ones + "]}}").c_str());
    ASSERT_TRUE(JsonSerialization::unserializeLayer(document, *layer));
    // Samples the first, middle and last vertex, which are 0, 36 and 71 on the 72-vertex cylinder.
    for (unsigned int v : {0u, vertexCount / 2, vertexCount - 1}) {
        EXPECT_DOUBLE_EQ(clusterWeight(v, 2), 1.0) << "vertex " << v;
        EXPECT_DOUBLE_EQ(clusterWeight(v, 0), 0.0) << "vertex " << v;
    }
}

// There is no conversion between types. 2.5 is not an int, 3000000000 is above the int maximum of
// 2147483647, and 1 is not a double because rapidjson stores a number without a fraction as an
// integer. The string "false" is not a bool, so the default true wins.
TEST(JsonTypedDefaults, AMemberCountsOnlyWhenItHasExactlyTheType) {
    rapidjson::Document document;
    document.Parse(R"({"int": 3, "fraction": 2.5, "big": 3000000000, "one": 1, "oneDotZero": 1.0,
                       "flag": false, "text": "false", "object": {}})");
    ASSERT_FALSE(document.HasParseError());
    using JsonSerialization::getDefault;
    EXPECT_EQ(getDefault<int>(document, "int", -1), 3);
    EXPECT_EQ(getDefault<int>(document, "fraction", -1), -1);
    EXPECT_EQ(getDefault<int>(document, "big", -1), -1);
    EXPECT_EQ(getDefault<int>(document, "missing", -1), -1);
    EXPECT_EQ(getDefault<double>(document, "one", 0.5), 0.5);
    EXPECT_EQ(getDefault<double>(document, "oneDotZero", 0.5), 1.0);
    EXPECT_FALSE(getDefault<bool>(document, "flag", true));
    EXPECT_TRUE(getDefault<bool>(document, "text", true));
    EXPECT_EQ(getDefault<std::string>(document, "text", "x"), "false");
    EXPECT_EQ(getDefault<std::string>(document, "object", "x"), "x");
    // Not an object at all: every key is missing.
    EXPECT_EQ(getDefault<int>(document["int"], "int", -1), -1);
}

// A JSON text and the layer state expected after reading it.
struct LayerReadCase {
    const char* json;
    float opacity;
    bool enabled;
    const char* name;
};

// Missing or mistyped attributes fall back to fixed defaults: opacity 1.0, enabled, empty name. An
// opacity of 0 is an integer and so gives 1.0, while 0.0 is taken as written.
TEST_F(LayerStackTest, LayerAttributesReadWithTypedDefaults) {
    const LayerReadCase cases[] = {
        {R"({"opacity": 1})", 1.0f, true, ""},
        {R"({"opacity": 0})", 1.0f, true, ""},
        {R"({"opacity": 0.0})", 0.0f, true, ""},
        {R"({"opacity": 0.25, "enabled": false, "name": "Arm"})", 0.25f, false, "Arm"},
        {R"({"enabled": "false", "name": 5})", 1.0f, true, ""},
    };
    for (const LayerReadCase& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        // Starts from values unlike the defaults, so a reader that kept the old state for a
        // missing key would fail here.
        b->setOpacity(0.5f);
        b->setEnabled(false);
        rapidjson::Document document;
        document.Parse(testCase.json);
        std::string error;
        ASSERT_TRUE(JsonSerialization::unserializeLayer(document, *b, &error)) << error;
        EXPECT_EQ(b->getOpacity(), testCase.opacity);
        EXPECT_EQ(b->isEnabled(), testCase.enabled);
        EXPECT_EQ(b->name, testCase.name);
    }
}

// B starts second under the root. An id moves it in front of the parent's existing children, so
// under A it precedes A1 and A2. Both null and 0 mean the root, and an unknown id such as 999 is
// no error but leaves B without a parent.
TEST_F(LayerStackTest, ParentIdPutsTheLayerFirstUnderItsParent) {
    const struct {
        const char* json;
        SkinLayer* parent;
    } cases[] = {
        {R"({"parentId": A})", a},
        {R"({"parentId": null})", manager.getRootLayer()},
        {R"({"parentId": 0})", manager.getRootLayer()},
        {R"({"parentId": 999})", nullptr},
    };
    for (const auto& testCase : cases) {
        std::string json = testCase.json;
        // The capital A stands for the id of layer A, known only at run time. It cannot match
        // inside the key, since "parentId" has no capital A.
        const size_t placeholder = json.find('A');
        if (placeholder != std::string::npos) {
            json.replace(placeholder, 1, std::to_string(a->getId()));
        }
        SCOPED_TRACE(json);
        rapidjson::Document document;
        document.Parse(json.c_str());
        ASSERT_TRUE(JsonSerialization::unserializeLayer(document, *b));
        EXPECT_EQ(b->getParent(), testCase.parent);
        // A layer without a parent has no position among siblings to compare.
        if (testCase.parent != nullptr) {
            EXPECT_EQ(b->getIndex(), 0);
        }
    }
}

// Effects follow another rule than the plain attributes: a missing or mistyped flag keeps its
// current value instead of falling back to a default. mirrorWeights is therefore switched on
// first, so that keeping it differs from its usual false.
TEST_F(LayerStackTest, EffectsKeepTheCurrentFlagsForMissingOrMistypedKeys) {
    Transfer::MirrorOptions options = b->getEffects().mirrorOptions;
    options.mirrorWeights = true;
    b->getEffects().setMirrorOptions(options);
    rapidjson::Document document;
    document.Parse(R"({"effects": {"mirrorMask": true, "mirrorDq": "yes"}})");
    ASSERT_TRUE(JsonSerialization::unserializeLayer(document, *b));
    EXPECT_TRUE(b->getEffects().mirrorOptions.mirrorMask);
    EXPECT_TRUE(b->getEffects().mirrorOptions.mirrorWeights);
    EXPECT_FALSE(b->getEffects().mirrorOptions.mirrorDq);
}

// Column "3" has six values and loses the last two, "abc" counts as influence 0 and is padded with
// three zeros, and "1" becomes a column of zeros. Columns keep the order of the JSON, and the old
// influence 9 is gone because the whole map is replaced. Integers such as 1 are accepted as
// weights, unlike for opacity.
TEST_F(LayerStackTest, InfluenceColumnsAreCutOrPaddedToTheVertexCountAndReplaceTheOldOnes) {
    setColumn(b->influenceWeightList, 9, {1, 1, 1, 1});
    rapidjson::Document document;
    document.Parse(R"({"influences": {"3": [0.5, 0.25, 1, 0, 0.75, 0.75], "abc": [0.125], "1": []}})");
    std::string error;
    ASSERT_TRUE(JsonSerialization::unserializeLayer(document, *b, &error)) << error;

    const InfluenceWeightsMap& map = b->influenceWeightList;
    EXPECT_EQ(map.getNumVerts(), VERTEX_COUNT);
    EXPECT_EQ(map.getPhysicalToLogicalMapping(), (std::vector<unsigned int>{3, 0, 1}));
    EXPECT_EQ(column(map, 3), (std::vector<float>{0.5f, 0.25f, 1.0f, 0.0f}));
    EXPECT_EQ(column(map, 0), (std::vector<float>{0.125f, 0, 0, 0}));
    EXPECT_EQ(column(map, 1), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_FALSE(map.hasLogicalInfluence(9));
}

// Most cases put good attributes next to one bad member, so the reader must check the whole
// document before it applies anything. Applying name, opacity or parent first and failing later
// would break the checks at the end of the loop.
TEST_F(LayerStackTest, AMemberOfTheWrongKindIsReportedAndChangesNothing) {
    b->setOpacity(0.5f);
    setColumn(b->influenceWeightList, 9, {1, 0.5f, 0.25f, 0});
    const std::string valid = R"("name": "changed", "opacity": 0.75, "enabled": false, "parentId": A)";
    // Influence 4000000000 fits an unsigned 32-bit number but is still refused, as is -1. A
    // non-numeric key is different: the test above reads "abc" as 0.
    const struct {
        const char* description;
        std::string json;
    } cases[] = {
        {"influences not an object", R"({)" + valid + R"(, "influences": [1, 2]})"},
        {"column not an array", R"({)" + valid + R"(, "influences": {"2": 0.5}})"},
        {"weight not a number", R"({)" + valid + R"(, "influences": {"2": [0.5, "x"]}})"},
        {"weight null", R"({)" + valid + R"(, "influences": {"2": [null]}})"},
        {"negative influence", R"({)" + valid + R"(, "influences": {"-1": [0.5]}})"},
        {"huge influence", R"({)" + valid + R"(, "influences": {"4000000000": [0.5]}})"},
        {"effects not an object", R"({)" + valid + R"(, "effects": true})"},
        {"itself as parent", R"({"name": "changed", "parentId": B})"},
        {"not an object", R"([1, 2])"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.description);
        std::string json = testCase.json;
        const std::vector<std::pair<char, SkinLayer*>> placeholders{{'A', a}, {'B', b}};
        for (const auto& [placeholder, layer] : placeholders) {
            // Searching for the letter right after a colon and a space finds only an unquoted
            // value, since string values begin with a quote. The replacement starts two characters
            // on, so the colon and space stay.
            const size_t at = json.find(std::string(": ") + placeholder);
            if (at != std::string::npos) {
                json.replace(at + 2, 1, std::to_string(layer->getId()));
            }
        }
        rapidjson::Document document;
        document.Parse(json.c_str());
        ASSERT_FALSE(document.HasParseError()) << json;
        std::string error;
        EXPECT_FALSE(JsonSerialization::unserializeLayer(document, *b, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(b->name, "B");
        EXPECT_EQ(b->getOpacity(), 0.5f);
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->getParent(), manager.getRootLayer());
        EXPECT_EQ(column(b->influenceWeightList, 9), (std::vector<float>{1, 0.5f, 0.25f, 0}));
        // Influence 2 occurs only in the rejected documents, so its presence would mean a partly
        // applied column.
        EXPECT_FALSE(b->influenceWeightList.hasLogicalInfluence(2));
    }
}

// The limit counts the layer's whole subtree, not just the layer itself. Entry i of the chain is i
// + 2 deep, so the last one, entry 254, is at 256 and a child of it would be at 257.
TEST_F(LayerStackTest, ParentIdNestsLayersNoDeeperThanStoredLayerDataHolds) {
    // A1 is 2 deep; the chain under it reaches 256, the deepest that stored layer data holds.
    std::vector<SkinLayer*> chain{a1};
    while (chain.size() < 255) {
        chain.push_back(addLayer("deeper", chain.back()));
    }
    const auto readParent = [&](const SkinLayer& parent, std::string& error) {
        rapidjson::Document document;
        document.Parse(("{\"parentId\": " + std::to_string(parent.getId()) + "}").c_str());
        return JsonSerialization::unserializeLayer(document, *b, &error);
    };
    std::string error;
    EXPECT_FALSE(readParent(*chain.back(), error));
    EXPECT_EQ(error, "\"parentId\" would nest layers more than 256 deep");
    EXPECT_EQ(b->getParent(), manager.getRootLayer());
    // With a child of its own, B fits one level higher up only.
    addLayer("child of B", b);
    // This parent is 255 deep: B itself would fit at 256, but its child would land at 257.
    EXPECT_FALSE(readParent(*chain[chain.size() - 2], error));
    // This parent is 254 deep, which puts B at 255 and its child exactly at the limit of 256.
    ASSERT_TRUE(readParent(*chain[chain.size() - 3], error)) << error;
    EXPECT_EQ(b->getParent(), chain[chain.size() - 3]);
}

// The weights include 1/3 and other values without an exact binary form, and are compared with
// plain equality: float to double to text and back must not change a bit. The columns must also
// return in the order 4, 0.
TEST_F(LayerStackTest, ALayerWithWeightsReadsBackWhatWasWritten) {
    a2->setOpacity(0.3f);
    a2->setEnabled(false);
    Transfer::MirrorOptions options = a2->getEffects().mirrorOptions;
    options.mirrorDq = true;
    a2->getEffects().setMirrorOptions(options);
    setColumn(a2->influenceWeightList, 4, {0.1f, 0.7f, 1.0f / 3.0f, 0.0f});
    setColumn(a2->influenceWeightList, 0, {0.9f, 0.3f, 0.0f, 0.0f});

    const MString text = JsonSerialization::serialize(*a2, SERIALIZE_INFLUENCE_WEIGHTS);
    // The copy starts without a parent, so finding it under A afterwards proves that the parent
    // came from the text's parentId.
    SkinLayer* copy = addLayer("copy", nullptr);
    std::string error;
    ASSERT_TRUE(JsonSerialization::unserializeLayer(parse(text), *copy, &error)) << error;

    EXPECT_EQ(copy->name, a2->name);
    EXPECT_EQ(copy->getOpacity(), 0.3f);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(copy->getParent(), a);
    EXPECT_TRUE(copy->getEffects().mirrorOptions.mirrorDq);
    EXPECT_EQ(copy->influenceWeightList.getPhysicalToLogicalMapping(), (std::vector<unsigned int>{4, 0}));
    EXPECT_EQ(column(copy->influenceWeightList, 4), column(a2->influenceWeightList, 4));
    EXPECT_EQ(column(copy->influenceWeightList, 0), column(a2->influenceWeightList, 0));
}

// Unlike the typed defaults, a double array also accepts integers, so 1 and -3 are taken beside
// 2.5. For an int array a single 2.5 rejects the whole input, as does a string in place of the
// array.
TEST(JsonHostArrays, ElementsAreTakenOnlyWhenAllHaveTheType) {
    rapidjson::Document document;
    document.Parse(R"({"mixed": [1, 2.5, -3], "ints": [4, 5], "text": "1, 2", "bad": [1, "2"]})");
    MDoubleArray doubles{9.0};
    EXPECT_TRUE((JsonSerialization::unserializeMayaArray<double>(document["mixed"], doubles)));
    EXPECT_EQ(doubles, (MDoubleArray{1.0, 2.5, -3.0}));
    MIntArray ints{9};
    EXPECT_FALSE((JsonSerialization::unserializeMayaArray<int>(document["mixed"], ints)));
    EXPECT_FALSE((JsonSerialization::unserializeMayaArray<int>(document["text"], ints)));
    EXPECT_FALSE((JsonSerialization::unserializeMayaArray<double>(document["bad"], doubles)));
    // Still the starting value after two failed reads: a refused input leaves the target array
    // untouched, while a successful one replaces its content instead of appending.
    EXPECT_EQ(ints, (MIntArray{9}));
    EXPECT_TRUE((JsonSerialization::unserializeMayaArray<int>(document["ints"], ints)));
    EXPECT_EQ(ints, (MIntArray{4, 5}));
}

} // namespace
