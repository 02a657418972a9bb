// The layer data node in a real host scene: binding its stack to the connected skin cluster, finding it
// from any object of the skinned mesh, and handing the stack to the host and back through "layerData".
#include "core/SkinLayerData.h"
#include "core/pluginHooks.h"
#include "core/vmSkinLayerDataNode.h"

#include "core/skinnedMeshFixture.h"

#include <host/graph/NodeRegistry.h>
#include <maya/MDGModifier.h>
#include <maya/MDataHandle.h>
#include <maya/MFnPluginData.h>
#include <maya/MSelectionList.h>

#include <sstream>

namespace {

class DataNodeTest : public SkinnedCylinderTest {
protected:
    void SetUp() override {
        host::NodeRegistry& registry = host::NodeRegistry::instance();
        ASSERT_TRUE(
            registry.registerDataType(SkinLayerData::typeName, SkinLayerData::id, SkinLayerData::creator));
        ASSERT_TRUE(registry.registerPluginNode(vmSkinLayerDataNode::NODENAME, vmSkinLayerDataNode::NODEID,
                                                vmSkinLayerDataNode::creator, vmSkinLayerDataNode::initialize,
                                                MPxNode::kDependNode));
        PluginHooks::install();
        SkinnedCylinderTest::SetUp();
    }

    void TearDown() override {
        SkinnedCylinderTest::TearDown();
        PluginHooks::clear();
        host::NodeRegistry& registry = host::NodeRegistry::instance();
        EXPECT_TRUE(registry.deregisterNode(vmSkinLayerDataNode::NODEID));
        EXPECT_TRUE(registry.deregisterDataType(SkinLayerData::id));
    }

    // A data node, its "skinCluster" fed by the skin cluster's "message" unless `skinCluster` is null.
    vmSkinLayerDataNode* createDataNode(const MObject& skinCluster, MObject* nodeObject = nullptr) {
        MDGModifier modifier;
        const MObject node = modifier.createNode(vmSkinLayerDataNode::NODENAME);
        if (!skinCluster.isNull()) {
            EXPECT_TRUE(modifier.connect(MFnDependencyNode(skinCluster).findPlug("message", true),
                                         MFnDependencyNode(node).findPlug("skinCluster", true)));
        }
        EXPECT_TRUE(modifier.doIt());
        if (nodeObject != nullptr) {
            *nodeObject = node;
        }
        return dynamic_cast<vmSkinLayerDataNode*>(MFnDependencyNode(node).userNode());
    }

