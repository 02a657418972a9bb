// xform, move and rotate: transforms' translate, rotate (degrees) and scale, and mesh vertices.
//   xform [-q] [-t X Y Z] [-ro X Y Z] [-s X Y Z] [-m] [-ws | -os] [-r | -a] [OBJECTS]
//   move X Y Z [-r | -a] [-ws | -os | -ls] [OBJECTS]   absolute and world space by default; moves
//                                                      transforms and mesh components ("pCube1.vtx[3]")
//   rotate X Y Z [-r | -a] [-ws | -os] [OBJECTS]      absolute: sets the rotate values (-ws: the world
//                                                      orientation); relative: turns about the world
//                                                      axes (-os: the object's own axes)
// Without objects they act on the selection. In world space a transform's position is its origin
// (this host has no pivots). Every change is a scene value change recorded for undo: vertex moves
// replace the mesh's points in one undoable step.
#include "SceneCommands.h"

#include <host/values/MatrixParts.h>
#include <host/values/ArgToken.h>
#include <host/commands/Commands.h>
#include <host/graph/Component.h>
#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MSyntax.h>
#include <maya/MVector.h>

#include <cmath>
#include <memory>

namespace host::commands {
namespace {

// Turns command arguments into new translate, rotate and scale values or new mesh points, and
// writes them through the scene with the command's journal, so that undo can take them back. Each
// command parses its arguments, resolves its targets into a list, checks them and then works
// target by target: it reads the current values, computes new ones with row-vector matrices and
// writes them. Angles are degrees in attributes and arguments and radians inside the Maya math
// classes; this factor converts between them. If a write fails partway, the journal is undone, so
// the targets already changed return to their old values.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

struct Triple {
    double x = 0.0, y = 0.0, z = 0.0;
};

bool isTransform(const Node& node) {
    return node.isDag() && node.type().kind == NodeKind::Transform;
}

// Gives the attribute only when it has exactly three children, so callers can index children 0 to
// 2 without a check. A missing attribute and one of another shape both come back as null.
const Attribute* compoundOf(Node& node, const char* name) {
    const Attribute* attribute = node.findAttribute(name);
    return attribute != nullptr && attribute->children.size() == 3 ? attribute : nullptr;
}

// Reads the three children one by one. A node without such a compound gives 0, 0, 0 and a child
// that does not hold a double gives 0, so the caller gets no sign of failure; writeTriple is where
// a missing attribute becomes an error.
Triple readTriple(Node& node, const char* name) {
    Triple value;
    const Attribute* attribute = compoundOf(node, name);
    if (attribute == nullptr) {
        return value;
    }
    double* slots[3] = {&value.x, &value.y, &value.z};
    for (std::size_t i = 0; i < 3; ++i) {
        const Value stored = node.readValue(PlugPath(attribute).child(attribute->children[i].get()));
        const double* number = std::get_if<double>(&stored);
        *slots[i] = number != nullptr ? *number : 0.0;
    }
    return value;
}

// Writes the compound as one value, so x, y and z change together in a single journal entry.
// Nothing is written when the attribute is missing or refuses changes.
MStatus writeTriple(Node& node, const char* name, const Triple& value, Journal& journal) {
    const Attribute* attribute = compoundOf(node, name);
    if (attribute == nullptr) {
        return fail("'" + node.name() + "' has no attribute '" + name + "'", MStatus::kInvalidParameter);
    }
    const PlugPath path(attribute);
    // The test covers plugs that overlap the compound, so an input on one child, such as
    // translateX, blocks the write of all three.
    if (node.hasIncomingOverlapping(path)) {
        return fail("The attribute '" + node.name() + "." + name +
                    "' is locked or connected and cannot be modified.");
    }
    auto data = std::make_shared<NumericDataObject>(MFnNumericData::k3Double);
    // The data object has four slots; a k3Double value uses the first three and the last stays 0.
    data->values = {value.x, value.y, value.z, 0.0};
    return scene().setValue(node, path, MObject(data), &journal);
}

// A node that is instanced has several paths and this takes one of them, so the world-space
// results for such a node are those of that one path.
MDagPath pathOf(Node& node) {
    return MDagPath::getAPathTo(node.object());
}

// MEulerRotation is given no rotation order, so the angles are taken in its default order: X
// first, then Y, then Z.
MMatrix rotationMatrix(const Triple& degrees) {
    return MEulerRotation(degrees.x / kDegreesPerRadian, degrees.y / kDegreesPerRadian,
                          degrees.z / kDegreesPerRadian)
        .asMatrix();
}

// The inverse of rotationMatrix as far as orientation goes, but not always in the numbers: a
// matrix does not remember full turns, so 370 degrees about X comes back as about 10. Callers that
// must keep the typed angles do not pass them through here.
Triple degreesOf(const MMatrix& rotation) {
    const MEulerRotation euler = MEulerRotation::decompose(rotation);
    return {euler.x * kDegreesPerRadian, euler.y * kDegreesPerRadian, euler.z * kDegreesPerRadian};
}

Triple worldTranslation(Node& node) {
    const MMatrix world = pathOf(node).inclusiveMatrix();
    // With row vectors the translation is in the fourth row of the matrix, which is where the
    // node's origin lands in world space.
    return {world(3, 0), world(3, 1), world(3, 2)};
}

// The translate values that put the node's origin at `position` in world space.
Triple translateForWorldPosition(Node& node, const Triple& position) {
    // The exclusive matrix is that of the parents alone, so its inverse takes a world position
    // into the space the translate values are measured in. An MPoint is moved by the matrix's
    // translation too: under a parent at 10, 0, 0 the world position 12, 0, 0 becomes a translate
    // of 2, 0, 0.
    const MPoint local = MPoint(position.x, position.y, position.z) * pathOf(node).exclusiveMatrixInverse();
    return {local.x, local.y, local.z};
}

// A world-space offset as an offset of the translate values.
Triple translateOffsetForWorld(Node& node, const Triple& offset) {
    // An MVector ignores the matrix's translation, as an offset must, but still follows the
    // parents' rotation and scale. Under a parent scaled by 2, a world offset of 4, 0, 0 becomes
    // 2, 0, 0.
    const MVector local = MVector(offset.x, offset.y, offset.z) * pathOf(node).exclusiveMatrixInverse();
    return {local.x, local.y, local.z};
}

Triple add(const Triple& a, const Triple& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// The rotate values that give the node this world orientation.
Triple rotateForWorldOrientation(Node& node, const MMatrix& worldRotation) {
    const MMatrix parent = rotationOnly(pathOf(node).exclusiveMatrix());
    // World orientation is R * P, R the node's rotation and P the parents', so R is the wanted
    // orientation times the inverse of P. For a pure rotation the transpose is the inverse, which
    // is why the parent matrix goes through rotationOnly first. With a parent turned 30 degrees
    // about Z and a wanted 90 about Z, the result is 60.
    return degreesOf(worldRotation * parent.transpose());
}

// The rotate values after turning the node by `degrees` about the world axes: with row vectors the
// new local rotation is R * P * D * P^-1, P the parent's rotation.
Triple turnedInWorld(Node& node, const Triple& degrees) {
    const MMatrix parent = rotationOnly(pathOf(node).exclusiveMatrix());
    // The factors must stay in this order, since rotations about different axes do not commute.
    // Without a parent rotation this is R * D: a node at 30 degrees about Z turned by 20 about Z
    // ends at 50.
    return degreesOf(rotationMatrix(readTriple(node, "rotate")) * parent * rotationMatrix(degrees) *
                     parent.transpose());
}

Triple worldRotationDegrees(Node& node) {
    return degreesOf(rotationOnly(pathOf(node).inclusiveMatrix()));
}

// The transforms and mesh components a command acts on: the named objects or the selection.
MStatus targets(const ArgumentReader& arguments, unsigned int firstObject, MSelectionList& list) {
    const std::vector<std::string> all = arguments.objectNames();
    // The leading firstObject entries are the numbers of move and rotate, which the parser
    // delivers among the objects: from "1 2 3 pCube1" only "pCube1" is left when firstObject is 3.
    // The clamp to the list's size gives an empty range when there are fewer entries.
    const std::vector<std::string> names(all.begin() + std::min<std::size_t>(firstObject, all.size()),
                                         all.end());
    // The selection is used only when no object is named; the two are not merged. An empty
    // selection is an error, so on success the list taken from it has at least one item.
    if (names.empty()) {
        list = activeSelection();
        if (list.isEmpty()) {
            return fail("Nothing is selected and no object is named.", MStatus::kInvalidParameter);
        }
        return MStatus::kSuccess;
    }
    std::string failed;
    if (!resolveObjects(names, list, failed)) {
        return noObjectMatches(failed);
    }
    return MStatus::kSuccess;
}

// Sets status on both outcomes, so the caller can return it directly after a null result. The
// pointer does not own the node and is valid only while something else keeps the node alive.
Node* transformOf(const MSelectionList::Item& item, const char* command, MStatus& status) {
    const std::shared_ptr<Node> node = nodeOf(item.node);
    if (node == nullptr || !isTransform(*node)) {
        status = fail(std::string(command) + ": '" + (node != nullptr ? node->name() : std::string("?")) +
                          "' is not a transform",
                      MStatus::kInvalidParameter);
        return nullptr;
    }
    status = MStatus::kSuccess;
    return node.get();
}

// The three spaces differ for relative moves of transforms: World follows the scene's axes, Object
// the node's own rotated axes and Local the axes its translate values are measured in. In an
// absolute move, Object and Local both mean the plain values.
enum class Space { World, Object, Local };

// Reads or sets several channels of each target in one call. Object space and absolute values are
// the defaults; world space applies when -worldSpace is given, even beside -objectSpace, and
// relative likewise beside -absolute.
class XformCommand : public JournaledCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-t", "-translation", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        syntax.addFlag("-ro", "-rotation", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        syntax.addFlag("-s", "-scale", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        syntax.addFlag("-m", "-matrix");
        syntax.addFlag("-ws", "-worldSpace");
        syntax.addFlag("-os", "-objectSpace");
        syntax.addFlag("-r", "-relative");
        syntax.addFlag("-a", "-absolute");
        // In query mode Maya's parser expects no values after a flag, so "-q -t pCube1" reads
        // pCube1 as the object and not as the first number.
        syntax.enableQuery(true);
        syntax.setObjectType(MSyntax::kStringObjects);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        MSelectionList list;
        status = targets(arguments, 0, list);
        if (!status) {
            return status;
        }
        // All targets are resolved before the first change, so a target that is not a transform
        // makes the command fail with the scene untouched.
        std::vector<Node*> nodes;
        for (const MSelectionList::Item& item : list.items()) {
            Node* node = transformOf(item, "xform", status);
            if (node == nullptr) {
                return status;
            }
            nodes.push_back(node);
        }
        const bool world = arguments.isFlagSet("-worldSpace");
        if (arguments.isQuery()) {
            // A query answers for the first target only; further objects must still be transforms
            // but add nothing to the result. front() needs a non-empty list, which targets
            // provides for the selection.
            return query(arguments, *nodes.front(), world);
        }
        const bool relative = arguments.isFlagSet("-relative");
        for (Node* node : nodes) {
            status = apply(arguments, *node, world, relative);
            if (!status) {
                // Takes back the targets changed earlier in the loop, and the channels of this one
                // already written, so a failed call leaves no partial edit.
                journal_.undo();
                return status;
            }
        }
        return MStatus::kSuccess;
    }

private:
    static Triple flagTriple(const ArgumentReader& arguments, const char* flag) {
        return {arguments.flagArgumentDouble(flag, 0), arguments.flagArgumentDouble(flag, 1),
                arguments.flagArgumentDouble(flag, 2)};
    }

