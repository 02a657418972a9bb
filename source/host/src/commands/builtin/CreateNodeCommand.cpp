// createNode TYPE [-n NAME] [-p PARENT] [-ss]: makes a node of a registered type; the result is its
// name. A shape made without a parent gets a new transform above it, as the host does ("polySurface1"
// over "polySurfaceShape1" for a mesh). The new node is selected unless -skipSelect.
#include "SceneCommands.h"

#include <host/commands/Commands.h>
#include <host/graph/NodeRegistry.h>
#include <maya/MDagPath.h>
#include <maya/MSyntax.h>

#include <cctype>

namespace host::commands {
namespace {

// The digits a name ends with ("polySurface12" -> "12"), "" when none.
std::string trailingNumber(const std::string& name) {
    // Scans back from the end. For "polySurface12" start goes from 13 to 11 and the rest is "12";
    // without digits it stays at the end and gives "". The cast is needed because std::isdigit is
    // undefined for negative char values.
    std::size_t start = name.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) {
        --start;
    }
    return name.substr(start);
}

// Arguments are checked before the scene is touched. The changes after that go through journal_,
// so a later failure can take back the earlier steps.
class CreateNodeCommand : public JournaledCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-n", "-name", MSyntax::kString);
        syntax.addFlag("-p", "-parent", MSyntax::kString);
        syntax.addFlag("-ss", "-skipSelect");
        syntax.addFlag("-s", "-shared");
        syntax.setObjectType(MSyntax::kStringObjects, 1, 1);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        const std::string typeName = arguments.objectNames().front();
        const auto type = NodeRegistry::instance().find(typeName);
        // An abstract type is registered but cannot be made into a node, so it gets the same
        // message as an unknown one.
        if (type == nullptr || type->abstract) {
            return fail("Unknown object type: " + typeName, MStatus::kInvalidParameter);
        }
        std::string name;
        if (arguments.isFlagSet("-name")) {
            name = arguments.flagArgumentString("-name", 0).str();
            if (!Scene::isValidName(name)) {
                return fail("createNode: invalid name '" + name + "'", MStatus::kInvalidParameter);
            }
        }
        Node* parent = nullptr;
        if (arguments.isFlagSet("-parent")) {
            const std::string parentName = arguments.flagArgumentString("-parent", 0).str();
            parent = findNode(parentName);
            if (parent == nullptr) {
                return noObjectMatches(parentName);
            }
            if (!type->isDag()) {
                return fail("createNode: '" + typeName + "' is not a DAG node type and cannot have a parent",
                            MStatus::kInvalidParameter);
            }
            // Another shape is refused as a parent, as is a node outside the DAG.
            if (!parent->isDag() || parent->type().isShape()) {
                return fail("createNode: the parent '" + parentName + "' must be a transform",
                            MStatus::kInvalidParameter);
            }
        }

        const std::shared_ptr<Node> node = scene().makeNode(typeName, &status);
        if (node == nullptr) {
            return fail("Unknown object type: " + typeName, MStatus::kInvalidParameter);
        }
        if (type->isShape() && parent == nullptr) {
            const std::shared_ptr<Node> transform = scene().makeNode("transform", &status);
            if (transform == nullptr) {
                return fail("createNode: no transform type to hold the shape");
            }
            const std::string base = typeName == "mesh" ? "polySurface" : typeName;
            // The 1 is a starting proposal. The shape's number is read from the transform's name
            // after addNode, so it follows any renumbering done there.
            transform->setName(base + "1");
            status = scene().addNode(transform, nullptr, &journal_);
            if (!status) {
                journal_.undo();
                return fail("createNode: the transform for the shape could not be made");
            }
            // The local shared pointer ends with this block, so from here on parent relies on the
            // scene holding the transform.
            parent = transform.get();
            // A name given with -name goes to the shape, and the transform keeps its name built
            // from the type.
            if (name.empty()) {
                // The shape takes the transform's number: polySurface2 over polySurfaceShape2.
                name = base + "Shape" + trailingNumber(transform->name());
            }
        }
        if (!name.empty()) {
            node->setName(name);
        }
        // The parent has to be in the scene by now, which is why a new transform is added first.
        // If this step fails, the undo removes that transform too.
        status = scene().addNode(node, parent, &journal_);
        if (!status) {
            journal_.undo();
            return fail("createNode: the node could not be added to the scene");
        }
        // Done last, because the node must be in the scene to be selected. For a shape the
        // selection holds the shape and not its new transform, and it is journaled with the rest.
        if (!arguments.isFlagSet("-skipSelect")) {
            MSelectionList selected;
            selected.add(node->object());
            changeSelection(journal_, selected);
        }
        // Read back from the node, so the script gets the name it has after being added.
        setResult(MString(node->name()));
        return MStatus::kSuccess;
    }
};

} // namespace
} // namespace host::commands

using host::commands::CreateNodeCommand;
HOST_BUILTIN_COMMAND(createNode, CreateNodeCommand);
