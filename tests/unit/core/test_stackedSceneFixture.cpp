// The scene tests/scenarios/layer_data_node.data/stacked.ma: the skinned tube of layer_data_node.mel
// with a data node holding a stack of two layers, "base", and "detail" at opacity 0.25, disabled.
//
// The test builds that scene through the loaded plug-in and checks that the committed file still opens
// into the same stack. To make the file again (after a change of the scene file or layer data format):
//   VELMORA_UPDATE_FIXTURES=1 velmora_tests --gtest_filter='StackedSceneFixture.*'
// then run the layer_data_node scenario, and read the difference before committing it.
#include "core/SkinLayer.h"
#include "core/SkinLayerData.h"
#include "core/SkinLayerManager.h"

#include <host/application/Application.h>
#include <host/plugins/Plugins.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPluginData.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxData.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path SCENE_FILE =
    fs::path(VELMORA_SOURCE_DIR) / "tests" / "scenarios" / "layer_data_node.data" / "stacked.ma";
constexpr unsigned int TUBE_VERTICES = 42; // 8 around x 5 rings, and the two cap centres

// The tube, its joints, skin cluster and data node, as layer_data_node.mel makes them.
const char* const SCENE_COMMANDS[] = {
    R"(polyCylinder -r 0.5 -h 4 -sx 8 -sy 4 -n "tube")",
    "select -cl",
    R"(joint -p 0 -2 0 -n "root")",
    R"(joint -p 0 2 0 -n "tip")",
    R"(skinCluster -mi 2 -n "tubeSkin" root tip tube)",
    R"(createNode vlm2SkinLayerData -n "tubeLayers")",
    "connectAttr tubeSkin.message tubeLayers.skinCluster",
};

struct LayerState {
    std::string name;
    bool enabled;
    float opacity;
};

const std::vector<LayerState> STACK = {{"base", true, 1.0f}, {"detail", false, 0.25f}};

// The stack held in the scene, built with the plug-in's own layer code.
void buildStack(SkinLayerManager& manager) {
    manager.setMeshVertCount(TUBE_VERTICES);
    for (const LayerState& state : STACK) {
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        layer->name = state.name;
        layer->setEnabled(state.enabled);
        layer->setOpacity(state.opacity);
    }
}

MPlug layerDataPlug() {
    MSelectionList list;
    MObject node;
    EXPECT_TRUE(list.add("tubeLayers"));
    EXPECT_TRUE(list.getDependNode(0, node));
    return MFnDependencyNode(node).findPlug("layerData", true);
}

// Hands the stack to the data node as opening a binary scene does: a value of the plug-in's data type
// read from the stack's stored bytes, set on "layerData".
void setStoredStack(SkinLayerManager& manager) {
    SkinLayerData value;
    value.setValue(manager);
    std::ostringstream stored;
    ASSERT_TRUE(value.writeBinary(stored));
    const std::string bytes = stored.str();
    std::istringstream in(bytes);
    MFnPluginData data;
    MStatus status;
    const MObject object = data.create(SkinLayerData::id, &status);
    ASSERT_TRUE(status);
    ASSERT_TRUE(data.data()->readBinary(in, static_cast<unsigned int>(bytes.size())));
    ASSERT_TRUE(layerDataPlug().setValue(object));
}

// The stack the data node hands out, decoded into `manager` by the plug-in's reader of stored data.
void getStoredStack(SkinLayerManager& manager) {
    MFnPluginData data(layerDataPlug().asMObject());
    std::ostringstream stored;
    ASSERT_NE(data.data(), nullptr);
    ASSERT_TRUE(data.data()->writeBinary(stored));
    const std::string bytes = stored.str();
    std::istringstream in(bytes);
    SkinLayerData value;
    ASSERT_TRUE(value.readBinary(in, static_cast<unsigned int>(bytes.size())));
    value.setValue(manager);
}

void expectStack(const SkinLayerManager& manager) {
    EXPECT_EQ(manager.getMeshVertCount(), TUBE_VERTICES);
    const std::vector<SkinLayer*>& layers = manager.getRootLayer()->getChildren();
    ASSERT_EQ(layers.size(), STACK.size());
    for (size_t i = 0; i < STACK.size(); i++) {
        SCOPED_TRACE(STACK[i].name);
        EXPECT_EQ(layers[i]->name, STACK[i].name);
        EXPECT_EQ(layers[i]->isEnabled(), STACK[i].enabled);
        EXPECT_EQ(layers[i]->getOpacity(), STACK[i].opacity);
        EXPECT_TRUE(layers[i]->getChildren().empty());
        EXPECT_FALSE(layers[i]->influenceWeightList.isInitialized());
        EXPECT_FALSE(layers[i]->maskWeights.isInitialized());
        EXPECT_FALSE(layers[i]->dqWeights.isInitialized());
    }
}

class StackedSceneFixture : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        const fs::path plugin = fs::read_symlink("/proc/self/exe").parent_path() / "velmora2.so";
        ASSERT_TRUE(host::PluginManager::instance().load(plugin.string()));
    }
    void TearDown() override {
        run("file -f -new");
        EXPECT_TRUE(host::PluginManager::instance().unload("velmora2"));
        app.reset();
        app.setConsoleEcho(true);
    }

    static void run(const std::string& command) {
        EXPECT_TRUE(MGlobal::executeCommand(MString(command.c_str()))) << command;
    }

    host::Application& app = host::Application::instance();
};

TEST_F(StackedSceneFixture, TheCommittedSceneOpensIntoTheStackAndCanBeMadeAgain) {
    for (const char* command : SCENE_COMMANDS) {
        run(command);
    }
    SkinLayerManager built;
    buildStack(built);
    setStoredStack(built);
    // The data node took the stack and hands the same one back.
    SkinLayerManager handedBack;
    getStoredStack(handedBack);
    expectStack(handedBack);

    if (const char* update = std::getenv("VELMORA_UPDATE_FIXTURES");
        update != nullptr && std::string(update) == "1") {
        run("file -rename \"" + SCENE_FILE.string() + "\"");
        run(R"(file -save -type "mayaAscii")");
    }

    ASSERT_TRUE(fs::is_regular_file(SCENE_FILE)) << SCENE_FILE;
    run("file -f -open \"" + SCENE_FILE.string() + "\"");
    SkinLayerManager opened;
    getStoredStack(opened);
    expectStack(opened);
    for (const host::LogEntry& entry : app.logEntries()) {
        EXPECT_NE(entry.kind, host::MessageKind::Error) << entry.text;
    }
}

} // namespace
