// The mesh iterators (whole mesh and over components) and the component function sets.
#include <maya/MFnComponent.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MItMeshEdge.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItMeshVertex.h>
#include <maya/MPointArray.h>

#include <host/geometry/MeshGeometry.h>
#include <host/geometry/Primitives.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The handle shares ownership of a MeshDataObject, which takes over the geometry pointer, so the
// mesh lives as long as any handle on it. No node or scene is involved: the iterators are tested
// on bare mesh data.
MObject wrap(std::shared_ptr<const host::MeshGeometry> geometry) {
    return MObject(std::make_shared<host::MeshDataObject>(std::move(geometry)));
}

// Works on a copy and keeps duplicates. Results whose order is left open can then be compared with
// a fixed list, while a neighbour reported twice still fails the comparison.
std::vector<int> sorted(const MIntArray& values) {
    std::vector<int> result(values.begin(), values.end());
    std::sort(result.begin(), result.end());
    return result;
}

// The handle is taken before the elements are added. This works because fn stays attached to the
// object it created, so each addElement reaches the component that the returned handle refers to.
// Order and duplicates are passed on as given.
MObject component(MFn::Type type, std::initializer_list<int> elements) {
    MFnSingleIndexedComponent fn;
    const MObject object = fn.create(type);
    for (int element : elements) {
        fn.addElement(element);
    }
    return object;
}

// A 2 x 2 plane: vertices 0..8 row by row, vertex 4 in the middle; faces 0 1 / 2 3.
MObject gridOfFour() {
    // The tests below rely on the plane being centred on the origin in X and Z with faces one unit
    // wide: vertex 4 lies at the origin and face 0 has its centre at (-0.5, 0, 0.5).
    return wrap(host::makePlane(2, 2, 2, 2));
}

} // namespace

TEST(MeshIterators, VertexNeighbourhoods) {
    const MObject mesh = gridOfFour();
    MItMeshVertex vertex(mesh);
    EXPECT_EQ(vertex.count(), 9);
    std::vector<int> visited;
    for (; !vertex.isDone(); vertex.next()) {
        visited.push_back(vertex.index());
    }
    EXPECT_EQ(visited, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));

    int previous = -1;
    // The loop above has run the iterator to its end, so this also checks that setIndex works on a
    // finished iterator. The previous index is then 8, the last vertex visited, not a position
    // past it.
    ASSERT_TRUE(vertex.setIndex(4, previous));
    EXPECT_EQ(previous, 8);
    MIntArray neighbours, faces, edges;
    vertex.getConnectedVertices(neighbours);
    vertex.getConnectedFaces(faces);
    vertex.getConnectedEdges(edges);
    // With three vertices to a row, the neighbours of vertex 4 are 4 - 3, 4 - 1, 4 + 1 and 4 + 3.
    // They are compared without regard to order, whereas the faces below must come in the order 0
    // to 3.
    EXPECT_EQ(sorted(neighbours), std::vector<int>({1, 3, 5, 7}));
    EXPECT_EQ(faces, MIntArray({0, 1, 2, 3}));
    EXPECT_EQ(edges.length(), 4u);
    EXPECT_TRUE(vertex.position().isEquivalent(MPoint(0, 0, 0)));
    EXPECT_FALSE(vertex.onBoundary());
    vertex.setIndex(0, previous);
    EXPECT_TRUE(vertex.onBoundary());
    // Nine vertices have the indices 0 to 8, so 9 is the first one refused.
    EXPECT_EQ(vertex.setIndex(9, previous), MStatus::kInvalidParameter);
}

