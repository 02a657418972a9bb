// The scene of the vlm2Tools tests: two skinned cylinders with layer data nodes, vlm2Tools registered
// with the host's command engine as the plug-in registers it, and helpers that run commands and read
// back the error they showed.
#pragma once

#include "core/SkinLayer.h"
#include "core/SkinLayerData.h"
#include "core/SkinLayerManager.h"
#include "core/pluginHooks.h"
#include "core/tools/ToolsCommand.h"
#include "core/transfer/ReferenceMeshHolder.h"
#include "core/vmSkinLayerDataNode.h"

#include "core/pluginTypesFixture.h"
#include "core/skinnedMeshFixture.h"

#include <host/commands/CommandEngine.h>
#include <host/commands/CommandRegistry.h>
#include <host/graph/NodeRegistry.h>
#include <host/values/MessageLog.h>
#include <maya/MFnDependencyNode.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// The JSON text as a quoted script string.
inline std::string quoted(const std::string& json) {
    std::string text = "\"";
    for (const char c : json) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    return text + "\"";
}

inline std::vector<std::string> topLevelNames(const SkinLayerManager& manager) {
    std::vector<std::string> names;
    for (const SkinLayer* layer : manager.getRootLayer()->getChildren()) {
        names.push_back(layer->name);
    }
    return names;
}

// Two bound cylinders, "source" (layers "base" and "detail") and "target" (layer "own"), each with a
// layer data node, and vlm2Tools registered with the host as the plug-in registers it.
class ToolsCommandTest : public SkinnedCylinderTest {
protected:
    void SetUp() override {
        registerLayerDataTypes();
        ASSERT_TRUE(host::CommandRegistry::instance().add(ToolsCommand::COMMAND_NAME, ToolsCommand::creator,
                                                          ToolsCommand::syntaxCreator, "velmoraTests"));
        ReferenceMeshHolder::instance.clear();
        SkinnedCylinderTest::SetUp();
        sourceMesh = MFnDependencyNode(transform).name().str();
        source = &attachDataNode(MFnDependencyNode(cluster).name().str(), "sourceLayers", transform);
        bindCylinder();
        targetMesh = MFnDependencyNode(transform).name().str();
        target = &attachDataNode(MFnDependencyNode(cluster).name().str(), "targetLayers", transform);

        addLayer(*source, "base");
        addLayer(*source, "detail");
        addLayer(*target, "own");
        folder = std::filesystem::temp_directory_path() / ("velmoraToolsCommand" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }

    void TearDown() override {
        // Queued commands hold tools that point into the stacks: they go before the scene does.
        host::CommandEngine::instance().reset();
        ReferenceMeshHolder::instance.clear();
        SkinnedCylinderTest::TearDown();
        EXPECT_TRUE(host::CommandRegistry::instance().remove(ToolsCommand::COMMAND_NAME));
        unregisterLayerDataTypes();
        std::filesystem::remove_all(folder);
    }

    SkinLayerManager& attachDataNode(const std::string& skin, const std::string& node, const MObject& mesh) {
        ok("createNode vlm2SkinLayerData -n " + node);
        ok("connectAttr " + skin + ".message " + node + ".skinCluster");
        SkinLayerManager* manager = SkinLayerManager::findManager(mesh);
        EXPECT_NE(manager, nullptr);
        return *manager;
    }

    static void addLayer(SkinLayerManager& manager, const std::string& name) {
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(manager.getRootLayer(), LAYER_POSITION_LAST);
        layer->name = name;
    }

    Outcome run(const std::string& text) { return runStatement(app, text); }

    host::CommandResult ok(const std::string& text) {
        const Outcome outcome = run(text);
        EXPECT_TRUE(outcome.status) << text << ": " << outcome.error;
        return outcome.result;
    }

    Outcome tools(const std::string& json) { return run("vlm2Tools " + quoted(json)); }

    std::string transferDocument(const std::string& from) {
        return R"({"tool": "transfer", "target": ")" + targetMesh + R"(", "source": ")" + from +
               R"(", "influencesMapping": [0, 0, 1, 1, 2, 2]})";
    }

    std::string filePath(const char* name) const { return (folder / name).string(); }

    std::string sourceMesh, targetMesh;
    SkinLayerManager* source = nullptr;
    SkinLayerManager* target = nullptr;
    std::filesystem::path folder;
};
