// The host's geometry overrides: a surface shape fed by a mesh, drawn by an override that makes a wire
// item (solid shader) and a face item (per-vertex colour shader), both registered in-process.
#include <host/application/Application.h>
#include <host/commands/CommandEngine.h>
#include <host/graph/NodeRegistry.h>
#include <host/graph/Scene.h>
#include <host/selection/Selection.h>
#include <host/values/MessageLog.h>
#include <host/viewport/DrawRegistry.h>
#include <host/viewport/GeometryOverrides.h>
#include <host/viewport/Snapshot.h>
#include <host/viewport/View.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFrameContext.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGeometry.h>
#include <maya/MGeometryRequirements.h>
#include <maya/MGeometryUtilities.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPxGeometryOverride.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MRenderItem.h>
#include <maya/MRenderItemList.h>
#include <maya/MRenderer.h>
#include <maya/MSelectionList.h>
#include <maya/MShaderManager.h>
#include <maya/MUIDrawManager.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

using namespace MHWRender;
using host::DrawItem;
using host::DrawNode;
using host::GeometryOverrides;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// vertexCount = the input mesh's vertex count (computed, so reading it pulls the mesh).
class TestGeoShape : public MPxSurfaceShape {
public:
    static inline const MTypeId id{0x7F0B1u};
    // The string that ties the shape to its override: registerPluginNode, addGeometryOverride and
    // removeGeometryOverride all receive this same value, so a creator registered under another
    // classification would not be found for this node type.
    static inline const MString classification{"drawdb/geometry/testGeoShape"};
    // Filled in by initialize() when the node type is registered. compute(), boundingBox() and
    // TestGeoOverride build their plugs from these objects, so none of them can work before the
    // registration.
    static inline MObject inMesh, vertexCount;

    static void* creator() { return new TestGeoShape; }
    static MStatus initialize() {
        MFnTypedAttribute typed;
        inMesh = typed.create("inMesh", "i", MFnData::kMesh);
        MFnNumericAttribute numeric;
        vertexCount = numeric.create("vertexCount", "vc", MFnNumericData::kInt, 0.0);
        // The count is purely an output: it cannot be set from outside and is not saved, so a
        // value read from it has to come from compute().
        numeric.setWritable(false);
        numeric.setStorable(false);
        addAttribute(inMesh);
        addAttribute(vertexCount);
        // Comes after both addAttribute calls, since the relation is between attributes the node
        // type already has. It makes a change of the input mesh mark vertexCount dirty, which
        // sends the next read through compute().
        return attributeAffects(inMesh, vertexCount);
    }
    // The shape lives only as long as something feeds it.
    void postConstructor() override { setExistWithoutInConnections(false); }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        // Any other plug is declined, which leaves its value to the host's default handling.
        if (plug != vertexCount) {
            return MStatus::kUnknownParameter;
        }
        // Asking the block for inMesh evaluates the connection upstream, so one read of
        // vertexCount is enough to pull the whole mesh. The one-quad plane of the fixture gives 4.
        block.outputValue(vertexCount).set(MFnMesh(block.inputValue(inMesh).asMesh()).numVertices());
        // Marks the stored count as valid until the input changes again; left dirty, it would be
        // computed anew on the next read.
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    bool isBounded() const override { return true; }
    // Works in the shape's object space and reads the mesh through a plug, as there is no data
    // block here. The box starts empty and grows point by point, so a mesh without points leaves
    // it empty; the fixture's 2 x 2 plane gives a width of 2 wherever the transform puts it.
    MBoundingBox boundingBox() const override {
        MFloatPointArray points;
        MFnMesh(MPlug(thisMObject(), inMesh).asMObject()).getPoints(points);
        MBoundingBox box;
        for (unsigned int i = 0; i < points.length(); ++i) {
            box.expand(MPoint(points[i]));
        }
        return box;
    }
};

// What the overrides did, for the tests to read.
struct Calls {
    int constructed = 0;
    int destroyed = 0;
    int updateDG = 0;
    int populate = 0;
    int uiDrawables = 0;
    // Starts at -1, which no mesh can have, so a test can tell an updateDG() that never ran from
    // one that read an empty mesh.
    int vertexCount = -1;
    // Semantics of the streams asked for in the latest populateGeometry() call, in the order of
    // the request. It is cleared at the start of each call, so empty after a call means that the
    // host asked for no stream.
    std::vector<MGeometry::Semantic> requested;
};

const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
const float kWireWidth[2] = {2.0f, 2.0f};

// Stands between the host and the tests: the host creates and destroys the instances, so the
// switches, hooks and counters are static, and a test sets them before an update and reads them
// after it. In an update, updateDG() pulls the mesh, updateRenderItems() finds or makes the items,
// and populateGeometry() fills the buffers when the geometry is dirty. The static state carries
// over from test to test unless the fixture's SetUp() resets it, so a new switch needs a line
// there.
class TestGeoOverride : public MPxGeometryOverride {
public:
    // Static so that the counts outlive the instances; the destroyed count is read when the
    // override it speaks of is already gone.
    static inline Calls calls;
    static inline bool facesEnabled = true;
    // One answer for all vertex streams. When false, the host leaves the streams out of the
    // requirements and keeps their buffers, except after a topology change, when it asks for them
    // all the same.
    static inline bool streamsDirty = true;
    // When false, populateGeometry gives no indices (the items keep the ones the host kept).
    static inline bool indexingDirty = true;
    // Colours of the painted look: red left of x = 0, green elsewhere (else red = the vertex index).
    static inline bool paintedColours = false;
    // Adds an item of the mesh's vertices as points, in solid blue.
    static inline bool pointsItem = false;
    // Runs in addUIDrawables.
    static inline std::function<void(MUIDrawManager&, const MFrameContext&)> drawUI;
    // Runs at the end of populateGeometry.
    static inline std::function<void(MGeometry&)> afterPopulate;

