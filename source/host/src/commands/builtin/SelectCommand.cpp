// select [-r | -add | -af | -d | -tgl] [-cl] [-ne] [OBJECTS]: changes the active selection. Objects are
// node names, DAG paths and component strings ("pCubeShape1.vtx[3:7]", "pCube1.f[0]"). A name that
// matches nothing fails the command before the selection changes. Every change fires
// SelectionChanged, and undo puts the previous selection back.
#include "SceneCommands.h"

#include <host/commands/Commands.h>
#include <maya/MSyntax.h>

namespace host::commands {
namespace {

class SelectCommand : public JournaledCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-r", "-replace");
        syntax.addFlag("-add", "-add");
        syntax.addFlag("-af", "-addFirst");
        syntax.addFlag("-d", "-deselect");
        syntax.addFlag("-tgl", "-toggle");
        syntax.addFlag("-cl", "-clear");
        syntax.addFlag("-ne", "-noExpand");
        syntax.addFlag("-all", "-all");
        syntax.setObjectType(MSyntax::kStringObjects);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        const int modes = arguments.isFlagSet("-replace") + arguments.isFlagSet("-add") +
                          arguments.isFlagSet("-addFirst") + arguments.isFlagSet("-deselect") +
                          arguments.isFlagSet("-toggle");
        if (modes > 1) {
            return fail("select: use only one of -r, -add, -af, -d and -tgl", MStatus::kInvalidParameter);
        }
        MSelectionList named;
        if (arguments.isFlagSet("-all")) {
            // Every top-level DAG object, as the host's select -all picks them.
            for (Node* child : scene().world().dagChildren()) {
                named.add(child->object());
            }
        }
        std::string failed;
        if (!resolveObjects(arguments.objectNames(), named, failed)) {
            return noObjectMatches(failed);
        }

        MSelectionList result = activeSelection();
        if (arguments.isFlagSet("-clear")) {
            result.clear();
        }
        if (arguments.isFlagSet("-add")) {
            result.merge(named, MSelectionList::kMergeNormal);
        } else if (arguments.isFlagSet("-addFirst")) {
            MSelectionList head = named;
            head.merge(result, MSelectionList::kMergeNormal);
            result = std::move(head);
        } else if (arguments.isFlagSet("-deselect")) {
            result.merge(named, MSelectionList::kRemoveFromList);
        } else if (arguments.isFlagSet("-toggle")) {
            result.merge(named, MSelectionList::kXORWithList);
        } else if (!arguments.isFlagSet("-clear") || named.length() > 0) {
            result = named;
        }
        changeSelection(journal_, result);
        return MStatus::kSuccess;
    }
};

} // namespace
} // namespace host::commands

using host::commands::SelectCommand;
HOST_BUILTIN_COMMAND(select, SelectCommand);
