// Selection lists, the active list and its event, and the rich selection: soft-selection falloff and
// symmetry on a plane.
#include <host/application/Application.h>
#include <host/values/Events.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <host/selection/Selection.h>
#include <maya/MDagModifier.h>
#include <maya/MEventMessage.h>
#include <maya/MFnComponent.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MGlobal.h>
#include <maya/MItSelectionList.h>
#include <maya/MRichSelection.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using host::Application;

namespace {

// A grid of (cells + 1)² vertices in the x-z plane, one unit apart, centred on the origin, row by row.
std::shared_ptr<const host::MeshGeometry> grid(int cells) {
    host::MeshArrays arrays;
    const int side = cells + 1;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            // Vertex index is row * side + column. For cells = 4, row 2 and column 0 give vertex
            // 10 at (-2, 0, 0), and vertex 12 is the origin. The weight and mirror tests depend on
            // this numbering.
            arrays.points.insert(arrays.points.end(),
                                 {float(column) - cells / 2.0f, 0.0f, float(row) - cells / 2.0f});
        }
    }
    for (int row = 0; row < cells; ++row) {
        for (int column = 0; column < cells; ++column) {
            // Each face runs around its cell from the corner: +x, then +x+z, then +z. With cells =
            // 4, row 1 and column 2 give corner 7 and the ring 7, 8, 13, 12.
            const int corner = row * side + column;
            arrays.polygonCounts.push_back(4);
            arrays.polygonConnects.insert(arrays.polygonConnects.end(),
                                          {corner, corner + 1, corner + side + 1, corner + side});
        }
    }
    std::string error;
    return host::MeshGeometry::create(std::move(arrays), &error);
}

// Gives each test a freshly reset application holding one 4 x 4 plane. The application is a
// process-wide instance, so the fixture resets it both before and after a test.
class SelectionTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        MDagModifier modifier;
        // Creating a "mesh" yields the transform; the shape is its first child and is looked up
        // only after doIt has built the nodes.
        transform = modifier.createNode("mesh");
        ASSERT_TRUE(modifier.renameNode(transform, "plane"));
        ASSERT_TRUE(modifier.doIt());
        shape = MFnDagNode(transform).child(0);
        ASSERT_TRUE(host::nodeOf(shape)->setMeshGeometry(grid(4))); // 25 vertices, 40 edges, 16 faces
        // The shape's name is chosen by the host, so it is read back here. Selection strings are
        // reported with this name even when a pattern names the transform.
        shapeName = host::nodeOf(shape)->name();
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    // vertex -> weight of the first component item of a list (1 when it carries no weights).
    static std::map<int, float> vertexWeights(const MSelectionList& list) {
        // Items are merged into one map, and a vertex met twice would keep its later weight. The
        // filter skips whole objects and other component types, so an empty map means that no
        // vertices are listed.
        std::map<int, float> result;
        for (MItSelectionList it(list, MFn::kMeshVertComponent); !it.isDone(); it.next()) {
            MDagPath path;
            MObject component;
            it.getDagPath(path, component);
            MFnSingleIndexedComponent fn(component);
            for (int i = 0; i < fn.elementCount(); ++i) {
                result[fn.element(i)] = fn.hasWeights() ? fn.weight(i).influence() : 1.0f;
            }
        }
        return result;
    }

    Application& app = Application::instance();
    MObject transform;
    MObject shape;
    std::string shapeName;
};

TEST_F(SelectionTest, ComponentStringsParseAndBadOnesFail) {
    struct Case {
        std::string pattern;
        MFn::Type type;
        std::vector<std::string> strings; // what the list then reports
    };
    // Naming the transform reaches the shape's components. The last indices of the plane are
    // vertex 24, edge 39 and face 15, so [*] expands to 0:24 and the edge and face cases touch the
    // upper bound. SHAPE stands for the shape's name, known only at run time.
    const std::vector<Case> cases = {
        {"plane.vtx[3]", MFn::kMeshVertComponent, {".vtx[3]"}},
        {"|plane.vtx[3:7]", MFn::kMeshVertComponent, {".vtx[3:7]"}},
        {"plane.vtx[*]", MFn::kMeshVertComponent, {".vtx[0:24]"}},
        {"SHAPE.e[39]", MFn::kMeshEdgeComponent, {".e[39]"}},
        {"plane|SHAPE.f[0:15]", MFn::kMeshPolygonComponent, {".f[0:15]"}},
    };
    // Taken by value because the pattern is edited below while the table is const.
    for (Case c : cases) {
        const auto at = c.pattern.find("SHAPE");
        if (at != std::string::npos) {
            c.pattern.replace(at, 5, shapeName);
        }
        SCOPED_TRACE(c.pattern);
        MSelectionList list;
        ASSERT_TRUE(list.add(MString(c.pattern)));
        ASSERT_EQ(list.length(), 1u);
        MDagPath path;
        MObject component;
        ASSERT_TRUE(list.getDagPath(0, path, component));
        EXPECT_EQ(path.node(), shape) << "components live on the mesh shape";
        EXPECT_EQ(component.apiType(), c.type);
        MStringArray strings;
        list.getSelectionStrings(strings);
        ASSERT_EQ(strings.length(), c.strings.size());
        EXPECT_EQ(strings[0].str(), shapeName + c.strings[0]);
    }

    // Indices 25, 40 and 16 are each one past the last vertex, edge and face. The others cover
    // unknown names, wrong parents, a reversed range, malformed or negative indices, an
    // unsupported component and a component without a node.
    for (const char* bad :
         {"nothing", "plane.vtx[25]", "plane.vtx[7:3]", "plane.vtx[", "plane.vtx[a]", "plane.uv[1]",
          "plane.vtx[-1]", "|nothing|plane", "SHAPE|plane", ".vtx[1]", "plane.e[40]", "plane.f[16]"}) {
        std::string pattern = bad;
        const auto at = pattern.find("SHAPE");
        if (at != std::string::npos) {
            pattern.replace(at, 5, shapeName);
        }
        MSelectionList list;
        EXPECT_FALSE(list.add(MString(pattern))) << pattern;
        // A rejected string must not leave a partial item behind.
        EXPECT_TRUE(list.isEmpty()) << pattern;
    }
}

