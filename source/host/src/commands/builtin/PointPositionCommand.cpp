// pointPosition VERTEX: the vertex's current position (deformers evaluated), in world space unless
// -local asks for the shape's own space.
#include "BuildCommandSupport.h"
#include <host/selection/Selection.h>

#include <host/commands/Commands.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnMesh.h>
#include <maya/MPoint.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

namespace {

class PointPositionCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-w", "-world");
        syntax.addFlag("-l", "-local");
        // At most one object name is accepted. With none, doIt reads the active selection instead.
        syntax.setObjectType(MSyntax::kStringObjects, 0, 1);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        MStringArray objects;
        arguments.getObjects(objects);
        MSelectionList list;
        if (objects.length() > 0) {
            status = host::buildcommands::resolveName(objects[0], list);
            if (!status) {
                return status;
            }
        } else {
            list = host::currentSelection().active;
        }
        // A whole node has no component and is refused here. Passing this test does not yet mean a
        // single vertex, because one list item can hold a range such as vtx[3:7]; the size check
        // further down catches that.
        if (list.length() != 1 || list.items().front().component.isNull()) {
            displayError("pointPosition: name or select one vertex");
            return MStatus::kInvalidParameter;
        }
        host::buildcommands::MeshVertices vertices;
        // The command name is passed along with the item, and a failure is returned as it stands,
        // without a further message from here.
        status = host::buildcommands::meshVerticesOf(list.items().front(), "pointPosition", vertices);
        if (!status) {
            return status;
        }
        if (vertices.vertices.size() != 1) {
            displayError("pointPosition: name one vertex, not several");
            return MStatus::kInvalidParameter;
        }
        // -world wins when both flags are given. With neither flag, local is false and the
        // position is read in world space.
        const bool local = arguments.isFlagSet("-local") && !arguments.isFlagSet("-world");
        MPoint position;
        status = MFnMesh(vertices.shape)
                     .getPoint(vertices.vertices.front(), position, local ? MSpace::kObject : MSpace::kWorld);
        if (!status) {
            displayError("pointPosition: cannot read the vertex's position");
            return status;
        }
        // The result is an array of three doubles in the order x, y, z, so a script can index the
        // coordinates.
        MDoubleArray result;
        result.append(position.x);
        result.append(position.y);
        result.append(position.z);
        setResult(result);
        return MStatus::kSuccess;
    }
};

} // namespace

HOST_BUILTIN_COMMAND(pointPosition, PointPositionCommand);
