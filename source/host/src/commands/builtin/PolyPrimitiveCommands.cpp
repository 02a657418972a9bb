// polyPlane, polyCube, polyCylinder and polySphere: a transform with a mesh shape holding the
// primitive's geometry (host/Primitives.h), selected afterwards. The host also makes a construction
// history node (polyCube1, ...) and returns {transform, historyNode}; this host keeps no construction
// history, so the result is {transform, shape}.
#include "BuildCommandSupport.h"
#include <host/graph/Scene.h>

#include <host/commands/Commands.h>
#include <host/graph/Node.h>
#include <host/geometry/Primitives.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDagModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using host::MeshGeometry;

// "pCube1" -> "pCubeShape1", "arm" -> "armShape": the host puts "Shape" before the trailing number.
std::string shapeNameFor(const std::string& transformName) {
    // Walks back from the end to the first of the trailing digits. For "pCube12" the loop stops at
    // 5, giving "pCube" + "Shape" + "12". Without trailing digits the index stays at the name's
    // size, so the last part is empty and "Shape" ends the name. The cast is needed because
    // std::isdigit is undefined for negative char values.
    std::size_t digits = transformName.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(transformName[digits - 1]))) {
        --digits;
    }
    return transformName.substr(0, digits) + "Shape" + transformName.substr(digits);
}

// What each primitive reads from its flags; `build` makes the geometry or explains in `error`.
struct PrimitiveArguments {
    // Held by reference, so this struct must not outlive the parsed arguments. doIt makes it as a
    // temporary for the one build_ call.
    const MArgDatabase& arguments;

    double number(const char* flag, double fallback) const {
        // The fallback stands whenever the flag is absent, which is how each primitive gets its
        // default sizes and subdivisions.
        double value = fallback;
        if (arguments.isFlagSet(flag)) {
            arguments.getFlagArgument(flag, 0, value);
        }
        return value;
    }
    int count(const char* flag, int fallback) const {
        int value = fallback;
        if (arguments.isFlagSet(flag)) {
            arguments.getFlagArgument(flag, 0, value);
        }
        return value;
    }
};

// One flag of a primitive's size or subdivisions.
struct PrimitiveFlag {
    const char* shortName;
    const char* longName;
    MSyntax::MArgType type;
};

// A primitive's own flags, then the flags every primitive has.
MSyntax primitiveSyntax(std::initializer_list<PrimitiveFlag> flags) {
    MSyntax syntax;
    for (const PrimitiveFlag& flag : flags) {
        syntax.addFlag(flag.shortName, flag.longName, flag.type);
    }
    syntax.addFlag("-n", "-name", MSyntax::kString);
    syntax.addFlag("-ch", "-constructionHistory", MSyntax::kBoolean);
    syntax.addFlag("-ax", "-axis", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
    return syntax;
}

// The build functions look these flags up by short name, so a short name changed here must be
// changed in their number() and count() calls too.
const PrimitiveFlag kWidth{"-w", "-width", MSyntax::kDouble};
const PrimitiveFlag kHeight{"-h", "-height", MSyntax::kDouble};
const PrimitiveFlag kDepth{"-d", "-depth", MSyntax::kDouble};
const PrimitiveFlag kRadius{"-r", "-radius", MSyntax::kDouble};
const PrimitiveFlag kSubdivisionsX{"-sx", "-subdivisionsX", MSyntax::kLong};
const PrimitiveFlag kSubdivisionsY{"-sy", "-subdivisionsY", MSyntax::kLong};
const PrimitiveFlag kSubdivisionsZ{"-sz", "-subdivisionsZ", MSyntax::kLong};

using GeometryBuilder =
    std::function<std::shared_ptr<const MeshGeometry>(const PrimitiveArguments&, std::string& error)>;

// The four commands differ only in their flags, their geometry and their default name.
class PolyPrimitiveCommand : public MPxCommand {
public:
    // Both names are kept as bare pointers, not copied, so they must outlive the command. The
    // subclasses pass string literals, which do.
    PolyPrimitiveCommand(const char* commandName, const char* baseName, GeometryBuilder build)
        : commandName_(commandName), baseName_(baseName), build_(std::move(build)) {}

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        std::string error;
        // Geometry, axis and name are all checked before the modifier creates a node, so bad
        // arguments leave the scene as it was. A null result means the builder refused its
        // arguments and put the reason in error.
        const auto built = build_(PrimitiveArguments{arguments}, error);
        if (built == nullptr) {
            displayError(MString(commandName_) + ": " + error.c_str());
            return MStatus::kInvalidParameter;
        }
        double axis[3] = {0.0, 1.0, 0.0};
        // The flag test sits in the loop condition: without -axis the loop never runs and the
        // default +Y axis remains.
        for (unsigned int i = 0; i < 3 && arguments.isFlagSet("-axis"); ++i) {
            arguments.getFlagArgument("-axis", i, axis[i]);
        }
        // Null here means the axis cannot give a direction, as with -ax 0 0 0.
        const auto geometry = host::turnedToAxis(built, axis[0], axis[1], axis[2]);
        if (geometry == nullptr) {
            displayError(MString(commandName_) + ": the axis (-ax) has no length");
            return MStatus::kInvalidParameter;
        }
        // Only the default name gets the "1" added, as in "pCube1". A name given with -name is
        // used as written, then goes through uniqueName like the default.
        std::string name = std::string(baseName_) + "1";
        if (arguments.isFlagSet("-name")) {
            name = arguments.flagArgumentString("-name", 0).asChar();
            if (!host::Scene::isValidName(name)) {
                displayError(MString(commandName_) + ": '" + name.c_str() + "' is not a valid name");
                return MStatus::kInvalidParameter;
            }
        }

        host::Scene& scene = host::currentScene();
        const std::string transformName = scene.uniqueName(name);
        // Derived from the transform's final name rather than the requested one, so that the two
        // match, then made unique in its own right because the shape name may be taken separately.
        const std::string shapeName = scene.uniqueName(shapeNameFor(transformName));
        transform_ = modifier_.createNode("transform", MObject::kNullObj, &status);
        if (!status) {
            return status;
        }
        // Passing transform_ as the parent puts the mesh under the new transform.
        shape_ = modifier_.createNode("mesh", transform_, &status);
        if (!status) {
            return status;
        }
        // The shape is not in the scene yet: its geometry is stored as its own, and it stays with the
        // node object through undo and redo.
        status = host::nodeOf(shape_)->setMeshGeometry(geometry);
        if (!status) {
            return status;
        }
        // Renames and selection are queued on the same modifier as the node creation, so a single
        // undoIt or doIt of that modifier covers them together.
        modifier_.renameNode(transform_, MString(transformName.c_str()));
        modifier_.renameNode(shape_, MString(shapeName.c_str()));
        host::buildcommands::addSelectOnly(modifier_, transform_);
        status = modifier_.doIt();
        if (!status) {
            return status;
        }
        // Must follow modifier_.doIt(), since the names are read back from the nodes and the
        // renames are applied only then.
        setResults();
        return MStatus::kSuccess;
    }

    MStatus undoIt() override { return modifier_.undoIt(); }
    // Runs the recorded operations again rather than this class's doIt, so the arguments are not
    // parsed twice and the same node objects return with their geometry.
    MStatus redoIt() override { return modifier_.doIt(); }
    bool isUndoable() const override { return true; }

private:
    void setResults() const {
        MStringArray names;
        names.append(MFnDependencyNode(transform_).name());
        names.append(MFnDependencyNode(shape_).name());
        setResult(names);
    }

    // Used only as the prefix of error messages; the name scripts call is given in the
    // registration at the end of the file.
    const char* commandName_;
    const char* baseName_;
    GeometryBuilder build_;
    // Holds the operations that undo and redo replay, so it has to live as long as the command
    // itself.
    MDagModifier modifier_;
    MObject transform_;
    MObject shape_;
};

