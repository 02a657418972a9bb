// The JSON file of a layer stack with its mesh: a layered stack on a real bound mesh exported and read
// back as the reference mesh, ids that do not ascend, the refusals of bad files (which keep the previous
// reference mesh), and exports that fail without leaving a file behind.
#include "core/tools/ImportExport.h"

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/transfer/ReferenceMeshHolder.h"

#include "core/skinnedMeshFixture.h"

#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ImportExportTest : public SkinnedCylinderTest {
protected:
    void SetUp() override {
        SkinnedCylinderTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder. The removal below clears what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("velmora_importExport_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The holder lets go of its reference mesh before the base fixture is torn down, while the
        // scene it belongs to is still in place.
        holder.clear();
        fs::remove_all(folder);
        SkinnedCylinderTest::TearDown();
    }

    SkinLayer* addLayer(SkinLayerManager& manager, const char* name, SkinLayer* parent) {
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        // Siblings keep the order in which they are added, and the round trip test compares
        // children by that position.
        layer->setParent(parent, LAYER_POSITION_LAST);
        layer->name = name;
        return layer;
    }

    // Weights that differ per vertex and layer, so that a mixed-up vertex or layer shows.
    void fillLayer(SkinLayer& layer, unsigned int seed) {
        SkinLayerManager& manager = layer.getManager();
        FlushUpdates flush(manager);
        // The two influences rotate with the seed: 0 and 1 for seed 0, 1 and 2 for seed 1, 2 and 0
        // for seed 2. In the last case the first column belongs to the higher logical index.
        const unsigned int first = layer.influenceWeightList.addInfluenceMapping(seed % 3);
        const unsigned int second = layer.influenceWeightList.addInfluenceMapping((seed + 1) % 3);
        for (unsigned int v = 0; v < vertexCount; v++) {
            // Gives eleven steps from 0 to 1. For seed 1 and vertex 2 it is (14 + 1) % 11 = 4, so
            // the weights are 0.4 and 0.6. As 7 and 11 share no factor, neighbouring vertices
            // always differ.
            const float share = static_cast<float>((v * 7 + seed) % 11) / 10.0f;
            *layer.influenceWeightList.getVertWeights(v, first) = share;
            *layer.influenceWeightList.getVertWeights(v, second) = 1.0f - share;
        }
        // Only even seeds get a mask and dq weights, so a stack filled with seeds 0 to 3 has
        // layers with these lists and layers without them.
        if (seed % 2 == 0) {
            layer.maskWeights.resize(vertexCount, 0.0f);
            layer.dqWeights.resize(vertexCount, 0.0f);
            for (unsigned int v = 0; v < vertexCount; v++) {
                layer.maskWeights.setWeight(v, static_cast<float>(v % 5) / 4.0f);
                layer.dqWeights.setWeight(v, static_cast<float>(v % 3) / 2.0f);
            }
        }
        layer.wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
    }

    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is handed to an import.
        std::ofstream(path) << text;
        return path.string();
    }

    void expectSameLayer(const SkinLayer& expected, const SkinLayer& actual) {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(actual.name, expected.name);
        EXPECT_EQ(actual.getId(), expected.getId());
        EXPECT_EQ(actual.isEnabled(), expected.isEnabled());
        EXPECT_EQ(actual.getOpacity(), expected.getOpacity());
        EXPECT_EQ(actual.getEffects().mirrorOptions.mirrorWeights,
                  expected.getEffects().mirrorOptions.mirrorWeights);
        EXPECT_EQ(actual.getEffects().mirrorOptions.mirrorMask,
                  expected.getEffects().mirrorOptions.mirrorMask);
        const InfluenceWeightsMap& want = expected.influenceWeightList;
        const InfluenceWeightsMap& got = actual.influenceWeightList;
        // This and the other ASSERTs protect the reads that follow: a column or list missing on
        // one side ends the comparison instead of being indexed.
        ASSERT_EQ(got.getNumMappedInfluences(), want.getNumMappedInfluences());
        for (unsigned int column = 0; column < want.getNumMappedInfluences(); column++) {
            // Columns are matched by logical index, because the imported layer may hold the same
            // influences in another physical order.
            const unsigned int logical = want.getLogicalIndex(column);
            ASSERT_TRUE(got.hasLogicalInfluence(logical));
            const unsigned int gotColumn = static_cast<unsigned int>(got.getPhysicalIndex(logical));
            for (unsigned int v = 0; v < vertexCount; v++) {
                // Exact equality of floats: the weights must survive being written as text and
                // read back without any loss.
                ASSERT_EQ(*got.getVertWeights(v, gotColumn), *want.getVertWeights(v, column))
                    << "vertex " << v;
            }
        }
        // The first entry spells out the tuple type, and the bare braces of the second are
        // converted to it.
        for (const auto& [name, wantList, gotList] :
             {std::tuple<const char*, const SkinLayerWeightList*, const SkinLayerWeightList*>{
                  "mask", &expected.maskWeights, &actual.maskWeights},
              {"dq", &expected.dqWeights, &actual.dqWeights}}) {
            SCOPED_TRACE(name);
            ASSERT_EQ(gotList->isInitialized(), wantList->isInitialized());
            // The condition also tests isInitialized, so a list that is absent on both sides
            // counts as equal and is not read.
            for (unsigned int v = 0; wantList->isInitialized() && v < vertexCount; v++) {
                ASSERT_EQ(gotList->getWeight(v), wantList->getWeight(v)) << "vertex " << v;
            }
        }
    }

    ReferenceMeshHolder holder;
    fs::path folder;
};

