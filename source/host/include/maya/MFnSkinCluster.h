// Function set for skin clusters: the influences and the per-vertex weights.
//
// Influence indices: the weights' plugs (weightList[v].weights[i]) and matrix[i] use logical
// indices, which may have gaps. The influence indices taken by getWeights and setWeights are
// physical: positions in the array that influenceObjects returns (the connected matrix[] elements in
// ascending logical order). indexForInfluenceObject gives the logical index.
//
// Weight arrays are vertex-major: values[k * influenceCount + j] is the weight of the k-th vertex of
// the component for the j-th listed influence. A null component means every vertex of the shape.
// Bad input fails and changes nothing.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MIntArray.h>

class HOSTAPI_EXPORT MFnSkinCluster : public MFnGeometryFilter {
public:
    MFnSkinCluster() = default;
    explicit MFnSkinCluster(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kSkinClusterFilter; }

    // Returns the number of influences.
    unsigned int influenceObjects(MDagPathArray& paths, MStatus* status = nullptr) const;
    // The logical index of the matrix[] element that the influence feeds.
    unsigned int indexForInfluenceObject(const MDagPath& influence, MStatus* status = nullptr) const;

    // Every influence's weight for the component's vertices; influenceCount receives the number of
    // influences.
    MStatus getWeights(const MDagPath& shape, const MObject& components, MDoubleArray& weights,
                       unsigned int& influenceCount) const;
    MStatus getWeights(const MDagPath& shape, const MObject& components, const MIntArray& influenceIndices,
                       MDoubleArray& weights) const;
    // Writes the listed influences of the component's vertices. With `normalize`, the vertex's other
    // influences are scaled so that the row sums to 1 (the written values are scaled down only when they
    // alone exceed 1). oldValues receives the previous values in the same layout.
    MStatus setWeights(const MDagPath& shape, const MObject& components, const MIntArray& influenceIndices,
                       const MDoubleArray& values, bool normalize = true, MDoubleArray* oldValues = nullptr);
    MStatus setWeights(const MDagPath& shape, const MObject& components, unsigned int influenceIndex,
                       double value, bool normalize = true, MDoubleArray* oldValues = nullptr);

    // One blend weight (weight-blended skinning) per vertex of the component.
    MStatus setBlendWeights(const MDagPath& shape, const MObject& components, const MDoubleArray& values);
    MStatus getBlendWeights(const MDagPath& shape, const MObject& components, MDoubleArray& values) const;
};
