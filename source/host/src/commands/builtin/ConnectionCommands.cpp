// connectAttr, disconnectAttr, isConnected and listConnections.
//   connectAttr SRC DST [-f] [-na]       an already-connected destination fails unless -force, which
//                                        first breaks the old connection; -nextAvailable picks the
//                                        first free element of an array destination.
//   disconnectAttr SRC DST
//   isConnected SRC DST                  whether SRC feeds DST directly.
//   listConnections NODE_OR_PLUG [-s B] [-d B] [-p B] [-c B] [-t TYPE] [-sh B]
//                                        the nodes (or with -plugs the plugs) at the other end of the
//                                        connections; -connections puts each own plug before its
//                                        partner. Sources first, then destinations.
#include "SceneCommands.h"

#include <host/commands/Commands.h>
#include <host/graph/NodeRegistry.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

namespace host::commands {
namespace {

// Both nodes and both paths have to match. Two nodes joined through other plugs, or through a
// parent of one of these plugs, do not count.
bool isDirectConnection(const Connection& connection, const PlugRef& source, const PlugRef& destination) {
    return connection.source == source.node && connection.sourcePath == source.path &&
           connection.destination == destination.node && connection.destinationPath == destination.path;
}

// Whether SRC feeds DST directly (not through a connection to an ancestor of DST).
bool directlyConnected(const PlugRef& source, const PlugRef& destination) {
    // The lookup can also return a connection that ends at an ancestor of the destination. With
    // A.translate feeding B.translate, asking about B.translateX finds that connection, and the
    // exact comparison then rejects it.
    const Connection* existing = destination.node->incomingCovering(destination.path);
    return existing != nullptr && isDirectConnection(*existing, source, destination);
}

// The syntax of a command of two plugs, SRC and DST, with its own flags.
MSyntax plugPairSyntax(MSyntax syntax) {
    // The minimum and maximum of 2 make parsing fail for any other number of names, which is what
    // lets doIt index names[0] and names[1] unchecked. The syntax is taken by value, so flags
    // added by the caller are kept.
    syntax.setObjectType(MSyntax::kStringObjects, 2, 2);
    return syntax;
}

// A command on a source and a destination plug: its arguments are parsed and both plugs resolved
// (failing with the name that matches nothing) before its own work.
template <typename CommandBase> class PlugPairCommand : public CommandBase {
public:
    MStatus doIt(const MArgList& args) override {
        MStatus status;
        // The this-> is needed because syntax() comes from a base class that depends on the
        // template parameter, where an unqualified name would not be looked up.
        const ArgumentReader arguments(this->syntax(), args, &status);
        if (!status) {
            return status;
        }
        const std::vector<std::string> names = arguments.objectNames();
        PlugRef source;
        PlugRef destination;
        std::string error;
        // The source is resolved first and the test stops at the first failure, so when both names
        // are wrong the error is about the source.
        if (!resolvePlug(names[0], source, error) || !resolvePlug(names[1], destination, error)) {
            return fail(error, MStatus::kInvalidParameter);
        }
        return doItOn(arguments, source, destination);
    }

protected:
    // Called once per doIt, after both plugs are resolved. The plugs are passed as non-const
    // references so that a command may adjust them, as connectAttr does when it picks an array
    // element.
    virtual MStatus doItOn(const ArgumentReader& arguments, PlugRef& source, PlugRef& destination) = 0;
};

// Picks the destination element, checks the attributes, breaks an old connection if allowed, then
// connects. Both scene changes are recorded in journal_, so a failure in the second one also takes
// back the first.
class ConnectAttrCommand : public PlugPairCommand<JournaledCommand> {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-f", "-force");
        syntax.addFlag("-na", "-nextAvailable");
        syntax.addFlag("-l", "-lock", MSyntax::kBoolean);
        return plugPairSyntax(syntax);
    }

protected:
    MStatus doItOn(const ArgumentReader& arguments, PlugRef& source, PlugRef& destination) override {
        MStatus status;
        if (arguments.isFlagSet("-nextAvailable") && destination.path.isArray() &&
            destination.path.ancestorsResolved()) {
            // This has to come before the names are built and the existing connection is looked
            // up, since both must refer to the chosen element and not to the array as a whole.
            // Without -nextAvailable the destination stays as it was named.
            destination.path.indices.back() = nextFreeIndex(destination);
        }
        const std::string sourceName = plugName(source);
        const std::string destinationName = plugName(destination);
        // Checked before anything is changed, so a refusal here leaves an existing connection in
        // place even with -force.
        if (!destination.path.attribute->writable || !destination.path.attribute->connectable ||
            !source.path.attribute->readable || !source.path.attribute->connectable) {
            return fail("connectAttr: cannot connect '" + sourceName + "' to '" + destinationName +
                            "': the source must be readable and the destination writable",
                        MStatus::kInvalidParameter);
        }
        if (const Connection* existing = destination.node->incomingCovering(destination.path)) {
            // Repeating an existing connection is a success with a warning, with or without
            // -force. Nothing is recorded in the journal and no result is set.
            if (isDirectConnection(*existing, source, destination)) {
                displayWarning(
                    MString("'" + sourceName + "' is already connected to '" + destinationName + "'."));
                return MStatus::kSuccess;
            }
            // The existing connection may end at an ancestor of the destination, so the message
            // names the source that was found. With -force that whole connection is broken:
            // connecting to translateX then replaces one that fed all of translate.
            if (!arguments.isFlagSet("-force")) {
                return fail("connectAttr: '" + destinationName + "' is already connected from '" +
                            existing->source->name() + "." + pathName(existing->sourcePath) +
                            "'; use -force to replace the connection.");
            }
            // Copied because existing points at the scene's own record, which the disconnect is
            // about to remove while it still needs the paths passed to it.
            const Connection old = *existing;
            status = scene().disconnect(*old.source, old.sourcePath, *old.destination, old.destinationPath,
                                        &journal_);
            if (!status) {
                journal_.undo();
                return fail("connectAttr: the connection to '" + destinationName + "' could not be broken");
            }
        }
        status = scene().connect(*source.node, source.path, *destination.node, destination.path, &journal_);
        if (!status) {
            // Also restores the connection that -force broke above, so a failed replacement leaves
            // the destination fed as before.
            journal_.undo();
            const std::string why = status.errorString().str();
            return fail("connectAttr: cannot connect '" + sourceName + "' to '" + destinationName + "'" +
                        (why.empty() ? std::string() : ": " + why));
        }
        setResult(MString("Connected " + sourceName + " to " + destinationName + "."));
        return MStatus::kSuccess;
    }

private:
    // The lowest logical index of the array with no incoming connection.
    static unsigned int nextFreeIndex(const PlugRef& plug) {
        // Works on a copy of the path and changes just its last index, leaving outer indices
        // alone. Gaps are filled first: with elements 0 and 2 connected, index 0 is rejected and 1
        // is returned. An element also counts as taken when a connection merely overlaps it.
        PlugPath element = plug.path;
        for (unsigned int index = 0;; ++index) {
            element.indices.back() = index;
            if (!plug.node->hasIncomingOverlapping(element)) {
                return index;
            }
        }
    }
};

class DisconnectAttrCommand : public PlugPairCommand<JournaledCommand> {
public:
    static MSyntax newSyntax() { return plugPairSyntax(MSyntax()); }

protected:
    MStatus doItOn(const ArgumentReader&, PlugRef& source, PlugRef& destination) override {
        // The pair must be connected directly. A child plug fed through its parent's connection is
        // refused here, so naming translateX cannot break a connection made to translate.
        if (!directlyConnected(source, destination)) {
            return fail("disconnectAttr: There is no connection from '" + plugName(source) + "' to '" +
                            plugName(destination) + "' to disconnect.",
                        MStatus::kInvalidParameter);
        }
        const MStatus status =
            scene().disconnect(*source.node, source.path, *destination.node, destination.path, &journal_);
        if (!status) {
            journal_.undo();
            return fail("disconnectAttr: the connection could not be broken");
        }
        return MStatus::kSuccess;
    }
};

// Derives from MPxCommand and not from JournaledCommand because it only reads the graph and has
// nothing to undo.
class IsConnectedCommand : public PlugPairCommand<MPxCommand> {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-iuc", "-ignoreUnitConversion");
        return plugPairSyntax(syntax);
    }

protected:
    MStatus doItOn(const ArgumentReader&, PlugRef& source, PlugRef& destination) override {
        setResult(directlyConnected(source, destination));
        return MStatus::kSuccess;
    }
};

