#include "core/pluginHooks.h"

#include "core/SkinLayerManager.h"
#include "core/SkinLayerPaintGlobals.h"
#include "core/flattener.h"
#include "core/transfer/ReferenceMeshHolder.h"
#include "core/transfer/transfer.h"
#include "core/vmSkinLayerDataNode.h"

#include <maya/MObject.h>

namespace PluginHooks {

void install() {
    SkinLayerManager::managerLookup = vmSkinLayerDataNode::findManagerOfSkinCluster;
    effectsUpdater = Transfer::updateEffectsInFlattening;
}

void clear() {
    SkinLayerManager::managerLookup = nullptr;
    effectsUpdater = nullptr;
    // No node of the type exists once the module unloads (the host refuses to unload while one does).
    vmSkinLayerDataNode::attrData = MObject();
    vmSkinLayerDataNode::attrInfluenceMappingOptions = MObject();
    vmSkinLayerDataNode::attrSkinCluster = MObject();
    // The imported reference mesh and its layers are host objects too: they must not outlive the module.
    ReferenceMeshHolder::instance.clear();
    // The palette is filled by the user interface after each load.
    SkinLayerPaintGlobals::clearPalette();
}

} // namespace PluginHooks
