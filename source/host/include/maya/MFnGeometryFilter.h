// Function set for deformer nodes: which geometry goes in (input[k].inputGeometry) and which shape
// receives the result (outputGeometry[k]). k is the logical index shared by both arrays.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MObjectArray.h>

class HOSTAPI_EXPORT MFnGeometryFilter : public MFnDependencyNode {
public:
    MFnGeometryFilter() = default;
    explicit MFnGeometryFilter(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kGeometryFilt; }

    // The shape nodes feeding input[k].inputGeometry, by ascending k.
    MStatus getInputGeometry(MObjectArray& geometry) const;
    // The shape nodes fed by outputGeometry[k], by ascending k.
    MStatus getOutputGeometry(MObjectArray& geometry) const;
    // The DAG path of the shape fed by outputGeometry[index].
    MStatus getPathAtIndex(unsigned int index, MDagPath& path) const;
    // The logical index k whose outputGeometry[k] feeds `shape`.
    unsigned int indexForOutputShape(const MObject& shape, MStatus* status = nullptr) const;
    MObject inputShapeAtIndex(unsigned int index, MStatus* status = nullptr) const;
    MObject outputShapeAtIndex(unsigned int index, MStatus* status = nullptr) const;
    float envelope(MStatus* status = nullptr) const;
};
