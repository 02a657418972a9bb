// A skin cluster as the layer stack sees it: its influences (logical index, DAG path or name, pivots,
// joint label) and the plugs the readers and writers use. Cheap to make; not stored.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MString.h>
#include <maya/MVector.h>

#include <vector>

class SkinClusterInfo {
public:
    struct Influence {
        MVector pivot;        // position at bind time (from "bindPreMatrix")
        MVector currentPivot; // current position (from "matrix")
        unsigned int logicalIndex = 0;
        MDagPath path;     // invalid when the influence is not a DAG node or not connected
        MString name;      // node name of a non-DAG influence; "disconnected" when nothing is connected
        int labelSide = 0; // 0 centre or unknown, 1 left, 2 right
        MString labelText; // joint label text, empty when none
    };

    explicit SkinClusterInfo(const MObject& skinCluster);

    void listInfluences(std::vector<Influence>& list);
    void ensureInfluencesCached();
    const std::vector<Influence>& getInfluences() const { return influences; }
    const Influence* getInfluenceByLogicalId(unsigned int logicalIndex) const;
    // The influences whose DAG node is a direct child of the influence's node, by logical index in the
    // cluster's order. Empty when the influence is unknown or has no valid DAG path; children that are
    // not influences of this cluster are skipped.
    void enumerateInfluenceChildren(unsigned int influence, std::vector<unsigned int>& children);

    MVector getInfluencePreBindPivot(unsigned int logicalIndex);
    MVector getInfluenceCurrentPivot(unsigned int logicalIndex);
    void readInfluenceLabel(Influence& influence);

    MFnDependencyNode node;
    MFnSkinCluster skinCluster;
    MPlug bindPreMatrixPlug;
    MPlug matrixPlug;
    // "weightList" and its child "weights" (no element chosen); both null when the node lacks them.
    MPlug weightListPlug;
    MPlug weightsPlug;

private:
    std::vector<Influence> influences;
};
