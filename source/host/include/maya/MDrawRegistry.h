// The registry of viewport draw overrides: a geometry override creator is registered under a draw
// classification ("drawdb/geometry/myShape"), and nodes whose type classification names it are drawn
// through overrides that it creates.
#pragma once

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

class MObject;

namespace MHWRender {

class MPxGeometryOverride;

class HOSTAPI_EXPORT MDrawRegistry {
public:
    // Makes the override that draws the given node; the host takes ownership.
    using GeometryOverrideCreator = MPxGeometryOverride* (*)(const MObject& object);

    // Fails when the classification already has a creator or the creator is null. While a plug-in
    // is being initialized, the registration is recorded against it.
    static MStatus registerGeometryOverrideCreator(const MString& drawClassification,
                                                   const MString& registrantId,
                                                   GeometryOverrideCreator creator);
    // Fails when no creator is registered under that classification by that registrant.
    static MStatus deregisterGeometryOverrideCreator(const MString& drawClassification,
                                                     const MString& registrantId);
};

} // namespace MHWRender
