// skinCluster JOINTS... MESH: binds a mesh to joints through host::bindSkin, whose modifier makes the
// bind undoable; skinCluster -q -influence lists a cluster's influences.
#include "BuildCommandSupport.h"
#include <host/selection/Selection.h>

#include <host/commands/Commands.h>
#include <host/skinning/SkinBinding.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The skin cluster a name stands for: the cluster itself, or the cluster feeding a mesh shape (or
// the shape under a transform). Null when there is none.
MObject skinClusterOf(const MSelectionList::Item& item) {
    // A name that is the cluster itself returns here, before the DAG test below, which would turn
    // away an item that is not a DAG node.
    if (item.node.hasFn(MFn::kSkinClusterFilter)) {
        return item.node;
    }
    // The helper gets a copy because the item is const and the path may have to move from a
    // transform down to its mesh shape.
    MDagPath shape = item.path;
    if (!item.isDag || !host::buildcommands::extendToMesh(shape)) {
        return MObject();
    }
    MPlugArray sources;
    // The flags (true, false) ask for plugs that feed inMesh, not those it feeds. Only direct
    // sources are looked at, so a cluster with another node between it and the mesh is not found.
    MFnDependencyNode(shape.node()).findPlug("inMesh", true).connectedTo(sources, true, false);
    for (unsigned int i = 0; i < sources.length(); ++i) {
        const MObject node = sources[i].node();
        if (node.hasFn(MFn::kSkinClusterFilter)) {
            return node;
        }
    }
    return MObject();
}

// Depth-first: the joint, then the joints below it.
void appendJointHierarchy(const MDagPath& joint, MDagPathArray& joints) {
    joints.append(joint);
    for (unsigned int i = 0; i < joint.childCount(); ++i) {
        MDagPath child = joint;
        child.push(joint.child(i));
        // The walk goes down through joints only: a joint parented under a plain transform below
        // this one is not reached, because the transform ends that branch.
        if (child.hasFn(MFn::kJoint)) {
            appendJointHierarchy(child, joints);
        }
    }
}

// Linear search over whole paths. skeletonsOf calls it for each joint it gathers, so the cost
// grows with the square of the joint count.
bool containsPath(const MDagPathArray& paths, const MDagPath& path) {
    for (unsigned int i = 0; i < paths.length(); ++i) {
        if (paths[i] == path) {
            return true;
        }
    }
    return false;
}

// Without -toSelectedBones the host binds to the whole skeleton of each named joint, from its root
// joint down.
MDagPathArray skeletonsOf(const MDagPathArray& named) {
    MDagPathArray result;
    for (unsigned int i = 0; i < named.length(); ++i) {
        MDagPath root = named[i];
        // Climbs while the parent is also a joint. For group|hip|knee|ankle with ankle named, root
        // moves to knee, then hip, and stops because group is not a joint. A path of length 1 has
        // no parent node left to test.
        while (root.length() > 1) {
            MDagPath parent = root;
            parent.pop();
            if (!parent.hasFn(MFn::kJoint)) {
                break;
            }
            root = parent;
        }
        MDagPathArray hierarchy;
        appendJointHierarchy(root, hierarchy);
        for (unsigned int j = 0; j < hierarchy.length(); ++j) {
            // Two named joints of one skeleton lead to the same root, so the second pass yields
            // the same paths again. Naming knee and ankle still gives hip, knee, ankle once each,
            // in the order first found.
            if (!containsPath(result, hierarchy[j])) {
                result.append(hierarchy[j]);
            }
        }
    }
    return result;
}

