// The application's selection state: the active list, the hilite list and the settings of soft
// selection and symmetric modelling from which the rich selection is made.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MRichSelection.h>
#include <maya/MSelectionList.h>
#include <maya/MTypes.h>

namespace host {

enum class SymmetryAxis { X, Y, Z };

struct SoftSelectSettings {
    bool enabled = false;
    double radius = 5.0; // object-space falloff distance
};

struct SymmetrySettings {
    bool enabled = false;
    SymmetryAxis axis = SymmetryAxis::X; // mirrors across the plane where this object coordinate is 0
};

struct SelectionState {
    MSelectionList active;
    MSelectionList hilite;
    SoftSelectSettings softSelect;
    SymmetrySettings symmetry;
};

// The application's selection state (made on first use).
HOST_EXPORT SelectionState& currentSelection();
// Forgets the selection state: the next use starts from a new one.
HOST_EXPORT void resetSelection();

// Replaces the active list and fires "SelectionChanged".
HOST_EXPORT void setActiveSelection(const MSelectionList& list);
HOST_EXPORT void setSoftSelect(bool enabled, double radius);
HOST_EXPORT void setSymmetry(bool enabled, SymmetryAxis axis);

// The smooth step falloff: 1 at distance 0, 0 at the radius and beyond.
HOST_EXPORT float softSelectFalloff(double distance, double radius);

// Builds the rich selection of a list under the given settings: mesh vertex, edge and face items
// become vertex components with falloff weights when soft selection is on, and the symmetry list
// holds their mirrored counterparts when symmetry is on.
HOST_EXPORT void buildRichSelection(const MSelectionList& list, const SoftSelectSettings& softSelect,
                                       const SymmetrySettings& symmetry, MRichSelection& rich);

} // namespace host
