// Writing flattened weights and blend weights into a real skin cluster: the plug writer and the
// function-set writer (whole and chunked) give the same cluster, zeros included.
#include "core/SkinLayerManager.h"
#include "core/SkinLayerWeightList.h"
#include "core/skinClusterWriters.h"

#include "skinClusterBridgeFixture.h"

#include <maya/MFnSingleIndexedComponent.h>

#include <unordered_map>

namespace {

// Keeps the cluster's starting weights and a root map of known values, from which the expected
// cluster after a write is worked out without calling the writers.
class SkinClusterWritersTest : public SkinClusterBridgeTest {
protected:
    void SetUp() override {
        SkinClusterBridgeTest::SetUp();
        // The base class must have set up the cluster before its weights can be read here.
        original = clusterWeights();
        // A root that maps influences 2 and 0 (in that column order) but not 1.
        root.resize(vertexCount, 2, false);
        // Column 0 holds influence 2 and column 1 holds influence 0, so a writer that mixed up
        // columns and influences would give wrong weights. Influence 1 is left out to show that it
        // gets written as zero.
        root.addInfluenceMapping(2);
        root.addInfluenceMapping(0);
        // The two weights add up to 1: vertex 51 gets 0.01 for influence 2 and 0.99 for influence
        // 0. Vertices 0 and 50 get a true zero, which must be written too.
        for (unsigned int v = 0; v < vertexCount; v++) {
            *root.getLogicalInfluence(2, v) = 0.01f * static_cast<float>(v % 50);
            *root.getLogicalInfluence(0, v) = 1.0f - 0.01f * static_cast<float>(v % 50);
        }
    }

    void restoreOriginalWeights() {
        MFnSkinCluster skinFn(cluster);
        // The last argument turns normalization off, so the saved values go back unchanged.
        ASSERT_TRUE(skinFn.setWeights(shapePath, MObject(), MIntArray{0, 1, 2}, original, false));
    }

    // The cluster after writing `influences` of the root over `range`: the root's values (0 for
    // influences it does not map) inside the range, the original weights outside.
    MDoubleArray expectedAfterWrite(const VertexRange& range,
                                    const std::unordered_set<unsigned int>& influences) {
        MDoubleArray expected = original;
        range.forEach([&](unsigned int v) {
            for (unsigned int i : influences) {
                // The lookup gives null for an influence the root does not map. Influences that
                // were not asked for are not visited and keep their original weights.
                const Weight* weight = root.getLogicalInfluence(i, v);
                expected[v * 3 + i] = weight == nullptr ? 0.0 : *weight;
            }
        });
        return expected;
    }

    void expectClusterWeights(const MDoubleArray& expected) {
        // Read back by two routes, so that a write which shows up through the function set but not
        // on the plugs, or the other way round, is caught.
        const MDoubleArray viaFn = clusterWeights();
        const MDoubleArray viaPlugs = clusterWeightsViaPlugs();
        ASSERT_EQ(viaFn.length(), expected.length());
        for (unsigned int k = 0; k < expected.length(); k++) {
            ASSERT_NEAR(viaFn[k], expected[k], 1e-6) << "vertex " << k / 3 << " influence " << k % 3;
            ASSERT_NEAR(viaPlugs[k], expected[k], 1e-6) << "vertex " << k / 3 << " influence " << k % 3;
        }
    }

    static VertexRange indexedRange(std::initializer_list<unsigned int> vertices) {
        VertexRange range;
        for (unsigned int v : vertices) {
            range.addVertex(v);
        }
        // Rebuilt after the last vertex is added, so that it covers the whole list, whatever order
        // the vertices came in.
        range.rebuildSortedCache();
        return range;
    }

    MDoubleArray original;
    InfluenceWeightsMap root;
};

} // namespace