// One object serves one call. A bind records its changes in modifier_, and bound_ tells the undo
// queue whether there is anything to take back; a query leaves both untouched.
class SkinClusterCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-n", "-name", MSyntax::kString);
        syntax.addFlag("-mi", "-maximumInfluences", MSyntax::kLong);
        syntax.addFlag("-sm", "-skinMethod", MSyntax::kLong);
        syntax.addFlag("-tsb", "-toSelectedBones");
        syntax.addFlag("-dr", "-dropoffRate", MSyntax::kDouble);
        syntax.addFlag("-nw", "-normalizeWeights", MSyntax::kLong);
        syntax.addFlag("-bm", "-bindMethod", MSyntax::kLong);
        syntax.addFlag("-omi", "-obeyMaxInfluences", MSyntax::kBoolean);
        syntax.addFlag("-inf", "-influence", MSyntax::kString);
        // Objects stay plain strings here, and objectsOrSelection resolves them, so a bad name
        // fails there and not in the syntax parser.
        syntax.setObjectType(MSyntax::kStringObjects);
        syntax.enableQuery(true);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        MSelectionList targets;
        status = objectsOrSelection(arguments, targets);
        if (!status) {
            return status;
        }
        return arguments.isQuery() ? query(arguments, targets) : bind(arguments, targets);
    }

    // The bind and the optional normalizeWeights change sit in the same modifier, so one undo or
    // redo covers both.
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override { return modifier_.doIt(); }
    bool isUndoable() const override { return bound_; }

