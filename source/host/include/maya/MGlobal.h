// Application-wide functions: messages to the user, command execution and the script interpreter.
#pragma once

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MTypes.h>

class MSelectionList;
class MRichSelection;

class HOSTAPI_EXPORT MGlobal {
public:
    enum ListAdjustment { kReplaceList, kXORWithList, kAddToList, kRemoveFromList, kAddToHeadOfList };

    static void displayInfo(const MString& message);
    static void displayWarning(const MString& message);
    static void displayError(const MString& message);

    // Runs host command language text, every statement of it; the result is the last statement's.
    // `displayEnabled` echoes the statements and their results to the log; `undoEnabled` puts the
    // undoable commands on the undo queue (otherwise their changes cannot be undone). A failing
    // statement stops the text and leaves the scene as it was before that statement.
    static MStatus executeCommand(const MString& command, bool displayEnabled = false,
                                  bool undoEnabled = false);
    // The result converted to the type asked for: a single value or the array's first element for
    // the single forms, a single value as a one-element array for the array forms.
    static MStatus executeCommand(const MString& command, MString& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, int& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, double& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MIntArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MDoubleArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MStringArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    // The result as text (an array's elements separated by spaces).
    static MString executeCommandStringResult(const MString& command, bool displayEnabled = false,
                                              bool undoEnabled = false, MStatus* status = nullptr);

    // Hands a script statement to the host's script bridge.
    static MStatus executePythonCommand(const MString& command, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MString executePythonCommandStringResult(const MString& command, bool displayEnabled = false,
                                                    bool undoEnabled = false, MStatus* status = nullptr);

    // ---- selection ----
    // Every change of the active list fires the "SelectionChanged" event.
    static MStatus getActiveSelectionList(MSelectionList& list, bool orderedSelectionIfAvailable = false);
    static MStatus setActiveSelectionList(const MSelectionList& list,
                                          ListAdjustment adjustment = kReplaceList);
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