    static MPxGeometryOverride* creator(const MObject& object) { return new TestGeoOverride(object); }

    // The node is kept because updateDG() and populateGeometry() are not handed it.
    explicit TestGeoOverride(const MObject& object) : MPxGeometryOverride(object), node_(object) {
        ++calls.constructed;
    }
    ~TestGeoOverride() override { ++calls.destroyed; }

    DrawAPI supportedDrawAPIs() const override { return kAllDevices; }
    bool hasUIDrawables() const override { return true; }
    // Reading the computed plug forces the evaluation: vertexCount runs the shape's compute(),
    // which pulls inMesh, so the mesh is up to date before populateGeometry() reads its points.
    void updateDG() override {
        ++calls.updateDG;
        calls.vertexCount = MPlug(node_, TestGeoShape::vertexCount).asInt();
    }
    bool isStreamDirty(const MVertexBufferDescriptor&) override { return streamsDirty; }
    bool isIndexingDirty(const MRenderItem&) override { return indexingDirty; }

    // Runs on each update, also when the geometry is clean, so a change of selection or of a
    // switch shows without refilling buffers. The items are appended in the order wire, faces,
    // points, and the tests index them by it: items[0] is the wire and items[1] the faces.
    void updateRenderItems(const MDagPath& path, MRenderItemList& list) override {
        const MShaderManager* shaders = MRenderer::theRenderer()->getShaderManager();
        MRenderItem* wire = item(list, "wire", MRenderItem::NonMaterialSceneItem, MGeometry::kLines);
        wire->setDrawMode(MGeometry::kAll);
        // Any status other than dormant lifts the wire to the active priority. This is how a
        // selection reaches the draw list.
        wire->setDepthPriority(MGeometryUtilities::displayStatus(path) == kDormant
                                   ? MRenderItem::sDormantWireDepthPriority
                                   : MRenderItem::sActiveWireDepthPriority);
        MShaderInstance* solid = shaders->getStockShader(MShaderManager::k3dSolidShader);
        solid->setParameter("solidColor", kRed);
        solid->setParameter("lineWidth", kWireWidth);
        wire->setShader(solid);
        // Gives back the reference that getStockShader() handed out. The item holds the shader by
        // then, so the release has to follow setShader(); the colour and width set above can still
        // be read from the item afterwards.
        shaders->releaseShader(solid);

        MRenderItem* faces = item(list, "faces", MRenderItem::MaterialSceneItem, MGeometry::kTriangles);
        // Combining two draw modes with | gives a plain integer, hence the cast back to the enum.
        // Unlike the wire, which has kAll, the faces are meant for the shaded and textured modes.
        faces->setDrawMode(static_cast<MGeometry::DrawMode>(MGeometry::kShaded | MGeometry::kTextured));
        faces->setDepthPriority(MRenderItem::sDormantFilledDepthPriority);
        MShaderInstance* colors = shaders->getStockShader(MShaderManager::k3dCPVSolidShader);
        // Declares the colours opaque, so the alpha in the colour stream does not let the
        // background through.
        colors->setIsTransparent(false);
        faces->setShader(colors);
        shaders->releaseShader(colors);
        // Set on every pass, for a new item and a reused one alike, so flipping facesEnabled takes
        // effect at the next update in both directions.
        faces->enable(facesEnabled);

        if (pointsItem) {
            MRenderItem* points = item(list, "points", MRenderItem::NonMaterialSceneItem, MGeometry::kPoints);
            points->setDrawMode(MGeometry::kAll);
            points->setDepthPriority(MRenderItem::sDormantPointDepthPriority);
            MShaderInstance* blue = shaders->getStockShader(MShaderManager::k3dSolidShader);
            blue->setParameter("solidColor", kBlue);
            points->setShader(blue);
            shaders->releaseShader(blue);
        }
    }