// One triangle with layers of the given JSON objects.
std::string smallFile(const std::string& layers, const std::string& mesh = R"({"triangles": [0, 1, 2],
    "vertPositions": [0, 0, 0, 1, 0, 0, 0, 1, 0]})") {
    // Both arguments are pasted in as raw JSON text. Several layers are passed as objects
    // separated by commas, without the enclosing brackets, and a test can pass malformed members
    // on purpose.
    return R"({"mesh": )" + mesh + R"(, "influences": [], "layers": [)" + layers + "]}";
}

TEST_F(ImportExportTest, ExportedStackImportsAsTheSameStackAndMesh) {
    SkinLayerManager manager;
    bindManager(manager);
    SkinLayer* a = addLayer(manager, "A", manager.getRootLayer());
    SkinLayer* a1 = addLayer(manager, "A1", a);
    SkinLayer* a2 = addLayer(manager, "A2", a);
    SkinLayer* b = addLayer(manager, "B", manager.getRootLayer());
    unsigned int seed = 0;
    // The layers get seeds 0 to 3 in this order, so A and A2 have a mask and dq weights while A1
    // and B have none.
    for (SkinLayer* layer : {a, a1, a2, b}) {
        fillLayer(*layer, seed++);
    }
    // Each setting is changed on a different layer, so that one applied to the wrong layer, or
    // dropped, shows in the comparison. The opacity 0.25 is exact in binary, as the equality check
    // requires.
    a1->setEnabled(false);
    a2->setOpacity(0.25f);
    Transfer::MirrorOptions mirror = b->getEffects().mirrorOptions;
    mirror.mirrorMask = true;
    // The options are changed in a copy and handed back through the setter, so the layer's effects
    // see the new set as a whole.
    b->getEffects().setMirrorOptions(mirror);

    const std::string path = (folder / "stack.json").string();
    ImportExport::exportToJsonFile(manager, path.c_str());
    const std::string result = ImportExport::importJsonFileToReferenceMesh(holder, path.c_str());

    // Searching backwards from position 0 can only match at the start, so this tests the prefix:
    // the returned text must open with a list of at least one influence.
    EXPECT_EQ(result.rfind(R"({"influences":[{"pivot":)", 0), 0u) << result;
    SkinLayerManager* imported = holder.getManager();
    ASSERT_NE(imported, nullptr);
    // Has to hold before the layers are compared, since expectSameLayer reads vertexCount rows
    // from both sides.
    ASSERT_EQ(imported->getMeshVertCount(), vertexCount);
    const std::vector<SkinLayer*>& top = imported->getRootLayer()->getChildren();
    ASSERT_EQ(top.size(), 2u);
    // The children are indexed below, so a wrong count must end the test here.
    ASSERT_EQ(top[0]->getChildren().size(), 2u);
    expectSameLayer(*a, *top[0]);
    expectSameLayer(*a1, *top[0]->getChildren()[0]);
    expectSameLayer(*a2, *top[0]->getChildren()[1]);
    expectSameLayer(*b, *top[1]);

    MPointArray wantPoints, gotPoints;
    MFnMesh(shape).getPoints(wantPoints);
    MFnMesh(holder.mesh).getPoints(gotPoints);
    ASSERT_EQ(gotPoints.length(), wantPoints.length());
    // Positions are allowed a small tolerance, unlike the weights, which must match exactly.
    for (unsigned int v = 0; v < wantPoints.length(); v++) {
        EXPECT_TRUE(gotPoints[v].isEquivalent(wantPoints[v], 1e-6)) << "vertex " << v;
    }
    // The counts are overwritten by the second call and not compared. What must agree is the flat
    // list of vertex indices, including its order.
    MIntArray counts, wantTriangles, gotTriangles;
    MFnMesh(shape).getTriangles(counts, wantTriangles);
    MFnMesh(holder.mesh).getTriangles(counts, gotTriangles);
    EXPECT_EQ(gotTriangles, wantTriangles);
    EXPECT_TRUE(fs::equivalent(fs::directory_iterator(folder)->path(), path)) << "only the file is left";
}

