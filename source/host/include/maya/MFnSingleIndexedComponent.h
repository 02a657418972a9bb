// Function set for components addressed by one index per element: mesh vertices, edges and faces.
// Elements are kept sorted and unique.
#pragma once

#include <maya/MFnComponent.h>
#include <maya/MIntArray.h>

class HOSTAPI_EXPORT MFnSingleIndexedComponent : public MFnComponent {
public:
    MFnSingleIndexedComponent() = default;
    explicit MFnSingleIndexedComponent(const MObject& object, MStatus* status = nullptr);

    MFn::Type type() const override { return MFn::kSingleIndexedComponent; }

    // A new, empty component of a single-indexed type (kMeshVertComponent, kMeshEdgeComponent,
    // kMeshPolygonComponent); the function set attaches to it.
    MObject create(MFn::Type componentType, MStatus* status = nullptr);

    MStatus addElement(int element);
    MStatus addElements(const MIntArray& elements);
    // The index-th element in increasing order.
    int element(int index, MStatus* status = nullptr) const;
    MStatus getElements(MIntArray& elements) const;

    // Makes the component stand for elements 0 .. numElements - 1.
    MStatus setCompleteData(int numElements);
    MStatus getCompleteData(int& numElements) const;
};
