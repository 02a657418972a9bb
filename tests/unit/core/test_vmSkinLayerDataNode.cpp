// The layer data node in a real host scene: binding its stack to the connected skin cluster, finding it
// from any object of the skinned mesh, and handing the stack to the host and back through "layerData".
#include "core/SkinLayerData.h"
#include "core/pluginHooks.h"
#include "core/vmSkinLayerDataNode.h"

#include "core/pluginTypesFixture.h"
#include "core/skinnedMeshFixture.h"

#include <host/graph/NodeRegistry.h>
#include <maya/MDGModifier.h>
#include <maya/MDataHandle.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnPluginData.h>
#include <maya/MGlobal.h>
#include <maya/MObjectArray.h>
#include <maya/MSelectionList.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class DataNodeTest : public SkinnedCylinderTest {
protected:
    void SetUp() override {
        registerLayerDataTypes();
        SkinnedCylinderTest::SetUp();
    }

    void TearDown() override {
        SkinnedCylinderTest::TearDown();
        unregisterLayerDataTypes();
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

// A stack of layers with weights saved with the cylinder in an ASCII scene, and the same scene after its
// input mesh was rebuilt upstream of the skin cluster with more and with fewer vertices, as a modelling
// edit between saving and opening leaves it.
class SavedStackTest : public DataNodeTest {
protected:
    std::filesystem::path folder;
    MString nodeName;
    MString clusterName;

    void SetUp() override {
        DataNodeTest::SetUp();
        folder =
            std::filesystem::temp_directory_path() / ("velmora_saved_stack_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        DataNodeTest::TearDown();
    }

    // "base" holds the skin cluster's weights; "tip" the last joint on every other vertex, under a mask and
    // at half opacity; "off", disabled, dq weights. Flattened into the skin cluster as they are made.
    void buildStack() {
        MObject nodeObject;
        SkinLayerManager& manager = *createDataNode(cluster, &nodeObject)->getManager();
        ASSERT_TRUE(manager.hasSkinCluster());
        nodeName = MFnDependencyNode(nodeObject).name();
        clusterName = MFnDependencyNode(cluster).name();
        std::vector<double> alternate(vertexCount), ramp(vertexCount);
        for (unsigned int v = 0; v < vertexCount; v++) {
            alternate[v] = v % 2;
            ramp[v] = static_cast<double>(v) / vertexCount;
        }
        FlushUpdates flush(manager);
        addLayer(manager, "base").initializeFromSkinCluster();
        SkinLayer& tip = addLayer(manager, "tip");
        tip.influenceWeightList.addInfluenceMapping(2);
        tip.influenceWeightList.setLogicalInfluenceWeights(2, MDoubleArray(alternate.data(), vertexCount));
        tip.maskWeights.setWeights(MDoubleArray(ramp.data(), vertexCount));
        tip.setOpacity(0.5f);
        SkinLayer& off = addLayer(manager, "off");
        off.dqWeights.setWeights(MDoubleArray(ramp.data(), vertexCount));
        off.setEnabled(false);
    }

    static SkinLayer& addLayer(SkinLayerManager& manager, const char* name) {
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        layer->name = name;
        return *layer;
    }

    // Rebuilds the skin cluster's input mesh as the cylinder with `heightDivisions` rows of faces.
    static unsigned int rebuildInputMesh(const MObject& skinCluster, int heightDivisions) {
        MObjectArray inputs;
        EXPECT_TRUE(MFnGeometryFilter(skinCluster).getInputGeometry(inputs));
        EXPECT_EQ(inputs.length(), 1u);
        EXPECT_TRUE(
            host::nodeOf(inputs[0])->setMeshGeometry(host::makeCylinder(0.5, 4.0, 8, heightDivisions, 0)));
        return static_cast<unsigned int>(MFnMesh(inputs[0]).numVertices());
    }

    std::string save(const std::string& name) {
        const std::string path = (folder / name).string();
        run("file -rename \"" + path + "\"");
        run("file -save -type \"mayaAscii\"");
        return path;
    }
    void open(const std::string& path) { run("file -f -open \"" + path + "\""); }
    static void run(const std::string& command) {
        EXPECT_TRUE(MGlobal::executeCommand(MString(command.c_str()))) << command;
    }

    static MObject nodeNamed(const MString& name) {
        MSelectionList list;
        MObject node;
        EXPECT_TRUE(list.add(name));
        EXPECT_TRUE(list.getDependNode(0, node));
        return node;
    }
    vmSkinLayerDataNode* openedNode() {
        return dynamic_cast<vmSkinLayerDataNode*>(MFnDependencyNode(nodeNamed(nodeName)).userNode());
    }

    static std::string readFile(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The stored layer data of a saved ASCII scene.
    static std::string layerDataText(const std::string& scene) {
        const size_t start = scene.find("\"vlm2SkinLayerDataStorage\"");
        EXPECT_NE(start, std::string::npos);
        return scene.substr(start, scene.find('}', start) - start);
    }

    std::vector<std::string> errors() const {
        std::vector<std::string> texts;
        for (const host::LogEntry& entry : app.logEntries()) {
            if (entry.kind == host::MessageKind::Error) {
                texts.push_back(entry.text);
            }
        }
        return texts;
    }
};

TEST_F(SavedStackTest, AMeshOfTheSavedVertexCountOpensIntoTheBoundStack) {
    buildStack();
    const std::string path = save("same.ma");
    open(path);
    SkinLayerManager* manager = openedNode()->getManager();
    EXPECT_TRUE(manager->hasSkinCluster());
    EXPECT_EQ(manager->getMeshVertCount(), vertexCount);
    std::vector<std::string> names;
    for (const SkinLayer* layer : manager->getRootLayer()->getChildren()) {
        names.push_back(layer->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"base", "tip", "off"}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(SavedStackTest, AMeshGivenAnotherVertexCountLeavesTheLayersUnboundAndSavesThemUnchanged) {
    buildStack();
    struct Edit {
        const char* name;
        int heightDivisions;
        unsigned int meshVertCount = 0;
        std::string path;
    };
    std::vector<Edit> edits = {{"more vertices", 12, 0, {}}, {"fewer vertices", 4, 0, {}}};
    for (Edit& edit : edits) {
        edit.meshVertCount = rebuildInputMesh(cluster, edit.heightDivisions);
        edit.path = save(std::string(edit.name) + ".ma");
    }

    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        ASSERT_NE(edit.meshVertCount, vertexCount);
        const std::string saved = readFile(edit.path);
        open(edit.path);
        app.clearLog();
        vmSkinLayerDataNode* node = openedNode();
        SkinLayerManager* manager = node->getManager();
        EXPECT_EQ(node->getManager(), manager);
        EXPECT_FALSE(manager->hasSkinCluster());
        EXPECT_TRUE(manager->getRootLayer()->getChildren().empty());

        // One error, however often the stack is looked up, naming the node, the skin cluster and both counts.
        const std::vector<std::string> shown = errors();
        ASSERT_EQ(shown.size(), 1u);
        for (const std::string& part : {std::string(nodeName.asChar()), std::string(clusterName.asChar()),
                                        std::to_string(vertexCount), std::to_string(edit.meshVertCount)}) {
            EXPECT_NE(shown[0].find(part), std::string::npos) << part << " in " << shown[0];
        }

        // A flattening pass over the refused stack, then a save: the file comes back as it was opened, the
        // stored layers byte for byte and the skin cluster's weights untouched.
        {
            FlushUpdates flush(*manager);
            manager->getRootLayer()->wholeLayerChanged(VertexRange::CHANGE_TYPE_ALL);
        }
        run("file -save");
        const std::string resaved = readFile(edit.path);
        EXPECT_EQ(layerDataText(resaved), layerDataText(saved));
        EXPECT_EQ(resaved, saved);

        // Mended upstream and reopened, the mesh gets its layers back.
        EXPECT_EQ(rebuildInputMesh(nodeNamed(clusterName), 8), vertexCount);
        run("file -save");
        open(edit.path);
        SkinLayerManager* mended = openedNode()->getManager();
        EXPECT_TRUE(mended->hasSkinCluster());
        EXPECT_EQ(mended->getRootLayer()->getChildren().size(), 3u);
    }
}

} // namespace