TEST_F(SkinClusterWritersTest, PlugAndFunctionSetWritersAgree) {
    VertexRange everything;
    everything.setToAllVerts(vertexCount);
    // Unsorted on purpose, with runs (3, 4 and 17 to 19) as well as lone vertices, so weights must
    // be matched to vertices and not to the order of adding.
    VertexRange scattered = indexedRange({70, 3, 4, 41, 0, 17, 18, 19, 66});
    const std::unordered_set<unsigned int> allInfluences = {0, 1, 2};

    enum class Writer { Plugs, SkinFn };
    struct Case {
        const char* name;
        Writer writer;
        // Stays 0 for the plug cases, since that writer takes no chunk size.
        unsigned int chunkSize;
        const VertexRange* range;
        std::unordered_set<unsigned int> influences;
    };
    // The small chunk sizes do not divide the ranges evenly, so a short last chunk is tested as
    // well: 9 scattered vertices in chunks of 4 make 4 + 4 + 1. In the cases with influences 1 and
    // 2, influence 0 must keep its old weight while influence 1 drops to zero.
    const Case cases[] = {
        {"plugs, all vertices", Writer::Plugs, 0, &everything, allInfluences},
        {"function set, all vertices", Writer::SkinFn, SKIN_FN_WRITE_CHUNK_SIZE, &everything, allInfluences},
        {"function set, chunks of 5", Writer::SkinFn, 5, &everything, allInfluences},
        {"plugs, scattered", Writer::Plugs, 0, &scattered, allInfluences},
        {"function set, scattered in chunks of 4", Writer::SkinFn, 4, &scattered, allInfluences},
        {"plugs, influences 1 and 2", Writer::Plugs, 0, &scattered, {1, 2}},
        {"function set, influences 1 and 2", Writer::SkinFn, 2, &scattered, {1, 2}},
    };
    // The buffer is shared by the cases, so each function-set write meets what the one before left
    // in it. No expected weight is as large as 7, so a leftover that got through would show.
    MDoubleArray buffer(1000, 7.0); // a buffer more than twice too long is shrunk
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a writer that did nothing could pass on the result of the case before.
        restoreOriginalWeights();
        if (c.writer == Writer::Plugs) {
            writeWeightsViaPlugs(c.influences, cluster, *c.range, root);
        } else {
            writeWeightsViaSkinFn(c.influences, buffer, cluster, shapePath, *c.range, root, c.chunkSize);
        }
        expectClusterWeights(expectedAfterWrite(*c.range, c.influences));
    }
}

TEST_F(SkinClusterWritersTest, FunctionSetWriterLeavesOutInfluencesTheClusterLacks) {
    // Influence 9 has no "matrix" element: it has no position among the cluster's influences, and
    // must not take one of another influence (nor spoil the whole call).
    root.addInfluenceMapping(9);
    VertexRange range = indexedRange({1, 2, 3});
    MDoubleArray buffer;
    writeWeightsViaSkinFn({0, 1, 2, 9}, buffer, cluster, shapePath, range, root);
    // Influence 9 is left out of the expectation as well: with three influences per vertex, index
    // 1 * 3 + 9 = 12 would be vertex 4, influence 0.
    expectClusterWeights(expectedAfterWrite(range, {0, 1, 2}));
}

TEST_F(SkinClusterWritersTest, PhysicalIndicesFollowMatrixElements) {
    // Element 7 is the fourth existing element, so its position is 3 although its index is 7.
    setMatrix(clusterPlug("matrix").elementByLogicalIndex(7), MMatrix());
    MIntArray logicalIndices;
    // The old entry must be gone afterwards: the function replaces the map's contents and does not
    // add to them.
    std::unordered_map<unsigned int, unsigned int> logicalToPhysical = {{42, 42}};
    getClusterPhysicalIndicesForInfluences(cluster, logicalIndices, logicalToPhysical);
    EXPECT_EQ(logicalIndices, (MIntArray{0, 1, 2, 7}));
    const std::unordered_map<unsigned int, unsigned int> expected = {{0, 0}, {1, 1}, {2, 2}, {7, 3}};
    EXPECT_EQ(logicalToPhysical, expected);
}

TEST(ExpandLength, GrowsWhenShortAndShrinksOnlyWhenMoreThanTwiceTooLong) {
    struct Case {
        unsigned int length, needed, expected;
    };
    // For 10 needed, a length of 20 is exactly twice as long and is kept, while 21 is cut to 10.
    // When nothing is needed, any length above 0 is more than twice too long, so 5 becomes 0.
    for (const Case& c : {Case{0, 10, 10}, Case{9, 10, 10}, Case{10, 10, 10}, Case{20, 10, 20},
                          Case{21, 10, 10}, Case{5, 0, 0}, Case{0, 0, 0}}) {
        MDoubleArray array(c.length, 1.0);
        expandLength(array, c.needed);
        EXPECT_EQ(array.length(), c.expected) << c.length << " for " << c.needed;
    }
}

