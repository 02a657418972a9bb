// Base class of node implementations. Plug-in node types derive from it (through MFnPlugin); the
// host's own node types do too. The host creates one object per node through the type's creator,
// calls postConstructor once the node exists, and compute whenever an output that is out of date is
// read.
#pragma once

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MTypes.h>

class MPlug;
class MDataBlock;
class MDataHandle;
class MDGContext;
class MEvaluationNode;

namespace host {
class Node;
}

// Creates a new node (or data) object; the host takes ownership of what it returns.
using MCreatorFunction = void* (*)();
// Adds the attributes of a node type (MPxNode::addAttribute) and their dependencies.
using MInitializeFunction = MStatus (*)();

class HOSTAPI_EXPORT MPxNode {
public:
    enum Type {
        kDependNode,
        kLocatorNode,
        kDeformerNode,
        kManipContainer,
        kSurfaceShape,
        kFieldNode,
        kEmitterNode,
        kSpringNode,
        kIkSolverNode,
        kHardwareShader,
        kHwShaderNode,
        kTransformNode,
        kObjectSet,
        kFluidEmitterNode,
        kImagePlaneNode,
        kParticleAttributeMapperNode,
        kCameraSetNode,
        kConstraintNode,
        kManipulatorNode,
        kMotionPathNode,
        kClientDeviceNode,
        kThreadedDeviceNode,
        kAssembly,
        kSkinCluster,
        kGeometryFilter,
        kBlendShape,
        kLast
    };

    MPxNode() = default;
    virtual ~MPxNode();
    MPxNode(const MPxNode&) = delete;
    MPxNode& operator=(const MPxNode&) = delete;

    virtual void postConstructor();
    // Computes the output `plug` from the inputs in `block`. Returns kUnknownParameter for plugs the
    // node does not compute (the default).
    virtual MStatus compute(const MPlug& plug, MDataBlock& block);
    // Internal attributes: return true when the node answered (get) or took (set) the value itself;
    // false lets the host store it as usual.
    virtual bool getInternalValue(const MPlug& plug, MDataHandle& handle);
    virtual bool setInternalValue(const MPlug& plug, const MDataHandle& handle);
    virtual Type type() const;
    // Called by a parallel evaluator before it evaluates the node; this host evaluates on demand (as the
    // dependency graph does), so it never calls it. Succeeds by default.
    virtual MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode);

    MObject thisMObject() const;
    MTypeId typeId() const;
    MString typeName() const;
    MString name() const;

    // Whether the host keeps the node when its last incoming / outgoing connection goes away
    // (true by default).
    MStatus setExistWithoutInConnections(bool flag);
    bool existWithoutInConnections(MStatus* status = nullptr) const;
    MStatus setExistWithoutOutConnections(bool flag);
    bool existWithoutOutConnections(MStatus* status = nullptr) const;

    // Only during the type's initializer: adds an attribute to the type, and declares that a change
    // of one attribute makes another out of date.
    static MStatus addAttribute(const MObject& attribute);
    static MStatus attributeAffects(const MObject& whenChanges, const MObject& isAffected);

private:
    friend class host::Node;

    host::Node* node_ = nullptr;
    bool existWithoutInConnections_ = true;
    bool existWithoutOutConnections_ = true;
};
