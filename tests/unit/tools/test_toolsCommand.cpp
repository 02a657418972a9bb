// vlm2Tools through the host's command engine, on two skinned cylinders with layer data nodes: each
// tool's main path (with undo and redo through the host's undo queue where the tool is undoable) and
// one table of refused documents, each of which must fail with its status and message and change
// nothing.
#include "core/transfer/LocalMirrorConfiguration.h"
#include "tools/toolsCommandFixture.h"

#include <host/commands/UndoQueue.h>

#include <gmock/gmock.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;

// Top-level layer names of the target before any transfer. Undo must bring the target back to
// exactly this list, and a refused document must leave it so.
const std::vector<std::string> OWN = {"own"};
// Vectors compare element by element, so this also fixes the order: the target's own layer stays
// first and the transferred ones follow in the order they have in the source.
const std::vector<std::string> OWN_AND_TRANSFERRED = {"own", "base", "detail"};

TEST_F(ToolsCommandTest, TransferAppendsTheSourceLayersAndUndoRedoAlternate) {
    // Read before the command so that the check below is a difference of one, whatever the queue
    // already holds when the test starts.
    const size_t undoSteps = host::UndoQueue::instance().size();
    const Outcome outcome = tools(transferDocument(sourceMesh));
    ASSERT_TRUE(outcome.status) << outcome.error;
    EXPECT_EQ(host::UndoQueue::instance().size(), undoSteps + 1);
    EXPECT_EQ(topLevelNames(*target), OWN_AND_TRANSFERRED);
    // The source must keep its layers: a transfer copies them and does not move them.
    EXPECT_EQ(topLevelNames(*source), (std::vector<std::string>{"base", "detail"}));

    // The second round undoes what a redo rebuilt rather than what the first run made, so a redo
    // that leaves nothing behind to undo fails here even if the first round passes.
    for (int round = 0; round < 2; ++round) {
        ok("undo");
        EXPECT_EQ(topLevelNames(*target), OWN);
        ok("redo");
        EXPECT_EQ(topLevelNames(*target), OWN_AND_TRANSFERRED);
    }
}

// The three steps depend on each other: export writes the file, import reads it into the reference
// mesh, and only then can a transfer name that mesh as its source.
TEST_F(ToolsCommandTest, ExportThenImportMakesTheReferenceMeshATransferSource) {
    // The path is spliced into the JSON text unescaped, so it must hold no quote or backslash;
    // either would end the string early or be read as an escape.
    const std::string file = filePath("source.json");
    const size_t undoSteps = host::UndoQueue::instance().size();
    Outcome outcome =
        tools(R"({"tool": "exportJsonFile", "target": ")" + sourceMesh + R"(", "file": ")" + file + R"("})");
    ASSERT_TRUE(outcome.status) << outcome.error;
    // Fatal, because the import below reads this very file and its own error would hide the real
    // cause.
    ASSERT_TRUE(std::filesystem::exists(file));

    outcome = tools(R"({"tool": "importJsonFile", "file": ")" + file + R"("})");
    ASSERT_TRUE(outcome.status) << outcome.error;
    // The command answers with JSON text. If it doesn't parse, the document stays null, so the
    // IsObject check stops the test and prints the raw answer; members may be looked up only after
    // that check.
    rapidjson::Document influences;
    influences.Parse(outcome.result.stringValue.c_str());
    ASSERT_TRUE(influences.IsObject()) << outcome.result.stringValue;
    ASSERT_TRUE(influences.HasMember("influences"));
    EXPECT_EQ(influences["influences"].Size(), 3u);
    // Neither export nor import is put on the undo queue.
    EXPECT_EQ(host::UndoQueue::instance().size(), undoSteps);

    // The reserved name takes the place of a mesh name and works only after the import above; the
    // refusal table below expects the same kind of source to fail when nothing was imported.
    outcome = tools(transferDocument("-reference-mesh-"));
    ASSERT_TRUE(outcome.status) << outcome.error;
    EXPECT_EQ(topLevelNames(*target), OWN_AND_TRANSFERRED);
    // Since export and import queue nothing, the transfer is the newest step and this single undo
    // removes its layers.
    ok("undo");
    EXPECT_EQ(topLevelNames(*target), OWN);
}

