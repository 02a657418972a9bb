// Application-wide functions: messages to the user and the script interpreter.
// Later slices add command execution.
#pragma once

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

class MSelectionList;
class MRichSelection;

class HOSTAPI_EXPORT MGlobal {
public:
    enum ListAdjustment { kReplaceList, kXORWithList, kAddToList, kRemoveFromList, kAddToHeadOfList };

    static void displayInfo(const MString& message);
    static void displayWarning(const MString& message);
    static void displayError(const MString& message);

    // Hands a script statement to the host's script bridge.
    static MStatus executePythonCommand(const MString& command, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MString executePythonCommandStringResult(const MString& command, bool displayEnabled = false,
                                                    bool undoEnabled = false, MStatus* status = nullptr);

    // ---- selection ----
    // Every change of the active list fires the "SelectionChanged" event.
    static MStatus getActiveSelectionList(MSelectionList& list, bool orderedSelectionIfAvailable = false);
    static MStatus setActiveSelectionList(const MSelectionList& list, ListAdjustment adjustment = kReplaceList);
    // Selects what a name or component string names (see MSelectionList::add).
    static MStatus selectByName(const MString& name, ListAdjustment adjustment = kAddToList);
    static MStatus clearSelectionList();
    static MStatus getHiliteList(MSelectionList& list);
    static MStatus setHiliteList(const MSelectionList& list);
    // The selection with soft-selection weights and its symmetry. Without soft selection or symmetry
    // there is no rich selection: the active list stands in for it when `defaultToActiveSelection`,
    // otherwise the call fails.
    static MStatus getRichSelection(MRichSelection& selection, bool defaultToActiveSelection = true);
};