    // Fills the streams the host asks for, then gives each item its indices. The two halves are
    // independent: with clean streams the first loop has nothing to do, and with clean indices the
    // second is skipped, so a call may change just one kind of buffer or none.
    void populateGeometry(const MGeometryRequirements& requirements, const MRenderItemList& items,
                          MGeometry& data) override {
        ++calls.populate;
        calls.requested.clear();
        const MFnMesh mesh(MPlug(node_, TestGeoShape::inMesh).asMObject());
        MFloatPointArray points;
        mesh.getPoints(points);
        const MVertexBufferDescriptorList& streams = requirements.vertexRequirements();
        for (int s = 0; s < streams.length(); ++s) {
            MVertexBufferDescriptor descriptor;
            streams.getDescriptor(s, descriptor);
            calls.requested.push_back(descriptor.semantic());
            MVertexBuffer* buffer = data.createVertexBuffer(descriptor);
            // Asks for room for one element per mesh vertex. Each float of it is written below, so
            // the buffer's earlier content is not needed; the data counts once commit() gets this
            // same pointer back.
            float* out = static_cast<float*>(buffer->acquire(points.length(), true));
            for (unsigned int v = 0; v < points.length(); ++v) {
                // Positions take three floats a vertex. Everything else is written as four-float
                // colour, which holds because the two shaders in use ask for position and colour
                // alone; a shader needing normals would need a branch of its own here.
                if (descriptor.semantic() == MGeometry::kPosition) {
                    out[3 * v] = points[v].x, out[3 * v + 1] = points[v].y, out[3 * v + 2] = points[v].z;
                } else if (paintedColours) {
                    const bool left = points[v].x < 0.0f;
                    out[4 * v] = left ? 1.0f : 0.0f, out[4 * v + 1] = left ? 0.0f : 1.0f;
                    out[4 * v + 2] = 0.0f, out[4 * v + 3] = 0.2f; // the item is opaque: alpha is not used
                } else {
                    // Makes each vertex recognisable by its red: vertex 2 starts at float 8 and
                    // holds 2.0 there, vertex 3 starts at float 12 and holds 3.0. The tests look
                    // for these values.
                    out[4 * v] = float(v), out[4 * v + 1] = 0.5f, out[4 * v + 2] = 0.0f, out[4 * v + 3] = 1.0f;
                }
            }
            buffer->commit(out);
        }
        for (int i = 0; i < items.length() && indexingDirty; ++i) {
            const MRenderItem* renderItem = items.itemAt(i);
            // The item's primitive picks the index list. For the one-quad plane that is 8 indices
            // for lines, 4 for points and 6 for triangles.
            const std::vector<unsigned int> indices =
                renderItem->primitive() == MGeometry::kLines    ? edges(mesh)
                : renderItem->primitive() == MGeometry::kPoints ? vertices(mesh)
                                                                : triangles(mesh);
            MIndexBuffer* buffer = data.createIndexBuffer(MGeometry::kUnsignedInt32);
            auto* out = static_cast<unsigned int*>(buffer->acquire(unsigned(indices.size()), true));
            std::copy(indices.begin(), indices.end(), out);
            buffer->commit(out);
            // Ties the buffer to its item. Without this the buffer would exist in the geometry but
            // the item would have nothing to draw from.
            renderItem->associateWithIndexBuffer(buffer);
        }
        // Called last, so a hook sees the buffers filled in this pass next to the ones kept from
        // earlier and can change either.
        if (afterPopulate) {
            afterPopulate(data);
        }
    }

    void addUIDrawables(const MDagPath&, MUIDrawManager& drawManager, const MFrameContext& frame) override {
        ++calls.uiDrawables;
        // The hook is empty unless a test sets it, and calling an empty std::function throws.
        if (drawUI) {
            drawUI(drawManager, frame);
        }
    }
    void cleanUp() override {}

private:
    // Looks an item up by name and makes it only when it is missing. The list lasts from one
    // update to the next, so appending without the lookup would add another item of the same name
    // each time.
    static MRenderItem* item(MRenderItemList& list, const char* name, MRenderItem::RenderItemType type,
                             MGeometry::Primitive primitive) {
        const int found = list.indexOf(name);
        if (found >= 0) {
            return list.itemAt(found);
        }
        MRenderItem* made = MRenderItem::Create(name, type, primitive);
        list.append(made);
        return made;
    }
    // Walks round each polygon and emits one pair per side; the modulo joins the last corner to
    // the first. A quad gives 4 sides and 8 indices. A side shared by two polygons is listed
    // twice, which draws the same line again.
    static std::vector<unsigned int> edges(const MFnMesh& mesh) {
        std::vector<unsigned int> lines;
        for (int p = 0; p < mesh.numPolygons(); ++p) {
            MIntArray corners;
            mesh.getPolygonVertices(p, corners);
            for (unsigned int c = 0; c < corners.length(); ++c) {
                lines.push_back(corners[c]);
                lines.push_back(corners[(c + 1) % corners.length()]);
            }
        }
        return lines;
    }
    static std::vector<unsigned int> vertices(const MFnMesh& mesh) {
        std::vector<unsigned int> all(static_cast<size_t>(mesh.numVertices()));
        for (unsigned int v = 0; v < all.size(); ++v) {
            all[v] = v;
        }
        return all;
    }
    // Splits each polygon into a fan from its first corner, n - 2 triangles for n corners: a quad
    // gives (0, 1, 2) and (0, 2, 3), 6 indices. That covers convex polygons. Writing the test as c
    // + 1 < length keeps the unsigned arithmetic from wrapping when there are no corners.
    static std::vector<unsigned int> triangles(const MFnMesh& mesh) {
        std::vector<unsigned int> fan;
        for (int p = 0; p < mesh.numPolygons(); ++p) {
            MIntArray corners;
            mesh.getPolygonVertices(p, corners);
            for (unsigned int c = 1; c + 1 < corners.length(); ++c) {
                fan.insert(fan.end(), {unsigned(corners[0]), unsigned(corners[c]), unsigned(corners[c + 1])});
            }
        }
        return fan;
    }

    MObject node_;
};

