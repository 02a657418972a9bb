// Function set for mesh data values: creates the empty mesh data object that MFnMesh::create fills,
// for plug-ins that build meshes outside the scene (or to set on a mesh plug).
#pragma once

#include <maya/MFn.h>
#include <maya/MFnData.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class HOSTAPI_EXPORT MFnMeshData : public MFnData {
public:
    MFnMeshData() = default;
    explicit MFnMeshData(const MObject& object, MStatus* status = nullptr);

    MFn::Type type() const override { return MFn::kMeshData; }

    // A new, empty mesh data object; the function set attaches to it.
    MObject create(MStatus* status = nullptr);
};
