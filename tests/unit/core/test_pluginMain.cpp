// The plug-in module as the host sees it: what loading registers, that unloading takes all of it away,
// and the deregistration stack that makes unloading the exact reverse of loading.
#include "core/PluginApi.h"

#include <host/application/Application.h>
#include <host/graph/NodeRegistry.h>
#include <host/plugins/Plugins.h>
#include <maya/MPxNode.h>
#include <maya/MThreadPool.h>
#include <maya/MTypeId.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// velmora2.so is built beside the test program.
std::string pluginPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velmora2.so").string();
}

TEST(PluginModule, LoadingRegistersTheCommandsThenTheDisplayShapeThenTheDataTypeThenTheNodeAndUnloadingRemovesThem) {
    host::Application& app = host::Application::instance();
    app.reset();
    host::PluginManager& plugins = host::PluginManager::instance();
    host::NodeRegistry& registry = host::NodeRegistry::instance();

    ASSERT_TRUE(plugins.load(pluginPath()));
    const host::PluginInfo* info = plugins.find("velmora2");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->vendor, "Velmora");
    EXPECT_EQ(
        plugins.registrationsOf("velmora2"),
        (std::vector<std::string>{"command vlm2Layers", "command vlm2Tools", "command vlm2PaintSettingsCmd",
                                  "command vlm2Hotkey", "command vlm2BrushHandlerCmd",
                                  "context command vlm2PaintContext (tool command vlm2PaintContextToolCommand)",
                                  "shape vlm2MeshDisplay",
                                  "geometry override drawdb/geometry/vlm2MeshDisplay (Velmora2)",
                                  "data vlm2SkinLayerDataStorage", "node vlm2SkinLayerData"}));
    EXPECT_NE(registry.find("vlm2MeshDisplay"), nullptr);
    EXPECT_NE(registry.find("vlm2SkinLayerData"), nullptr);
    EXPECT_NE(registry.findDataType("vlm2SkinLayerDataStorage"), nullptr);

    // The host checks that nothing is left behind: a clean unload succeeds.
    EXPECT_TRUE(plugins.unload("velmora2"));
    EXPECT_FALSE(plugins.isLoaded("velmora2"));
    EXPECT_EQ(registry.find("vlm2SkinLayerData"), nullptr);
    EXPECT_EQ(registry.find("vlm2MeshDisplay"), nullptr);
    EXPECT_EQ(registry.findDataType("vlm2SkinLayerDataStorage"), nullptr);

    // It loads again after an unload.
    ASSERT_TRUE(plugins.load(pluginPath()));
    EXPECT_TRUE(plugins.unload("velmora2"));
    app.reset();
}

TEST(PluginModule, AFailedLoadGivesBackTheThreadPoolAndALaterLoadStartsClean) {
    host::Application& app = host::Application::instance();
    app.reset();
    app.setConsoleEcho(false);
    host::PluginManager& plugins = host::PluginManager::instance();
    host::NodeRegistry& registry = host::NodeRegistry::instance();
    ASSERT_FALSE(MThreadPool::isInitialized());

    // Another type holding the data node's id makes the last registration fail, after the thread pool
    // and the data type.
    const MTypeId dataNodeId(0x115A84);
    ASSERT_TRUE(registry.registerPluginNode(
        "velmoraIdTaken", dataNodeId, []() -> void* { return nullptr; }, nullptr, MPxNode::kDependNode));
    EXPECT_FALSE(plugins.load(pluginPath()));
    EXPECT_FALSE(plugins.isLoaded("velmora2"));
    EXPECT_FALSE(MThreadPool::isInitialized());
    EXPECT_EQ(registry.findDataType("vlm2SkinLayerDataStorage"), nullptr);

    // Once the id is free the plug-in loads, and unloads cleanly: nothing of the failed load is left
    // to deregister.
    ASSERT_TRUE(registry.deregisterNode(dataNodeId));
    ASSERT_TRUE(plugins.load(pluginPath()));
    EXPECT_TRUE(MThreadPool::isInitialized());
    EXPECT_TRUE(plugins.unload("velmora2"));
    EXPECT_FALSE(MThreadPool::isInitialized());
    app.setConsoleEcho(true);
    app.reset();
}

// The deregistration stack with entries that record their calls (and fail on request).
class DeregistrationStackTest : public testing::Test {
protected:
    void SetUp() override { PluginApi::registeredElements.clear(); }
    void TearDown() override { PluginApi::registeredElements.clear(); }

    void push(const char* name, MStatus result = MStatus::kSuccess) {
        PluginApi::addUnregisterFunc(plugin, name, [this, name, result](MFnPlugin&) {
            calls.push_back(name);
            return result;
        });
    }

    std::vector<std::string> remainingNames() const {
        std::vector<std::string> names;
        for (const PluginApi::UnregisterFunc& each : PluginApi::registeredElements) {
            names.push_back(each.name);
        }
        return names;
    }

    MFnPlugin plugin;
    std::vector<std::string> calls;
};

TEST_F(DeregistrationStackTest, UnregistersInReverseOrderOfRegistration) {
    for (const char* name : {"vlm2Layers", "vlm2Tools", "vlm2SkinLayerDataStorage", "vlm2SkinLayerData"}) {
        push(name);
    }
    PluginApi::unregisterAll(plugin);
    EXPECT_EQ(calls, (std::vector<std::string>{"vlm2SkinLayerData", "vlm2SkinLayerDataStorage", "vlm2Tools",
                                               "vlm2Layers"}));
    EXPECT_TRUE(PluginApi::registeredElements.empty());
}

TEST_F(DeregistrationStackTest, FailingDeregistrationStopsAndKeepsItAndWhatCameBefore) {
    push("first");
    push("stuck", MStatus::kFailure);
    push("last");
    try {
        PluginApi::unregisterAll(plugin);
        FAIL() << "a failing deregistration must throw";
    } catch (const StatusException& error) {
        EXPECT_EQ(error.getMessage(), MString("failed to unregister stuck"));
        EXPECT_EQ(error.getStatus().statusCode(), MStatus::kFailure);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"last", "stuck"}));
    EXPECT_EQ(remainingNames(), (std::vector<std::string>{"first", "stuck"}));

    // Once the element can go, a later unload finishes the job.
    PluginApi::registeredElements.back().func = [this](MFnPlugin&) {
        calls.push_back("stuck again");
        return MStatus(MStatus::kSuccess);
    };
    PluginApi::unregisterAll(plugin);
    EXPECT_TRUE(PluginApi::registeredElements.empty());
    EXPECT_EQ(calls.back(), "first");
}

// A command that the host refuses is not pushed, and what came before stays.
struct RefusedCommand {
    static inline const char* const COMMAND_NAME = "vlm2Refused";
    static void* creator() { return nullptr; }
    static MSyntax syntaxCreator() { return MSyntax(); }
};

TEST_F(DeregistrationStackTest, RegistrationFailureThrowsAndLeavesEarlierEntries) {
    push("earlier");
    // A function set without a plug-in object: the host refuses every registration through it.
    try {
        PluginApi::registerCommand<RefusedCommand>(plugin);
        FAIL() << "a failing registration must throw";
    } catch (const StatusException& error) {
        EXPECT_EQ(error.getMessage(), MString("failed to register vlm2Refused"));
    }
    EXPECT_EQ(remainingNames(), (std::vector<std::string>{"earlier"}));
}

} // namespace
