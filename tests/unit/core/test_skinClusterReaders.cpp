// Reading a skin cluster's weights and blend weights into a layer, on a real bound cylinder.
#include "core/skinClusterReaders.h"

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"

#include "skinClusterBridgeFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Gives each test a layer sized to the fixture's mesh, plus a check of that layer against the
// weights read from the cluster itself.
class ReadSkinClusterWeightsTest : public SkinClusterBridgeTest {
protected:
    SkinLayer& newLayer() {
        // The manager is bound to the fixture's cluster first, then the layer is created and told
        // its vertex count.
        bindManager(manager);
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setMeshVertCount(vertexCount);
        return *layer;
    }

    // The layer holds exactly the cluster's weights, its columns in "matrix" order.
    void expectClusterWeights(const SkinLayer& layer) {
        const InfluenceWeightsMap& map = layer.influenceWeightList;
        ASSERT_EQ(map.getNumVerts(), vertexCount);
        for (unsigned int i = 0; i < joints.size(); i++) {
            EXPECT_EQ(map.getLogicalIndex(i), i);
        }
        const MDoubleArray expected = clusterWeights();
        for (unsigned int v = 0; v < vertexCount; v++) {
            for (unsigned int i = 0; i < joints.size(); i++) {
                // The expected weights lie vertex by vertex with three influences each, so vertex
                // 2, influence 1 is at 2 * 3 + 1 = 7. The cluster gives doubles and the layer
                // holds floats, hence the cast.
                ASSERT_FLOAT_EQ(*map.getVertWeights(v, i), static_cast<float>(expected[v * 3 + i]))
                    << "vertex " << v << " influence " << i;
            }
        }
    }

    SkinLayerManager manager;
};

} // namespace

TEST_F(ReadSkinClusterWeightsTest, ReadsWeightsWithoutBlendWeights) {
    // An explicit zero for vertex 0, influence 2. Further down it must read as 0, not as the 0.5
    // left in the layer.
    ASSERT_TRUE(weightPlug(0, 2).setDouble(0.0));
    SkinLayer& layer = newLayer();
    // Leftovers of earlier contents must not survive the read.
    layer.influenceWeightList.resize(vertexCount, 3, false);
    // Counts down through 0: the unsigned index then wraps to ~0u, which ends the loop. Column 0
    // thus maps influence 2 and column 2 maps influence 0.
    for (unsigned int i = 2; i != ~0u; i--) {
        layer.influenceWeightList.addInfluenceMapping(i);
    }
    std::fill(layer.influenceWeightList.getVertWeights(),
              layer.influenceWeightList.getVertWeights() + vertexCount * 3, 0.5f);

    readSkinClusterWeights(cluster, layer);

    // The read keeps the column order it finds instead of rebuilding it, so the weights are then
    // looked up by influence and not by column.
    for (unsigned int i = 0; i < 3; i++) {
        EXPECT_EQ(layer.influenceWeightList.getLogicalIndex(i), 2 - i);
    }
    const MDoubleArray expected = clusterWeights();
    for (unsigned int v = 0; v < vertexCount; v++) {
        for (unsigned int i = 0; i < 3; i++) {
            ASSERT_FLOAT_EQ(*layer.influenceWeightList.getLogicalInfluence(i, v),
                            static_cast<float>(expected[v * 3 + i]));
        }
    }
    EXPECT_EQ(*layer.influenceWeightList.getLogicalInfluence(2, 0), 0.0f);
    // With no blend weights on the cluster, the layer's list must stay unallocated and not become
    // a list of zeros.
    EXPECT_FALSE(layer.dqWeights.isInitialized());
    EXPECT_TRUE(warnings().empty());
}

TEST_F(ReadSkinClusterWeightsTest, WarnsAboutVerticesBeyondTheMeshAndUnknownInfluences) {
    ASSERT_TRUE(weightPlug(vertexCount + 48, 0).setDouble(0.5));
    ASSERT_TRUE(weightPlug(5, 7).setDouble(0.25));
    // Influence 7 now has weights on two vertices but must be reported once.
    ASSERT_TRUE(weightPlug(9, 7).setDouble(0.25));
    ASSERT_TRUE(weightPlug(9, 8).setDouble(0.25));
    SkinLayer& layer = newLayer();

    readSkinClusterWeights(cluster, layer);

    const std::vector<std::string> expected = {
        "Velmora: weight values were found for invalid influence index 7",
        "Velmora: weight values were found for invalid influence index 8",
        "Velmora: weight values were found for vertex 120 but mesh only has 72 vertices",
    };
    // The order counts too: the influence warnings come in rising index, before the one about the
    // vertex.
    EXPECT_EQ(warnings(), expected);
    // An unknown influence must not gain a column of its own.
    EXPECT_EQ(layer.influenceWeightList.getNumMappedInfluences(), 3u);
    // The cluster's own weights of those vertices still arrive.
    for (unsigned int v : {5u, 9u}) {
        for (unsigned int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(*layer.influenceWeightList.getLogicalInfluence(i, v),
                            static_cast<float>(clusterWeight(v, i)));
        }
    }
}

TEST_F(ReadSkinClusterWeightsTest, ReadsBlendWeights) {
    ASSERT_TRUE(clusterPlug("blendWeights").elementByLogicalIndex(3).setDouble(0.25));
    ASSERT_TRUE(clusterPlug("blendWeights").elementByLogicalIndex(vertexCount - 1).setDouble(1.0));
    // Ten past the vertex count, so this element has no place in the layer. The size check below
    // shows that it does not lengthen the list.
    ASSERT_TRUE(clusterPlug("blendWeights").elementByLogicalIndex(vertexCount + 10).setDouble(0.5));
    SkinLayer& layer = newLayer();
    // Vertices without a blend weight element must drop from this 0.75 to 0, which shows that the
    // read clears old values before filling in the sparse ones.
    layer.dqWeights.resize(vertexCount, 0.75f);

    readSkinClusterWeights(cluster, layer);

    ASSERT_EQ(layer.dqWeights.getSize(), vertexCount);
    for (unsigned int v = 0; v < vertexCount; v++) {
        const float expected = v == 3 ? 0.25f : v == vertexCount - 1 ? 1.0f : 0.0f;
        EXPECT_EQ(layer.dqWeights.getWeight(v), expected) << v;
    }
    expectClusterWeights(layer);
}
