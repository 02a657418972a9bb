// What the tests that use the plug-in's node and commands in-process share: registering the layer data
// type and node with the host as the plug-in does (with the plug-in's hooks) and taking them away again,
// and running a statement through the host's command engine while collecting the first error it showed.
#pragma once

#include "core/SkinLayerData.h"
#include "core/pluginHooks.h"
#include "core/vmSkinLayerDataNode.h"

#include <host/application/Application.h>
#include <host/commands/CommandEngine.h>
#include <host/graph/NodeRegistry.h>
#include <host/values/MessageLog.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>

#include <gtest/gtest.h>

#include <string>

inline void registerLayerDataTypes() {
    host::NodeRegistry& registry = host::NodeRegistry::instance();
    ASSERT_TRUE(registry.registerDataType(SkinLayerData::typeName, SkinLayerData::id, SkinLayerData::creator));
    ASSERT_TRUE(registry.registerPluginNode(vmSkinLayerDataNode::NODENAME, vmSkinLayerDataNode::NODEID,
                                            vmSkinLayerDataNode::creator, vmSkinLayerDataNode::initialize,
                                            MPxNode::kDependNode));
    PluginHooks::install();
}

inline void unregisterLayerDataTypes() {
    PluginHooks::clear();
    host::NodeRegistry& registry = host::NodeRegistry::instance();
    EXPECT_TRUE(registry.deregisterNode(vmSkinLayerDataNode::NODEID));
    EXPECT_TRUE(registry.deregisterDataType(SkinLayerData::id));
}

struct Outcome {
    MStatus status;
    host::CommandResult result;
    // The first error the statement showed; empty when it succeeded.
    std::string error;
};

inline Outcome runStatement(host::Application& app, const std::string& text) {
    app.clearLog();
    Outcome outcome;
    outcome.status = host::CommandEngine::instance().execute(text, &outcome.result, true);
    for (const host::LogEntry& entry : app.logEntries()) {
        if (entry.kind == host::MessageKind::Error && outcome.error.empty()) {
            outcome.error = entry.text;
        }
    }
    return outcome;
}
