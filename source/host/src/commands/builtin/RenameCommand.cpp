// rename [OLD] NEW: renames a node (the first selected one when OLD is left out); a name in use gets
// a number, and the result is the name applied.
#include "SceneCommands.h"

#include <host/commands/Commands.h>
#include <maya/MSyntax.h>

namespace host::commands {
namespace {

// Picks the node and checks the new name, then leaves the change to Scene::renameNode, which gets
// the journal. The inherited undoIt and redoIt work from that journal, so a rename made without it
// could not be undone.
class RenameCommand : public JournaledCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-is", "-ignoreShape");
        syntax.addFlag("-uid", "-uuid");
        syntax.setObjectType(MSyntax::kStringObjects, 1, 2);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        const std::vector<std::string> names = arguments.objectNames();
        Node* node = nullptr;
        // objectNames flattens array arguments, so this counts strings rather than arguments.
        if (names.size() == 2) {
            node = findNode(names[0]);
            if (node == nullptr) {
                return noObjectMatches(names[0]);
            }
        } else {
            const MSelectionList selected = activeSelection();
            if (selected.isEmpty()) {
                return fail("rename: nothing is selected to rename", MStatus::kInvalidParameter);
            }
            // Only the first selected item counts. If it is a component, the node it belongs to is
            // renamed.
            node = nodeOf(selected.items().front().node).get();
        }
        // The new name comes last in both forms: "rename a b" and "rename b" both give "b".
        const std::string& newName = names.back();
        if (!Scene::isValidName(newName)) {
            return fail("rename: '" + newName + "' is not a valid name", MStatus::kInvalidParameter);
        }
        std::string applied;
        // applied receives the name the node really got, which can differ from newName, so the
        // result is taken from it.
        status = scene().renameNode(*node, newName, &journal_, &applied);
        if (!status) {
            return fail("rename: '" + node->name() + "' could not be renamed");
        }
        setResult(MString(applied));
        return MStatus::kSuccess;
    }
};

} // namespace
} // namespace host::commands

using host::commands::RenameCommand;
HOST_BUILTIN_COMMAND(rename, RenameCommand);
