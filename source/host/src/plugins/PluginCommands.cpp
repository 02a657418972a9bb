// loadPlugin, unloadPlugin and pluginInfo. Loading and unloading change what the host can run, so
// they are not undoable, and the undo queue does not reach across them.
#include <host/commands/Commands.h>
#include <host/plugins/Plugins.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <string>

namespace {

// The one object name of a command whose syntax asks for exactly one.
std::string firstObject(const MArgDatabase& arguments) {
    MStringArray objects;
    arguments.getObjects(objects);
    return objects.length() > 0 ? objects[0].str() : std::string();
}

// loadPlugin and unloadPlugin: one plug-in name and one switch.
MSyntax nameAndSwitchSyntax(const char* shortName, const char* longName) {
    MSyntax syntax;
    syntax.addFlag(shortName, longName);
    syntax.setObjectType(MSyntax::kStringObjects, 1, 1);
    return syntax;
}

// A command on one plug-in: its arguments parsed and the name they give read before its own work.
class PluginNameCommand : public MPxCommand {
public:
    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        return doItOn(arguments, firstObject(arguments));
    }

protected:
    virtual MStatus doItOn(const MArgDatabase& arguments, const std::string& name) = 0;
};

// loadPlugin [-quiet] NAME_OR_PATH: loads the plug-in; the result is its name. Loading a plug-in
// that is loaded succeeds with a warning, which -quiet leaves out.
class LoadPluginCommand : public PluginNameCommand {
public:
    static MSyntax newSyntax() { return nameAndSwitchSyntax("-qt", "-quiet"); }

protected:
    MStatus doItOn(const MArgDatabase& arguments, const std::string& nameOrPath) override {
        host::PluginManager& plugins = host::PluginManager::instance();
        std::string name;
        if (plugins.isLoaded(nameOrPath)) {
            if (!arguments.isFlagSet("-quiet")) {
                displayWarning(MString("Plug-in '") + nameOrPath.c_str() + "' is already loaded");
            }
            plugins.load(nameOrPath, &name);
            setResult(MString(name));
            return MStatus::kSuccess;
        }
        host::UndoQueue::instance().flush();
        const MStatus status = plugins.load(nameOrPath, &name);
        if (status) {
            setResult(MString(name));
        }
        return status;
    }
};

// unloadPlugin [-force] NAME: unloads the plug-in; the result is its name.
class UnloadPluginCommand : public PluginNameCommand {
public:
    static MSyntax newSyntax() { return nameAndSwitchSyntax("-f", "-force"); }

protected:
    MStatus doItOn(const MArgDatabase& arguments, const std::string& name) override {
        const MStatus status = host::PluginManager::instance().unload(name, arguments.isFlagSet("-force"));
        if (status) {
            setResult(MString(name));
        }
        return status;
    }
};

// pluginInfo -q -listPlugins: the loaded plug-ins' names. pluginInfo -q -loaded NAME: whether it is
// loaded. pluginInfo -q -vendor / -version / -path NAME: what the loaded plug-in says of itself.
class PluginInfoCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-ls", "-listPlugins");
        syntax.addFlag("-l", "-loaded");
        syntax.addFlag("-vd", "-vendor");
        syntax.addFlag("-v", "-version");
        syntax.addFlag("-p", "-path");
        syntax.enableQuery(true);
        syntax.setObjectType(MSyntax::kStringObjects, 0, 1);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        if (!arguments.isQuery()) {
            displayError(
                "pluginInfo: use -query with one of -listPlugins, -loaded, -vendor, -version, -path");
            return MStatus::kInvalidParameter;
        }
        host::PluginManager& plugins = host::PluginManager::instance();
        if (arguments.isFlagSet("-listPlugins")) {
            MStringArray names;
            for (const host::PluginInfo& info : plugins.loaded()) {
                names.append(MString(info.name));
            }
            setResult(names);
            return MStatus::kSuccess;
        }
        const std::string name = firstObject(arguments);
        if (name.empty()) {
            displayError("pluginInfo: name the plug-in");
            return MStatus::kInvalidParameter;
        }
        if (arguments.isFlagSet("-loaded")) {
            setResult(plugins.isLoaded(name));
            return MStatus::kSuccess;
        }
        const host::PluginInfo* info = plugins.isLoaded(name) ? plugins.find(name) : nullptr;
        if (info == nullptr) {
            displayError(MString("pluginInfo: plug-in '") + name.c_str() + "' is not loaded");
            return MStatus::kNotFound;
        }
        if (arguments.isFlagSet("-vendor")) {
            setResult(MString(info->vendor));
        } else if (arguments.isFlagSet("-version")) {
            setResult(MString(info->version));
        } else if (arguments.isFlagSet("-path")) {
            setResult(MString(info->path));
        } else {
            displayError("pluginInfo: query one of -listPlugins, -loaded, -vendor, -version, -path");
            return MStatus::kInvalidParameter;
        }
        return MStatus::kSuccess;
    }
};

} // namespace

HOST_BUILTIN_COMMAND(loadPlugin, LoadPluginCommand);
HOST_BUILTIN_COMMAND(unloadPlugin, UnloadPluginCommand);
HOST_BUILTIN_COMMAND(pluginInfo, PluginInfoCommand);