// Registers the node type and the override creator once for the suite, then gives each test a
// fresh scene in which a plane feeds one shape. Tests change that scene with commands through
// run(), go through one host update with drawUpdate(), and compare the resulting draw node and the
// counters in TestGeoOverride::calls. SetUp() must be able to start from any state, because one
// test also calls it several times by itself.
class GeometryOverridesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(host::NodeRegistry::instance().registerPluginNode(
            "testGeoShape", TestGeoShape::id, TestGeoShape::creator, TestGeoShape::initialize,
            MPxNode::kSurfaceShape, &TestGeoShape::classification));
        registerCreator();
    }
    static void TearDownTestSuite() {
        // The scene is emptied first, so that no shape and no override of this type is left when
        // the registrations behind them are taken away.
        host::Application::instance().reset();
        EXPECT_TRUE(host::DrawRegistry::instance().removeGeometryOverride(TestGeoShape::classification.str(),
                                                                          "geometryOverrideTest"));
        EXPECT_TRUE(host::NodeRegistry::instance().deregisterNode(TestGeoShape::id));
    }
    // Kept apart from SetUpTestSuite() because a test that removes the creator has to put it back.
    static void registerCreator() {
        ASSERT_TRUE(host::DrawRegistry::instance().addGeometryOverride(
            TestGeoShape::classification.str(), "geometryOverrideTest", TestGeoOverride::creator));
    }

    // A one-quad plane (4 vertices) feeding a new shape; the shape's name.
    void SetUp() override {
        // The reset has to come before the counters are cleared: it destroys overrides left in the
        // scene, and their destructors would otherwise count toward the new test.
        app.reset();
        app.setConsoleEcho(false);
        TestGeoOverride::calls = Calls();
        TestGeoOverride::facesEnabled = true;
        TestGeoOverride::streamsDirty = true;
        TestGeoOverride::indexingDirty = true;
        TestGeoOverride::afterPopulate = nullptr;
        TestGeoOverride::paintedColours = false;
        TestGeoOverride::pointsItem = false;
        TestGeoOverride::drawUI = nullptr;
        run("polyPlane -w 2 -h 2 -sx 1 -sy 1");
        // The host picks the name, so it is taken from the command's result and not assumed.
        shape = run("createNode testGeoShape").stringValue;
        run("connectAttr pPlaneShape1.outMesh " + shape + ".inMesh");
        // Creating nodes can leave them selected; clearing the selection starts every test with a
        // dormant shape.
        run("select -cl");
    }
    void TearDown() override {
        // A hook may hold references to locals of the test body, which has already returned here,
        // so it is dropped before anything else happens.
        TestGeoOverride::drawUI = nullptr;
        app.reset();
        app.setConsoleEcho(true);
    }

    // Reports a failing command with its text and still returns the result. EXPECT is used because
    // ASSERT needs a function returning void.
    host::CommandResult run(const std::string& text) {
        host::CommandResult result;
        EXPECT_TRUE(host::CommandEngine::instance().execute(text, &result, true)) << text;
        return result;
    }
    // Needs the shape to exist: findNode() gives null once it is deleted. The same holds for
    // parentName().
    MObject shapeObject() const { return host::currentScene().findNode(shape)->object(); }
    std::string parentName() const { return host::currentScene().findNode(shape)->dagParent()->name(); }

    // Goes through one host update and returns the shape's entry. A list size of 1 also checks
    // that the plane feeding the shape is not listed as an override of its own. The reference
    // points into the host's list, so copy whatever has to be compared across updates.
    const DrawNode& drawUpdate() {
        overrides.update();
        EXPECT_EQ(overrides.drawList().size(), 1u);
        return *overrides.drawList().front();
    }
    static std::vector<std::string> itemNames(const DrawNode& node) {
        std::vector<std::string> names;
        for (const DrawItem& item : node.items) {
            names.push_back(item.name);
        }
        return names;
    }

    host::Application& app = host::Application::instance();
    GeometryOverrides& overrides = GeometryOverrides::instance();
    std::string shape;
};

} // namespace

TEST_F(GeometryOverridesTest, UpdateExposesBothItemsWithTheirShadersIndicesAndStreams) {
    run("setAttr " + parentName() + ".translateX 3");
    const DrawNode& drawn = drawUpdate();
    EXPECT_EQ(TestGeoOverride::calls.vertexCount, 4) << "updateDG pulled the shape's output";
    EXPECT_THAT(TestGeoOverride::calls.requested, ElementsAre(MGeometry::kPosition, MGeometry::kColor));
    EXPECT_EQ(drawn.name, shape);
    // Points are row vectors in this API, so the translation sits in the last row of the matrix:
    // element (3, 0) is translateX.
    EXPECT_EQ(drawn.worldMatrix(3, 0), 3.0);
    ASSERT_TRUE(drawn.bounded);
    EXPECT_EQ(drawn.boundingBox.width(), 2.0);

    MFloatPointArray points;
    // Expected positions come from the plane and not from the shape, so the comparison covers the
    // whole way from connection to vertex buffer.
    MFnMesh(MDagPath::getAPathTo(host::currentScene().findNode("pPlaneShape1")->object())).getPoints(points);
    std::vector<float> expectedPositions;
    for (unsigned int v = 0; v < points.length(); ++v) {
        expectedPositions.insert(expectedPositions.end(), {points[v].x, points[v].y, points[v].z});
    }
    EXPECT_EQ(drawn.positions, expectedPositions);
    // 4 vertices with 4 floats each.
    ASSERT_EQ(drawn.colors.size(), 16u);
    EXPECT_EQ(drawn.colors[12], 3.0f) << "the fourth vertex's red";

    ASSERT_EQ(itemNames(drawn), (std::vector<std::string>{"wire", "faces"}));
    const DrawItem& wire = drawn.items[0];
    EXPECT_EQ(wire.primitive, MGeometry::kLines);
    EXPECT_EQ(wire.depthPriority, MRenderItem::sDormantWireDepthPriority);
    EXPECT_EQ(wire.drawMode, MGeometry::kAll);
    // This number and the 18 below are how the draw item records the stock shaders the override
    // asked for, k3dSolidShader here and k3dCPVSolidShader for the faces.
    EXPECT_EQ(wire.stockShader, 10);
    EXPECT_THAT(wire.solidColor, ElementsAreArray(kRed));
    EXPECT_THAT(wire.lineWidth, ElementsAreArray(kWireWidth));
    EXPECT_EQ(wire.indices.size(), 8u);
    const DrawItem& faces = drawn.items[1];
    EXPECT_EQ(faces.primitive, MGeometry::kTriangles);
    EXPECT_EQ(faces.drawMode, MGeometry::kShaded | MGeometry::kTextured);
    EXPECT_EQ(faces.stockShader, 18);
    EXPECT_FALSE(faces.transparent);
    EXPECT_EQ(faces.indices.size(), 6u);

    // The renderer's call reaches overrides with UI drawables.
    host::DrawList recorded;
    MUIDrawManager drawManager(recorded);
    overrides.addUIDrawables(drawManager, host::ViewportFactory::frameContext(host::View::instance()));
    EXPECT_EQ(TestGeoOverride::calls.uiDrawables, 1);
}

