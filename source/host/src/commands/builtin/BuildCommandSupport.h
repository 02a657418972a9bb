// Small pieces shared by the commands that build and bind geometry (the poly primitives, joint,
// skinCluster, skinPercent, pointPosition): resolving names with the host's messages, replacing the
// selection as an undoable change of a modifier, and reading mesh vertex components.
#pragma once


#include <host/graph/Scene.h>
#include <host/selection/Selection.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>

#include <string>
#include <vector>

namespace host::buildcommands {

// Adds what `name` names (a node, a DAG path or a component string) to `list`; reports the host's
// "No object matches name: ..." when nothing matches.
inline MStatus resolveName(const MString& name, MSelectionList& list) {
    MSelectionList found;
    const MStatus status = found.add(name);
    if (!status) {
        const MString message = status.errorString();
        MPxCommand::displayError(message.length() > 0 ? message : MString("No object matches name: ") + name);
        return MStatus::kInvalidParameter;
    }
    return list.merge(found);
}

// Makes `object` (a DAG node) the only selected item when the modifier's doIt reaches this
// operation; undoing the modifier brings back the selection that was active before.
inline MStatus addSelectOnly(MDGModifier& modifier, const MObject& object) {
    return modifier.addOperation([object](Journal& journal) {
        const MSelectionList before = currentSelection().active;
        MSelectionList after;
        MStatus status;
        const MDagPath path = MDagPath::getAPathTo(object, &status);
        if (status) {
            after.add(path);
        } else {
            after.add(object);
        }
        setActiveSelection(after);
        recordChange(
            &journal, [before] { setActiveSelection(before); }, [after] { setActiveSelection(after); });
        return MStatus::kSuccess;
    });
}

// The mesh a path leads to: the path itself when it ends at a mesh, else the one mesh shape under it
// that is not an intermediate object (a bound mesh keeps its original geometry in an intermediate
// shape beside the deformed one). False when there is no such single mesh.
inline bool extendToMesh(MDagPath& path) {
    if (path.hasFn(MFn::kMesh)) {
        return true;
    }
    MDagPath found;
    for (unsigned int i = 0; i < path.childCount(); ++i) {
        const MObject child = path.child(i);
        if (child.hasFn(MFn::kMesh) && !MFnDagNode(child).isIntermediateObject()) {
            if (found.isValid()) {
                return false;
            }
            found = path;
            found.push(child);
        }
    }
    if (!found.isValid()) {
        return false;
    }
    path = found;
    return true;
}

// One selection item read as mesh vertices: the mesh shape's path and its vertex ids in increasing
// order (every vertex for a whole mesh or a transform above one).
struct MeshVertices {
    MDagPath shape;
    std::vector<int> vertices;
};

// Fails, with the reason displayed, for an item that is not a mesh or a mesh's vertices.
inline MStatus meshVerticesOf(const MSelectionList::Item& item, const char* commandName,
                              MeshVertices& result) {
    MDagPath shape = item.path;
    if (!item.isDag || !extendToMesh(shape)) {
        MStringArray names;
        MSelectionList one;
        one.add(item.path, item.component);
        one.getSelectionStrings(names);
        MPxCommand::displayError(MString(commandName) + ": " +
                                 (names.length() > 0 ? names[0] : MString("item")) + " is not a mesh vertex");
        return MStatus::kInvalidParameter;
    }
    result.shape = shape;
    result.vertices.clear();
    if (item.component.isNull()) {
        const int count = MFnMesh(shape).numVertices();
        result.vertices.reserve(static_cast<std::size_t>(count));
        for (int vertex = 0; vertex < count; ++vertex) {
            result.vertices.push_back(vertex);
        }
        return MStatus::kSuccess;
    }
    if (!item.component.hasFn(MFn::kMeshVertComponent)) {
        MPxCommand::displayError(MString(commandName) + ": only mesh vertices (.vtx[...]) are accepted");
        return MStatus::kInvalidParameter;
    }
    const MFnSingleIndexedComponent component(item.component);
    int completeCount = 0;
    if (component.getCompleteData(completeCount) && completeCount > 0) {
        for (int vertex = 0; vertex < completeCount; ++vertex) {
            result.vertices.push_back(vertex);
        }
        return MStatus::kSuccess;
    }
    MIntArray elements;
    component.getElements(elements);
    for (unsigned int i = 0; i < elements.length(); ++i) {
        result.vertices.push_back(elements[i]);
    }
    return MStatus::kSuccess;
}

// A vertex component holding exactly these ids.
inline MObject vertexComponent(const std::vector<int>& vertices) {
    MFnSingleIndexedComponent component;
    const MObject object = component.create(MFn::kMeshVertComponent);
    MIntArray elements;
    elements.setLength(static_cast<unsigned int>(vertices.size()));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        elements[static_cast<unsigned int>(i)] = vertices[i];
    }
    component.addElements(elements);
    return object;
}

} // namespace host::buildcommands
