// The plug-in's entry points. Loading registers the plug-in's elements one by one, each leaving its
// deregistration on PluginApi's stack, then installs the plug-in's hooks; unloading runs that stack
// backwards and clears the hooks. A load that fails gives back everything it set up.
#include "core/PluginApi.h"
#include "core/SkinLayerData.h"
#include "core/StatusException.h"
#include "core/entryPoint.h"
#include "core/hotkeyCommand.h"
#include "core/paintcontext/BrushHandlerCmd.h"
#include "core/paintcontext/MeshDisplayNode.h"
#include "core/paintcontext/PaintContext.h"
#include "core/paintcontext/PaintContextToolCommand.h"
#include "core/paintcontext/PaintSettingsCommand.h"
#include "core/pluginHooks.h"
#include "core/tools/ToolsCommand.h"
#include "core/vmSkinLayerCmd.h"
#include "core/vmSkinLayerDataNode.h"

#include <maya/MDrawRegistry.h>
#include <maya/MFnPlugin.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MThreadPool.h>

#define VELMORA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#if defined(__clang__)
// The host finds the entry points by their unmangled names and calls them as the C++ functions they are, so
// their MStatus result, which C could not return, is what the host API asks for.
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

namespace {

const char* const VENDOR = "Velmora";

// What a load sets up besides its registrations: the plug-in's use of the host thread pool, its hooks
// and its deregistration stack. A load that fails gives all of it back, because the host undoes a failed
// load itself (the registrations included) and never calls uninitializePlugin for it.
class LoadInProgress {
public:
    LoadInProgress() { CHECK_STATUS("failed to init thread pool", MThreadPool::init()); }
    ~LoadInProgress() {
        if (!succeeded) {
            PluginHooks::clear();
            PluginApi::forgetAll();
            MThreadPool::release();
        }
    }
    LoadInProgress(const LoadInProgress&) = delete;
    LoadInProgress& operator=(const LoadInProgress&) = delete;

    // Everything stays until uninitializePlugin takes it away.
    void succeed() { succeeded = true; }

private:
    bool succeeded = false;
};

void registerPlugin(MObject& object) {
    MStatus status;
    MFnPlugin plugin(object, VENDOR, VELMORA_VERSION, "Any", &status);
    CHECK_STATUS("failed to create plugin", status);

    LoadInProgress load;
    // Commands, tool context, display shape and draw override register here, in that order, before the
    // data type.
    PluginApi::registerCommand<vmSkinLayerCmd>(plugin);
    PluginApi::registerCommand<ToolsCommand>(plugin);
    PluginApi::registerCommand<PaintSettingsCommand::Cmd>(plugin);
    PluginApi::registerCommand<HotkeyCommand::Cmd>(plugin);
    PluginApi::registerCommand<BrushHandlerCmd>(plugin);
    CHECK_STATUS("failed to register paint context",
                 plugin.registerContextCommand(PaintContextCommand::COMMAND_NAME, PaintContextCommand::creator,
                                               PaintContextToolCommand::NAME, PaintContextToolCommand::creator));
    PluginApi::addUnregisterFunc(plugin, PaintContextCommand::COMMAND_NAME, [](MFnPlugin& each) {
        return each.deregisterContextCommand(PaintContextCommand::COMMAND_NAME, PaintContextToolCommand::NAME);
    });

    CHECK_STATUS("failed to register layer color display node",
                 plugin.registerShape(MeshDisplayNode::NODENAME, MeshDisplayNode::NODEID, MeshDisplayNode::creator,
                                      MeshDisplayNode::initialize, MeshDisplayNodeUI::creator,
                                      &MeshDisplayNode::kDrawDbClassification));
    PluginApi::addDeregisterNode<MeshDisplayNode>(plugin);
    CHECK_STATUS("Unable to register boxLocator geometry override.",
                 MHWRender::MDrawRegistry::registerGeometryOverrideCreator(MeshDisplayNode::kDrawDbClassification,
                                                                           MeshDisplayNode::DRAW_REGISTRANT_ID,
                                                                           MeshDisplayDrawOverride::creator));
    PluginApi::addUnregisterFunc(plugin, "vlm2MeshDisplay geometry override", [](MFnPlugin&) {
        return MHWRender::MDrawRegistry::deregisterGeometryOverrideCreator(MeshDisplayNode::kDrawDbClassification,
                                                                           MeshDisplayNode::DRAW_REGISTRANT_ID);
    });

    CHECK_STATUS("failed to register skin layer data type",
                 plugin.registerData(SkinLayerData::typeName, SkinLayerData::id, SkinLayerData::creator));
    PluginApi::addUnregisterFunc(plugin, SkinLayerData::typeName.asChar(),
                                 [](MFnPlugin& each) { return each.deregisterData(SkinLayerData::id); });

    CHECK_STATUS("failed to register layer data node",
                 plugin.registerNode(vmSkinLayerDataNode::NODENAME, vmSkinLayerDataNode::NODEID,
                                     vmSkinLayerDataNode::creator, vmSkinLayerDataNode::initialize));
    PluginApi::addDeregisterNode<vmSkinLayerDataNode>(plugin);

    PluginHooks::install();
    load.succeed();
}

} // namespace

VELMORA_PLUGIN_EXPORT MStatus initializePlugin(MObject object) {
    return runEntryPoint("loading the plug-in", [&] { registerPlugin(object); });
}

VELMORA_PLUGIN_EXPORT MStatus uninitializePlugin(MObject object) {
    return runEntryPoint("unloading the plug-in", [&] {
        MFnPlugin plugin(object, "Unknown", "Unknown", "Any");
        // A failing deregistration throws: the plug-in stays loaded with what is left on the stack, its
        // hooks and its thread pool use, so that a later unload can finish the job.
        PluginApi::unregisterAll(plugin);
        // A scripted stroke still in progress points into layer stacks that are going away.
        BrushHandlerCmd::resetSharedStroke();
        PluginHooks::clear();
        MThreadPool::release();
    });
}