TEST_F(GeometryOverridesTest, DisabledItemLeavesTheListWithoutNewGeometry) {
    drawUpdate();
    TestGeoOverride::facesEnabled = false;
    EXPECT_THAT(itemNames(drawUpdate()), ElementsAre("wire"));
    TestGeoOverride::facesEnabled = true;
    EXPECT_THAT(itemNames(drawUpdate()), ElementsAre("wire", "faces"));
    EXPECT_EQ(TestGeoOverride::calls.populate, 1);
    // Three updates ran updateDG() three times but filled the geometry once, so disabling and
    // enabling an item costs no new buffers.
    EXPECT_EQ(TestGeoOverride::calls.updateDG, 3);
}

// Each row dirties the geometry and expects exactly one more fill. In the first row the streams
// call themselves clean and are requested anyway, because a topology change overrides that answer.
// In the last row populateGeometry() still runs, with no stream requested, and the node keeps its
// 12 position floats and 6 face indices.
TEST_F(GeometryOverridesTest, GeometryIsFilledAgainOnlyAfterSetGeometryDrawDirty) {
    struct Case {
        bool topologyChanged;
        bool streamsDirty;
        std::vector<MGeometry::Semantic> requested;
    };
    const std::vector<Case> cases{
        {true, false, {MGeometry::kPosition, MGeometry::kColor}},
        {false, true, {MGeometry::kPosition, MGeometry::kColor}},
        {false, false, {}}, // clean streams carry over
    };
    drawUpdate();
    drawUpdate();
    EXPECT_EQ(TestGeoOverride::calls.populate, 1);
    int populated = 1;
    for (const Case& c : cases) {
        TestGeoOverride::streamsDirty = c.streamsDirty;
        ASSERT_TRUE(MRenderer::setGeometryDrawDirty(shapeObject(), c.topologyChanged));
        const DrawNode& drawn = drawUpdate();
        EXPECT_EQ(TestGeoOverride::calls.populate, ++populated);
        EXPECT_EQ(TestGeoOverride::calls.requested, c.requested) << c.topologyChanged << c.streamsDirty;
        EXPECT_EQ(drawn.positions.size(), 12u);
        EXPECT_EQ(drawn.items[1].indices.size(), 6u);
        drawUpdate();
        EXPECT_EQ(TestGeoOverride::calls.populate, populated) << "clean again";
    }
}

TEST_F(GeometryOverridesTest, KeptBuffersChangedInPartReachTheDrawnNodeAndCleanIndicesCarryOver) {
    const DrawNode& first = drawUpdate();
    ASSERT_EQ(first.colors.size(), 16u);
    // A copy, since the next update may change the node that first refers to.
    const std::vector<float> positions = first.positions;

    // Only vertex 2's colour is written, into the kept colour buffer.
    TestGeoOverride::streamsDirty = false;
    TestGeoOverride::indexingDirty = false;
    TestGeoOverride::afterPopulate = [](MGeometry& data) {
        const float white[4] = {9.0f, 9.0f, 9.0f, 1.0f};
        for (int i = 0; i < data.vertexBufferCount(); ++i) {
            if (data.vertexBuffer(i)->descriptor().semantic() == MGeometry::kColor) {
                // Writes one vertex starting at vertex 2, which is floats 8 to 11; the false keeps
                // the vertices after it. The value 9 cannot be confused with the index colours,
                // which go from 0 to 3.
                EXPECT_TRUE(data.vertexBuffer(i)->update(white, 2, 1, false));
            }
        }
    };
    ASSERT_TRUE(MRenderer::setGeometryDrawDirty(shapeObject(), false));
    const DrawNode& updated = drawUpdate();
    EXPECT_TRUE(TestGeoOverride::calls.requested.empty());
    EXPECT_EQ(std::vector<float>(updated.colors.begin() + 8, updated.colors.begin() + 12),
              (std::vector<float>{9.0f, 9.0f, 9.0f, 1.0f}));
    EXPECT_EQ(updated.colors[4], 1.0f) << "vertex 1 keeps its colour";
    EXPECT_EQ(updated.positions, positions);
    EXPECT_EQ(updated.items[1].indices.size(), 6u) << "indices the override calls clean carry over";

    // A topology change drops every index buffer: an override that gives none draws nothing.
    TestGeoOverride::afterPopulate = nullptr;
    // indexingDirty is still false here, so populateGeometry() gives no indices even though the
    // host has dropped the old ones.
    ASSERT_TRUE(MRenderer::setGeometryDrawDirty(shapeObject(), true));
    const DrawNode& dropped = drawUpdate();
    EXPECT_TRUE(dropped.items[1].indices.empty());
    EXPECT_EQ(dropped.colors[8], 2.0f) << "streams are filled whole again";
}

