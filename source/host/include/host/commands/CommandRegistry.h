// The registry of command names: built-in commands and those plug-ins register.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MPxCommand.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>
#include <maya/MTypes.h>

#include <map>
#include <string>
#include <vector>

namespace host {

class HOST_EXPORT CommandRegistry {
public:
    struct Entry {
        std::string name;
        // Makes the command object (an MPxCommand, as the plug-in API's creators return void*).
        MCreatorFunction creator = nullptr;
        // Null for a command without a syntax.
        MCreateSyntaxFunction syntaxCreator = nullptr;
        // "" for built-in commands, otherwise the plug-in's name.
        std::string owner;
    };

    static CommandRegistry& instance();

    CommandRegistry(const CommandRegistry&) = delete;
    CommandRegistry& operator=(const CommandRegistry&) = delete;

    // Fails (with the error logged) for an empty name, a null creator or a name already registered.
    MStatus add(const std::string& name, MCreatorFunction creator, MCreateSyntaxFunction syntaxCreator,
                const std::string& owner);
    MStatus remove(const std::string& name);
    bool contains(const std::string& name) const;
    // A copy of the entry; false when there is none.
    bool find(const std::string& name, Entry& entry) const;
    std::vector<std::string> ownedBy(const std::string& owner) const;
    // Every registered name, sorted.
    std::vector<std::string> names() const;

private:
    CommandRegistry();
    ~CommandRegistry();

    std::map<std::string, Entry> entries_;
};

// Registers a built-in command class while the host library loads. The class has a public default
// constructor and a static `MSyntax newSyntax()` (or use HOST_BUILTIN_COMMAND_WITHOUT_SYNTAX for a
// command that reads its MArgList itself).
struct HOST_EXPORT BuiltinCommandRegistration {
    BuiltinCommandRegistration(const char* name, MCreatorFunction creator,
                               MCreateSyntaxFunction syntaxCreator);
};

#define HOST_BUILTIN_COMMAND(name, Class)                                                                    \
    static const ::host::BuiltinCommandRegistration hostBuiltinCommand_##name(                               \
        #name, []() -> void* { return static_cast<MPxCommand*>(new Class); }, &Class::newSyntax)

#define HOST_BUILTIN_COMMAND_WITHOUT_SYNTAX(name, Class)                                                     \
    static const ::host::BuiltinCommandRegistration hostBuiltinCommand_##name(                               \
        #name, []() -> void* { return static_cast<MPxCommand*>(new Class); }, nullptr)

} // namespace host