private:
    static MStatus objectsOrSelection(const MArgDatabase& arguments, MSelectionList& list) {
        MStringArray objects;
        arguments.getObjects(objects);
        if (objects.length() == 0) {
            // The selection is used only when no object is named; one name is enough to make the
            // command ignore it.
            list = host::currentSelection().active;
            return MStatus::kSuccess;
        }
        for (unsigned int i = 0; i < objects.length(); ++i) {
            const MStatus status = host::buildcommands::resolveName(objects[i], list);
            if (!status) {
                return status;
            }
        }
        return MStatus::kSuccess;
    }

    static MStatus query(const MArgDatabase& arguments, const MSelectionList& targets) {
        if (!arguments.isFlagSet("-influence")) {
            displayError("skinCluster: query -influence");
            return MStatus::kInvalidParameter;
        }
        MObject cluster;
        // The first target that leads to a cluster wins, and later ones are not looked at. An
        // empty selection skips the loop and ends in the error below.
        for (const MSelectionList::Item& item : targets.items()) {
            cluster = skinClusterOf(item);
            if (!cluster.isNull()) {
                break;
            }
        }
        if (cluster.isNull()) {
            displayError("skinCluster: no skinCluster named or found on the named geometry");
            return MStatus::kInvalidParameter;
        }
        MDagPathArray influences;
        MFnSkinCluster(cluster).influenceObjects(influences);
        MStringArray names;
        for (unsigned int i = 0; i < influences.length(); ++i) {
            names.append(influences[i].partialPathName());
        }
        setResult(names);
        return MStatus::kSuccess;
    }

    // Reads and checks the options; false (with the error displayed) for a bad value.
    static bool readOptions(const MArgDatabase& arguments, host::SkinBindOptions& options,
                            int& normalizeWeights) {
        if (arguments.isFlagSet("-maximumInfluences")) {
            // Read as a signed int so that the range test sees negative input; cast straight to
            // unsigned, -1 would become a huge limit and pass.
            int maximum = 0;
            arguments.getFlagArgument("-maximumInfluences", 0, maximum);
            if (maximum < 1) {
                displayError("skinCluster: -maximumInfluences must be at least 1");
                return false;
            }
            options.maxInfluences = static_cast<unsigned int>(maximum);
        }
        if (arguments.isFlagSet("-skinMethod")) {
            arguments.getFlagArgument("-skinMethod", 0, options.skinningMethod);
            if (options.skinningMethod < 0 || options.skinningMethod > 2) {
                displayError(
                    "skinCluster: -skinMethod must be 0 (linear), 1 (dual quaternion) or 2 (blended)");
                return false;
            }
        }
        if (arguments.isFlagSet("-dropoffRate")) {
            arguments.getFlagArgument("-dropoffRate", 0, options.dropoffRate);
            // Written as a negated comparison so that NaN, which compares false with everything,
            // is refused too.
            if (!(options.dropoffRate > 0.0)) {
                displayError("skinCluster: -dropoffRate must be greater than 0");
                return false;
            }
        }
        if (arguments.isFlagSet("-normalizeWeights")) {
            arguments.getFlagArgument("-normalizeWeights", 0, normalizeWeights);
            if (normalizeWeights < 0 || normalizeWeights > 2) {
                displayError("skinCluster: -normalizeWeights must be 0 (none), 1 (interactive) or 2 (post)");
                return false;
            }
        }
        if (arguments.isFlagSet("-name")) {
            options.name = arguments.flagArgumentString("-name", 0).asChar();
            if (!host::Scene::isValidName(options.name)) {
                displayError(MString("skinCluster: '") + options.name.c_str() + "' is not a valid name");
                return false;
            }
        }
        return true;
    }

    MStatus bind(const MArgDatabase& arguments, const MSelectionList& targets) {
        host::SkinBindOptions options;
        // -1 means the flag was not given. Zero cannot serve as that mark because it is a valid
        // setting (none).
        int normalizeWeights = -1;
        if (!readOptions(arguments, options, normalizeWeights)) {
            return MStatus::kInvalidParameter;
        }
        MDagPathArray joints;
        std::vector<MDagPath> geometry;
        // Joints and mesh may come in any order. Whatever DAG item is not a joint counts as
        // geometry; this loop does not check that it is a mesh.
        for (const MSelectionList::Item& item : targets.items()) {
            if (!item.isDag) {
                displayError(MString("skinCluster: ") + MFnDependencyNode(item.node).name() +
                             " is neither a joint nor a mesh");
                return MStatus::kInvalidParameter;
            }
            if (item.path.hasFn(MFn::kJoint)) {
                joints.append(item.path);
            } else {
                geometry.push_back(item.path);
            }
        }
        if (joints.length() == 0) {
            displayError("skinCluster: name or select at least one joint");
            return MStatus::kInvalidParameter;
        }
        // This counts items, not distinct meshes, so a transform listed together with its own
        // shape makes two and is refused.
        if (geometry.size() != 1) {
            displayError(geometry.empty() ? "skinCluster: name or select the mesh to bind"
                                          : "skinCluster: bind one mesh at a time");
            return MStatus::kInvalidParameter;
        }
        const MDagPathArray influences =
            arguments.isFlagSet("-toSelectedBones") ? joints : skeletonsOf(joints);
        MStatus status;
        // On failure bound_ is still false, so the command is not offered for undo. Without
        // -normalizeWeights nothing below runs the modifier, so bindSkin must have carried out the
        // bind by the time it returns.
        const MObject cluster = host::bindSkin(geometry.front(), influences, options, modifier_, &status);
        if (!status) {
            return status;
        }
        bound_ = true;
        // This has to follow the bind, since the plug belongs to the cluster just created.
        if (normalizeWeights >= 0) {
            modifier_.newPlugValueInt(MFnDependencyNode(cluster).findPlug("normalizeWeights", true),
                                      normalizeWeights);
            status = modifier_.doIt();
            if (!status) {
                // Undoing the modifier takes back the bind as well as the failed value, so an
                // error does not leave a half-configured cluster; bound_ is cleared to match.
                modifier_.undoIt();
                bound_ = false;
                return status;
            }
        }
        // The name is read back from the node because -name is optional and the options may hold
        // none.
        setResult(MFnDependencyNode(cluster).name());
        return MStatus::kSuccess;
    }

    // Kept as a member because undoIt and redoIt run long after bind has returned and need the
    // recorded changes.
    MDagModifier modifier_;
    bool bound_ = false;
};

} // namespace

HOST_BUILTIN_COMMAND(skinCluster, SkinClusterCommand);
