// Selection weights read from the host's real selection: plain, soft and symmetric selections of a strip
// of ten vertices, made with the host's own commands.
#include "core/SelectionWeight.h"

#include <host/application/Application.h>
#include <host/selection/Selection.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MGlobal.h>
#include <maya/MItMeshEdge.h>
#include <maya/MSelectionList.h>
#include <maya/MWeight.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr unsigned int STRIP_VERTICES = 10;

class SelectionWeightTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        // Two rows of five vertices one unit apart, symmetric about x = 0:
        //   row z = 0.5:   0 (-2)  1 (-1)  2 (0)  3 (1)  4 (2)
        //   row z = -0.5:  5       6       7      8      9
        run("polyPlane -w 4 -h 1 -sx 4 -sy 1 -n strip");
        run("polyPlane -w 4 -h 1 -sx 4 -sy 1 -n other");
        run("select -cl");
        strip = node("stripShape");
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    static void run(const std::string& command) {
        ASSERT_TRUE(MGlobal::executeCommand(MString(command.c_str()))) << command;
    }

    static MObject node(const char* name) {
        MSelectionList list;
        MObject object;
        EXPECT_TRUE(list.add(name));
        EXPECT_TRUE(list.getDependNode(0, object));
        return object;
    }

    static MDagPath path(const char* name) {
        MSelectionList list;
        MDagPath found;
        EXPECT_TRUE(list.add(name));
        EXPECT_TRUE(list.getDagPath(0, found));
        return found;
    }

    // Selects one component of the strip built by hand (soft selection is off, so the rich selection is
    // the active list as it is).
    static void selectComponent(MFn::Type type, const std::vector<int>& elements, float weight) {
        MFnSingleIndexedComponent component;
        const MObject object = component.create(type);
        for (int element : elements) {
            ASSERT_TRUE(component.addElement(element));
        }
        for (int k = 0; k < static_cast<int>(elements.size()); k++) {
            ASSERT_TRUE(component.setWeight(k, MWeight(weight, 0.0f)));
        }
        MSelectionList list;
        ASSERT_TRUE(list.add(path("stripShape"), object));
        ASSERT_TRUE(MGlobal::setActiveSelectionList(list));
    }

    static std::vector<float> weightsOf(const SelectionWeight& selection) {
        std::vector<float> weights;
        for (unsigned int v = 0; v < STRIP_VERTICES; v++) {
            weights.push_back(selection.vertWeight(v));
        }
        return weights;
    }

    host::Application& app = host::Application::instance();
    MObject strip;
};

