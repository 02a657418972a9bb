// Base class of a plug-in's surface shape node (registered with MFnPlugin::registerShape): a DAG shape
// drawn by the geometry override of its draw classification. isBounded/boundingBox give the object-space
// box the viewport may frame and cull with (unbounded by default). evalNodeAffectsDrawDb is asked by a
// parallel evaluator, which this host does not have: it evaluates on demand, so the hook is never called.
#pragma once

#include <maya/MBoundingBox.h>
#include <maya/MPxNode.h>
#include <maya/MTypes.h>

class MEvaluationNode;

class HOSTAPI_EXPORT MPxSurfaceShape : public MPxNode {
public:
    MPxSurfaceShape() = default;
    ~MPxSurfaceShape() override;

    Type type() const override { return kSurfaceShape; }
    virtual bool isBounded() const;
    virtual MBoundingBox boundingBox() const;
    virtual bool evalNodeAffectsDrawDb(const MEvaluationNode& evaluationNode);
};
