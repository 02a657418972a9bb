// Thin wrappers over host calls whose forms differ between host versions.
#pragma once

#include <maya/MFnDependencyNode.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace MayaCompatibility {

inline MPlug findPlug(const MFnDependencyNode& node, const MString& name, bool wantNetworkedPlug,
                      MStatus* status) {
    return node.findPlug(name, wantNetworkedPlug, status);
}

inline MPlug findPlug(const MFnDependencyNode& node, const MObject& attribute, bool wantNetworkedPlug,
                      MStatus* status) {
    return node.findPlug(attribute, wantNetworkedPlug, status);
}

// Reads an int or MString attribute of `node`; on failure `value` is left as it was and the status of
// the failing step is returned.
template <typename T> MStatus getValue(const MObject& node, const MString& name, T& value) {
    MStatus status;
    MFnDependencyNode nodeFn(node, &status);
    if (!status) {
        return status;
    }
    MPlug plug = findPlug(nodeFn, name, false, &status);
    if (!status) {
        return status;
    }
    return plug.getValue(value);
}

} // namespace MayaCompatibility