// A file whose ids descend: the layers are re-created under other ids, and each "parentId" still finds the
// layer the file means. Weights above 1 are repaired on the way in.
TEST_F(ImportExportTest, ParentsAreFoundThroughTheFileIdsWhenIdsDoNotAscend) {
    // Each parent stands before its children but has the higher id, so handling the layers by
    // ascending id would meet "bottom" before its parent. A parentId of null and one of 0 both put
    // a layer under the root.
    const std::string path = write("descending.json", smallFile(R"(
        {"id": 9, "name": "top", "parentId": null},
        {"id": 4, "name": "middle", "parentId": 9},
        {"id": 2, "name": "bottom", "parentId": 4},
        {"id": 3, "name": "second top", "parentId": 0, "influences": {"0": [2.0, 0.5, 0.25]}})"));
    ImportExport::importJsonFileToReferenceMesh(holder, path.c_str());

    const std::vector<SkinLayer*>& top = holder.getManager()->getRootLayer()->getChildren();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]->name, "top");
    EXPECT_EQ(top[1]->name, "second top");
    ASSERT_EQ(top[0]->getChildren().size(), 1u);
    const SkinLayer* middle = top[0]->getChildren()[0];
    EXPECT_EQ(middle->name, "middle");
    ASSERT_EQ(middle->getChildren().size(), 1u);
    EXPECT_EQ(middle->getChildren()[0]->name, "bottom");
    // The file gives 2.0 for vertex 0 and the import brings it down to 1.0. Column 0 is the
    // layer's only influence.
    EXPECT_EQ(*top[1]->influenceWeightList.getVertWeights(0, 0), 1.0f);
}

