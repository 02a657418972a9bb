// The bound cylinder of skinnedMeshFixture.h with helpers for tests of the skin cluster bridge: plug
// access on the cluster, extra influences wired by hand, and the warnings shown so far.
#pragma once

#include "skinnedMeshFixture.h"

#include <host/application/Application.h>
#include <maya/MFnMatrixData.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>

#include <string>
#include <vector>

class SkinClusterBridgeTest : public SkinnedCylinderTest {
protected:
    MPlug clusterPlug(const char* name) { return MFnDependencyNode(cluster).findPlug(name, false); }

    MPlug weightPlug(unsigned int vertex, unsigned int influence) {
        return clusterPlug("weightList")
            .elementByLogicalIndex(vertex)
            .child(0)
            .elementByLogicalIndex(influence);
    }

    static MMatrix translation(double x, double y, double z) {
        MMatrix matrix;
        matrix[3][0] = x;
        matrix[3][1] = y;
        matrix[3][2] = z;
        return matrix;
    }

    static void setMatrix(MPlug plug, const MMatrix& matrix) {
        MFnMatrixData data;
        const MObject value = data.create(matrix);
        ASSERT_TRUE(plug.setValue(value));
    }

    static void setInt(const MObject& node, const char* attribute, int value) {
        ASSERT_TRUE(MFnDependencyNode(node).findPlug(attribute, false).setValue(value));
    }

    // Feeds matrix[index] from `source` (a plug of another node) and sets its bind pre-matrix.
    void connectInfluence(const MPlug& source, unsigned int index, const MMatrix& bindPreMatrix) {
        MDGModifier modifier;
        ASSERT_TRUE(modifier.connect(source, clusterPlug("matrix").elementByLogicalIndex(index)));
        ASSERT_TRUE(modifier.doIt());
        setMatrix(clusterPlug("bindPreMatrix").elementByLogicalIndex(index), bindPreMatrix);
    }

    std::vector<std::string> warnings() const {
        std::vector<std::string> texts;
        for (const host::LogEntry& entry : app.logEntries()) {
            if (entry.kind == host::MessageKind::Warning) {
                texts.push_back(entry.text);
            }
        }
        return texts;
    }

    // Every weight of the cluster read through its plugs, vertex-major, one column per influence.
    MDoubleArray clusterWeightsViaPlugs() {
        MDoubleArray weights;
        for (unsigned int v = 0; v < vertexCount; v++) {
            for (unsigned int i = 0; i < joints.size(); i++) {
                weights.append(clusterWeight(v, i));
            }
        }
        return weights;
    }
};