    static void setTripleResult(const Triple& value) {
        MDoubleArray values;
        values.append(value.x);
        values.append(value.y);
        values.append(value.z);
        setResult(values);
    }

    // Answers one flag per call. When several are given the first in the order translation,
    // rotation, scale, matrix wins. Scale is read from the attribute in either space.
    static MStatus query(const ArgumentReader& arguments, Node& node, bool world) {
        if (arguments.isFlagSet("-translation")) {
            setTripleResult(world ? worldTranslation(node) : readTriple(node, "translate"));
        } else if (arguments.isFlagSet("-rotation")) {
            setTripleResult(world ? worldRotationDegrees(node) : readTriple(node, "rotate"));
        } else if (arguments.isFlagSet("-scale")) {
            setTripleResult(readTriple(node, "scale"));
        } else if (arguments.isFlagSet("-matrix")) {
            const MDagPath path = pathOf(node);
            // The inclusive matrix is the node's own matrix times that of its parents, so
            // multiplying by the parents' inverse leaves the node's own matrix. The loops list it
            // row by row, 16 numbers in all, with the translation at indices 12, 13 and 14.
            const MMatrix matrix =
                world ? path.inclusiveMatrix() : path.inclusiveMatrix() * path.exclusiveMatrixInverse();
            MDoubleArray values;
            for (unsigned int row = 0; row < 4; ++row) {
                for (unsigned int column = 0; column < 4; ++column) {
                    values.append(matrix(row, column));
                }
            }
            setResult(values);
        } else {
            return fail("xform: query one of -translation, -rotation, -scale and -matrix",
                        MStatus::kInvalidParameter);
        }
        return MStatus::kSuccess;
    }

