// A path from the DAG's root (the world) down to a DAG node: the nodes on the way, top first. The
// world itself has the empty path.
#pragma once

#include <maya/MFn.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

#include <vector>

class MDagPathArray;

class HOSTAPI_EXPORT MDagPath {
public:
    MDagPath() = default;

    static MStatus getAPathTo(const MObject& node, MDagPath& path);
    static MDagPath getAPathTo(const MObject& node, MStatus* status = nullptr);
    // Nodes have one parent in this host, so there is one path.
    static MStatus getAllPathsTo(const MObject& node, MDagPathArray& paths);

    // The nodes still form this chain under the world and are all in the scene.
    bool isValid(MStatus* status = nullptr) const;
    // The last node of the path (the world for the empty path).
    MObject node(MStatus* status = nullptr) const;
    // The last transform of the path: the node itself, or the transform above a shape.
    MObject transform(MStatus* status = nullptr) const;
    // Number of nodes below the world.
    unsigned int length(MStatus* status = nullptr) const;
    MFn::Type apiType(MStatus* status = nullptr) const;
    bool hasFn(MFn::Type type, MStatus* status = nullptr) const;

    // Extends a transform's path to its shape when it has exactly one shape directly below.
    MStatus extendToShape();
    MStatus numberOfShapesDirectlyBelow(unsigned int& count) const;
    MStatus extendToShapeDirectlyBelow(unsigned int index);
    MStatus push(const MObject& child);
    MStatus pop(unsigned int count = 1);
    unsigned int childCount(MStatus* status = nullptr) const;
    MObject child(unsigned int index, MStatus* status = nullptr) const;

    // The product of the local matrices from the last node up to the top (p * M is world space).
    MMatrix inclusiveMatrix(MStatus* status = nullptr) const;
    MMatrix inclusiveMatrixInverse(MStatus* status = nullptr) const;
    // The same without the last node's own matrix.
    MMatrix exclusiveMatrix(MStatus* status = nullptr) const;
    MMatrix exclusiveMatrixInverse(MStatus* status = nullptr) const;

    // "|group|arm|armShape".
    MString fullPathName(MStatus* status = nullptr) const;
    // The shortest unique name: node names are unique in this host, so the node's name.
    MString partialPathName(MStatus* status = nullptr) const;

    bool isInstanced(MStatus* status = nullptr) const;
    unsigned int instanceNumber(MStatus* status = nullptr) const;

    MStatus set(const MDagPath& other) {
        *this = other;
        return MStatus::kSuccess;
    }
    bool operator==(const MDagPath& other) const { return nodes_ == other.nodes_ && world_ == other.world_; }
    bool operator!=(const MDagPath& other) const { return !(*this == other); }

    // Host side: the nodes below the world, top first.
    const std::vector<MObject>& nodes() const { return nodes_; }

private:
    MMatrix productOfMatrices(std::size_t count) const;

    std::vector<MObject> nodes_;
    // The empty path is the world's once it has been set to it (a default path is invalid).
    bool world_ = false;
};