TEST_F(ToolsCommandTest, SuggestMirrorPairsAnswersAndAppliesThePairsUndoably) {
    // The joints stand on the x = 0 plane: each pairs with itself.
    const size_t undoSteps = host::UndoQueue::instance().size();
    // First run without "apply": the answer is computed and returned, while the stored mirror
    // configuration must stay uninitialised.
    Outcome outcome = tools(R"({"tool": "suggestMirrorPairs", "target": ")" + targetMesh + R"("})");
    ASSERT_TRUE(outcome.status) << outcome.error;
    rapidjson::Document answer;
    answer.Parse(outcome.result.stringValue.c_str());
    ASSERT_TRUE(answer.IsObject()) << outcome.result.stringValue;
    // A joint paired with itself counts as one pair, so three joints give three pairs and leave
    // none for "unpaired".
    ASSERT_EQ(answer["pairs"].Size(), 3u);
    for (const rapidjson::Value& pair : answer["pairs"].GetArray()) {
        EXPECT_EQ(pair["first"].GetUint(), pair["second"].GetUint());
        EXPECT_TRUE(pair["firstName"].IsString());
        EXPECT_TRUE(pair["rule"].IsString());
    }
    EXPECT_EQ(answer["unpaired"].Size(), 0u);
    // The document passes no tolerance, so the tool has to report a positive one of its own.
    EXPECT_GT(answer["tolerance"].GetDouble(), 0.0);
    // Without "apply" nothing changes and nothing is queued.
    EXPECT_FALSE(target->getMirrorConfiguration().influencesMapping.isInitialized());
    EXPECT_EQ(host::UndoQueue::instance().size(), undoSteps);

    outcome = tools(R"({"tool": "suggestMirrorPairs", "target": ")" + targetMesh + R"(", "apply": true})");
    ASSERT_TRUE(outcome.status) << outcome.error;
    // Three self-pairs become three mapping entries, one per influence.
    EXPECT_EQ(target->getMirrorConfiguration().influencesMapping.size(), 3u);
    ok("undo");
    // Undo must return the mapping to uninitialised, the state before the first apply, and not
    // merely to an initialised but empty one.
    EXPECT_FALSE(target->getMirrorConfiguration().influencesMapping.isInitialized());
    ok("redo");
    EXPECT_EQ(target->getMirrorConfiguration().influencesMapping.size(), 3u);
}

// One refused document. The status must match exactly, whereas message is only a part that the
// reported error has to contain, so the wording around it is free to change.
struct Refusal {
    const char* name;
    std::string json;
    MStatus::MStatusCode status;
    std::string message;
};

