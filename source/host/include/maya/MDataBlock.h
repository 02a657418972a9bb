// The data of one node as its compute sees it: inputValue brings an input up to date (pulling
// connected values, computing what it depends on) and gives a handle; outputValue gives a handle
// to write an output; setClean marks an output computed.
#pragma once

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class HOSTAPI_EXPORT MDataBlock {
public:
    MDataHandle inputValue(const MObject& attribute, MStatus* status = nullptr);
    MDataHandle inputValue(const MPlug& plug, MStatus* status = nullptr);
    MDataHandle outputValue(const MObject& attribute, MStatus* status = nullptr);
    MDataHandle outputValue(const MPlug& plug, MStatus* status = nullptr);
    MArrayDataHandle inputArrayValue(const MObject& attribute, MStatus* status = nullptr);
    MArrayDataHandle inputArrayValue(const MPlug& plug, MStatus* status = nullptr);
    MArrayDataHandle outputArrayValue(const MObject& attribute, MStatus* status = nullptr);
    MArrayDataHandle outputArrayValue(const MPlug& plug, MStatus* status = nullptr);
    MStatus setClean(const MObject& attribute);
    MStatus setClean(const MPlug& plug);
    bool isClean(const MObject& attribute, MStatus* status = nullptr);
    bool isClean(const MPlug& plug, MStatus* status = nullptr);

    // Host side.
    explicit MDataBlock(host::Node* node) : node_(node) {}
    host::Node* hostNode() const { return node_; }

private:
    host::Node* node_ = nullptr;
};
