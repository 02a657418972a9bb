// The paint kernels: each mode's formula at chosen values (influence weights and single-value lists),
// masks and dual-quaternion lists painted through a stroke's preparation, rows from outside kept within
// the rules, and the refusal of numbers that are no paint mode.
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/paintcontext/paintKernels.h"
#include "core/paintcontext/strokePreparation.h"
#include "core/weightSanitizing.h"

#include <host/application/Application.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Row sets, stroke caches and the line graph are all sized by this count, so a different value
// needs new graph data and new rows as well.
constexpr unsigned int VERTS = 3;
// Absolute bound for the float comparisons. It has to stay well below the smallest difference the
// tables tell apart, and above the rounding of the seven-digit expected values such as 0.0519905.
constexpr float TOLERANCE = 1e-5f;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

using Rows = std::vector<std::vector<float>>; // one row per vertex

// Three vertices in a line, 0 - 1 - 2; vertex 1 weighs both neighbours 0.5.
struct LineGraph {
    // Vertex v owns the entries from offsets[v] up to, but not including, offsets[v + 1], hence
    // one offset more than there are vertices. Vertex 1 owns entries 1 and 2, which name its
    // neighbours 0 and 2.
    std::vector<size_t> offsets{0, 1, 3, 4};
    std::vector<unsigned int> neighbours{1, 0, 2, 1};
    // Runs parallel to the neighbour list, and the weights of one vertex add up to 1 (vertex 1:
    // 0.5 + 0.5). A weighted sum over the neighbours is therefore already an average.
    std::vector<float> weights{1.0f, 0.5f, 0.5f, 1.0f};

    // Hands out raw pointers into the three vectors, so the LineGraph must outlive the view and
    // its vectors must not be resized while a kernel reads them.
    NeighbourGraph view() const {
        return NeighbourGraph{offsets.data(), neighbours.data(), weights.data(), VERTS};
    }
};

// Intensity comes first and opacity second in the cache. Both are plain float lists of equal
// length, so swapping them would compile and only show up as wrong results.
StrokeCache uniformCache(float intensity, float opacity) {
    return StrokeCache{std::vector<float>(VERTS, intensity), std::vector<float>(VERTS, opacity)};
}

// Covers the vertices 0 to VERTS - 1, for the tests that run a kernel over the whole mesh instead
// of over one stamp.
VertexRange allVertices() {
    VertexRange range;
    range.setToAllVerts(VERTS);
    return range;
}

// Needs at least one row, because the column count is read from the first, and rows of equal
// length, because each is copied whole into its vertex's storage. Columns are mapped in ascending
// order, so in a map that starts empty the influence number equals the column.
void fillMap(InfluenceWeightsMap& map, const Rows& rows) {
    map.setNumVerts(static_cast<unsigned int>(rows.size()));
    for (unsigned int column = 0; column < rows[0].size(); column++) {
        map.addInfluenceMapping(column);
    }
    // Weights are written only after the vertex count and all columns are in place, since the
    // storage behind getVertWeights has to have its final width by then.
    for (unsigned int v = 0; v < rows.size(); v++) {
        std::copy(rows[v].begin(), rows[v].end(), map.getVertWeights(v));
    }
}

// Copies the weights out in column order, including the zeros, so the result can be compared
// position by position with an expected row.
std::vector<float> row(const InfluenceWeightsMap& map, unsigned int v) {
    const Weight* weights = map.getVertWeights(v);
    return std::vector<float>(weights, weights + map.getNumInfluences());
}

// The list is resized before the copy, which writes straight through the pointer from getWeights
// and would otherwise run past the storage.
void fillList(SkinLayerWeightList& list, const std::vector<float>& values) {
    list.resize(static_cast<unsigned int>(values.size()), 0.0f);
    std::copy(values.begin(), values.end(), list.getWeights());
}