TEST_F(SkinClusterWritersTest, BlendWeights) {
    SkinLayerWeightList dq;
    dq.resize(vertexCount, 0.0f);
    for (unsigned int v : {3u, 4u}) {
        dq.setWeight(v, 1.6f);
    }
    dq.setWeight(10, -0.5f);
    dq.setWeight(11, 0.25f);
    const MPlug blend = clusterPlug("blendWeights");

    // One vertex goes through its plug, unclamped.
    writeDqWeightsToSkinCluster(cluster, shapePath, indexedRange({3}), dq);
    // The float 1.6f widened to double is not quite 1.6, hence the tolerance.
    EXPECT_NEAR(blend.elementByLogicalIndex(3).asDouble(), 1.6, 1e-6);
    // Vertex 4 also has 1.6 in the list, but it lies outside the range and must not be written.
    EXPECT_EQ(blend.elementByLogicalIndex(4).asDouble(), 0.0);

    // More go through the function set, clamped.
    writeDqWeightsToSkinCluster(cluster, shapePath, indexedRange({4, 3}), dq);
    // This range is given by its bounds alone, with no vertices listed, so the writer is tested
    // with both kinds of range.
    VertexRange tenToTwelve;
    tenToTwelve.changedFrom = 10;
    tenToTwelve.changedTo = 12;
    // Starts at 0.9 so that the 0 expected below can only come from the write, which clamps -0.5
    // to 0.
    ASSERT_TRUE(blend.elementByLogicalIndex(10).setDouble(0.9));
    writeDqWeightsToSkinCluster(cluster, shapePath, tenToTwelve, dq);
    MFnSingleIndexedComponent componentFn;
    const MObject component = componentFn.create(MFn::kMeshVertComponent);
    // Values come back in the order of these vertices: 1.6 is clamped to 1 for 3 and 4, -0.5 to 0
    // for 10, and 0.25 passes unchanged for 11.
    componentFn.addElements(MIntArray{3, 4, 10, 11, 12});
    MDoubleArray values;
    ASSERT_TRUE(MFnSkinCluster(cluster).getBlendWeights(shapePath, component, values));
    EXPECT_EQ(values, (MDoubleArray{1.0, 1.0, 0.0, 0.25, 0.0}));

    // An uninitialised list writes nothing.
    writeDqWeightsToSkinCluster(cluster, shapePath, indexedRange({11}), SkinLayerWeightList());
    // The 0.25 of the earlier write must remain. A list without values is not the same as a list
    // of zeros, which would have reset it.
    EXPECT_EQ(blend.elementByLogicalIndex(11).asDouble(), 0.25);
}

TEST_F(SkinClusterWritersTest, ManagerWithoutSkinClusterWritesNothing) {
    SkinLayerManager unbound;
    VertexRange everything;
    everything.setToAllVerts(vertexCount);
    MDoubleArray buffer;
    for (bool viaPlugs : {true, false}) {
        writeWeightsToSkinCluster(viaPlugs, {0, 1, 2}, buffer, unbound, everything, root);
    }
    SkinLayerWeightList dq;
    dq.resize(vertexCount, 1.0f);
    writeDqWeightsToSkinCluster(unbound, everything, dq);
    expectClusterWeights(original);
    // Not even an element with the value 0 may be created, so the count is checked and not a
    // value.
    EXPECT_EQ(clusterPlug("blendWeights").numElements(), 0u);
}

TEST_F(SkinClusterWritersTest, ManagerWritersUseItsClusterAndOutputMesh) {
    SkinLayerManager manager;
    bindManager(manager);
    VertexRange range = indexedRange({5, 6, 7});
    MDoubleArray buffer;
    for (bool viaPlugs : {true, false}) {
        SCOPED_TRACE(viaPlugs);
        // Puts the old weights back so that the second writer cannot pass on what the first one
        // wrote.
        restoreOriginalWeights();
        writeWeightsToSkinCluster(viaPlugs, {0, 1, 2}, buffer, manager, range, root);
        expectClusterWeights(expectedAfterWrite(range, {0, 1, 2}));
    }
    SkinLayerWeightList dq;
    dq.resize(vertexCount, 0.5f);
    writeDqWeightsToSkinCluster(manager, range, dq);
    // Vertex 6 is the middle of the range, and 0.5 is exact in float and double, so no tolerance
    // is needed.
    EXPECT_EQ(clusterPlug("blendWeights").elementByLogicalIndex(6).asDouble(), 0.5);
}
