// setAttr PLUG VALUE... [-type TYPE]: sets a plug from command text, read by the scene files' value
// reader: numbers, booleans and enum indices, numeric tuples (with or without -type "double3"),
// -type "matrix" (16 numbers, row by row), -type "string", -type "mesh" and plug-in data types.
// Array elements are named by logical index ("skinCluster1.weightList[3].weights[0]") and made when
// missing. -lock, -keyable, -channelBox and -size are accepted; this host keeps no lock or keyable
// state, and a value given with them is still set.
#include "SceneCommands.h"

#include <host/values/ArgToken.h>
#include <host/commands/Commands.h>
#include <host/commands/ValueText.h>
#include <maya/MSyntax.h>

namespace host::commands {
namespace {

class SetAttrCommand : public JournaledCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-typ", "-type", MSyntax::kString);
        syntax.addFlag("-l", "-lock", MSyntax::kBoolean);
        syntax.addFlag("-k", "-keyable", MSyntax::kBoolean);
        syntax.addFlag("-cb", "-channelBox", MSyntax::kBoolean);
        syntax.addFlag("-s", "-size", MSyntax::kUnsigned);
        syntax.addFlag("-ca", "-caching", MSyntax::kBoolean);
        syntax.setObjectType(MSyntax::kStringObjects, 1);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        const MArgList& tokens = arguments.objectTokens();
        const std::string plugText = tokens.token(0)->text;
        PlugRef plug;
        std::string error;
        if (!resolvePlug(plugText, plug, error)) {
            return fail(error, MStatus::kInvalidParameter);
        }
        const std::string name = plugName(plug);
        const Attribute& attribute = *plug.path.attribute;
        const bool onlyFlags =
            tokens.length() == 1 && (arguments.isFlagSet("-lock") || arguments.isFlagSet("-keyable") ||
                                     arguments.isFlagSet("-channelBox") || arguments.isFlagSet("-size") ||
                                     arguments.isFlagSet("-caching"));
        if (onlyFlags) {
            return MStatus::kSuccess;
        }
        if (!plug.path.ancestorsResolved() || plug.path.isArray()) {
            return fail("setAttr: '" + name + "' is an array; set its elements by index ('" + name + "[0]')",
                        MStatus::kInvalidParameter);
        }
        if (!attribute.writable) {
            return fail("setAttr: The attribute '" + name + "' is not writable.", MStatus::kInvalidParameter);
        }
        if (plug.node->hasIncomingOverlapping(plug.path)) {
            return fail("setAttr: The attribute '" + name +
                        "' is locked or connected and cannot be modified.");
        }
        const std::string typeName =
            arguments.isFlagSet("-type") ? arguments.flagArgumentString("-type", 0).str() : std::string();
        Value value;
        if (tokens.length() < 2) {
            return fail("setAttr: no value given for '" + name + "'", MStatus::kInvalidParameter);
        }
        if (!parseSetAttrValue(attribute, typeName, tokens, 1, value, error)) {
            return fail("setAttr: " + name + ": " + error, MStatus::kInvalidParameter);
        }
        status = scene().setValue(*plug.node, plug.path, value, &journal_);
        if (!status) {
            journal_.undo();
            return fail("setAttr: '" + name + "' could not be set: " + status.errorString().str());
        }
        return MStatus::kSuccess;
    }
};

} // namespace
} // namespace host::commands

using host::commands::SetAttrCommand;
HOST_BUILTIN_COMMAND(setAttr, SetAttrCommand);