// Runs the same check for each way an override can end. One override must be made over two updates
// and destroyed by the ending itself, before the next update, which then must not bring it back.
TEST_F(GeometryOverridesTest, OverrideGoesWithItsNodeItsCreatorOrTheSession) {
    const std::vector<std::pair<std::string, std::function<void()>>> endings{
        {"node deleted", [&] { run("delete " + shape); }},
        {"creator deregistered",
         [&] {
             host::DrawRegistry::instance().removeGeometryOverride(TestGeoShape::classification.str(),
                                                                   "geometryOverrideTest");
         }},
        {"session reset", [&] { app.reset(); }},
    };
    for (const auto& [name, end] : endings) {
        // Called by hand so that each ending begins with a new scene and counters at zero.
        SetUp();
        drawUpdate();
        drawUpdate();
        EXPECT_EQ(overrides.overrideCount(), 1u) << name;
        end();
        EXPECT_EQ(overrides.overrideCount(), 0u) << name;
        EXPECT_EQ(TestGeoOverride::calls.constructed, 1) << name;
        EXPECT_EQ(TestGeoOverride::calls.destroyed, 1) << name;
        overrides.update();
        EXPECT_TRUE(overrides.drawList().empty()) << name;
        // The second ending takes the creator away. It is registered again for the next ending and
        // for TearDownTestSuite(), which expects to find it.
        if (!host::DrawRegistry::instance().hasGeometryOverride(TestGeoShape::classification.str(),
                                                                "geometryOverrideTest")) {
            registerCreator();
        }
    }
    // Undoing the delete brings the node back with a new override.
    SetUp();
    drawUpdate();
    run("delete " + shape);
    EXPECT_EQ(overrides.overrideCount(), 0u);
    run("undo");
    drawUpdate();
    EXPECT_EQ(TestGeoOverride::calls.constructed, 2);
    EXPECT_EQ(TestGeoOverride::calls.destroyed, 1);
}

// The effect of setExistWithoutInConnections(false) in postConstructor(): losing its one input
// deletes the shape, and its override goes with it without waiting for an update.
TEST_F(GeometryOverridesTest, ShapeWithoutInputGoesAwayWhenItsMeshIsDisconnected) {
    drawUpdate();
    run("disconnectAttr pPlaneShape1.outMesh " + shape + ".inMesh");
    EXPECT_EQ(host::currentScene().findNode(shape), nullptr);
    EXPECT_EQ(overrides.overrideCount(), 0u);
}

// The object selected last is the lead and the others are active, so the shape is kLead alone but
// kActive when pCube1 follows it. Selecting a vertex of the plane that feeds the shape leaves the
// shape dormant.
TEST_F(GeometryOverridesTest, DisplayStatusFollowsTheSelection) {
    run("polyCube");
    const MDagPath path = MDagPath::getAPathTo(shapeObject());
    struct Case {
        std::string select;
        DisplayStatus status;
    };
    const std::vector<Case> cases{
        {"select -cl", kDormant},
        {"select pCube1", kDormant},
        {"select " + shape, kLead},
        {"select " + parentName(), kLead}, // through its transform
        {"select " + shape + " pCube1", kActive},
        {"select pPlaneShape1.vtx[0]", kDormant},
    };
    for (const Case& c : cases) {
        run(c.select);
        EXPECT_EQ(MGeometryUtilities::displayStatus(path), c.status) << c.select;
    }
    run("select " + shape);
    EXPECT_EQ(drawUpdate().items[0].depthPriority, MRenderItem::sActiveWireDepthPriority);
    run("select -cl");
    // Added to the hilite list directly, with the selection empty, so that kHilite is not hidden
    // behind a selected status.
    host::currentSelection().hilite.add(path);
    EXPECT_EQ(MGeometryUtilities::displayStatus(path), kHilite);
}