TEST_F(SelectionTest, MergingUnitesTogglesAndRemovesElements) {
    MSelectionList list;
    ASSERT_TRUE(list.add("plane.vtx[1:3]"));
    MSelectionList other;
    ASSERT_TRUE(other.add("plane.vtx[3:5]"));
    // {1, 2, 3} united with {3, 4, 5} is {1, 2, 3, 4, 5}; the shared vertex 3 counts once.
    list.merge(other);
    ASSERT_EQ(list.length(), 1u) << "components of one mesh and type share an item";
    EXPECT_EQ(vertexWeights(list).size(), 5u);

    // Toggling {3, 4, 5} in {1..5} takes all three out, since each is present, and leaves {1, 2}.
    list.merge(other, MSelectionList::kXORWithList);
    MStringArray strings;
    list.getSelectionStrings(strings);
    ASSERT_EQ(strings.length(), 1u);
    EXPECT_EQ(strings[0].str(), shapeName + ".vtx[1:2]");

    // The second toggle puts 3, 4 and 5 back, so the removal that follows has something to remove
    // and ends at {1, 2} again.
    list.merge(other, MSelectionList::kXORWithList);
    list.merge(other, MSelectionList::kRemoveFromList);
    list.getSelectionStrings(strings);
    EXPECT_EQ(strings[0].str(), shapeName + ".vtx[1:2]");
    // The list holds only some vertices of the shape, yet asking for the shape's path finds it.
    EXPECT_TRUE(list.hasItem(MDagPath::getAPathTo(shape)));

    ASSERT_TRUE(list.add(transform));
    ASSERT_TRUE(list.add(transform));
    // The two entries are the vertex item and the transform; a transform does not absorb the
    // components of its shape.
    EXPECT_EQ(list.length(), 2u) << "an object is listed once";
    MItSelectionList transforms(list, MFn::kTransform);
    ASSERT_FALSE(transforms.isDone());
    EXPECT_FALSE(transforms.hasComponents());
    EXPECT_TRUE(transforms.next());
    EXPECT_TRUE(transforms.isDone());
}

TEST_F(SelectionTest, ActiveListChangesFireSelectionChangedAndLoseDeletedNodes) {
    int fired = 0;
    // The callback counts through a pointer to the local variable, so it has to be removed before
    // this function returns.
    MCallbackId id = MEventMessage::addEventCallback(
        "SelectionChanged", [](void* count) { ++*static_cast<int*>(count); }, &fired);

    ASSERT_TRUE(MGlobal::selectByName("plane.vtx[2]", MGlobal::kReplaceList));
    ASSERT_TRUE(MGlobal::selectByName("plane.vtx[4]", MGlobal::kAddToList));
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(MGlobal::selectByName("missing")) << "an unknown name changes nothing";
    EXPECT_EQ(fired, 2);
    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    EXPECT_EQ(vertexWeights(active), (std::map<int, float>{{2, 1.0f}, {4, 1.0f}}));

    MSelectionList hilite;
    hilite.add(transform);
    MGlobal::setHiliteList(hilite);
    // Both lists refer to what is deleted: the highlight list to the transform, the active list to
    // vertices of the shape beneath it.
    ASSERT_TRUE(app.scene().deleteNode(*host::nodeOf(transform), nullptr));
    MGlobal::getActiveSelectionList(active);
    MGlobal::getHiliteList(hilite);
    EXPECT_TRUE(active.isEmpty());
    EXPECT_TRUE(hilite.isEmpty());

    MGlobal::clearSelectionList();
    // Read after both the deletion and the clear, which together may add just one event to the
    // earlier two.
    EXPECT_EQ(fired, 3);
    MMessage::removeCallback(id);
}