TEST_F(ToolsCommandTest, RefusedDocumentsFailWithTheirReasonAndChangeNothing) {
    // Bare key-value fragments without braces or commas, so each row places them itself. Both name
    // real meshes, which lets a row fail for the one thing it gets wrong.
    const std::string t = R"("target": ")" + targetMesh + R"(")";
    const std::string s = R"("source": ")" + sourceMesh + R"(")";
    const auto invalid = MStatus::kInvalidParameter;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // import row reads it.
    std::ofstream(filePath("notes.txt")) << "not JSON at all";
    // Some rows also pin the order of checks: "transfer target not a string" has no mapping
    // either, yet the complaint must be about the target. The deeply nested row must get the same
    // answer as the short array instead of exhausting the stack. Rows expecting kFailure have
    // well-formed values that name a missing layer stack or a file that can't be opened.
    const std::vector<Refusal> refusals = {
        {"not JSON", "{\"tool\": ", invalid, "not JSON"},
        {"not an object", "[1, 2]", invalid, "must be a JSON object"},
        {"very deep nesting", std::string(100000, '[') + std::string(100000, ']'), invalid,
         "must be a JSON object"},
        {"no tool", "{}", invalid, "\"tool\" is required"},
        {"tool not a string", R"({"tool": 1})", invalid, "\"tool\" must be a string"},
        {"unknown tool", R"({"tool": "paintEverything"})", invalid, "unknown tool \"paintEverything\""},
        {"closest joint without layer", R"({"tool": "closestJoint", )" + t + R"(, "influences": [0]})", invalid,
         "\"layer\" is required"},
        {"closest joint layer not an integer",
         R"({"tool": "closestJoint", )" + t + R"(, "layer": "1", "influences": [0]})", invalid,
         "\"layer\" must be an integer"},
        {"closest joint unknown layer", R"({"tool": "closestJoint", )" + t + R"(, "layer": 99, "influences": [0]})",
         invalid, "no layer with id 99"},
        {"closest joint on the root", R"({"tool": "closestJoint", )" + t + R"(, "layer": 0, "influences": [0]})",
         invalid, "no layer with id 0"},
        {"closest joint on the reference mesh before import",
         R"({"tool": "closestJoint", "target": "-reference-mesh-", "layer": 1, "influences": [0]})", invalid,
         "no reference mesh"},
        {"closest joint without influences", R"({"tool": "closestJoint", )" + t + R"(, "layer": 1})", invalid,
         "\"influences\" is required"},
        {"closest joint with no influence", R"({"tool": "closestJoint", )" + t + R"(, "layer": 1, "influences": []})",
         invalid, "at least one influence"},
        {"closest joint with an influence the cluster lacks",
         R"({"tool": "closestJoint", )" + t + R"(, "layer": 1, "influences": [0, 7]})", invalid, "no influence 7"},
        {"unify without layer", R"({"tool": "unifyWeights", )" + t + "}", invalid, "\"layer\" is required"},
        {"unify effect not a number", R"({"tool": "unifyWeights", )" + t + R"(, "layer": 1, "overallEffect": "all"})",
         invalid, "\"overallEffect\" must be a number"},
        {"unify effect above 1", R"({"tool": "unifyWeights", )" + t + R"(, "layer": 1, "overallEffect": 1.5})",
         invalid, "\"overallEffect\" must lie between 0 and 1"},
        {"unify effect below 0", R"({"tool": "unifyWeights", )" + t + R"(, "layer": 1, "overallEffect": -1})",
         invalid, "\"overallEffect\" must lie between 0 and 1"},
        {"unify single cluster mode not a bool",
         R"({"tool": "unifyWeights", )" + t + R"(, "layer": 1, "singleClusterMode": 1})", invalid,
         "\"singleClusterMode\" must be true or false"},
        {"flood without layer", R"({"tool": "floodWeights", )" + t + "}", invalid, "\"layer\" is required"},
        {"transfer without target", R"({"tool": "transfer", )" + s + R"(, "influencesMapping": [0, 0]})",
         invalid, "\"target\" is required"},
        {"transfer target not a string", R"({"tool": "transfer", "target": 5, )" + s + "}", invalid,
         "\"target\" must be a string"},
        {"transfer target without stack",
         R"({"tool": "transfer", "target": "nothingHere", )" + s + R"(, "influencesMapping": [0, 0]})",
         MStatus::kFailure, "no layer stack found for \"nothingHere\""},
        {"transfer without source", R"({"tool": "transfer", )" + t + R"(, "influencesMapping": [0, 0]})",
         invalid, "\"source\" is required"},
        {"reference mesh before import",
         R"({"tool": "transfer", )" + t + R"(, "source": "-reference-mesh-", "influencesMapping": [0, 0]})",
         invalid, "no reference mesh"},
        {"mapping missing", R"({"tool": "transfer", )" + t + ", " + s + "}", invalid,
         "\"influencesMapping\" is required"},
        {"mapping not an array",
         R"({"tool": "transfer", )" + t + ", " + s + R"(, "influencesMapping": "0,0"})", invalid,
         "\"influencesMapping\" must be an array"},
        {"mapping with a negative index",
         R"({"tool": "transfer", )" + t + ", " + s + R"(, "influencesMapping": [0, -1]})", invalid,
         "\"influencesMapping\" must be an array of unsigned integers"},
        {"empty mapping", R"({"tool": "transfer", )" + t + ", " + s + R"(, "influencesMapping": []})",
         invalid, "at least one source, destination pair"},
        {"mapping without a pair",
         R"({"tool": "transfer", )" + t + ", " + s + R"(, "influencesMapping": [0]})", invalid,
         "at least one source, destination pair"},
        {"transfer onto itself",
         R"({"tool": "transfer", )" + t + R"(, "source": ")" + targetMesh +
             R"(", "influencesMapping": [0, 0]})",
         invalid, "onto itself"},
        {"export without file", R"({"tool": "exportJsonFile", )" + t + "}", invalid, "\"file\" is required"},
        {"export to empty path", R"({"tool": "exportJsonFile", )" + t + R"(, "file": ""})", invalid,
         "must not be empty"},
        {"export into a missing folder",
         R"({"tool": "exportJsonFile", )" + t + R"(, "file": ")" + filePath("missing/out.json") + R"("})",
         MStatus::kFailure, "missing/out.json"},
        {"import without file", R"({"tool": "importJsonFile"})", invalid, "\"file\" is required"},
        {"import of a missing file",
         R"({"tool": "importJsonFile", "file": ")" + filePath("none.json") + R"("})", MStatus::kFailure,
         "none.json"},
        {"import of a text that is not JSON",
         R"({"tool": "importJsonFile", "file": ")" + filePath("notes.txt") + R"("})", invalid,
         "is not a JSON file"},
        {"mirror pairs apply not a bool", R"({"tool": "suggestMirrorPairs", )" + t + R"(, "apply": 1})",
         invalid, "\"apply\" must be true or false"},
        {"mirror pairs unknown axis", R"({"tool": "suggestMirrorPairs", )" + t + R"(, "axis": "w"})", invalid,
         "\"axis\" must be"},
    };
    // All rows run on the same scene without a reset, so each must leave it untouched for the
    // next; a change made by one row would show up as failures in the rows after it too.
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Read again for each row, so a stray undo step is charged to the row that queued it.
        const size_t undoSteps = host::UndoQueue::instance().size();
        const Outcome outcome = tools(refusal.json);
        // Non-fatal checks, so one wrong row doesn't keep the rest of the table from running.
        EXPECT_EQ(outcome.status.statusCode(), refusal.status) << outcome.error;
        EXPECT_THAT(outcome.error, HasSubstr(refusal.message));
        EXPECT_EQ(host::UndoQueue::instance().size(), undoSteps);
        EXPECT_EQ(topLevelNames(*target), OWN);
        // The target's own layer starts without weights. A closestJoint, unifyWeights or
        // floodWeights row that set up the weight list before checking its arguments would be
        // caught here.
        EXPECT_FALSE(target->getRootLayer()->getChildren().at(0)->influenceWeightList.isInitialized());
        EXPECT_FALSE(target->getMirrorConfiguration().influencesMapping.isInitialized());
        // A failed import must not leave a half-made reference mesh behind. The "no reference
        // mesh" rows rely on this as well, so the holder has to be empty when the test starts.
        EXPECT_EQ(ReferenceMeshHolder::instance.getManager(), nullptr);
        // Export has to fail on a missing folder without creating it.
        EXPECT_FALSE(std::filesystem::exists(filePath("missing")));
    }
    // No argument at all.
    const Outcome bare = run("vlm2Tools");
    // Called through run, as tools passes a document and this case needs the command with no
    // argument whatsoever.
    EXPECT_EQ(bare.status.statusCode(), MStatus::kInvalidParameter);
    EXPECT_THAT(bare.error, HasSubstr("one argument"));
}

} // namespace
