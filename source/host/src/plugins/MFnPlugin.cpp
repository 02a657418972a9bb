/*
 * Connects a plug-in's calls on its function set to the host's registries for commands, node types
 * and data types. The attached object is resolved to its Plugin record on every call, and a call
 * that finds none is refused. Registering asks the registry first and notes the result in the
 * record only on success. Deregistering starts from the record instead, so a plug-in can take away
 * only what it registered itself. The constructor fills in the record's vendor and version
 * details, which the query methods at the end read back.
 */
#include <maya/MFnPlugin.h>

#include <host/values/MessageLog.h>
#include <host/commands/Commands.h>
#include <host/commands/ToolContexts.h>
#include <host/graph/NodeRegistry.h>
#include <host/plugins/Plugins.h>

#include <string>

using host::Plugin;
using host::PluginRegistration;
using Kind = host::PluginRegistration::Kind;

namespace {

Plugin* pluginOf(const MObject& object) {
    return host::PluginManager::pluginOf(object);
}

// Logs the text and returns it in the status too, so a refusal made here is visible even when the
// plug-in ignores the returned status. Failures that come back from a registry are passed on
// without going through here.
MStatus failure(const std::string& text, MStatus::MStatusCode code = MStatus::kFailure) {
    host::MessageLog::instance().add(host::MessageKind::Error, text);
    return MStatus(code, MString(text));
}

MStatus detached(const char* operation) {
    return failure(std::string("MFnPlugin::") + operation + ": the function set is not attached to a plug-in",
                   MStatus::kInvalidParameter);
}

// A null plugin gives an empty string and kInvalidParameter. The value is evaluated before this
// call, so callers must do their own null check while building it.
MString infoText(const Plugin* plugin, const std::string& value, MStatus* status) {
    if (status != nullptr) {
        *status = plugin != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter;
    }
    return MString(plugin != nullptr ? value : std::string());
}

// Cuts at the last slash: "/opt/plug/a.so" gives "/opt/plug", and a bare "a.so" gives ".".
std::string parentDirectory(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // A slash at position 0 is the root itself: "/a.so" must give "/", where substr(0, 0) would
    // give an empty string.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

// Attaches to the plug-in object. The status depends on whether a Plugin record was found, and
// null strings are replaced by "Unknown" or "Any".
MFnPlugin::MFnPlugin(MObject& plugin, const char* vendor, const char* version, const char* requiredApiVersion,
                     MStatus* status) {
    const MStatus attached = setObject(plugin);
    Plugin* record = pluginOf(object_);
    // An object that setObject accepts but that has no plug-in record is dropped again, leaving
    // the function set detached.
    if (attached && record == nullptr) {
        object_ = MObject();
    }
    // The details are written only while the record is marked as initializing, so a function set
    // constructed at another time, with other or default arguments, leaves them as they are.
    if (record != nullptr && record->initializing) {
        record->info.vendor = vendor != nullptr ? vendor : "Unknown";
        record->info.version = version != nullptr ? version : "Unknown";
        record->info.apiVersion = requiredApiVersion != nullptr ? requiredApiVersion : "Any";
    }
    if (status != nullptr) {
        *status = record != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter;
    }
}

MStatus MFnPlugin::registerCommand(const MString& commandName, MCreatorFunction creator,
                                   MCreateSyntaxFunction syntaxCreator) {
    Plugin* plugin = pluginOf(object_);
    if (plugin == nullptr) {
        return detached("registerCommand");
    }
    const MStatus status =
        host::CommandRegistry::instance().add(commandName.str(), creator, syntaxCreator, plugin->info.name);
    // A name the registry refused is not recorded; otherwise deregisterCommand would accept it and
    // remove a command this plug-in does not own.
    if (status) {
        plugin->record({Kind::Command, commandName.str(), MTypeId(), std::string()});
    }
    return status;
}

MStatus MFnPlugin::deregisterCommand(const MString& commandName) {
    Plugin* plugin = pluginOf(object_);
    if (plugin == nullptr) {
        return detached("deregisterCommand");
    }
    if (plugin->findRegistration(Kind::Command, commandName.str()) == nullptr) {
        return failure("Cannot deregister command '" + commandName.str() + "': plug-in '" +
                           plugin->info.name + "' did not register it",
                       MStatus::kInvalidParameter);
    }
    const MStatus status = host::CommandRegistry::instance().remove(commandName.str());
    // The entry stays on record when removal fails, so the plug-in can try again.
    if (status) {
        plugin->forget(Kind::Command, commandName.str());
    }
    return status;
}

// Adds the context command and, when toolCommandName is not empty, its tool command: either both
// end up registered or neither does. With an empty tool name, the tool creator and syntax are
// ignored.
MStatus MFnPlugin::registerContextCommand(const MString& commandName, MCreatorFunction creator,
                                          const MString& toolCommandName, MCreatorFunction toolCommandCreator,
                                          MCreateSyntaxFunction toolCommandSyntax) {
    Plugin* plugin = pluginOf(object_);
    if (plugin == nullptr) {
        return detached("registerContextCommand");
    }
    const std::string toolName = toolCommandName.str();
    // Checked before anything is added, so this refusal has nothing to undo.
    if (!toolName.empty() && toolCommandCreator == nullptr) {
        return failure("Cannot register context command '" + commandName.str() + "': tool command '" +
                           toolName + "' has no creator",
                       MStatus::kInvalidParameter);
    }
    host::CommandRegistry& commands = host::CommandRegistry::instance();
    // The context command makes its own context objects; it has no syntax of its own here.
    MStatus status = commands.add(commandName.str(), creator, nullptr, plugin->info.name);
    if (!status) {
        return status;
    }
    if (!toolName.empty()) {
        status = commands.add(toolName, toolCommandCreator, toolCommandSyntax, plugin->info.name);
        if (!status) {
            // Nothing has been recorded yet, so a context command left behind here could not be
            // removed through deregisterContextCommand.
            commands.remove(commandName.str());
            return status;
        }
    }
    // The tool name is kept as the entry's detail, which deregisterContextCommand compares with
    // its argument.
    plugin->record({Kind::ContextCommand, commandName.str(), MTypeId(), toolName});
    host::ToolContexts::instance().registerContextCommand(commandName.str(), toolName);
    return MStatus::kSuccess;
}

// Both names must match the registration; a context command registered without a tool command
// needs an empty tool name here.
MStatus MFnPlugin::deregisterContextCommand(const MString& commandName, const MString& toolCommandName) {
    Plugin* plugin = pluginOf(object_);
    if (plugin == nullptr) {
        return detached("deregisterContextCommand");
    }
    const PluginRegistration* registration =
        plugin->findRegistration(Kind::ContextCommand, commandName.str());
    if (registration == nullptr || registration->detail != toolCommandName.str()) {
        return failure("Cannot deregister context command '" + commandName.str() + "' with tool command '" +
                           toolCommandName.str() + "': plug-in '" + plugin->info.name +
                           "' did not register that pair",
                       MStatus::kInvalidParameter);
    }
    // Its contexts go first, while the module whose code they run is still loaded.
    host::ToolContexts::instance().deregisterContextCommand(commandName.str());
    host::CommandRegistry& commands = host::CommandRegistry::instance();
    MStatus status = commands.remove(commandName.str());
    // The tool command is removed even if removing the context command failed. The first failure
    // is the one returned: toolStatus replaces status only while status is still a success.
    if (!toolCommandName.str().empty()) {
        const MStatus toolStatus = commands.remove(toolCommandName.str());
        if (status) {
            status = toolStatus;
        }
    }
    // Forgotten whatever the two removals returned, unlike in the other deregister methods, so a
    // second call for the same pair is refused.
    plugin->forget(Kind::ContextCommand, commandName.str());
    return status;
}

MStatus MFnPlugin::registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creator,
                                MInitializeFunction initialize, MPxNode::Type type,
                                const MString* classification) {
    Plugin* plugin = pluginOf(object_);
    if (plugin == nullptr) {
        return detached("registerNode");
    }
    const MStatus status = host::NodeRegistry::instance().registerPluginNode(
        typeName, typeId, creator, initialize, type, classification);
    if (status) {
        // A surface shape registered this way is recorded as a Shape, just as registerShape does,
        // but gets no UI creator.
        const Kind kind = type == MPxNode::kSurfaceShape ? Kind::Shape : Kind::Node;
        plugin->record({kind, typeName.str(), typeId, std::string()});
    }
    return status;
}

MStatus MFnPlugin::registerShape(const MString& typeName, const MTypeId& typeId, MCreatorFunction creator,
                                 MInitializeFunction initialize, MCreatorFunction uiCreator,
                                 const MString* classification) {
    Plugin* plugin = pluginOf(object_);
    if (plugin == nullptr) {
        return detached("registerShape");
    }
    // Refused before the registry is touched, so no shape type is left without its UI creator.
    if (uiCreator == nullptr) {
        return failure("Cannot register shape '" + typeName.str() + "': it needs a UI creator",
                       MStatus::kInvalidParameter);
    }
    const MStatus status = host::NodeRegistry::instance().registerPluginNode(
        typeName, typeId, creator, initialize, MPxNode::kSurfaceShape, classification);
    if (status) {
        host::PluginManager::instance().setShapeUiCreator(typeName.str(), uiCreator);
        plugin->record({Kind::Shape, typeName.str(), typeId, std::string()});
    }
    return status;
}

// Serves both registerNode and registerShape: the id is looked up as a node first, then as a
// shape.
MStatus MFnPlugin::deregisterNode(const MTypeId& typeId) {
    Plugin* plugin = pluginOf(object_);
    if (plugin == nullptr) {
        return detached("deregisterNode");
    }
    const PluginRegistration* registration = plugin->findRegistration(Kind::Node, typeId);
    if (registration == nullptr) {
        registration = plugin->findRegistration(Kind::Shape, typeId);
    }
    if (registration == nullptr) {
        return failure("Cannot deregister node type " + std::to_string(typeId.id()) + ": plug-in '" +
                           plugin->info.name + "' did not register it",
                       MStatus::kInvalidParameter);
    }
    // Kind and name are copied because they are still needed after the registry call, and forget
    // must not be handed a name that lives in the entry it removes.
    const Kind kind = registration->kind;
    const std::string typeName = registration->name;
    const MStatus status = host::NodeRegistry::instance().deregisterNode(typeId);
    if (status) {
        // UI creators are stored by type name, not by id; passing null clears the one
        // registerShape set.
        host::PluginManager::instance().setShapeUiCreator(typeName, nullptr);
        plugin->forget(kind, typeName);
    }
    return status;
}

MStatus MFnPlugin::registerData(const MString& typeName, const MTypeId& typeId, MCreatorFunction creator,
                                MPxData::Type type) {
    Plugin* plugin = pluginOf(object_);
    if (plugin == nullptr) {
        return detached("registerData");
    }
    const MStatus status = host::NodeRegistry::instance().registerDataType(typeName, typeId, creator, type);
    if (status) {
        plugin->record({Kind::Data, typeName.str(), typeId, std::string()});
    }
    return status;
}

MStatus MFnPlugin::deregisterData(const MTypeId& typeId) {
    Plugin* plugin = pluginOf(object_);
    if (plugin == nullptr) {
        return detached("deregisterData");
    }
    // Data types are deregistered by id but forgotten by name, so the entry found here also
    // supplies the name.
    const PluginRegistration* registration = plugin->findRegistration(Kind::Data, typeId);
    if (registration == nullptr) {
        return failure("Cannot deregister data type " + std::to_string(typeId.id()) + ": plug-in '" +
                           plugin->info.name + "' did not register it",
                       MStatus::kInvalidParameter);
    }
    const std::string typeName = registration->name;
    const MStatus status = host::NodeRegistry::instance().deregisterDataType(typeId);
    if (status) {
        plugin->forget(Kind::Data, typeName);
    }
    return status;
}

MString MFnPlugin::name(MStatus* status) const {
    const Plugin* plugin = pluginOf(object_);
    return infoText(plugin, plugin != nullptr ? plugin->info.name : std::string(), status);
}

MString MFnPlugin::vendor(MStatus* status) const {
    const Plugin* plugin = pluginOf(object_);
    return infoText(plugin, plugin != nullptr ? plugin->info.vendor : std::string(), status);
}

MString MFnPlugin::version(MStatus* status) const {
    const Plugin* plugin = pluginOf(object_);
    return infoText(plugin, plugin != nullptr ? plugin->info.version : std::string(), status);
}

// Gives the API version the plug-in asked for in the constructor, not the host's own.
MString MFnPlugin::apiVersion(MStatus* status) const {
    const Plugin* plugin = pluginOf(object_);
    return infoText(plugin, plugin != nullptr ? plugin->info.apiVersion : std::string(), status);
}

// Gives the directory of the plug-in file, not the file itself. The null check stays outside
// parentDirectory, which would turn an empty path into ".".
MString MFnPlugin::loadPath(MStatus* status) const {
    const Plugin* plugin = pluginOf(object_);
    return infoText(plugin, plugin != nullptr ? parentDirectory(plugin->info.path) : std::string(), status);
}
