#include "core/paintcontext/MeshDisplayNode.h"

MStatus createDisplayNode(const MObject&, MObject&, MObject&) {
    return MStatus(MStatus::kNotImplemented, "the display mesh is not available yet");
}
