// The process-wide hooks and handles the plug-in module sets, set and cleared in this one place: the
// module's initialisation installs them, its uninitialisation (or a failed initialisation, which the
// host undoes without calling uninitializePlugin) clears them, so nothing of one load reaches the next.
#pragma once

namespace PluginHooks {

// Sets SkinLayerManager::findManager's lookup (the layer data nodes' stacks) and the flattener's effects
// updater.
void install();

// Clears what install set, the data node type's attribute handles that registering the type set, the
// reference mesh imported from a file (ReferenceMeshHolder::instance) and the influence colour palette.
// Safe to call when nothing is installed.
void clear();

} // namespace PluginHooks
