// Base of every function set: a function set is attached to one MObject and works on it while the
// object is of a type the set accepts (MFnDependencyNode on any node, MFnTransform on transforms, ...).
#pragma once

#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class HOSTAPI_EXPORT MFnBase {
public:
    virtual ~MFnBase();

    // The function-set type: objects must have this type (or one derived from it) to attach.
    virtual MFn::Type type() const { return MFn::kBase; }

    // Whether an object of `objectType` would be accepted by this set.
    bool hasObj(MFn::Type objectType) const;
    bool hasObj(const MObject& object) const;

    MObject object(MStatus* status = nullptr) const;
    // Attaches the set; an object of the wrong type (or a null one) leaves the set detached and
    // fails with kInvalidParameter.
    virtual MStatus setObject(const MObject& object);

protected:
    MFnBase() = default;
    MFnBase(const MFnBase&) = default;
    MFnBase& operator=(const MFnBase&) = default;

    MObject object_;
};
