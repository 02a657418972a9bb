// The selection as modelling tools see it: the selected components with their soft-selection
// weights, and the mirrored counterparts when symmetric modelling is on.
#pragma once

#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class HOSTAPI_EXPORT MRichSelection {
public:
    MRichSelection() = default;

    MStatus getSelection(MSelectionList& selection) const;
    // Empty when symmetry is off.
    MStatus getSymmetry(MSelectionList& symmetry) const;
    MStatus clear();

    // Host side: filled by MGlobal::getRichSelection.
    void set(MSelectionList selection, MSelectionList symmetry) {
        selection_ = std::move(selection);
        symmetry_ = std::move(symmetry);
    }

private:
    MSelectionList selection_;
    MSelectionList symmetry_;
};
