// joint: creates a joint (under the selected joint, if one is selected, so that consecutive calls
// make a chain, the parent's scale connected to the child's inverse scale), and in edit and query
// modes moves or reports an existing one. Positions are in world space unless -relative asks for the
// parent's space.
#include "BuildCommandSupport.h"
#include <host/selection/Selection.h>

#include <host/commands/Commands.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDagModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <string>

namespace {

// create and edit only queue their changes in modifier_, and one doIt of the modifier then applies
// them together, so a refusal before that point changes nothing in the scene. Undo and redo run
// the same modifier backwards and forwards. A query touches neither the modifier nor undoable_.
class JointCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-p", "-position", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        syntax.addFlag("-n", "-name", MSyntax::kString);
        syntax.addFlag("-rad", "-radius", MSyntax::kDouble);
        syntax.addFlag("-r", "-relative");
        syntax.addFlag("-a", "-absolute");
        // At most one name is accepted, which is why existingJoint looks only at objects[0].
        syntax.setObjectType(MSyntax::kStringObjects, 0, 1);
        syntax.enableQuery(true);
        syntax.enableEdit(true);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        // Both modes need an existing joint, so it is found before they part. Query is asked first
        // and decides if both flags are set.
        if (arguments.isQuery() || arguments.isEdit()) {
            MDagPath joint;
            status = existingJoint(arguments, joint);
            if (!status) {
                return status;
            }
            return arguments.isQuery() ? query(arguments, joint) : edit(arguments, joint);
        }
        return create(arguments);
    }

    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override { return modifier_.doIt(); }
    // Stays false until the modifier has run successfully, so queries and failed calls are not
    // offered for undo.
    bool isUndoable() const override { return undoable_; }

