// Helpers shared by the mesh function sets and iterators.
#pragma once

#include <host/geometry/MeshGeometry.h>

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <memory>
#include <string>

namespace host {

inline void setStatus(MStatus* status, const MStatus& value) {
    if (status != nullptr) {
        *status = value;
    }
}

inline MStatus failure(MStatus::MStatusCode code, const std::string& message) {
    return MStatus(code, MString(message.c_str()));
}

// The geometry of a mesh node or mesh data object; null (with kInvalidParameter naming `caller`)
// for a null handle or an object that holds no mesh.
std::shared_ptr<const MeshGeometry> meshGeometryOf(const MObject& object, MStatus* status,
                                                   const char* caller);

// A null or empty name, or the name of the mesh's only UV set.
inline bool namesUVSet(const MeshGeometry& geometry, const MString* uvSet) {
    return uvSet == nullptr || uvSet->length() == 0 || geometry.uvSet().name == uvSet->asChar();
}

inline bool inRange(int index, int count) {
    return index >= 0 && index < count;
}

} // namespace host
