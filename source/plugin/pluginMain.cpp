// The plug-in's entry points. Loading registers the plug-in's elements one by one, each leaving its
// deregistration on PluginApi's stack; unloading runs that stack backwards, so a load that failed
// halfway is still undone completely by the unload that follows.
#include "core/PluginApi.h"
#include "core/SkinLayerData.h"
#include "core/StatusException.h"
#include "core/vmSkinLayerDataNode.h"

#include <maya/MFnPlugin.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MThreadPool.h>

#include <exception>

#define VELMORA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#if defined(__clang__)
// The host finds the entry points by their unmangled names and calls them as the C++ functions they are, so
// their MStatus result, which C could not return, is what the host API asks for.
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

namespace {

const char* const VENDOR = "Velmora";

// Holds the plug-in's use of the host thread pool while loading: a load that fails afterwards gives the
// use back, because the host undoes a failed load itself and never calls uninitializePlugin for it.
class ThreadPoolUse {
public:
    ThreadPoolUse() { CHECK_STATUS("failed to init thread pool", MThreadPool::init()); }
    ~ThreadPoolUse() {
        if (!kept) {
            MThreadPool::release();
        }
    }
    ThreadPoolUse(const ThreadPoolUse&) = delete;
    ThreadPoolUse& operator=(const ThreadPoolUse&) = delete;

    // The load succeeded: the use lasts until uninitializePlugin releases it.
    void keep() { kept = true; }

private:
    bool kept = false;
};

void registerPlugin(MObject& object) {
    MStatus status;
    MFnPlugin plugin(object, VENDOR, VELMORA_VERSION, "Any", &status);
    CHECK_STATUS("failed to create plugin", status);

    ThreadPoolUse threadPool;
    // Commands, tool context, display shape and draw override register here, in that order, before the
    // data type.

    CHECK_STATUS("failed to register skin layer data type",
                 plugin.registerData(SkinLayerData::typeName, SkinLayerData::id, SkinLayerData::creator));
    PluginApi::addUnregisterFunc(plugin, SkinLayerData::typeName.asChar(),
                                 [](MFnPlugin& each) { return each.deregisterData(SkinLayerData::id); });

    CHECK_STATUS("failed to register layer data node",
                 plugin.registerNode(vmSkinLayerDataNode::NODENAME, vmSkinLayerDataNode::NODEID,
                                     vmSkinLayerDataNode::creator, vmSkinLayerDataNode::initialize));
    PluginApi::addDeregisterNode<vmSkinLayerDataNode>(plugin);

    vmSkinLayerDataNode::installManagerLookup();
    threadPool.keep();
}

} // namespace

VELMORA_PLUGIN_EXPORT MStatus initializePlugin(MObject object) {
    try {
        registerPlugin(object);
        return MStatus::kSuccess;
    } catch (const StatusException& error) {
        error.getStatus().perror(error.getMessage());
        return error.getStatus();
    } catch (const std::exception& error) {
        return MStatus(MStatus::kFailure, error.what());
    }
}

VELMORA_PLUGIN_EXPORT MStatus uninitializePlugin(MObject object) {
    MFnPlugin plugin(object, "Unknown", "Unknown", "Any");
    try {
        PluginApi::unregisterAll(plugin);
    } catch (const StatusException& error) {
        // The plug-in stays loaded with what is left on the stack, so its stacks stay reachable.
        error.getStatus().perror("error deregistering command");
        return error.getStatus();
    }
    vmSkinLayerDataNode::removeManagerLookup();
    MThreadPool::release();
    return MStatus::kSuccess;
}