    // Applies the given flags independently, and a call with none of them succeeds without a
    // change. The world-space conversions use the parents' matrices and the channel being set, so
    // writing translate first does not disturb the rotation worked out after it. An error returns
    // at once and leaves the rollback to doIt.
    MStatus apply(const ArgumentReader& arguments, Node& node, bool world, bool relative) {
        MStatus status;
        if (arguments.isFlagSet("-translation")) {
            const Triple given = flagTriple(arguments, "-translation");
            Triple translate = readTriple(node, "translate");
            if (relative) {
                translate = add(translate, world ? translateOffsetForWorld(node, given) : given);
            } else {
                translate = world ? translateForWorldPosition(node, given) : given;
            }
            if (!(status = writeTriple(node, "translate", translate, journal_))) {
                return status;
            }
        }
        if (arguments.isFlagSet("-rotation")) {
            const Triple given = flagTriple(arguments, "-rotation");
            Triple rotate;
            if (relative) {
                // The relative turn without -worldSpace adds the angles channel by channel: 10, 0,
                // 0 plus 0, 20, 0 gives 10, 20, 0. This differs from the rotate command, which
                // combines the turns as matrices.
                rotate = world ? turnedInWorld(node, given) : add(readTriple(node, "rotate"), given);
            } else {
                rotate = world ? rotateForWorldOrientation(node, rotationMatrix(given)) : given;
            }
            if (!(status = writeTriple(node, "rotate", rotate, journal_))) {
                return status;
            }
        }
        if (arguments.isFlagSet("-scale")) {
            const Triple given = flagTriple(arguments, "-scale");
            Triple scale = given;
            if (relative) {
                const Triple current = readTriple(node, "scale");
                // Relative scale is a factor, not an addition: a scale of 2 with a given 3 becomes
                // 6, and a given 1 leaves the axis as it is.
                scale = {current.x * given.x, current.y * given.y, current.z * given.z};
            }
            if (!(status = writeTriple(node, "scale", scale, journal_))) {
                return status;
            }
        }
        return MStatus::kSuccess;
    }
};

// Moves the vertices of one mesh component: the mesh's points replaced in one change.
MStatus moveVertices(const MSelectionList::Item& item, const Triple& given, bool relative, Space space,
                     Journal& journal) {
    const std::shared_ptr<Node> shape = nodeOf(item.node);
    const auto component = std::dynamic_pointer_cast<ComponentObject>(item.component.object());
    if (shape == nullptr || component == nullptr || component->type != MFn::kMeshVertComponent) {
        return fail("move: only mesh vertices can be moved; convert edges and faces to vertices first",
                    MStatus::kInvalidParameter);
    }
    const Attribute* inMesh = shape->findAttribute("inMesh");
    // A mesh fed through inMesh gets its points from upstream, so the edit is refused and the user
    // is pointed to the input's vertices.
    if (inMesh != nullptr && shape->hasIncomingOverlapping(PlugPath(inMesh))) {
        return fail("move: '" + shape->name() +
                        "' takes its geometry from its input; move the input's vertices",
                    MStatus::kInvalidParameter);
    }
    const std::shared_ptr<const MeshGeometry> before = shape->meshGeometry();
    if (before == nullptr) {
        return fail("move: '" + shape->name() + "' has no geometry", MStatus::kFailure);
    }
    // Mesh points are stored in the shape's own space, so world values go through the inverse of
    // the full path matrix. In the other two spaces the default MMatrix, the identity, leaves the
    // given numbers as they are.
    const MMatrix inverse = space == Space::World ? item.path.inclusiveMatrixInverse() : MMatrix();
    // The same three numbers are read as a position and as a direction. Under a transform at 10,
    // 0, 0 a world value of 12, 0, 0 gives the target 2, 0, 0, while the offset stays 12, 0, 0
    // because a vector ignores translation.
    const MPoint target = MPoint(given.x, given.y, given.z) * inverse;
    const MVector offset = MVector(given.x, given.y, given.z) * inverse;
    // The edit is made on a copy, because the current geometry is shared and const; it stays as it
    // was if a later step fails.
    std::vector<float> points = before->pointArray();
    for (const int vertex : component->elements) {
        // Points are packed as x, y, z, so vertex 3 begins at index 9.
        float* p = points.data() + 3 * static_cast<std::size_t>(vertex);
        if (relative) {
            p[0] = static_cast<float>(p[0] + offset.x);
            p[1] = static_cast<float>(p[1] + offset.y);
            p[2] = static_cast<float>(p[2] + offset.z);
        } else {
            // An absolute move puts every vertex of the component on the same point; it does not
            // keep their spacing.
            p[0] = static_cast<float>(target.x);
            p[1] = static_cast<float>(target.y);
            p[2] = static_cast<float>(target.z);
        }
    }
    std::string error;
    std::shared_ptr<const MeshGeometry> after = before->withPoints(std::move(points), &error);
    if (after == nullptr) {
        return fail("move: " + error);
    }
    const Attribute* outMesh = shape->findAttribute("outMesh");
    // One setValue carries the whole new geometry, so undo restores all the moved vertices in a
    // single step.
    return scene().setValue(*shape, PlugPath(outMesh), MObject(std::make_shared<MeshDataObject>(after)),
                            &journal);
}

// move and rotate: X Y Z and the objects (the selection when none), relative or absolute, in world or
// object space (move also in local space).
MSyntax moveOrRotateSyntax(bool localSpace) {
    MSyntax syntax;
    syntax.addFlag("-r", "-relative");
    syntax.addFlag("-a", "-absolute");
    syntax.addFlag("-ws", "-worldSpace");
    syntax.addFlag("-os", "-objectSpace");
    if (localSpace) {
        syntax.addFlag("-ls", "-localSpace");
    }
    // The minimum of three objects stands for X, Y and Z, which have no flag of their own; names
    // of scene objects come after them.
    syntax.setObjectType(MSyntax::kStringObjects, 3);
    return syntax;
}

// The first three objects as numbers (the parser gives the positional values as objects).
bool readTripleObjects(const ArgumentReader& arguments, Triple& value) {
    const MArgList& tokens = arguments.objectTokens();
    double* slots[3] = {&value.x, &value.y, &value.z};
    for (unsigned int i = 0; i < 3; ++i) {
        const MArgList::Token* token = tokens.token(i);
        if (token == nullptr || !MArgList::readDouble(*token, *slots[i])) {
            return false;
        }
    }
    return true;
}

// The three values that move and rotate are given, and what they act on; fails with `usage` when
// the values are missing.
MStatus readValuesAndTargets(const ArgumentReader& arguments, const std::string& usage, Triple& given,
                             MSelectionList& list) {
    if (!readTripleObjects(arguments, given)) {
        return fail(usage, MStatus::kInvalidParameter);
    }
    return targets(arguments, 3, list);
}

class MoveCommand : public JournaledCommand {
public:
    static MSyntax newSyntax() { return moveOrRotateSyntax(true); }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        Triple given;
        MSelectionList list;
        status = readValuesAndTargets(arguments, "move: give three numbers X Y Z", given, list);
        if (!status) {
            return status;
        }
        const bool relative = arguments.isFlagSet("-relative");
        // World is the default. If several space flags are given, -objectSpace wins over
        // -localSpace, and both win over -worldSpace.
        const Space space = arguments.isFlagSet("-objectSpace")  ? Space::Object
                            : arguments.isFlagSet("-localSpace") ? Space::Local
                                                                 : Space::World;
        // Everything is checked before anything moves.
        for (const MSelectionList::Item& item : list.items()) {
            // Items with a component skip this test, because moveVertices makes its own checks
            // when their turn comes; a failure there is rolled back below.
            if (item.component.isNull() && transformOf(item, "move", status) == nullptr) {
                return status;
            }
        }
        for (const MSelectionList::Item& item : list.items()) {
            // nodeOf is dereferenced without a test here because the loop above has already
            // refused any item without a component whose node is null or not a transform.
            status = item.component.isNull() ? moveTransform(*nodeOf(item.node), given, relative, space)
                                             : moveVertices(item, given, relative, space, journal_);
            if (!status) {
                journal_.undo();
                return status;
            }
        }
        return MStatus::kSuccess;
    }

private:
    MStatus moveTransform(Node& node, const Triple& given, bool relative, Space space) {
        const Triple current = readTriple(node, "translate");
        Triple translate;
        switch (space) {
        case Space::World:
            translate = relative ? add(current, translateOffsetForWorld(node, given))
                                 : translateForWorldPosition(node, given);
            break;
        case Space::Object: {
            // Along the object's own (rotated) axes.
            const MVector along =
                MVector(given.x, given.y, given.z) * rotationMatrix(readTriple(node, "rotate"));
            translate = relative ? add(current, {along.x, along.y, along.z}) : given;
            break;
        }
        case Space::Local:
            translate = relative ? add(current, given) : given;
            break;
        }
        return writeTriple(node, "translate", translate, journal_);
    }
};