// Finds one node, optionally narrowed to one of its plugs, and walks its incoming and then its
// outgoing connections. Entries are not merged: a node reached through two connections is listed
// twice.
class ListConnectionsCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-s", "-source", MSyntax::kBoolean);
        syntax.addFlag("-d", "-destination", MSyntax::kBoolean);
        syntax.addFlag("-p", "-plugs", MSyntax::kBoolean);
        syntax.addFlag("-c", "-connections", MSyntax::kBoolean);
        syntax.addFlag("-t", "-type", MSyntax::kString);
        syntax.addFlag("-sh", "-shapes", MSyntax::kBoolean);
        syntax.addFlag("-scn", "-skipConversionNodes", MSyntax::kBoolean);
        syntax.setObjectType(MSyntax::kStringObjects, 0, 1);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        // Both directions are on unless switched off, so "-source 0" leaves just the destinations.
        // Switching both off gives no result.
        const bool sources = flag(arguments, "-source", true);
        const bool destinations = flag(arguments, "-destination", true);
        const bool plugs = flag(arguments, "-plugs", false);
        const bool pairs = flag(arguments, "-connections", false);
        std::string typeName;
        if (arguments.isFlagSet("-type")) {
            typeName = arguments.flagArgumentString("-type", 0).str();
            // Checked before the search so that a mistyped type is an error and cannot be mistaken
            // for a node without connections.
            if (NodeRegistry::instance().find(typeName) == nullptr) {
                return fail("Unknown object type: " + typeName, MStatus::kInvalidParameter);
            }
        }

        std::vector<std::string> names = arguments.objectNames();
        if (names.empty()) {
            const MSelectionList selected = activeSelection();
            if (selected.isEmpty()) {
                return fail("listConnections: name a node or plug, or select one",
                            MStatus::kInvalidParameter);
            }
            // Only the first selected item is used, and it stands for its whole node.
            names.push_back(nodeOf(selected.items().front().node)->name());
        }
        // A node name is tried first and a plug name second. For a node, plug.node stays null,
        // which the filter below takes as "every plug of the node".
        Node* node = findNode(names.front());
        PlugRef plug;
        if (node == nullptr) {
            std::string error;
            if (!resolvePlug(names.front(), plug, error)) {
                return fail(error, MStatus::kInvalidParameter);
            }
            node = plug.node;
        }
        // For a named plug, connections at or below it pass, so asking about translate also
        // reports one that ends at translateX.
        const auto within = [&](const PlugPath& path) {
            return plug.node == nullptr || pathContains(plug.path, path);
        };

        MStringArray result;
        const auto add = [&](Node& own, const PlugPath& ownPath, Node& other, const PlugPath& otherPath) {
            // The type test applies to the node at the other end, and isA lets derived types
            // through. It comes before both appends so that a filtered connection cannot leave an
            // own plug without its partner.
            if (!typeName.empty() && !other.type().isA(typeName)) {
                return;
            }
            // Pairs are flattened into one array: two connections give own, other, own, other. The
            // own side is always written as a plug, while -plugs affects just the other side.
            if (pairs) {
                result.append(MString(own.name() + "." + pathName(ownPath)));
            }
            result.append(MString(plugs ? other.name() + "." + pathName(otherPath) : other.name()));
        };
        if (sources) {
            for (const Connection& connection : node->incoming()) {
                if (within(connection.destinationPath)) {
                    add(*node, connection.destinationPath, *connection.source, connection.sourcePath);
                }
            }
        }
        // A connection from the node to itself is in both lists, so it is reported twice when both
        // directions are on.
        if (destinations) {
            for (const Connection& connection : node->outgoing()) {
                if (within(connection.sourcePath)) {
                    add(*node, connection.sourcePath, *connection.destination, connection.destinationPath);
                }
            }
        }
        // The host returns nothing, not an empty array, when there is no connection.
        if (result.length() > 0) {
            setResult(result);
        }
        return MStatus::kSuccess;
    }

private:
    // A flag that was not given takes the default, so "-plugs 0" and leaving out -plugs mean the
    // same.
    static bool flag(const ArgumentReader& arguments, const char* name, bool byDefault) {
        return arguments.isFlagSet(name) ? arguments.flagArgumentBool(name, 0) : byDefault;
    }
};

} // namespace
} // namespace host::commands

using host::commands::ConnectAttrCommand;
using host::commands::DisconnectAttrCommand;
using host::commands::IsConnectedCommand;
using host::commands::ListConnectionsCommand;
HOST_BUILTIN_COMMAND(connectAttr, ConnectAttrCommand);
HOST_BUILTIN_COMMAND(disconnectAttr, DisconnectAttrCommand);
HOST_BUILTIN_COMMAND(isConnected, IsConnectedCommand);
HOST_BUILTIN_COMMAND(listConnections, ListConnectionsCommand);
