// Viewport helpers for geometry overrides. displayStatus tells how a DAG path is drawn from the selection:
// kLead when the path (or a DAG ancestor on it) is the last item of the active list, kActive when it is
// another item there, kActiveComponent when only components of it are selected, kHilite when it is on the
// hilite list, kInvisible / kIntermediateObject for hidden and intermediate shapes, kDormant otherwise.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

class MDagPath;

namespace MHWRender {

enum DisplayStatus {
    kActive,
    kLive,
    kDormant,
    kInvisible,
    kHilite,
    kTemplate,
    kActiveTemplate,
    kActiveComponent,
    kLead,
    kIntermediateObject,
    kActiveAffected,
    kNoStatus
};

class HOSTAPI_EXPORT MGeometryUtilities {
public:
    // kNoStatus for an invalid path.
    static DisplayStatus displayStatus(const MDagPath& path, MStatus* status = nullptr);
};

} // namespace MHWRender