    static MPlug layerDataPlug(const MObject& node) {
        return MFnDependencyNode(node).findPlug("layerData", true);
    }
};

TEST_F(DataNodeTest, BindsItsStackToTheConnectedSkinClusterAndItsOutputMesh) {
    vmSkinLayerDataNode* node = createDataNode(cluster);
    ASSERT_NE(node, nullptr);
    SkinLayerManager* manager = node->getManager();
    ASSERT_TRUE(manager->hasSkinCluster());
    EXPECT_EQ(manager->getSkinCluster(), cluster);
    EXPECT_EQ(manager->getTargetMesh(), shape);
    EXPECT_EQ(manager->getMeshVertCount(), vertexCount);
}

TEST_F(DataNodeTest, UnconnectedNodeStaysUnboundAndBindsOnceConnected) {
    MObject nodeObject;
    vmSkinLayerDataNode* node = createDataNode(MObject(), &nodeObject);
    EXPECT_FALSE(node->getManager()->hasSkinCluster());

    // Something other than a skin cluster on "skinCluster" does not bind either.
    MDGModifier wrongSource;
    ASSERT_TRUE(wrongSource.connect(MFnDependencyNode(joints[0]).findPlug("message", true),
                                    MFnDependencyNode(nodeObject).findPlug("skinCluster", true)));
    ASSERT_TRUE(wrongSource.doIt());
    EXPECT_FALSE(node->getManager()->hasSkinCluster());
    ASSERT_TRUE(wrongSource.undoIt());

    MDGModifier connect;
    ASSERT_TRUE(connect.connect(MFnDependencyNode(cluster).findPlug("message", true),
                                MFnDependencyNode(nodeObject).findPlug("skinCluster", true)));
    ASSERT_TRUE(connect.doIt());
    EXPECT_EQ(node->getManager()->getSkinCluster(), cluster);
}

TEST_F(DataNodeTest, MeshTransformAndSkinClusterLeadToTheSameStack) {
    vmSkinLayerDataNode* node = createDataNode(cluster);
    SkinLayerManager* manager = node->getManager();
    for (const MObject& object : {transform, shape, cluster}) {
        EXPECT_EQ(vmSkinLayerDataNode::findCandidateSkinCluster(object), cluster);
        EXPECT_EQ(vmSkinLayerDataNode::getNodeFromObject(object), node);
        EXPECT_EQ(SkinLayerManager::findManager(object), manager);
    }
    EXPECT_EQ(vmSkinLayerDataNode::getNodeFromObject(joints[0]), nullptr);
    EXPECT_EQ(SkinLayerManager::findManager(joints[0]), nullptr);

    // The selection is searched in order, up to the item limit.
    MSelectionList selection;
    selection.add(joints[0]);
    selection.add(transform);
    EXPECT_TRUE(vmSkinLayerDataNode::findCandidateSkinCluster(selection, 1).isNull());
    EXPECT_EQ(vmSkinLayerDataNode::findCandidateSkinCluster(selection, 2), cluster);
}

// Unloading clears the lookup and the node type's attribute handles; loading installs the lookup again.
TEST_F(DataNodeTest, StacksAreFoundOnlyWhileTheHooksAreInstalled) {
    SkinLayerManager* manager = createDataNode(cluster)->getManager();
    PluginHooks::clear();
    EXPECT_EQ(SkinLayerManager::findManager(shape), nullptr);
    EXPECT_TRUE(vmSkinLayerDataNode::attrSkinCluster.isNull());
    PluginHooks::install();
    EXPECT_EQ(SkinLayerManager::findManager(shape), manager);
}

TEST_F(DataNodeTest, SkinClusterWithoutDataNodeHasNoStack) {
    EXPECT_EQ(vmSkinLayerDataNode::getNodeForSkinCluster(cluster), nullptr);
    EXPECT_EQ(SkinLayerManager::findManager(transform), nullptr);
}

TEST_F(DataNodeTest, SkinClusterFeedingTwoDataNodesUsesTheFirst) {
    vmSkinLayerDataNode* first = createDataNode(cluster);
    vmSkinLayerDataNode* second = createDataNode(cluster);
    ASSERT_NE(first, second);
    EXPECT_EQ(vmSkinLayerDataNode::getNodeForSkinCluster(cluster), first);
    EXPECT_EQ(SkinLayerManager::findManager(shape), first->getManager());
}

TEST_F(DataNodeTest, LayerDataIsTheStackGoingOutAndComingBackIn) {
    MObject sourceObject;
    vmSkinLayerDataNode* source = createDataNode(cluster, &sourceObject);
    SkinLayerManager* sourceManager = source->getManager();
    SkinLayer* layer = sourceManager->createLayer(SkinLayer::UNDEFINED_LAYER_ID);
    layer->setParent(sourceManager->getRootLayer(), LAYER_POSITION_LAST);
    layer->name = "base";

    // What the host reads is a fresh value carrying the node's stack.
    MObject value;
    ASSERT_TRUE(layerDataPlug(sourceObject).getValue(value));
    auto* outgoing = dynamic_cast<SkinLayerData*>(MFnPluginData(value).data());
    ASSERT_NE(outgoing, nullptr);
    EXPECT_EQ(outgoing->getManager(), sourceManager);
    std::ostringstream bytes;
    ASSERT_TRUE(outgoing->writeBinary(bytes));

    // What a scene file gives back holds only bytes; handing it to another node decodes them there.
    MFnPluginData incomingData;
    const MObject incomingValue = incomingData.create(SkinLayerData::id);
    auto* incoming = dynamic_cast<SkinLayerData*>(incomingData.data());
    std::istringstream in(bytes.str());
    ASSERT_TRUE(incoming->readBinary(in, static_cast<unsigned int>(bytes.str().size())));
    MObject targetObject;
    vmSkinLayerDataNode* target = createDataNode(MObject(), &targetObject);
    ASSERT_TRUE(layerDataPlug(targetObject).setValue(incomingValue));

    const SkinLayerManager* targetManager = target->getManager();
    ASSERT_EQ(targetManager->getRootLayer()->getChildren().size(), 1u);
    EXPECT_EQ(targetManager->getRootLayer()->getChildren()[0]->name, "base");
}

TEST_F(DataNodeTest, LayerDataThatIsNotAStackIsRefusedWithAnError) {
    MObject nodeObject;
    vmSkinLayerDataNode* node = createDataNode(cluster, &nodeObject);
    app.clearLog();
    EXPECT_FALSE(node->setInternalValue(layerDataPlug(nodeObject), MDataHandle()));
    const std::vector<host::LogEntry> log = app.logEntries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, host::MessageKind::Error);
    EXPECT_NE(log[0].text.find("is not a vlm2SkinLayerDataStorage value"), std::string::npos);
    EXPECT_TRUE(node->getManager()->getRootLayer()->getChildren().empty());
}

} // namespace