TEST_F(ImportExportTest, BadFilesAreRefusedNamingTheMemberAndKeepThePreviousReferenceMesh) {
    const std::string previous =
        write("previous.json", smallFile(R"({"id": 1, "name": "kept", "parentId": null})"));
    ImportExport::importJsonFileToReferenceMesh(holder, previous.c_str());
    // The manager and the mesh are remembered by identity, so that a refused import which rebuilt
    // an equal stack would still be noticed.
    const SkinLayerManager* keptManager = holder.getManager();
    const MObject keptMesh = holder.mesh;

    // A valid layer for the cases about the mesh, so that the mesh is the only thing wrong with
    // those files.
    const std::string layer = R"({"id": 1, "parentId": null})";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // The messages are fragments, searched for within the whole error text. In the numeric cases
    // 10 numbers do not divide into points of 3, 4 indices do not divide into triangles, and index
    // 3 is one past the last of 3 vertices. A parent that is defined only later in the file is
    // refused as well, so the order of the layers matters.
    const Case cases[] = {
        {"missing mesh", R"({"influences": [], "layers": []})", "\"mesh\" is missing"},
        {"missing triangles", smallFile(layer, R"({"vertPositions": []})"), "\"mesh.triangles\" is missing"},
        {"missing layers", R"({"mesh": {"triangles": [], "vertPositions": []}, "influences": []})",
         "\"layers\" is missing"},
        {"missing id", smallFile(R"({"parentId": null})"), "\"layers[0].id\" is missing"},
        {"missing parentId", smallFile(R"({"id": 1})"), "\"layers[0].parentId\" is missing"},
        {"mesh not an object", R"({"mesh": [], "influences": [], "layers": []})",
         "\"mesh\" must be an object"},
        {"positions not numbers", smallFile(layer, R"({"triangles": [], "vertPositions": ["0"]})"),
         "\"mesh.vertPositions\" must hold only numbers"},
        {"id a string", smallFile(R"({"id": "1", "parentId": null})"), "\"layers[0].id\" must be an integer"},
        {"parentId a string", smallFile(R"({"id": 1, "parentId": "1"})"), "\"layers[0].parentId\" must be"},
        {"layer influences not an object", smallFile(R"({"id": 1, "parentId": null, "influences": []})"),
         "\"influences\" must be an object"},
        {"positions not a multiple of 3",
         smallFile(layer, R"({"triangles": [0, 1, 2], "vertPositions": [0, 0, 0, 1, 0, 0, 0, 1, 0, 5]})"),
         "\"mesh.vertPositions\" holds 10 numbers"},
        {"triangles not a multiple of 3",
         smallFile(layer, R"({"triangles": [0, 1, 2, 0], "vertPositions": [0, 0, 0, 1, 0, 0, 0, 1, 0]})"),
         "\"mesh.triangles\" holds 4 vertex indices"},
        {"triangle index out of range",
         smallFile(layer, R"({"triangles": [0, 1, 3], "vertPositions": [0, 0, 0, 1, 0, 0, 0, 1, 0]})"),
         "\"mesh.triangles\" names vertex 3"},
        {"parent later in the file", smallFile(R"({"id": 1, "parentId": 2}, {"id": 2, "parentId": null})"),
         "\"layers[0].parentId\": 2 names no layer"},
        {"id used twice", smallFile(R"({"id": 1, "parentId": null}, {"id": 1, "parentId": null})"),
         "\"layers[1].id\": id 1 is used twice"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The same file name is used for every case, and opening it for writing discards the text
        // of the case before.
        const std::string path = write("bad.json", testCase.text);
        try {
            ImportExport::importJsonFileToReferenceMesh(holder, path.c_str());
            ADD_FAILURE() << "imported";
        } catch (const StatusException& error) {
            EXPECT_NE(std::string(error.what()).find(testCase.message), std::string::npos) << error.what();
            // The error must also name the file, not just the member in it.
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
        EXPECT_EQ(holder.getManager(), keptManager);
        EXPECT_TRUE(holder.mesh == keptMesh);
        ASSERT_EQ(keptManager->getRootLayer()->getChildren().size(), 1u);
        // Looks inside the kept stack too: it must still hold its own layer, and nothing from the
        // refused file may have been added to it.
        EXPECT_EQ(keptManager->getRootLayer()->getChildren()[0]->name, "kept");
    }

    // Text that ends in the middle of an object cannot be parsed as JSON at all. This is reported
    // by an empty result and not by an exception, unlike the cases above, which parse but have the
    // wrong content.
    const std::string notJson = write("notJson.json", "{\"mesh\": ");
    EXPECT_EQ(ImportExport::importJsonFileToReferenceMesh(holder, notJson.c_str()), "");
    EXPECT_EQ(holder.getManager(), keptManager);
}

TEST_F(ImportExportTest, FailedExportsReportThePathAndLeaveNoFile) {
    SkinLayerManager manager;
    bindManager(manager);
    addLayer(manager, "A", manager.getRootLayer());
    fs::create_directory(folder / "taken");
    // Two ways to fail: the parent folder of the first target does not exist, and the name of the
    // second is already taken by a directory.
    for (const fs::path& target : {folder / "missing" / "stack.json", folder / "taken"}) {
        SCOPED_TRACE(target.string());
        try {
            ImportExport::exportToJsonFile(manager, target.c_str());
            ADD_FAILURE() << "exported";
        } catch (const StatusException& error) {
            EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos) << error.what();
        }
        // The listing is recursive, so a file left inside "taken" is found as well as one beside
        // it. The "missing" folder must not have been created either.
        std::vector<fs::path> left;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            left.push_back(entry.path());
        }
        EXPECT_EQ(left, std::vector<fs::path>{folder / "taken"}) << "a temporary file was left";
    }
}

} // namespace
