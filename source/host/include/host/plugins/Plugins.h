// Plug-in modules: loading them (dlopen, initializePlugin), what each one registered through
// MFnPlugin, and unloading them (uninitializePlugin, then a check that nothing it registered is left
// behind, since the code of whatever is left would be unmapped with the module).
#pragma once

#include <host/values/HostExport.h>

#include <maya/MObject.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>
#include <maya/MTypes.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

struct PluginInfo {
    std::string name;   // the file name without directory and extension: "velmora2"
    std::string path;   // the file that was opened
    std::string vendor; // as given to MFnPlugin during initializePlugin
    std::string version;
    std::string apiVersion; // the host API version the plug-in asked for
};

// One thing a plug-in registered. Unloading checks these against the host's registries.
struct PluginRegistration {
    enum class Kind { Command, ContextCommand, Node, Shape, Data, GeometryOverride };
    Kind kind = Kind::Command;
    // Command, context command, node type or data type name; the draw classification of a geometry
    // override creator.
    std::string name;
    // Node and data types.
    MTypeId id;
    // The tool command of a context command; the registrant id of a geometry override creator.
    std::string detail;

    // "command vlm2Layers", "node vlm2SkinLayerData", ...
    std::string describe() const;
};

// A plug-in module that is loaded or being loaded.
class HOST_EXPORT Plugin {
public:
    PluginInfo info;
    // initializePlugin is running: MFnPlugin may set the vendor and versions.
    bool initializing = false;
    // uninitializePlugin is running.
    bool uninitializing = false;
    // In the order they were made.
    std::vector<PluginRegistration> registrations;

    // Records a registration that the host's registry accepted.
    void record(PluginRegistration registration);
    // Forgets the last registration of that kind and name (deregistration went through).
    void forget(PluginRegistration::Kind kind, const std::string& name);
    const PluginRegistration* findRegistration(PluginRegistration::Kind kind, const std::string& name) const;
    const PluginRegistration* findRegistration(PluginRegistration::Kind kind, const MTypeId& id) const;
};

class HOST_EXPORT PluginManager {
public:
    static PluginManager& instance();

    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // A path (anything with a '/') opens that file; a bare name, with or without ".so", is looked up
    // in the search path's directories in order. Loading a plug-in that is loaded succeeds and does
    // nothing. `loadedName` receives the plug-in's name. Errors go to the application log.
    MStatus load(const std::string& nameOrPath, std::string* loadedName = nullptr);
    // Refuses while nodes of the plug-in's types exist in the scene, with or without `force` (their
    // code would go with the module). Flushes the undo queue first: queued commands and undo records
    // may hold objects whose code lives in the module. Then uninitializePlugin runs; whatever it left
    // registered is reported as an error and removed, and the unload fails (the plug-in is unloaded
    // all the same). A failing uninitializePlugin keeps the plug-in loaded; with `force` it is
    // unloaded anyway, its leftovers are removed and reported, and the unload succeeds.
    MStatus unload(const std::string& name, bool force = false);
    bool isLoaded(const std::string& name) const;
    const PluginInfo* find(const std::string& name) const;
    // In load order.
    std::vector<PluginInfo> loaded() const;

    void setSearchPath(std::vector<std::string> directories);
    const std::vector<std::string>& searchPath() const { return searchPath_; }

    // The plug-in that registered a node type or a data type; "" for built-in and unknown types.
    std::string ownerOfNodeType(const std::string& typeName) const;
    std::string ownerOfDataType(const std::string& typeName) const;
    // What a loaded plug-in has registered, one readable entry each ("command vlm2Layers").
    std::vector<std::string> registrationsOf(const std::string& name) const;

    // ---- host side, for MFnPlugin and MDrawRegistry ----
    // The plug-in an MObject handed to initializePlugin / uninitializePlugin refers to; null when
    // the object is not a plug-in object or the plug-in is gone.
    static Plugin* pluginOf(const MObject& object);
    // The plug-in whose initializePlugin or uninitializePlugin is running (the innermost one), or
    // null. Registrations made outside MFnPlugin (MDrawRegistry) are recorded against it.
    Plugin* active() const;
    // Forgets a registration of that kind and name in whichever plug-in recorded it.
    void forgetRegistration(PluginRegistration::Kind kind, const std::string& name);
    // The UI creator recorded with a plug-in shape type (null for other types).
    MCreatorFunction shapeUiCreator(const std::string& typeName) const;
    // A null creator removes the entry.
    void setShapeUiCreator(const std::string& typeName, MCreatorFunction creator);

private:
    struct Module;

    PluginManager();
    ~PluginManager();

    std::string resolve(const std::string& nameOrPath, MStatus& status) const;
    Module* findModule(const std::string& name) const;
    // Names of the scene's nodes whose type the plug-in registered.
    std::vector<std::string> nodesOf(const Plugin& plugin) const;
    // Removes what the plug-in still has registered, last first. With `reportLeftovers` each removal
    // is reported as an error (after uninitializePlugin, anything left is the plug-in's fault).
    // Returns how many were still registered; `clean` is false when one could not be removed.
    int removeRegistrations(Plugin& plugin, bool reportLeftovers, bool& clean);
    // Removes event callbacks whose function is in the module's code (they would call into unmapped
    // memory); returns how many there were.
    int removeCallbacks(const Module& module, bool reportLeftovers);
    bool isRegistered(const PluginRegistration& registration) const;
    bool deregister(const PluginRegistration& registration);
    // Forgets the module, closing it when `unmap`.
    void closeModule(const std::string& name, bool unmap);

    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<Plugin*> active_;
    std::vector<std::string> searchPath_;
    std::map<std::string, MCreatorFunction> shapeUiCreators_;
};

} // namespace host