// Runs a stroke's kernel as a worker does: previous weights `prev`, target starting equal to them.
Rows paintInfluences(PaintMode mode, const StrokeCache& cache, const Rows& prevRows, unsigned int painted,
                     bool redistribute, bool fixedInfluences, unsigned int limit) {
    InfluenceWeightsMap prev;
    InfluenceWeightsMap target;
    // Both maps get the same rows, so a column the kernel leaves alone still holds its previous
    // weight. The kernel reads from one map and writes to the other, so smoothing a vertex can't
    // pick up a neighbour that was already painted.
    fillMap(prev, prevRows);
    fillMap(target, prevRows);
    const LineGraph graph;
    Influences::KernelInput input;
    // The input holds addresses of locals and of the caller's cache, and the graph view points
    // into a local too. They all stay alive until the kernel has returned.
    input.prev = &prev;
    input.cache = &cache;
    input.graph = graph.view();
    input.paintedInfluence = painted;
    input.redistribute = redistribute;
    input.fixedInfluencesPerVertex = fixedInfluences;
    const VertexRange range = allVertices();
    const VertexSubrange subrange = VertexSubrange::all(range);
    Influences::kernelFor(mode)(input, target, subrange);
    // The limit is a separate pass over what the kernel wrote. Replace at 0.5 turns {0.2, 0.5,
    // 0.3} into {0.5, 0.3125, 0.1875}; a limit of 2 drops the last weight and scales the other two
    // by 1 / 0.8125 to 0.6153846 and 0.3846154. With 0, as in the other cases, no weight is
    // dropped.
    Influences::applyLimits(target, subrange, limit);
    Rows result;
    for (unsigned int v = 0; v < VERTS; v++) {
        result.push_back(row(target, v));
    }
    return result;
}

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected,
                const std::string& label) {
    // A size mismatch leaves this helper before the loop can index past the shorter list. It
    // doesn't end the calling test, which goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_NEAR(actual[i], expected[i], TOLERANCE) << label << ", column " << i;
    }
}

// One table row: the stroke's settings, the weights before it and the expected outcome. Full rows
// are given for the neighbours as well, because smoothing reads them.
struct InfluenceCase {
    const char* name;
    PaintMode mode;
    float intensity;
    float opacity;
    bool redistribute;
    bool fixedInfluences;
    unsigned int limit;
    Rows prev;                  // vertices 0, 1, 2; column 0 is painted
    std::vector<float> vertex1; // expected row of vertex 1
};

} // namespace