TEST(MeshIterators, ComponentsAreWalkedInIncreasingOrder) {
    const MObject mesh = gridOfFour();
    MStatus status;
    // The component is given out of order and names vertex 2 twice. It counts as three elements,
    // and the walk gives 2, 5, 7.
    MItMeshVertex vertices(mesh, component(MFn::kMeshVertComponent, {7, 2, 5, 2}), &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(vertices.count(), 3);
    std::vector<int> visited;
    for (; !vertices.isDone(); vertices.next()) {
        visited.push_back(vertices.index());
    }
    EXPECT_EQ(visited, std::vector<int>({2, 5, 7}));

    MFnMesh fn(mesh);
    MItMeshEdge edges(mesh, component(MFn::kMeshEdgeComponent, {3, 0}), &status);
    ASSERT_TRUE(status);
    int walked = 0;
    for (; !edges.isDone(); edges.next(), ++walked) {
        int2 ends;
        fn.getEdgeVertices(edges.index(), ends);
        // index() without an argument is the edge's own id, while index(0) and index(1) are the
        // vertex ids of its ends. Both ends must come in the order getEdgeVertices uses, or
        // point(1) would be compared with the wrong vertex.
        EXPECT_EQ(edges.index(0), ends[0]);
        EXPECT_EQ(edges.index(1), ends[1]);
        MPoint expected;
        fn.getPoint(ends[1], expected);
        EXPECT_EQ(edges.point(1), expected);
    }
    // Without this count a walk that visited nothing would pass, since the checks above sit inside
    // the loop.
    EXPECT_EQ(walked, 2);

    MItMeshPolygon polygons(mesh, component(MFn::kMeshPolygonComponent, {3}), &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(polygons.index(), 3);

    // A component of the wrong kind, or naming elements the mesh does not have, is refused.
    MItMeshVertex wrongKind(mesh, component(MFn::kMeshEdgeComponent, {0}), &status);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    // A refused iterator starts out done, so a caller that ignores the status loops zero times.
    EXPECT_TRUE(wrongKind.isDone());
    // Face 1 exists and face 4 does not, as the plane has faces 0 to 3. One bad element is enough
    // to refuse the whole component.
    MItMeshPolygon beyond(mesh, component(MFn::kMeshPolygonComponent, {1, 4}), &status);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    MItMeshVertex noMesh(MObject(), &status);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
}

TEST(MeshIterators, PolygonTrianglesMatchTheMeshTriangulation) {
    // A triangle, a quad and a concave pentagon.
    MFnMeshData data;
    MFnMesh fn;
    // The triangle and the quad share vertex 1, so 3 + 4 + 5 corners need only 11 points. The
    // pentagon's notch is vertex 9 at (3.5, 0.5): the line from vertex 6 to vertex 8 passes above
    // it at y = 1, so a plain fan from vertex 6 would turn triangle 6 8 9 over.
    const MFloatPointArray points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0},       {2, 1, 0}, {1, 1, 0},
                                     {3, 0, 0}, {4, 0, 0}, {4, 2, 0}, {3.5f, 0.5f, 0}, {3, 2, 0}};
    const MObject mesh = fn.create(11, 3, points, MIntArray({3, 4, 5}),
                                   MIntArray({0, 1, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10}), data.create());
    ASSERT_FALSE(mesh.isNull());
    MIntArray counts, meshTriangles;
    fn.getTriangles(counts, meshTriangles);

    // Start of the current polygon's triangles in the flat list of the whole mesh. With 1, 2 and 3
    // triangles it takes the values 0, 3 and 9 and ends at 18.
    unsigned int offset = 0;
    for (MItMeshPolygon polygon(mesh); !polygon.isDone(); polygon.next()) {
        SCOPED_TRACE(polygon.index());
        int triangleCount = 0;
        polygon.numTriangles(triangleCount);
        EXPECT_EQ(triangleCount, counts[polygon.index()]);
        MPointArray allPoints;
        MIntArray allVertices;
        ASSERT_TRUE(polygon.getTriangles(allPoints, allVertices));
        // Stops the test here on a wrong length, because the loop below indexes allVertices up to
        // 3 * triangleCount - 1.
        ASSERT_EQ(allVertices.length(), 3u * triangleCount);
        for (int t = 0; t < triangleCount; ++t) {
            MPointArray trianglePoints;
            MIntArray triangleVertices;
            ASSERT_TRUE(polygon.getTriangle(t, trianglePoints, triangleVertices));
            int fromMesh[3];
            fn.getPolygonTriangleVertices(polygon.index(), t, fromMesh);
            for (unsigned int c = 0; c < 3; ++c) {
                EXPECT_EQ(triangleVertices[c], meshTriangles[offset + 3 * t + c]);
                EXPECT_EQ(triangleVertices[c], allVertices[3 * t + c]);
                EXPECT_EQ(triangleVertices[c], fromMesh[c]);
                EXPECT_EQ(trianglePoints[c], allPoints[3 * t + c]);
            }
        }
        MPointArray unused;
        MIntArray unusedIds;
        // Triangle numbers run from 0 to triangleCount - 1, so the count itself is the first one
        // refused.
        EXPECT_EQ(polygon.getTriangle(triangleCount, unused, unusedIds), MStatus::kInvalidParameter);
        offset += 3 * triangleCount;
    }
    // The comparisons in the loop would not notice triangles left over at the end of the mesh's
    // list; the final offset does.
    EXPECT_EQ(offset, meshTriangles.length());
}