private:
    // The joint an edit or query is about: the named object, or else the first selected joint.
    static MStatus existingJoint(const MArgDatabase& arguments, MDagPath& joint) {
        MStringArray objects;
        arguments.getObjects(objects);
        MSelectionList list;
        if (objects.length() > 0) {
            MStatus status = host::buildcommands::resolveName(objects[0], list);
            if (!status) {
                return status;
            }
        } else {
            list = host::currentSelection().active;
        }
        // The two sources are treated differently: in the selection, items that are no joints are
        // passed over until one is found, while a named object that is no joint ends the search
        // with an error at its first item. An empty selection falls through to the message after
        // the loop.
        for (const MSelectionList::Item& item : list.items()) {
            if (item.isDag && item.path.hasFn(MFn::kJoint)) {
                joint = item.path;
                return MStatus::kSuccess;
            }
            if (objects.length() > 0) {
                displayError(MString("joint: ") + objects[0] + " is not a joint");
                return MStatus::kInvalidParameter;
            }
        }
        displayError("joint: no joint named or selected");
        return MStatus::kInvalidParameter;
    }

    // The return value tells a missing flag from a given position of 0 0 0. When it is false,
    // `position` is left untouched and the callers queue no move.
    static bool readPosition(const MArgDatabase& arguments, MPoint& position) {
        if (!arguments.isFlagSet("-position")) {
            return false;
        }
        arguments.getFlagArgument("-position", 0, position.x);
        arguments.getFlagArgument("-position", 1, position.y);
        arguments.getFlagArgument("-position", 2, position.z);
        return true;
    }

    // Sets the translation that puts the joint's origin at `position` (world space, or the parent's
    // space when relative), as a change of the modifier.
    void moveTo(const MObject& joint, const MMatrix& parentWorldInverse, const MPoint& position,
                bool relative) {
        // Points are row vectors, so the matrix stands on the right. With a parent that is only
        // moved to (2, 0, 0), the world position (5, 0, 0) becomes the translation (3, 0, 0); a
        // relative position is already in that space and is used as given.
        const MPoint local = relative ? position : position * parentWorldInverse;
        const MFnDependencyNode node(joint);
        modifier_.newPlugValueDouble(node.findPlug("translateX", true), local.x);
        modifier_.newPlugValueDouble(node.findPlug("translateY", true), local.y);
        modifier_.newPlugValueDouble(node.findPlug("translateZ", true), local.z);
    }

    MStatus create(const MArgDatabase& arguments) {
        std::string name;
        if (arguments.isFlagSet("-name")) {
            name = arguments.flagArgumentString("-name", 0).asChar();
            // The name is checked before a node is created, so a bad one is refused while the
            // modifier is still empty.
            if (!host::Scene::isValidName(name)) {
                displayError(MString("joint: '") + name.c_str() + "' is not a valid name");
                return MStatus::kInvalidParameter;
            }
        }
        // The first joint in selection order becomes the parent, and later ones are ignored.
        // Selected components are skipped, and if no joint is found the path stays invalid, which
        // the steps below take as "no parent".
        MDagPath parent;
        for (const MSelectionList::Item& item : host::currentSelection().active.items()) {
            if (item.isDag && item.component.isNull() && item.path.hasFn(MFn::kJoint)) {
                parent = item.path;
                break;
            }
        }
        MStatus status;
        const MObject joint =
            modifier_.createNode("joint", parent.isValid() ? parent.node() : MObject::kNullObj, &status);
        if (!status) {
            return status;
        }
        // A joint without a parent joint has no scale to receive, so its inverseScale stays
        // unconnected.
        if (parent.isValid()) {
            // As the host does: the parent's scale reaches the child as its inverse scale, which
            // segment scale compensation undoes.
            status = modifier_.connect(MFnDependencyNode(parent.node()).findPlug("scale", true),
                                       MFnDependencyNode(joint).findPlug("inverseScale", true));
            if (!status) {
                return status;
            }
        }
        MPoint position;
        if (readPosition(arguments, position)) {
            // The new joint will live in the space of its parent, hence the parent's inclusive
            // matrix. Without a parent the identity matrix is used, and world and local positions
            // are the same. Without -position no translation is queued at all.
            const MMatrix parentInverse = parent.isValid() ? parent.inclusiveMatrixInverse() : MMatrix();
            moveTo(joint, parentInverse, position, arguments.isFlagSet("-relative"));
        }
        if (!name.empty()) {
            modifier_.renameNode(joint, MString(name.c_str()));
        }
        // The new joint becomes the selection, which is how the next call finds it as its parent.
        // The change goes through the same modifier as the node, so that one undo covers both.
        host::buildcommands::addSelectOnly(modifier_, joint);
        status = modifier_.doIt();
        if (!status) {
            return status;
        }
        undoable_ = true;
        // The name is read back from the node after the modifier has run instead of repeating the
        // -name argument, since the scene has the last word on what the node is called.
        setResult(MFnDependencyNode(joint).name());
        return MStatus::kSuccess;
    }

    MStatus edit(const MArgDatabase& arguments, const MDagPath& joint) {
        MPoint position;
        if (readPosition(arguments, position)) {
            // For a joint that exists already, the exclusive matrix is the parent's world matrix,
            // the same space that create takes from the parent path.
            moveTo(joint.node(), joint.exclusiveMatrixInverse(), position, arguments.isFlagSet("-relative"));
        }
        if (arguments.isFlagSet("-name")) {
            const MString name = arguments.flagArgumentString("-name", 0);
            // A move may already be queued when the name is refused, but it is never applied
            // because the return comes before the modifier's doIt.
            if (!host::Scene::isValidName(name.asChar())) {
                displayError(MString("joint: '") + name + "' is not a valid name");
                return MStatus::kInvalidParameter;
            }
            modifier_.renameNode(joint.node(), name);
        }
        // With neither -position nor -name the modifier is empty; the call still succeeds and
        // gives the joint's name.
        const MStatus status = modifier_.doIt();
        if (!status) {
            return status;
        }
        undoable_ = true;
        setResult(MFnDependencyNode(joint.node()).name());
        return MStatus::kSuccess;
    }

    // The flags are tried in the order position, name, radius, and the first one set gives the
    // whole result. With none of them set the query is an error.
    static MStatus query(const MArgDatabase& arguments, const MDagPath& joint) {
        if (arguments.isFlagSet("-position")) {
            // The joint's origin: world space, or its translation in the parent's space with -relative.
            const MPoint world = MPoint(0.0, 0.0, 0.0) * joint.inclusiveMatrix();
            // The way back from moveTo: a joint whose origin is at world (5, 0, 0) under a parent
            // moved to (2, 0, 0) reports (3, 0, 0) with -relative.
            const MPoint position =
                arguments.isFlagSet("-relative") ? world * joint.exclusiveMatrixInverse() : world;
            MDoubleArray values;
            values.append(position.x);
            values.append(position.y);
            values.append(position.z);
            setResult(values);
            return MStatus::kSuccess;
        }
        if (arguments.isFlagSet("-name")) {
            setResult(MFnDependencyNode(joint.node()).name());
            return MStatus::kSuccess;
        }
        if (arguments.isFlagSet("-radius")) {
            // Joints here have no display radius; the host's default.
            setResult(1.0);
            return MStatus::kSuccess;
        }
        displayError("joint: query -position, -name or -radius");
        return MStatus::kInvalidParameter;
    }

    // Belongs to this command object and must live as long as it, because it holds what undo and
    // redo need.
    MDagModifier modifier_;
    bool undoable_ = false;
};

} // namespace

HOST_BUILTIN_COMMAND(joint, JointCommand);