TEST_F(SelectionTest, RichSelectionWithoutSoftSelectIsThePlainSelection) {
    ASSERT_TRUE(MGlobal::selectByName("plane.vtx[12]", MGlobal::kReplaceList));
    MRichSelection rich;
    // With false there is no fallback, so the call fails while neither soft selection nor symmetry
    // is on. The default argument falls back to the active selection.
    EXPECT_FALSE(MGlobal::getRichSelection(rich, false));
    ASSERT_TRUE(MGlobal::getRichSelection(rich));
    MSelectionList selection;
    rich.getSelection(selection);
    EXPECT_EQ(vertexWeights(selection), (std::map<int, float>{{12, 1.0f}}));
}

TEST_F(SelectionTest, SoftSelectionFallsOffWithDistanceToTheNearestSelectedVertex) {
    // Vertex 10 is (-2, 0, 0); with radius 2 its neighbours one unit away (5, 11, 15) are at half the
    // radius, 1 - (3/4 - 2/8) = 0.5, and the centre vertex 12, two units away, is at the radius.
    host::setSoftSelect(true, 2.0);
    ASSERT_TRUE(MGlobal::selectByName("plane.vtx[10]", MGlobal::kReplaceList));
    MRichSelection rich;
    ASSERT_TRUE(MGlobal::getRichSelection(rich));
    MSelectionList selection;
    rich.getSelection(selection);
    const auto weights = vertexWeights(selection);
    EXPECT_FLOAT_EQ(weights.at(10), 1.0f);
    for (int halfway : {5, 11, 15}) {
        EXPECT_FLOAT_EQ(weights.at(halfway), 0.5f) << halfway;
    }
    // The ratio t is sqrt(2) / 2, so t² = 0.5, t³ = 0.3535534 and the weight is about 0.207.
    EXPECT_NEAR(weights.at(6), 1.0f - (3.0f * 0.5f - 2.0f * 0.3535534f), 1e-5f) << "sqrt 2 away";
    EXPECT_EQ(weights.count(12), 0u) << "at the radius";
    // The six are 10, its neighbours 5, 11 and 15, and the diagonals 6 and 16. Vertices 0 and 20
    // lie exactly at the radius and drop out like 12.
    EXPECT_EQ(weights.size(), 6u);

    // With two selected vertices the nearer decides.
    ASSERT_TRUE(MGlobal::selectByName("plane.vtx[12]", MGlobal::kAddToList));
    ASSERT_TRUE(MGlobal::getRichSelection(rich));
    rich.getSelection(selection);
    // Vertex 11 is one unit from both 10 and 12. Adding the two falloffs would give 1.0, so 0.5
    // shows that only the nearest distance counts.
    EXPECT_FLOAT_EQ(vertexWeights(selection).at(11), 0.5f);
    EXPECT_FLOAT_EQ(vertexWeights(selection).at(12), 1.0f);
}

TEST_F(SelectionTest, SymmetryMirrorsEveryWeightedVertexAcrossTheAxisPlane) {
    host::setSoftSelect(true, 2.0);
    host::setSymmetry(true, host::SymmetryAxis::X);
    ASSERT_TRUE(MGlobal::selectByName("plane.vtx[10]", MGlobal::kReplaceList));
    MRichSelection rich;
    ASSERT_TRUE(MGlobal::getRichSelection(rich));
    MSelectionList symmetry;
    rich.getSymmetry(symmetry);
    // 10 (-2, 0, 0) mirrors to 14 (2, 0, 0); 5 (-2, 0, -1) to 9; 11 (-1, 0, 0) to 13; 6 to 8.
    const auto weights = vertexWeights(symmetry);
    EXPECT_FLOAT_EQ(weights.at(14), 1.0f);
    EXPECT_FLOAT_EQ(weights.at(9), 0.5f);
    EXPECT_FLOAT_EQ(weights.at(19), 0.5f);
    EXPECT_FLOAT_EQ(weights.at(13), 0.5f);
    // Mirroring in x turns column c into 4 - c within the same row, so the six weighted vertices
    // map to six others. The originals are not part of the symmetry list.
    EXPECT_EQ(weights.size(), 6u);

    // Without soft selection the mirrored vertices carry no weights.
    host::setSoftSelect(false, 2.0);
    host::setSymmetry(true, host::SymmetryAxis::Z);
    ASSERT_TRUE(MGlobal::selectByName("plane.vtx[1]", MGlobal::kReplaceList));
    // Symmetry alone is enough to make a rich selection, so this succeeds without the fallback.
    ASSERT_TRUE(MGlobal::getRichSelection(rich, false));
    rich.getSymmetry(symmetry);
    // Vertex 1 is (-1, 0, -2); its mirror in z is (-1, 0, 2), row 4 and column 1, hence 4 * 5 + 1
    // = 21. The 1.0 is what vertexWeights reports for unweighted components.
    EXPECT_EQ(vertexWeights(symmetry), (std::map<int, float>{{21, 1.0f}}));
}

} // namespace