TEST(PaintKernelsTest, influenceModesAtChosenValues) {
    const PaintMode replace = PaintMode::replace;
    const PaintMode add = PaintMode::add;
    const PaintMode scale = PaintMode::scale;
    const PaintMode smooth = PaintMode::smooth;
    const PaintMode sharpen = PaintMode::sharpen;
    // The outer vertices each belong wholly to one influence, so the neighbours' average at vertex
    // 1 is {0.5, 0, 0.5}. Smoothing {0.5, 0.5, 0} halfway toward it gives {0.5, 0.25, 0.25}. With
    // fixed influences column 2 may not appear, and its 0.25 ends up in column 0: {0.75, 0.25, 0}.
    const Rows ends{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    // Varies only vertex 1, the one the cases check, and keeps its two neighbours the same
    // throughout.
    auto withMiddle = [&](std::vector<float> middle) { return Rows{ends[0], middle, ends[2]}; };

    // Replace moves the painted weight toward the intensity by the opacity: 0.2 + (1 - 0.2) * 0.5
    // = 0.6. The others then share what is left, here 0.4 instead of 0.8, so 0.4 becomes 0.2. Add
    // works the same way from 0.5 + 0.1 = 0.6, which scales the others by 0.4 / 0.5 to 0.24 and
    // 0.16. Lowering a weight leaves the others alone unless redistribution is on; then 0.5 grows
    // to 0.7 beside a painted 0.3. A lone 0.6 has no other influence to take the rest and stays.
    const std::vector<InfluenceCase> cases{
        {"replace at full strength takes the whole vertex",
         replace,
         1,
         1,
         false,
         false,
         0,
         withMiddle({0.2f, 0.5f, 0.3f}),
         {1, 0, 0}},
        {"replace at half opacity blends, the others shrink to fit",
         replace,
         1,
         0.5f,
         false,
         false,
         0,
         withMiddle({0.2f, 0.4f, 0.4f}),
         {0.6f, 0.2f, 0.2f}},
        {"replace lowering without redistribution leaves transparency",
         replace,
         0.3f,
         1,
         false,
         false,
         0,
         withMiddle({0.5f, 0.5f, 0}),
         {0.3f, 0.5f, 0}},
        {"replace lowering with redistribution gives the rest to the others",
         replace,
         0.3f,
         1,
         true,
         false,
         0,
         withMiddle({0.5f, 0.5f, 0}),
         {0.3f, 0.7f, 0}},
        {"redistribution keeps an influence that holds the whole vertex",
         replace,
         0.3f,
         1,
         true,
         false,
         0,
         withMiddle({0.6f, 0, 0}),
         {0.6f, 0, 0}},
        {"add: the others shrink to keep the sum at 1",
         add,
         0.1f,
         1,
         false,
         false,
         0,
         withMiddle({0.5f, 0.3f, 0.2f}),
         {0.6f, 0.24f, 0.16f}},
        {"add never goes above 1",
         add,
         0.7f,
         1,
         false,
         false,
         0,
         withMiddle({0.5f, 0.25f, 0.25f}),
         {1, 0, 0}},
        {"scale multiplies the painted weight",
         scale,
         0.95f,
         1,
         false,
         false,
         0,
         withMiddle({0.5f, 0.5f, 0}),
         {0.475f, 0.5f, 0}},
        {"smooth blends toward the neighbours' average",
         smooth,
         1,
         0.5f,
         false,
         false,
         0,
         withMiddle({0.5f, 0.5f, 0}),
         {0.5f, 0.25f, 0.25f}},
        {"smooth with fixed influences adds no new influence",
         smooth,
         1,
         0.5f,
         false,
         true,
         0,
         withMiddle({0.5f, 0.5f, 0}),
         {0.75f, 0.25f, 0}},
        {"smooth with fixed influences keeps an empty vertex empty",
         smooth,
         1,
         1,
         false,
         true,
         0,
         withMiddle({0, 0, 0}),
         {0, 0, 0}},
        {"sharpen pushes weights apart along the contrast curve",
         sharpen,
         1,
         1,
         false,
         false,
         0,
         withMiddle({0.25f, 0.75f, 0}),
         {0.0519905f, 0.9480095f, 0}},
        {"sharpen leaves an even split",
         sharpen,
         1,
         1,
         false,
         false,
         0,
         withMiddle({0.5f, 0.5f, 0}),
         {0.5f, 0.5f, 0}},
        {"sharpen treats the unassigned part as one more weight",
         sharpen,
         1,
         1,
         false,
         false,
         0,
         withMiddle({0.25f, 0, 0}),
         {0.0519905f, 0, 0}},
        {"the influence limit keeps the strongest weights and the total",
         replace,
         0.5f,
         1,
         false,
         false,
         2,
         withMiddle({0.2f, 0.5f, 0.3f}),
         {0.6153846f, 0.3846154f, 0}},
    };
    for (const InfluenceCase& c : cases) {
        // Column 0 is the painted influence in each case, so the tables list its weight first.
        const Rows result = paintInfluences(c.mode, uniformCache(c.intensity, c.opacity), c.prev, 0,
                                            c.redistribute, c.fixedInfluences, c.limit);
        // Vertices 0 and 2 are painted too, but only serve as neighbours here. For sharpening, the
        // curve's results for 0.25 and 0.75 add up to 1, and a lone 0.25 gives the same 0.0519905
        // because the unassigned 0.75 takes part as the second weight.
        expectNear(result[1], c.vertex1, c.name);
    }
}

// Stored weights can break the rules (values outside [0, 1], NaN, rows above 1); what a kernel writes
// keeps them whatever it read.
TEST(PaintKernelsTest, rowsFromOutsideStayWithinTheRules) {
    // Mixes values above 1, below 0 and NaN, with rows whose sum exceeds 1. Vertex 1 is broken and
    // so are both its neighbours, so smoothing meets bad values in its own row as well as in the
    // average.
    const Rows broken{{1.5f, -0.2f, 0.4f}, {0.5f, 1.5f, NaN}, {-1, 2, 0.3f}};
    for (PaintMode mode :
         {PaintMode::replace, PaintMode::add, PaintMode::scale, PaintMode::smooth, PaintMode::sharpen}) {
        // Redistribution takes another path for the weight that painting removes, so both settings
        // are run for each mode, with partial intensity and opacity to make the old values count
        // in the result.
        for (bool redistribute : {false, true}) {
            const Rows result =
                paintInfluences(mode, uniformCache(0.3f, 0.7f), broken, 0, redistribute, false, 0);
            for (unsigned int v = 0; v < VERTS; v++) {
                // Asks only whether the row obeys the rules, not for particular numbers. The 3 is
                // the number of columns, which happens to equal the number of vertices.
                EXPECT_TRUE(WeightSanitizing::isSaneRow(result[v].data(), 3))
                    << "mode " << static_cast<int>(mode) << ", redistribute " << redistribute << ", vertex "
                    << v;
            }
        }
    }
}

namespace {

// The list counterpart of the influence table. A list has one value per vertex, so there are no
// other influences to shrink, and neither redistribution nor a limit.
struct ListCase {
    const char* name;
    PaintMode mode;
    float intensity;
    float opacity;
    std::vector<float> prev; // empty: the list has no values
    float vertex1;           // expected value of vertex 1
};

} // namespace

TEST(PaintKernelsTest, listModesAtChosenValues) {
    // Replace goes from 0.2 halfway to 0.8, which is 0.5. Smooth averages the neighbours 1 and 0.5
    // to 0.75 and moves from 0 halfway there, 0.375. Add stops at 1 instead of reaching 1.2.
    // Sharpen gives 0.25 the same result as the influence kernel does.
    const std::vector<ListCase> cases{
        {"replace blends by opacity", PaintMode::replace, 0.8f, 0.5f, {0, 0.2f, 0}, 0.5f},
        {"add never goes above 1", PaintMode::add, 0.7f, 1, {0, 0.5f, 0}, 1},
        {"scale multiplies", PaintMode::scale, 0.95f, 1, {0, 0.5f, 0}, 0.475f},
        {"sharpen follows the contrast curve", PaintMode::sharpen, 1, 1, {0, 0.25f, 0}, 0.0519905f},
        {"smooth blends toward the neighbours' average", PaintMode::smooth, 1, 0.5f, {1, 0, 0.5f}, 0.375f},
        {"a list without values reads 0", PaintMode::add, 0.3f, 1, {}, 0.3f},
    };
    const LineGraph graph;
    const VertexRange range = allVertices();
    for (const ListCase& c : cases) {
        SkinLayerWeightList prev;
        SkinLayerWeightList target;
        if (!c.prev.empty()) {
            fillList(prev, c.prev);
            fillList(target, c.prev);
        } else {
            // Only the target gets storage here. The previous list stays without values, so the
            // kernel has to take 0 for each vertex instead of reading from it.
            target.resize(VERTS, 0.0f);
        }
        // The kernel takes previous and target lists separately, like the influence kernels, so
        // the order in which vertices are painted doesn't affect smoothing.
        WeightList::kernelFor(c.mode)(prev, target, graph.view(), VertexSubrange::all(range),
                                      uniformCache(c.intensity, c.opacity));
        EXPECT_NEAR(target.getWeight(1), c.vertex1, TOLERANCE) << c.name;
    }
}

// Each entry point that takes a mode must refuse a bad one by itself, because a cast can produce a
// PaintMode that never went through checkedPaintMode.
TEST(PaintKernelsTest, numbersOutsideOneToFiveAreRefusedWhereTheStrokeBegins) {
    SkinLayerWeightList list;
    // The two numbers right next to the accepted range, so a limit that is off by one on either
    // side shows up.
    for (int number : {0, 6}) {
        const auto mode = static_cast<PaintMode>(number);
        const std::string label = "mode " + std::to_string(number);
        // Written out instead of EXPECT_THROW because the status code and the message of the
        // exception are examined too.
        try {
            PaintKernels::checkedPaintMode(number);
            // Reached only when nothing was thrown. The failure is recorded and the remaining
            // checks for this number still run.
            ADD_FAILURE() << label << " was accepted";
        } catch (const StatusException& error) {
            EXPECT_EQ(error.getStatus().statusCode(), MStatus::kInvalidParameter) << label;
            EXPECT_NE(std::string(error.what()).find("paint mode " + std::to_string(number)),
                      std::string::npos)
                << error.what();
        }
        EXPECT_THROW(Influences::kernelFor(mode), StatusException) << label;
        EXPECT_THROW(WeightList::kernelFor(mode), StatusException) << label;
        // The list has no values, a state in which some valid modes are answered with false. A
        // number that is no mode must throw instead of being reported as a stroke that can't
        // paint.
        EXPECT_THROW(WeightList::canPaint(list, mode), StatusException) << label;

        // No layer is set in this task, so the mode has to be refused before the preparation needs
        // one.
        ApplyPaintValuesTask task;
        task.settings.mode = mode;
        task.weightList = &list;
        EXPECT_THROW(Influences::prepareStroke(task), StatusException) << label;
        EXPECT_THROW(WeightList::prepareStroke(task), StatusException) << label;
        // After the refusal no kernel may be left in the task, or a later step could still call
        // it.
        EXPECT_EQ(task.influencesKernel, nullptr) << label;
        EXPECT_EQ(task.weightListKernel, nullptr) << label;
    }
}

namespace {

// For a stroke that can't paint, the expected list stays empty and is not looked at.
struct ListStrokeCase {
    const char* name;
    int paintTarget; // PAINT_TARGET_MASK or PAINT_TARGET_DQ
    PaintMode mode;
    std::vector<float> existing; // empty: the layer has no such list yet
    bool canPaint;
    std::vector<float> expected; // after one stamp on vertex 1 at intensity 0.6, full opacity
};

// A manager without host objects, with one layer.
class PaintStrokeTest : public testing::Test {
protected:
    void SetUp() override {
        // The application is one instance shared by all tests in the process, so its state is
        // cleared both before and after a test.
        app.reset();
        app.setConsoleEcho(false);
        // The vertex count is given directly because there is no host mesh to take it from. It
        // matches the lists and stamps used below.
        manager.setMeshVertCount(VERTS);
        layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    host::Application& app = host::Application::instance();
    SkinLayerManager manager;
    SkinLayer* layer = nullptr;
};

} // namespace

// A mask or dual-quaternion list through a stroke: preparation decides whether the stroke can paint, a
// list without values is created by the first stamp, and the stamp's vertices are painted and undoable.
TEST_F(PaintStrokeTest, masksAndDqListsThroughTheListKernels) {
    // Scale, smooth and sharpen only rework values that exist, so they refuse a missing list,
    // while replace and add can start from 0. On existing values scale gives 0.5 * 0.6 = 0.3, and
    // add stops at 1 instead of 1.1.
    const std::vector<ListStrokeCase> cases{
        {"replace creates a missing mask", PAINT_TARGET_MASK, PaintMode::replace, {}, true, {0, 0.6f, 0}},
        {"add creates missing dq weights", PAINT_TARGET_DQ, PaintMode::add, {}, true, {0, 0.6f, 0}},
        {"smooth refuses a missing mask", PAINT_TARGET_MASK, PaintMode::smooth, {}, false, {}},
        {"scale refuses missing dq weights", PAINT_TARGET_DQ, PaintMode::scale, {}, false, {}},
        {"sharpen refuses a missing mask", PAINT_TARGET_MASK, PaintMode::sharpen, {}, false, {}},
        {"scale paints an existing mask",
         PAINT_TARGET_MASK,
         PaintMode::scale,
         {1, 0.5f, 1},
         true,
         {1, 0.3f, 1}},
        {"add paints existing dq weights",
         PAINT_TARGET_DQ,
         PaintMode::add,
         {0, 0.5f, 0.2f},
         true,
         {0, 1, 0.2f}},
    };
    for (const ListStrokeCase& c : cases) {
        // The list and the undo record below are chosen by the same test of the paint target. They
        // must belong together, or undo would restore the wrong list.
        SkinLayerWeightList& list =
            c.paintTarget == PAINT_TARGET_MASK ? layer->maskWeights : layer->dqWeights;
        // The layer is shared by all cases, so the values left by the previous one are dropped
        // before this case sets up its own.
        list.release();
        if (!c.existing.empty()) {
            fillList(list, c.existing);
        }
        LayerWeightsChange change;
        change.setLayer(*layer);
        auto& undoRecord = c.paintTarget == PAINT_TARGET_MASK ? change.maskChange : change.dqWeightsChange;

        ApplyPaintValuesTask task;
        task.layer = layer;
        task.change = &change;
        task.paintTarget = c.paintTarget;
        task.settings.mode = c.mode;
        task.weightList = &list;
        // Intensities first, then opacities. Vertices 0 and 2 have 0 for both and lie outside the
        // stamp.
        task.cache = StrokeCache{{0, 0.6f, 0}, {0, 1, 0}};
        task.validStroke = WeightList::prepareStroke(task);
        // Ends the whole test on a mismatch, since the steps below must not run for a stroke whose
        // preparation gave the wrong answer.
        ASSERT_EQ(task.validStroke, c.canPaint) << c.name;
        if (!task.validStroke) {
            // Refusing must have no side effect: a list that was missing is still missing, not
            // created and filled with zeros.
            EXPECT_EQ(list.isInitialized(), !c.existing.empty()) << c.name;
            continue;
        }
        // Taken before the first stamp changes anything, because the kernels compute from the
        // weights as they were when the stroke began.
        cachePrevWeights(task);
        VertexRange range;
        range.addVertex(1);
        // Follows the last added vertex and comes before the range is used, so that the sorted
        // view includes the vertex.
        range.rebuildSortedCache();
        // Must precede apply: it creates a missing list, so that there is storage to write to, and
        // fills the undo record while the old values are still there.
        WeightList::prepare(*layer, list, range, undoRecord);
        WeightList::apply(VertexSubrange::all(range), task);
        // Compares the whole list, which also shows that the vertices outside the stamp kept their
        // values.
        expectNear(std::vector<float>(list.getWeights(), list.getWeights() + list.getSize()), c.expected,
                   c.name);

        change.undo();
        // Undoing a stroke that created the list has to remove it again. A list of zeros would not
        // be the same state, since scale, smooth and sharpen would then accept it.
        if (c.existing.empty()) {
            EXPECT_FALSE(list.isInitialized()) << c.name;
        } else {
            expectNear(std::vector<float>(list.getWeights(), list.getWeights() + list.getSize()), c.existing,
                       c.name);
        }
    }
}

// Influence weights through a stroke: the painted influence gets a column, and the limit applies.
TEST_F(PaintStrokeTest, influenceStrokeMakesRoomForThePaintedInfluence) {
    // Maps only the influences 0 and 1, so the paint target 5 has no column when the stroke
    // begins.
    fillMap(layer->influenceWeightList, {{1, 0}, {0.5f, 0.5f}, {0, 1}});
    LayerWeightsChange change;
    change.setLayer(*layer);

    ApplyPaintValuesTask task;
    task.layer = layer;
    task.change = &change;
    task.paintTarget = 5;
    task.settings.mode = PaintMode::replace;
    task.cache = StrokeCache{{0, 0.5f, 0}, {0, 1, 0}};
    task.validStroke = Influences::prepareStroke(task);
    ASSERT_TRUE(task.validStroke);
    // The task stores the column of the painted influence, not its number, so the number is looked
    // up from the column. Here 5 would land in the third column.
    EXPECT_EQ(layer->influenceWeightList.getLogicalIndex(task.paintedInfluence), 5u);
    cachePrevWeights(task);

    VertexRange range;
    range.addVertex(1);
    range.rebuildSortedCache();
    // As with the lists, the stamp is prepared before it is applied, so the old weights can be
    // recorded before they are overwritten.
    Influences::prepare(range, task);
    Influences::apply(VertexSubrange::all(range), task);
    // Influence 5 goes from 0 to 0.5 at vertex 1, which leaves 0.5 for the two others. They held
    // 0.5 each and are halved to 0.25.
    EXPECT_NEAR(*layer->influenceWeightList.getLogicalInfluence(5, 1), 0.5f, TOLERANCE);
    EXPECT_NEAR(*layer->influenceWeightList.getLogicalInfluence(0, 1), 0.25f, TOLERANCE);
    EXPECT_NEAR(*layer->influenceWeightList.getLogicalInfluence(1, 1), 0.25f, TOLERANCE);
    // Vertex 0 is not in the stamp. It keeps its full weight although the map has gained a column.
    EXPECT_NEAR(*layer->influenceWeightList.getLogicalInfluence(0, 0), 1.0f, TOLERANCE);
}

// Replace, add and scale change the weight of one chosen influence and can't work without it.
// Smooth and sharpen work on the whole row of a vertex.
TEST_F(PaintStrokeTest, withoutPaintTargetOnlySmoothingAndSharpeningCanPaintInfluences) {
    for (PaintMode mode :
         {PaintMode::replace, PaintMode::add, PaintMode::scale, PaintMode::smooth, PaintMode::sharpen}) {
        ApplyPaintValuesTask task;
        task.layer = layer;
        task.paintTarget = PAINT_TARGET_UNDEFINED;
        task.settings.mode = mode;
        EXPECT_EQ(Influences::prepareStroke(task), mode == PaintMode::smooth || mode == PaintMode::sharpen)
            << "mode " << static_cast<int>(mode);
    }
    // Neither the accepted nor the refused strokes may map a column when there is no influence to
    // map.
    EXPECT_EQ(layer->influenceWeightList.getNumMappedInfluences(), 0u);
}
