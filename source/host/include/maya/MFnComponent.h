// Function set for components (sets of vertices, edges or faces): element count, type and the
// optional per-element weights of a soft selection.
#pragma once

#include <maya/MFn.h>
#include <maya/MFnBase.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MWeight.h>

namespace host {
class ComponentObject;
}

class HOSTAPI_EXPORT MFnComponent : public MFnBase {
public:
    MFnComponent() = default;
    explicit MFnComponent(const MObject& object, MStatus* status = nullptr);

    MFn::Type type() const override { return MFn::kComponent; }
    // Attaches to a component of this set's type.
    MStatus setObject(const MObject& object) override;

    int elementCount(MStatus* status = nullptr) const;
    bool isEmpty(MStatus* status = nullptr) const;
    MFn::Type componentType(MStatus* status = nullptr) const;
    // A complete component stands for every element of its mesh.
    bool isComplete(MStatus* status = nullptr) const;

    bool hasWeights(MStatus* status = nullptr) const;
    // The weight of the index-th element (not of element number `index`): influence 1, seam 0 when
    // the component carries no weights.
    MWeight weight(int index, MStatus* status = nullptr) const;
    // Setting one weight gives every other element of an unweighted component the weight 1.
    MStatus setWeight(int index, const MWeight& weight);

protected:
    host::ComponentObject* component(MStatus* status) const;
};
