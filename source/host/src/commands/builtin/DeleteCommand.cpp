// delete [OBJECTS]: deletes nodes with their DAG descendants and connections (the selection when no
// object is named). Deleted nodes leave the selection; undo brings back the very nodes, their names,
// values, connections and the selection.
#include "SceneCommands.h"

#include <host/commands/Commands.h>
#include <maya/MDagPath.h>
#include <maya/MSyntax.h>

#include <algorithm>
#include <memory>

namespace host::commands {
namespace {

class DeleteCommand : public JournaledCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.setObjectType(MSyntax::kStringObjects);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        const std::vector<std::string> names = arguments.objectNames();
        MSelectionList list;
        if (names.empty()) {
            list = activeSelection();
        } else {
            std::string failed;
            if (!resolveObjects(names, list, failed)) {
                return noObjectMatches(failed);
            }
        }
        std::vector<std::shared_ptr<Node>> doomed;
        for (const MSelectionList::Item& item : list.items()) {
            if (!item.component.isNull()) {
                return fail("delete: deleting components is not supported", MStatus::kNotImplemented);
            }
            const std::shared_ptr<Node> node = nodeOf(item.node);
            if (node != nullptr && std::find(doomed.begin(), doomed.end(), node) == doomed.end()) {
                doomed.push_back(node);
            }
        }
        if (doomed.empty()) {
            return fail("delete: Not enough objects or values.", MStatus::kInvalidParameter);
        }
        // The selection lets go of what is deleted first, so that undo gives it back after the nodes.
        const MSelectionList selectedBefore = activeSelection();
        MSelectionList selectedAfter;
        for (const MSelectionList::Item& item : selectedBefore.items()) {
            const std::shared_ptr<Node> node = nodeOf(item.node);
            const bool goes =
                std::any_of(doomed.begin(), doomed.end(), [&](const std::shared_ptr<Node>& gone) {
                    return gone == node || (node != nullptr && gone->isDagAncestorOf(*node));
                });
            if (!goes) {
                if (item.isDag) {
                    selectedAfter.add(item.path, item.component);
                } else {
                    selectedAfter.add(item.node);
                }
            }
        }
        if (selectedAfter.length() != selectedBefore.length()) {
            changeSelection(journal_, selectedAfter);
        }
        for (const std::shared_ptr<Node>& node : doomed) {
            // An earlier item's subtree may already have taken this node with it.
            if (!node->inScene()) {
                continue;
            }
            status = scene().deleteNode(*node, &journal_);
            if (!status) {
                journal_.undo();
                return fail("delete: '" + node->name() + "' could not be deleted");
            }
        }
        return MStatus::kSuccess;
    }
};

} // namespace
} // namespace host::commands

using host::commands::DeleteCommand;
HOST_BUILTIN_COMMAND(delete, DeleteCommand);