TEST_F(SelectionWeightTest, WithoutComponentsOfTheMeshEveryVertexWeighsOne) {
    const struct {
        const char* name;
        const char* select;
    } cases[] = {
        {"nothing selected", "select -cl"},
        {"only the object", "select -r strip"},
        {"only components of another mesh", "select -r other.vtx[2] other.f[1]"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        run(testCase.select);
        SelectionWeight selection;
        selection.init(strip);
        EXPECT_TRUE(selection.allVerts());
        EXPECT_EQ(weightsOf(selection), std::vector<float>(STRIP_VERTICES, 1.0f));
        MDoubleArray out(3, 0.5);
        selection.getWeights(out);
        EXPECT_EQ(out.length(), 0u);
    }
}

TEST_F(SelectionWeightTest, SelectedComponentsWeighOneAndEverythingElseZero) {
    const struct {
        const char* name;
        const char* select;
        std::vector<float> expected;
    } cases[] = {
        {"vertices 3 and 7", "select -r strip.vtx[3] strip.vtx[7]", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0}},
        // A face selects its own corners, not the ring of vertices around it.
        {"face 0", "select -r strip.f[0]", {1, 1, 0, 0, 0, 1, 1, 0, 0, 0}},
        {"the object and a vertex", "select -r strip strip.vtx[9]", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"another mesh's components beside this one's",
         "select -r other.vtx[0:9] strip.vtx[4]",
         {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        run(testCase.select);
        SelectionWeight selection;
        selection.init(strip);
        ASSERT_FALSE(selection.allVerts());
        EXPECT_EQ(selection.weights.size, STRIP_VERTICES);
        EXPECT_EQ(weightsOf(selection), testCase.expected);
        MDoubleArray out;
        selection.getWeights(out);
        ASSERT_EQ(out.length(), STRIP_VERTICES);
        for (unsigned int v = 0; v < STRIP_VERTICES; v++) {
            EXPECT_EQ(out[v], testCase.expected[v]) << v;
        }
    }
}

TEST_F(SelectionWeightTest, SoftSelectionWithSymmetryKeepsTheLargerWeightOfBothSides) {
    const double radius = 2.5;
    run("softSelect -sse on -ssd 2.5");
    run("symmetricModelling -s on -ax x");
    run("select -r strip.vtx[1]"); // at (-1, 0.5); mirrored at vertex 3
    SelectionWeight selection;
    selection.init(strip);
    ASSERT_FALSE(selection.allVerts());
    const auto falloff = [radius](double distance) { return host::softSelectFalloff(distance, radius); };

    EXPECT_FLOAT_EQ(selection.vertWeight(1), 1.0f);
    EXPECT_FLOAT_EQ(selection.vertWeight(0), falloff(1.0));
    EXPECT_FLOAT_EQ(selection.vertWeight(5), falloff(std::sqrt(2.0)));
    // Vertex 3 is 2 units from the selected vertex, but it is the selected vertex's mirror.
    EXPECT_FLOAT_EQ(selection.vertWeight(3), 1.0f);
    // Vertex 8 gets falloff(sqrt 5) directly and, as the mirror of vertex 6, falloff(1): the larger wins.
    ASSERT_LT(falloff(std::sqrt(5.0)), falloff(1.0));
    EXPECT_FLOAT_EQ(selection.vertWeight(8), falloff(1.0));
    // Vertex 9 lies beyond the radius and only its mirror (vertex 5) is reached.
    EXPECT_FLOAT_EQ(selection.vertWeight(9), falloff(std::sqrt(2.0)));

    // Without symmetry the far side keeps only its own falloff.
    run("symmetricModelling -s off");
    selection.init(strip);
    EXPECT_FLOAT_EQ(selection.vertWeight(3), falloff(2.0));
    EXPECT_FLOAT_EQ(selection.vertWeight(8), falloff(std::sqrt(5.0)));
    EXPECT_FLOAT_EQ(selection.vertWeight(9), 0.0f);
}

TEST_F(SelectionWeightTest, AWeightedEdgeGivesBothEndsItsWeight) {
    const int edge = 4;
    MItMeshEdge edges(path("stripShape"));
    int previous = 0;
    ASSERT_TRUE(edges.setIndex(edge, previous));
    const int ends[2] = {edges.index(0), edges.index(1)};
    selectComponent(MFn::kMeshEdgeComponent, {edge}, 0.5f);

    SelectionWeight selection;
    selection.init(strip);
    ASSERT_FALSE(selection.allVerts());
    for (unsigned int v = 0; v < STRIP_VERTICES; v++) {
        const bool isEnd = static_cast<int>(v) == ends[0] || static_cast<int>(v) == ends[1];
        EXPECT_FLOAT_EQ(selection.vertWeight(v), isEnd ? 0.5f : 0.0f) << v;
    }
}

TEST_F(SelectionWeightTest, ElementsBeyondTheMeshAreSkipped) {
    // A component kept from a topology with more vertices (or made by a script): its elements past the
    // mesh must not be written, the others still count; with none left, no component of the mesh is
    // selected.
    const struct {
        const char* name;
        MFn::Type type;
        std::vector<int> elements;
        std::vector<float> expected;
    } cases[] = {
        {"vertices", MFn::kMeshVertComponent, {3, 10, 400}, {0, 0, 0, 0.25f, 0, 0, 0, 0, 0, 0}},
        {"faces", MFn::kMeshPolygonComponent, {3, 4, 90}, {0, 0, 0, 0.25f, 0.25f, 0, 0, 0, 0.25f, 0.25f}},
        {"edges", MFn::kMeshEdgeComponent, {500}, std::vector<float>(STRIP_VERTICES, 1.0f)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        selectComponent(testCase.type, testCase.elements, 0.25f);
        SelectionWeight selection;
        selection.init(strip);
        EXPECT_EQ(weightsOf(selection), testCase.expected);
    }
}

TEST_F(SelectionWeightTest, EveryInitGivesANewRevision) {
    SelectionWeight selection;
    EXPECT_EQ(selection.revision, 0);
    EXPECT_TRUE(selection.allVerts());
    EXPECT_EQ(selection.vertWeight(5), 1.0f);

    selection.init(strip);
    const int32_t first = selection.revision;
    selection.init(strip); // the same (empty) selection: still a new tag
    const int32_t second = selection.revision;
    SelectionWeight another;
    another.init(strip);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, first);
    EXPECT_NE(another.revision, second);
    EXPECT_NE(another.revision, first);
}

} // namespace