class PolyPlaneCommand : public PolyPrimitiveCommand {
public:
    // build is a static member, so it can be handed to the base constructor before this object is
    // fully constructed.
    PolyPlaneCommand() : PolyPrimitiveCommand("polyPlane", "pPlane", build) {}

    static MSyntax newSyntax() { return primitiveSyntax({kWidth, kHeight, kSubdivisionsX, kSubdivisionsY}); }

private:
    static std::shared_ptr<const MeshGeometry> build(const PrimitiveArguments& a, std::string& error) {
        // Without flags this is a 1 by 1 plane with 10 subdivisions each way.
        return host::makePlane(a.number("-w", 1.0), a.number("-h", 1.0), a.count("-sx", 10),
                               a.count("-sy", 10), &error);
    }
};

class PolyCubeCommand : public PolyPrimitiveCommand {
public:
    PolyCubeCommand() : PolyPrimitiveCommand("polyCube", "pCube", build) {}

    static MSyntax newSyntax() {
        return primitiveSyntax({kWidth, kHeight, kDepth, kSubdivisionsX, kSubdivisionsY, kSubdivisionsZ});
    }

private:
    static std::shared_ptr<const MeshGeometry> build(const PrimitiveArguments& a, std::string& error) {
        // Without flags this is a unit cube with one subdivision along each axis.
        return host::makeCube(a.number("-w", 1.0), a.number("-h", 1.0), a.number("-d", 1.0),
                              a.count("-sx", 1), a.count("-sy", 1), a.count("-sz", 1), &error);
    }
};

class PolyCylinderCommand : public PolyPrimitiveCommand {
public:
    PolyCylinderCommand() : PolyPrimitiveCommand("polyCylinder", "pCylinder", build) {}

    static MSyntax newSyntax() {
        return primitiveSyntax({kRadius, kHeight, kSubdivisionsX, kSubdivisionsY, kSubdivisionsZ});
    }

private:
    // -sx: divisions around the axis, -sy: along the height, -sz: rings on each cap.
    static std::shared_ptr<const MeshGeometry> build(const PrimitiveArguments& a, std::string& error) {
        // Without flags the radius is 1 and the height 2, with 20 divisions around the axis.
        return host::makeCylinder(a.number("-r", 1.0), a.number("-h", 2.0), a.count("-sx", 20),
                                  a.count("-sy", 1), a.count("-sz", 1), &error);
    }
};

class PolySphereCommand : public PolyPrimitiveCommand {
public:
    PolySphereCommand() : PolyPrimitiveCommand("polySphere", "pSphere", build) {}

    static MSyntax newSyntax() { return primitiveSyntax({kRadius, kSubdivisionsX, kSubdivisionsY}); }

private:
    static std::shared_ptr<const MeshGeometry> build(const PrimitiveArguments& a, std::string& error) {
        // Without flags the radius is 1, with 20 subdivisions for both -sx and -sy.
        return host::makeSphere(a.number("-r", 1.0), a.count("-sx", 20), a.count("-sy", 20), &error);
    }
};

} // namespace

HOST_BUILTIN_COMMAND(polyPlane, PolyPlaneCommand);
HOST_BUILTIN_COMMAND(polyCube, PolyCubeCommand);
HOST_BUILTIN_COMMAND(polyCylinder, PolyCylinderCommand);
HOST_BUILTIN_COMMAND(polySphere, PolySphereCommand);
