/*
 * Loads shared-library plug-ins, unloads them, and tracks what each one registered with the host.
 * load maps the library, files a Module in modules_ and runs its initialize entry point; unload
 * refuses while nodes of the plug-in exist, then runs the uninitialize entry point, removes what
 * is still registered and closes the module. During either call the plug-in sits on active_, so
 * active() tells whose code is running. Each Plugin's registrations list drives the clean-up, the
 * node check and the ownership lookups. Undo records, registrations and callbacks that lead into a
 * module have to go before closeModule unmaps it.
 */
#include <host/plugins/Plugins.h>


#include <host/commands/Commands.h>
#include <host/viewport/DrawRegistry.h>
#include <host/values/Events.h>
#include <host/graph/NodeRegistry.h>
#include <host/graph/Object.h>
#include <host/graph/Scene.h>

#include <maya/MGlobal.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

namespace host {

namespace {

using InitializeFunction = MStatus (*)(MObject);

// The MObject handed to initializePlugin and uninitializePlugin. It does not keep the plug-in alive:
// a plug-in that keeps the object past unloading finds it refers to nothing.
class PluginObject : public Object {
public:
    explicit PluginObject(std::weak_ptr<Plugin> plugin) : plugin_(std::move(plugin)) {}
    MFn::Type apiType() const override { return MFn::kPlugin; }
    std::shared_ptr<Plugin> plugin() const { return plugin_.lock(); }

private:
    std::weak_ptr<Plugin> plugin_;
};

// Through MGlobal, so that a command's failure names its statement.
void reportError(const std::string& text) {
    MGlobal::displayError(MString(text.c_str()));
}

void reportWarning(const std::string& text) {
    MGlobal::displayWarning(MString(text.c_str()));
}

bool isRegularFile(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts, while a directory or a
    // dangling link does not.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "dir/velmora2.so" -> "velmora2".
std::string pluginNameOf(const std::string& nameOrPath) {
    const std::size_t slash = nameOrPath.find_last_of('/');
    std::string file = slash == std::string::npos ? nameOrPath : nameOrPath.substr(slash + 1);
    // Only the last extension goes, so "a.b.so" gives "a.b". A dot in first place is kept, and a
    // path ending in a slash gives an empty name, which load rejects.
    const std::size_t dot = file.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        file.erase(dot);
    }
    return file;
}

// Splits the variable at colons and drops empty entries; an unset variable gives an empty list.
std::vector<std::string> searchPathFromEnvironment() {
    std::vector<std::string> directories;
    const char* value = std::getenv("VELMORA_PLUG_IN_PATH");
    if (value == nullptr) {
        return directories;
    }
    const std::string text = value;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        // find returns npos after the last colon, and min turns that into the text's size, so end
        // + 1 cannot wrap around. "a::b" gives "a" from 0 to 1, skips the empty piece at 2, takes
        // "b" from 3 to 4, and stops with begin at 5.
        const std::size_t end = std::min(text.find(':', begin), text.size());
        if (end > begin) {
            directories.push_back(text.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return directories;
}

std::string dlerrorText() {
    // Reading dlerror also clears it, so the pointer is fetched once and then tested; a second
    // call would return null.
    const char* text = ::dlerror();
    return text != nullptr ? text : "unknown error";
}

// Runs a plug-in entry point; an exception counts as a failure with its message.
MStatus callEntryPoint(InitializeFunction function, const MObject& object, std::string& error) {
    // No exception may leave here: load and unload pop active_ and reset the plug-in's flag in
    // plain statements after the call, and an exception passing through would skip them.
    try {
        const MStatus status = function(object);
        if (!status) {
            error = status.errorString().str();
        }
        return status;
    } catch (const std::exception& e) {
        error = std::string("exception: ") + e.what();
    } catch (...) {
        error = "unknown exception";
    }
    return MStatus::kFailure;
}

// Shapes are nodes too: both kinds are deregistered through deregisterNode, and existing nodes of
// either kind block unloading.
bool isNodeKind(PluginRegistration::Kind kind) {
    return kind == PluginRegistration::Kind::Node || kind == PluginRegistration::Kind::Shape;
}

} // namespace

// ---- PluginRegistration, Plugin ----

std::string PluginRegistration::describe() const {
    // The meaning of detail depends on the kind: for a context command it is the tool command,
    // which may be empty, and for a geometry override it is the second half of the key used in
    // DrawRegistry.
    switch (kind) {
    case Kind::Command:
        return "command " + name;
    case Kind::ContextCommand:
        return "context command " + name +
               (detail.empty() ? std::string() : " (tool command " + detail + ")");
    case Kind::Node:
        return "node " + name;
    case Kind::Shape:
        return "shape " + name;
    case Kind::Data:
        return "data " + name;
    case Kind::GeometryOverride:
        return "geometry override " + name + " (" + detail + ")";
    }
    return name;
}

void Plugin::record(PluginRegistration registration) {
    registrations.push_back(std::move(registration));
}

void Plugin::forget(PluginRegistration::Kind kind, const std::string& name) {
    // Searches from the newest entry back, so that of two equal entries the later one goes.
    for (auto it = registrations.rbegin(); it != registrations.rend(); ++it) {
        if (it->kind == kind && it->name == name) {
            // A reverse iterator's base() points one element past the one it refers to; stepping
            // on first makes base() land on the matched element itself, which is what erase needs.
            registrations.erase(std::next(it).base());
            return;
        }
    }
}

// The pointer leads into the registrations vector, so it holds only until the next record or
// forget on this plug-in.
const PluginRegistration* Plugin::findRegistration(PluginRegistration::Kind kind,
                                                   const std::string& name) const {
    for (const PluginRegistration& registration : registrations) {
        if (registration.kind == kind && registration.name == name) {
            return &registration;
        }
    }
    return nullptr;
}

const PluginRegistration* Plugin::findRegistration(PluginRegistration::Kind kind, const MTypeId& id) const {
    for (const PluginRegistration& registration : registrations) {
        if (registration.kind == kind && registration.id == id) {
            return &registration;
        }
    }
    return nullptr;
}

// ---- PluginManager ----

struct PluginManager::Module {
    // The reference that keeps the Plugin alive: PluginObject holds a weak one, and active_ stores
    // a raw pointer.
    std::shared_ptr<Plugin> plugin;
    // From dlopen; closeModule passes it to dlclose unless a registration could not be removed.
    void* handle = nullptr;
    // Looked up while loading, so a library without it is refused before its initialize function
    // runs.
    InitializeFunction uninitialize = nullptr;
    // Where the module is mapped: a function whose address has this base is the module's code.
    const void* base = nullptr;
};

PluginManager& PluginManager::instance() {
    // Built on the first call, which is also when the environment's search path is read. Later
    // changes to the variable have no effect; setSearchPath replaces the list.
    static PluginManager manager;
    return manager;
}

PluginManager::PluginManager() : searchPath_(searchPathFromEnvironment()) {}

// Modules still loaded at exit stay mapped: their registrations live in registries that are
// destroyed in no particular order relative to this one.
PluginManager::~PluginManager() = default;

std::string PluginManager::resolve(const std::string& nameOrPath, MStatus& status) const {
    status = MStatus::kSuccess;
    // Anything with a slash is taken as a path as it stands: no search and no added extension.
    if (nameOrPath.find('/') != std::string::npos) {
        if (isRegularFile(nameOrPath)) {
            return nameOrPath;
        }
        reportError("Cannot load plug-in: file '" + nameOrPath + "' not found");
        status = MStatus::kNotFound;
        return {};
    }
    // "velmora2" becomes "velmora2.so", and "velmora2.so" stays as it is. A bare ".so" is too
    // short to count as having the extension.
    const bool hasExtension =
        nameOrPath.size() > 3 && nameOrPath.compare(nameOrPath.size() - 3, 3, ".so") == 0;
    const std::string file = hasExtension ? nameOrPath : nameOrPath + ".so";
    for (const std::string& directory : searchPath_) {
        // The first directory with the file wins. The joined path has a slash in it, which keeps
        // dlopen from searching the system's library directories for a bare file name.
        const std::string candidate = directory + "/" + file;
        if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    std::string searched;
    for (const std::string& directory : searchPath_) {
        searched += (searched.empty() ? "" : ", ") + directory;
    }
    reportError("Cannot load plug-in '" + nameOrPath + "': no file '" + file + "' in the plug-in path (" +
                (searched.empty() ? std::string("empty") : searched) + ")");
    status = MStatus::kNotFound;
    return {};
}

// The pointer stays good while other plug-ins are loaded, because modules_ holds owning pointers
// and only those move when the vector grows. It ends when closeModule erases the module.
PluginManager::Module* PluginManager::findModule(const std::string& name) const {
    for (const auto& module : modules_) {
        if (module->plugin->info.name == name) {
            return module.get();
        }
    }
    return nullptr;
}

MStatus PluginManager::load(const std::string& nameOrPath, std::string* loadedName) {
    const std::string name = pluginNameOf(nameOrPath);
    // Written before anything can fail, so the caller gets the derived name even when loading does
    // not succeed, and also when the plug-in is already there.
    if (loadedName != nullptr) {
        *loadedName = name;
    }
    if (name.empty()) {
        reportError("Cannot load plug-in '" + nameOrPath + "': no plug-in name in it");
        return MStatus::kInvalidParameter;
    }
    // The name alone decides: with "a/velmora2.so" loaded, asking for "b/velmora2.so" succeeds
    // without opening the second file. A plug-in whose initialize function asks for itself again
    // ends up in the error below.
    if (const Module* module = findModule(name)) {
        if (module->plugin->initializing) {
            reportError("Cannot load plug-in '" + name + "': it is being loaded");
            return MStatus::kFailure;
        }
        return MStatus::kSuccess;
    }
    MStatus status;
    const std::string path = resolve(nameOrPath, status);
    if (!status) {
        return status;
    }

    ::dlerror();
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of in the middle of a
    // later call. RTLD_LOCAL keeps the plug-in's symbols from being used to resolve those of
    // libraries loaded after it.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        reportError("Cannot load plug-in '" + name + "': " + dlerrorText());
        return MStatus::kFailure;
    }
    auto initialize = reinterpret_cast<InitializeFunction>(::dlsym(handle, "initializePlugin"));
    auto uninitialize = reinterpret_cast<InitializeFunction>(::dlsym(handle, "uninitializePlugin"));
    if (initialize == nullptr || uninitialize == nullptr) {
        ::dlclose(handle);
        reportError("Cannot load plug-in '" + name + "' (" + path + "): it does not export " +
                    (initialize == nullptr ? "initializePlugin" : "uninitializePlugin"));
        return MStatus::kFailure;
    }

    auto module = std::make_unique<Module>();
    module->plugin = std::make_shared<Plugin>();
    module->plugin->info = PluginInfo{name, path, "Unknown", "Unknown", "Any"};
    module->handle = handle;
    module->uninitialize = uninitialize;
    Dl_info where{};
    // The load address of the library that holds initialize is kept, and removeCallbacks later
    // compares callback functions against it.
    if (::dladdr(reinterpret_cast<void*>(initialize), &where) != 0) {
        module->base = where.dli_fbase;
    }
    Plugin& plugin = *module->plugin;
    const MObject object(std::make_shared<PluginObject>(module->plugin));
    // Listed before its code runs, so that lookups by name or by registration already find it
    // during initialization. The local pointer is empty from here on, which is why the code goes
    // on with the plugin reference.
    modules_.push_back(std::move(module));

    plugin.initializing = true;
    // A stack, since an entry point may itself load or unload another plug-in; the one pushed last
    // is the one running.
    active_.push_back(&plugin);
    std::string error;
    status = callEntryPoint(initialize, object, error);
    active_.pop_back();
    plugin.initializing = false;
    if (status) {
        return MStatus::kSuccess;
    }

    reportError("Plug-in '" + name + "' failed to initialize" + (error.empty() ? "" : ": " + error) +
                "; its registrations are undone");
    // Whatever it ran may have left undo records made by its code.
    UndoQueue::instance().flush();
    bool clean = true;
    // Nothing is reported as a leftover here: a plug-in that failed half-way is expected to have
    // registrations standing. Only a failed removal is reported, and it clears the clean flag so
    // that the library stays mapped.
    removeRegistrations(plugin, false, clean);
    // The module is looked up again because the local pointer was moved into modules_. It must
    // still be there: unload refuses a plug-in that is initializing.
    removeCallbacks(*findModule(name), false);
    closeModule(name, clean);
    return MStatus::kFailure;
}

MStatus PluginManager::unload(const std::string& name, bool force) {
    // Goes through pluginNameOf, so the path or file name given to load works here as well.
    Module* module = findModule(pluginNameOf(name));
    if (module == nullptr) {
        reportError("Cannot unload plug-in '" + name + "': it is not loaded");
        return MStatus::kNotFound;
    }
    Plugin& plugin = *module->plugin;
    // A copy, because closeModule destroys the Plugin that holds the original while the name is
    // still in use.
    const std::string pluginName = plugin.info.name;
    // Stops a plug-in's own entry point from unloading the module it is running in.
    if (plugin.initializing || plugin.uninitializing) {
        reportError("Cannot unload plug-in '" + pluginName + "' while it is being loaded or unloaded");
        return MStatus::kFailure;
    }
    // Even -force keeps a plug-in whose nodes exist: their code goes away with the module.
    const std::vector<std::string> nodes = nodesOf(plugin);
    if (!nodes.empty()) {
        std::string list;
        for (const std::string& node : nodes) {
            list += (list.empty() ? "" : ", ") + node;
        }
        reportError("Cannot unload plug-in '" + pluginName + "': nodes of its types exist (" + list +
                    "); delete them first");
        return MStatus::kFailure;
    }
    // Undo records may hold commands, nodes and data made by the plug-in's code.
    UndoQueue::instance().flush();

    plugin.uninitializing = true;
    active_.push_back(&plugin);
    std::string error;
    // A new object around the same Plugin; it need not be the one that the initialize function was
    // given.
    const MObject object(std::make_shared<PluginObject>(module->plugin));
    const MStatus status = callEntryPoint(module->uninitialize, object, error);
    active_.pop_back();
    plugin.uninitializing = false;
    // Without force the plug-in stays listed and mapped, and unload can be tried again. With force
    // the failure becomes a warning and the clean-up below goes ahead.
    if (!status) {
        const std::string why = error.empty() ? std::string() : ": " + error;
        if (!force) {
            reportError("Plug-in '" + pluginName + "' failed to uninitialize" + why +
                        "; it stays loaded (unloadPlugin -force unloads it all the same)");
            return MStatus::kFailure;
        }
        reportWarning("Plug-in '" + pluginName + "' failed to uninitialize" + why + "; unloading it anyway");
    }

    bool clean = true;
    // C++ does not fix which of the two calls runs first, but both are done before the module is
    // closed, and clean has its final value by then.
    const int leftovers = removeRegistrations(plugin, true, clean) + removeCallbacks(*module, true);
    closeModule(pluginName, clean);
    // The plug-in is gone either way. Without -force, a failure tells the caller that it did not clean
    // up after itself; with it, the caller asked for the plug-in to go whatever state it was in.
    return leftovers > 0 && !force ? MStatus::kFailure : MStatus::kSuccess;
}

// Names the nodes in the current scene whose type this plug-in registered, matching by type name.
std::vector<std::string> PluginManager::nodesOf(const Plugin& plugin) const {
    std::vector<std::string> names;
    for (const auto& node : currentScene().nodes()) {
        const std::string& typeName = node->type().name;
        for (const PluginRegistration& registration : plugin.registrations) {
            if (isNodeKind(registration.kind) && registration.name == typeName) {
                names.push_back(node->name());
                // Lists a node once, even if two registrations carry its type's name.
                break;
            }
        }
    }
    return names;
}

int PluginManager::removeRegistrations(Plugin& plugin, bool reportLeftovers, bool& clean) {
    int leftovers = 0;
    // Works from the newest registration to the oldest. Each entry is copied and popped before it
    // is handled, so the loop ends even when a removal fails.
    while (!plugin.registrations.empty()) {
        const PluginRegistration registration = plugin.registrations.back();
        plugin.registrations.pop_back();
        // An entry that the registries no longer know needs no work and does not count as a
        // leftover.
        if (!isRegistered(registration)) {
            continue;
        }
        ++leftovers;
        if (reportLeftovers) {
            reportError("Plug-in '" + plugin.info.name + "' left " + registration.describe() +
                        " registered when it was unloaded; the host removed it");
        }
        if (!deregister(registration)) {
            reportError("Cannot remove " + registration.describe() + " of plug-in '" + plugin.info.name +
                        "'; the module stays in memory");
            clean = false;
        }
    }
    return leftovers;
}

int PluginManager::removeCallbacks(const Module& module, bool reportLeftovers) {
    // Without a base address no callback can be matched to the module, so none is touched.
    if (module.base == nullptr) {
        return 0;
    }
    int leftovers = 0;
    for (const EventCallback& callback : eventCallbacks()) {
        Dl_info where{};
        // dladdr tells which library a callback's function lies in. One that belongs to the host
        // or to another plug-in has a different base and is left alone.
        if (::dladdr(reinterpret_cast<void*>(callback.function), &where) == 0 ||
            where.dli_fbase != module.base) {
            continue;
        }
        ++leftovers;
        if (reportLeftovers) {
            reportError("Plug-in '" + module.plugin->info.name + "' left a callback on " +
                        callback.eventName + " registered when it was unloaded; the host removed it");
        }
        MMessage::removeCallback(callback.id);
    }
    return leftovers;
}

bool PluginManager::isRegistered(const PluginRegistration& registration) const {
    switch (registration.kind) {
    case PluginRegistration::Kind::Command:
        return CommandRegistry::instance().contains(registration.name);
    case PluginRegistration::Kind::ContextCommand:
        // True while either the context command or its tool command remains, so that deregister
        // gets to remove a half that was left behind.
        return CommandRegistry::instance().contains(registration.name) ||
               (!registration.detail.empty() && CommandRegistry::instance().contains(registration.detail));
    case PluginRegistration::Kind::Node:
    case PluginRegistration::Kind::Shape:
        return NodeRegistry::instance().find(registration.id) != nullptr;
    case PluginRegistration::Kind::Data:
        return NodeRegistry::instance().findDataType(registration.id) != nullptr;
    case PluginRegistration::Kind::GeometryOverride:
        return DrawRegistry::instance().hasGeometryOverride(registration.name, registration.detail);
    }
    return false;
}

// Removes one entry from the registry for its kind; false means that the registry refused, and the
// caller then keeps the module mapped.
bool PluginManager::deregister(const PluginRegistration& registration) {
    CommandRegistry& commands = CommandRegistry::instance();
    switch (registration.kind) {
    case PluginRegistration::Kind::Command:
        return commands.remove(registration.name).statusCode() == MStatus::kSuccess;
    case PluginRegistration::Kind::ContextCommand: {
        bool removed = true;
        if (commands.contains(registration.name)) {
            removed = commands.remove(registration.name).statusCode() == MStatus::kSuccess;
        }
        if (!registration.detail.empty() && commands.contains(registration.detail)) {
            // remove stands before && so that it runs even if the first removal failed. The result
            // is true only if no attempted removal failed.
            removed = commands.remove(registration.detail).statusCode() == MStatus::kSuccess && removed;
        }
        return removed;
    }
    case PluginRegistration::Kind::Node:
    case PluginRegistration::Kind::Shape:
        // A creator is a function pointer supplied for the type, so it must not outlast the
        // registration it belongs to.
        shapeUiCreators_.erase(registration.name);
        return NodeRegistry::instance().deregisterNode(registration.id).statusCode() == MStatus::kSuccess;
    case PluginRegistration::Kind::Data:
        return NodeRegistry::instance().deregisterDataType(registration.id).statusCode() == MStatus::kSuccess;
    case PluginRegistration::Kind::GeometryOverride:
        return DrawRegistry::instance()
                   .removeGeometryOverride(registration.name, registration.detail)
                   .statusCode() == MStatus::kSuccess;
    }
    return false;
}

void PluginManager::closeModule(const std::string& name, bool unmap) {
    const auto found = std::find_if(modules_.begin(), modules_.end(),
                                    [&](const auto& module) { return module->plugin->info.name == name; });
    if (found == modules_.end()) {
        return;
    }
    // A module whose registrations could not all be removed stays mapped: the host still holds
    // pointers into its code.
    if (unmap) {
        ::dlclose((*found)->handle);
    }
    // Destroys the Module and with it the owning reference to the Plugin. References, pointers and
    // PluginInfo addresses taken from it end here.
    modules_.erase(found);
}

// A plug-in that is still initializing does not count as loaded, although findModule sees it. One
// that is uninitializing still counts.
bool PluginManager::isLoaded(const std::string& name) const {
    const Module* module = findModule(pluginNameOf(name));
    return module != nullptr && !module->plugin->initializing;
}

// Unlike isLoaded, this also finds a plug-in that is still initializing; pluginInfo asks isLoaded
// first for that reason. The pointer is good until the plug-in is unloaded.
const PluginInfo* PluginManager::find(const std::string& name) const {
    const Module* module = findModule(pluginNameOf(name));
    return module != nullptr ? &module->plugin->info : nullptr;
}

// Returns copies in the order of loading, which stay usable after a plug-in is unloaded.
std::vector<PluginInfo> PluginManager::loaded() const {
    std::vector<PluginInfo> infos;
    for (const auto& module : modules_) {
        if (!module->plugin->initializing) {
            infos.push_back(module->plugin->info);
        }
    }
    return infos;
}

// Takes effect with the next resolve; plug-ins already loaded are not affected.
void PluginManager::setSearchPath(std::vector<std::string> directories) {
    searchPath_ = std::move(directories);
}

// Gives the owning plug-in's name, or an empty string when no loaded plug-in registered a node or
// shape type of that name.
std::string PluginManager::ownerOfNodeType(const std::string& typeName) const {
    for (const auto& module : modules_) {
        for (const PluginRegistration& registration : module->plugin->registrations) {
            if (isNodeKind(registration.kind) && registration.name == typeName) {
                return module->plugin->info.name;
            }
        }
    }
    return {};
}

std::string PluginManager::ownerOfDataType(const std::string& typeName) const {
    for (const auto& module : modules_) {
        if (module->plugin->findRegistration(PluginRegistration::Kind::Data, typeName) != nullptr) {
            return module->plugin->info.name;
        }
    }
    return {};
}

// An unknown plug-in gives an empty list, the same as one with no registrations.
std::vector<std::string> PluginManager::registrationsOf(const std::string& name) const {
    std::vector<std::string> entries;
    if (const Module* module = findModule(pluginNameOf(name))) {
        for (const PluginRegistration& registration : module->plugin->registrations) {
            entries.push_back(registration.describe());
        }
    }
    return entries;
}

Plugin* PluginManager::pluginOf(const MObject& object) {
    const auto* pluginObject = dynamic_cast<const PluginObject*>(object.object().get());
    if (pluginObject == nullptr) {
        return nullptr;
    }
    // The module holds the plug-in; the object only observes it.
    return pluginObject->plugin().get();
}

// Null when no entry point is running; with nested loads, the innermost plug-in.
Plugin* PluginManager::active() const {
    return active_.empty() ? nullptr : active_.back();
}

// Drops the bookkeeping entry only and leaves the registries alone. The caller need not know the
// owner: the first module with a match loses its newest matching entry.
void PluginManager::forgetRegistration(PluginRegistration::Kind kind, const std::string& name) {
    for (const auto& module : modules_) {
        if (module->plugin->findRegistration(kind, name) != nullptr) {
            module->plugin->forget(kind, name);
            return;
        }
    }
}

MCreatorFunction PluginManager::shapeUiCreator(const std::string& typeName) const {
    const auto found = shapeUiCreators_.find(typeName);
    return found != shapeUiCreators_.end() ? found->second : nullptr;
}

// Null removes the entry, so a null from shapeUiCreator has the single meaning that no creator is
// set.
void PluginManager::setShapeUiCreator(const std::string& typeName, MCreatorFunction creator) {
    if (creator == nullptr) {
        shapeUiCreators_.erase(typeName);
    } else {
        shapeUiCreators_[typeName] = creator;
    }
}

} // namespace host