TEST_F(GeometryOverridesTest, BuffersRefuseBadAcquiresAndForeignCommits) {
    std::vector<std::string> problems;
    TestGeoOverride::afterPopulate = [&](MGeometry& data) {
        // No item asks for normals, so this stream has no buffer yet and the checks below start
        // from an empty one without touching what is drawn.
        const MVertexBufferDescriptor normals("", MGeometry::kNormal, MGeometry::kFloat, 3);
        MVertexBuffer* buffer = data.createVertexBuffer(normals);
        if (data.createVertexBuffer(normals) != nullptr) {
            problems.push_back("a second buffer for the stream");
        }
        // At 12 bytes a vertex the second count needs far more than 32 bits can express, so it
        // checks that the size is refused and not wrapped to a small one.
        if (buffer->acquire(0) != nullptr || buffer->acquire(0xFFFFFFFFu) != nullptr) {
            problems.push_back("acquire of 0 or too many vertices");
        }
        // A pointer that acquire() did not hand out must be ignored, leaving the count at 0.
        float foreign[3] = {};
        buffer->commit(foreign);
        if (buffer->vertexCount() != 0) {
            problems.push_back("commit of a foreign pointer");
        }
        // The first commit ends the acquire and sets the count to 2; the second has no open
        // acquire and must change nothing.
        void* first = buffer->acquire(2);
        buffer->commit(first);
        buffer->commit(first);
        if (buffer->vertexCount() != 2) {
            problems.push_back("a commit without a new acquire changed the buffer");
        }
        const float values[6] = {};
        // With 2 vertices in the buffer, a start at 3 would leave a gap and is refused, while a
        // start at the end or before it may grow the buffer.
        if (buffer->update(nullptr, 0, 1, false) || buffer->update(values, 3, 1, false) ||
            buffer->update(values, 0, 0x7FFFFFFFu, false)) {
            problems.push_back("update of nothing, past the end or too many vertices");
        }
        // The steps build on each other from left to right: two vertices written from vertex 1
        // extend the buffer from 2 to 3, then one written from vertex 0 with truncation cuts it to
        // 1.
        if (!buffer->update(values, 1, 2, false) || buffer->vertexCount() != 3 ||
            !buffer->update(values, 0, 1, true) || buffer->vertexCount() != 1) {
            problems.push_back("update growing the buffer, or truncating it");
        }
        // A buffer that was never acquired has size 0, and floats are no index type, so that
        // request gives null.
        MIndexBuffer* never = data.createIndexBuffer(MGeometry::kUnsignedInt32);
        if (never->size() != 0 || data.createIndexBuffer(MGeometry::kFloat) != nullptr) {
            problems.push_back("index buffers");
        }
    };
    drawUpdate();
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

// ---- snapshots ----

using Pixel = std::array<std::uint8_t, 4>;

class OverrideSnapshotTest : public GeometryOverridesTest {
protected:
    // The shape's quad (x and z in -1..1) moved to x + 0.5 and seen from above and in front (37 degrees
    // off its normal, so that lighting would darken it) in a 200 x 200 port; the plane feeding it is
    // hidden, so only the override draws there.
    void SetUp() override {
        // Has to come first: it rebuilds the scene and clears paintedColours, which would undo the
        // lines below.
        GeometryOverridesTest::SetUp();
        TestGeoOverride::paintedColours = true;
        run("setAttr pPlane1.visibility 0");
        run("setAttr " + parentName() + ".translateX 0.5");
        // The camera is offset from its target by (0, 4, 3), a distance of 5, and atan(3 / 4)
        // gives the 37 degrees. Tests that count pixels rely on the 200 x 200 size.
        run("viewport -size 200 200 -position 0.5 4 3 -lookAt 0.5 0 0");
    }

    // Renders the current scene through the current view with no recorded drawings passed in. It
    // needs no drawUpdate() beforehand, since rendering updates the overrides itself.
    static host::RgbaImage snapshot() {
        host::RgbaImage image;
        EXPECT_TRUE(host::renderSnapshot(host::currentScene(), host::View::instance(), host::DrawList(), image));
        return image;
    }
    // Projects the point with the active view and reads the pixel at those port coordinates, so
    // the view must not change between the snapshot and this call.
    static Pixel pixelAt(const host::RgbaImage& image, const MPoint& world) {
        short x = 0, y = 0;
        EXPECT_TRUE(M3dView::active3dView().worldToView(world, x, y));
        return image.portPixel(x, y);
    }
    // The world position of a plane vertex, 85% of the way out from the quad's centre.
    static MPoint nearCorner(const MFloatPoint& vertex) {
        // The 0.5 repeats the translateX of SetUp(). A vertex at x = -1, z = 1 gives (-0.35, 0,
        // 0.85), far enough inside to miss the wire along the border.
        return MPoint(0.5 + 0.85 * vertex.x, 0.0, 0.85 * vertex.z);
    }

    static inline const MPoint kCentre{0.5, 0.0, 0.0};
    static inline const MPoint kFrontEdgeMiddle{0.5, 0.0, 1.0}; // between a red and a green vertex
    static inline const Pixel kWire{255, 0, 0, 255};
};

TEST_F(OverrideSnapshotTest, FacesShowTheirVertexColoursUnlitWithTheWireOnTop) {
    MFloatPointArray points;
    MFnMesh(MDagPath::getAPathTo(host::currentScene().findNode("pPlaneShape1")->object())).getPoints(points);
    ASSERT_EQ(points.length(), 4u);
    const host::RgbaImage image = snapshot();
    for (unsigned int v = 0; v < points.length(); ++v) {
        const Pixel pixel = pixelAt(image, nearCorner(points[v]));
        const bool red = points[v].x < 0.0f;
        SCOPED_TRACE("vertex " + std::to_string(v) + (red ? " (red)" : " (green)"));
        // The colour changes linearly along x, so at 85% of the way to the red side red is (1 +
        // 0.85) / 2 = 0.925, about 236 of 255, and green about 19. The limits of 200 and 60 leave
        // room for the pixel not lying exactly on the point.
        EXPECT_GT(red ? pixel[0] : pixel[1], 200);
        EXPECT_LT(red ? pixel[1] : pixel[0], 60);
        EXPECT_EQ(pixel[2], 0);
    }
    // Halfway between the red and the green side the colours mix; not darkened by any lighting.
    const Pixel middle = pixelAt(image, kCentre);
    // Half of 255 is 127.5; the tolerance of 12 allows for the pixel's centre lying a little off
    // the quad's. The sum below is far stricter, because such an offset moves red and green by
    // opposite amounts while lighting would lower both.
    EXPECT_NEAR(middle[0], 128, 12);
    EXPECT_NEAR(middle[1], 127, 12);
    EXPECT_NEAR(middle[0] + middle[1], 255, 1) << "unlit: red and green add up to full";
    // The wire (depth priority 1) lies on its own faces and shows.
    EXPECT_EQ(pixelAt(image, kFrontEdgeMiddle), kWire);
}

// A points item draws a 3 x 3 pixel square centred on each vertex, over the faces and the wire.
TEST_F(OverrideSnapshotTest, PointItemsDrawSquaresOnTheirVertices) {
    TestGeoOverride::pointsItem = true;
    const Pixel blue{0, 0, 255, 255};
    MFloatPointArray points;
    MFnMesh(MDagPath::getAPathTo(host::currentScene().findNode("pPlaneShape1")->object())).getPoints(points);
    const host::RgbaImage image = snapshot();
    for (unsigned int v = 0; v < points.length(); ++v) {
        short x = 0, y = 0;
        ASSERT_TRUE(M3dView::active3dView().worldToView(MPoint(0.5 + points[v].x, 0.0, points[v].z), x, y));
        SCOPED_TRACE("vertex " + std::to_string(v));
        // The centre and the four corners of the 3 x 3 square.
        for (const auto& [dx, dy] : {std::pair{0, 0}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}}) {
            EXPECT_EQ(image.portPixel(x + dx, y + dy), blue) << dx << ", " << dy;
        }
        // Three pixels toward the quad's centre: the faces.
        const int inward = points[v].x < 0.0f ? 3 : -3;
        EXPECT_NE(image.portPixel(x + inward, y), blue);
    }
}