TEST(MeshIterators, PolygonNeighbourhoodIsTheRingAroundIt) {
    const MObject mesh = gridOfFour();
    MItMeshPolygon polygon(mesh);
    MIntArray vertices, ring, faces, edges, ownEdges;
    polygon.getVertices(vertices);
    // Corners come in winding order around the face, not sorted, which is why vertex 4 precedes
    // vertex 3 and is corner 2.
    EXPECT_EQ(vertices, MIntArray({0, 1, 4, 3}));
    EXPECT_EQ(polygon.vertexIndex(2), 4);
    EXPECT_TRUE(polygon.center().isEquivalent(MPoint(-0.5, 0, 0.5)));
    polygon.getConnectedVertices(ring);
    // The ring holds the far ends of the edges leaving the face: 1 leads to 2, 4 to 5 and 7, 3 to
    // 6. Vertex 8 is missing because no edge joins it to a corner of face 0.
    EXPECT_EQ(sorted(ring), std::vector<int>({2, 5, 6, 7}));
    polygon.getConnectedFaces(faces);
    // Only faces across an edge count. Face 3 touches face 0 at vertex 4 alone and is left out.
    EXPECT_EQ(sorted(faces), std::vector<int>({1, 2}));
    polygon.getConnectedEdges(edges);
    polygon.getEdges(ownEdges);
    // These are the edges that touch a corner of the face without belonging to it: 1-2, 4-5, 4-7
    // and 3-6. The loop below checks that none of the face's own edges is among them.
    EXPECT_EQ(edges.length(), 4u);
    for (int edge : edges) {
        EXPECT_EQ(std::find(ownEdges.begin(), ownEdges.end(), edge), ownEdges.end());
    }
    EXPECT_TRUE(polygon.onBoundary());
}

TEST(Components, ElementsStaySortedAndWeightsFollowThem) {
    MFnSingleIndexedComponent fn;
    MStatus status;
    const MObject object = fn.create(MFn::kMeshVertComponent, &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(object.apiType(), MFn::kMeshVertComponent);
    EXPECT_TRUE(object.hasFn(MFn::kComponent));
    // The second 1 is dropped and the rest is sorted, so element(1) is a lookup by position that
    // gives 3.
    fn.addElements(MIntArray({5, 1, 3, 1}));
    MIntArray elements;
    fn.getElements(elements);
    EXPECT_EQ(elements, MIntArray({1, 3, 5}));
    EXPECT_EQ(fn.element(1), 3);
    EXPECT_EQ(fn.addElement(-1), MStatus::kInvalidParameter);

    // A second function set on the same component. It sees the changes made later through fn,
    // which is what the checks after addElement(2) depend on.
    MFnComponent weights(object);
    EXPECT_EQ(weights.elementCount(), 3);
    EXPECT_EQ(weights.componentType(), MFn::kMeshVertComponent);
    EXPECT_FALSE(weights.hasWeights());
    EXPECT_EQ(weights.weight(2).influence(), 1.0f);
    // Weights are addressed by position, so this sets the weight of element 3. The elements not
    // set keep reading as full influence.
    ASSERT_TRUE(weights.setWeight(1, MWeight(0.25f, 0.0f)));
    EXPECT_TRUE(weights.hasWeights());
    EXPECT_EQ(weights.weight(0).influence(), 1.0f);
    EXPECT_EQ(weights.weight(1).influence(), 0.25f);
    // Adding an element in the middle keeps each weight with its element.
    fn.addElement(2);
    // The list is now 1, 2, 3, 5. The new element 2 sits at position 1 with the default weight,
    // and element 3 has moved to position 2 with its 0.25.
    EXPECT_EQ(weights.weight(1).influence(), 1.0f);
    EXPECT_EQ(weights.weight(2).influence(), 0.25f);
    weights.weight(9, &status);
    EXPECT_EQ(status, MStatus::kInvalidParameter);

    // Completeness replaces the explicit list: four elements mean 0 to 3, and the earlier element
    // 5 is gone.
    ASSERT_TRUE(fn.setCompleteData(4));
    EXPECT_TRUE(fn.isComplete());
    fn.getElements(elements);
    EXPECT_EQ(elements, MIntArray({0, 1, 2, 3}));

    fn.create(MFn::kMeshData, &status);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    MFnComponent notAComponent(gridOfFour(), &status);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
}