class RotateCommand : public JournaledCommand {
public:
    static MSyntax newSyntax() { return moveOrRotateSyntax(false); }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const ArgumentReader arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        Triple given;
        MSelectionList list;
        status = readValuesAndTargets(arguments, "rotate: give three angles X Y Z in degrees", given, list);
        if (!status) {
            return status;
        }
        std::vector<Node*> nodes;
        for (const MSelectionList::Item& item : list.items()) {
            // This test sits in the collecting loop, so a component anywhere in the list stops the
            // command before any transform has turned.
            if (!item.component.isNull()) {
                return fail("rotate: rotating components is not supported", MStatus::kNotImplemented);
            }
            Node* node = transformOf(item, "rotate", status);
            if (node == nullptr) {
                return status;
            }
            nodes.push_back(node);
        }
        const bool relative = arguments.isFlagSet("-relative");
        const bool objectSpace = arguments.isFlagSet("-objectSpace");
        const bool worldSpace = arguments.isFlagSet("-worldSpace");
        for (Node* node : nodes) {
            // Plain absolute values are written as given, without a trip through a matrix, so 370
            // degrees stays 370. The branches below that use matrices may return an equivalent set
            // of angles instead.
            Triple rotate = given;
            if (relative && objectSpace) {
                // With row vectors the left factor acts first, so the given turn happens about the
                // object's own axes and the old rotation follows. For a node at 90 degrees about
                // Z, a turn about X is then a turn about the parent's Y axis.
                rotate = degreesOf(rotationMatrix(given) * rotationMatrix(readTriple(*node, "rotate")));
            } else if (relative) {
                rotate = turnedInWorld(*node, given);
            } else if (worldSpace) {
                rotate = rotateForWorldOrientation(*node, rotationMatrix(given));
            }
            status = writeTriple(*node, "rotate", rotate, journal_);
            if (!status) {
                journal_.undo();
                return status;
            }
        }
        return MStatus::kSuccess;
    }
};

} // namespace
} // namespace host::commands

using host::commands::MoveCommand;
using host::commands::RotateCommand;
using host::commands::XformCommand;
// The using declarations above let the macro name the classes without their namespace.
HOST_BUILTIN_COMMAND(xform, XformCommand);
HOST_BUILTIN_COMMAND(move, MoveCommand);
HOST_BUILTIN_COMMAND(rotate, RotateCommand);