// A shape drawn only through its override (the plane that feeds it hidden) is framed by -fit.
TEST_F(OverrideSnapshotTest, FitFramesAShapeDrawnOnlyThroughItsOverride) {
    run("setAttr " + parentName() + ".translate 6 1 -4");
    run("viewport -fit");
    M3dView view = M3dView::active3dView();
    short x = 0, y = 0;
    ASSERT_TRUE(view.worldToView(MPoint(6, 1, -4), x, y));
    EXPECT_NEAR(x, 100, 1) << "the quad's centre in the middle";
    EXPECT_NEAR(y, 100, 1);
    // The quad reaches 1 unit each way in x and z from its new place at (6, 1, -4), so these are
    // its corners, and all of them must fall inside the port.
    for (const MPoint corner : {MPoint(5, 1, -5), MPoint(7, 1, -5), MPoint(5, 1, -3), MPoint(7, 1, -3)}) {
        ASSERT_TRUE(view.worldToView(corner, x, y));
        EXPECT_TRUE(x >= 0 && x < 200 && y >= 0 && y < 200) << corner.x << " " << corner.z;
    }
    // Nothing drawn anywhere: refused, the camera unchanged.
    TestGeoOverride::facesEnabled = false;
    // SetUp() already hid the plane, so hiding the shape's parent as well leaves nothing to frame.
    run("setAttr " + parentName() + ".visibility 0");
    const std::string before = run("xform -q -ws -t persp").text();
    host::CommandResult result;
    // Executed directly and not through run(), which would report the expected refusal as a
    // failure.
    EXPECT_FALSE(host::CommandEngine::instance().execute("viewport -fit", &result, true));
    EXPECT_EQ(run("xform -q -ws -t persp").text(), before);
}

TEST_F(OverrideSnapshotTest, DisabledFacesAreNotDrawnAndTheWireStill) {
    TestGeoOverride::facesEnabled = false;
    const host::RgbaImage image = snapshot();
    const Pixel middle = pixelAt(image, kCentre);
    // Equal channels mean grey; the painted faces would give red and green with no blue here.
    EXPECT_TRUE(middle[0] == middle[1] && middle[1] == middle[2]) << "the grey background";
    EXPECT_EQ(pixelAt(image, kFrontEdgeMiddle), kWire);
}

TEST_F(OverrideSnapshotTest, UIDrawablesAppearWithAFrameOfTheView) {
    const MColor blue(0.0f, 0.0f, 1.0f), yellow(1.0f, 1.0f, 0.0f);
    const Pixel bluePixel{0, 0, 255, 255}, yellowPixel{255, 255, 0, 255};
    // Inside the moved quad, which spans x from -0.5 to 1.5, and away from its centre, where the
    // text goes.
    const MPoint discCentre(1.0, 0.0, -0.5);
    int frameWidth = 0, frameHeight = 0;
    TestGeoOverride::drawUI = [&](MUIDrawManager& drawManager, const MFrameContext& frame) {
        int x = 0, y = 0;
        frame.getViewportDimensions(x, y, frameWidth, frameHeight);
        drawManager.beginDrawable();
        drawManager.setColor(blue);
        // Given in port pixels, so it is found at (30, 30) whatever the camera, while circle()
        // below takes a world position and radius.
        drawManager.circle2d(MPoint(30, 30), 8, true);
        drawManager.circle(discCentre, MVector(0, 1, 0), 0.15, true); // on the faces: shows over them
        drawManager.setColor(yellow);
        drawManager.text(kCentre, "Hi", MUIDrawManager::kCenter);
        drawManager.endDrawable();
    };
    const host::RgbaImage image = snapshot();
    EXPECT_EQ(frameWidth, 200);
    EXPECT_EQ(frameHeight, 200);
    EXPECT_EQ(image.portPixel(30, 30), bluePixel);
    EXPECT_EQ(pixelAt(image, discCentre), bluePixel);

    short x = 0, y = 0;
    ASSERT_TRUE(M3dView::active3dView().worldToView(kCentre, x, y));
    // Uses the default font size because the hook sets none, and the same centring as the text
    // call, so this is the pixel rectangle where the letters should be.
    const host::TextBox box = host::textBox("Hi", MUIDrawManager::kDefaultFontSize, host::TextAlign::Center, x, y);
    int yellowPixels = 0;
    for (int py = box.bottom; py < box.top; ++py) {
        for (int px = box.left; px < box.right; ++px) {
            yellowPixels += image.portPixel(px, py) == yellowPixel ? 1 : 0;
        }
    }
    // Asks for a handful of pure yellow pixels and not an exact image, so the test does not depend
    // on the shapes of the glyphs.
    EXPECT_GT(yellowPixels, 10);
}

TEST_F(OverrideSnapshotTest, SnapshotCommandDrawsThroughTheOverrides) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("velmora_override_snapshot" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "shot.png").string();
    run("viewport -snapshot \"" + file + "\"");
    // No drawUpdate() came before, so the one fill and the one UI pass were both caused by the
    // command.
    EXPECT_EQ(TestGeoOverride::calls.populate, 1);
    EXPECT_EQ(TestGeoOverride::calls.uiDrawables, 1);
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove_all(folder);
}
