// One-way notifications to the script-side user interface. Each runs one statement in the host's
// script interpreter that calls a function of the interface's script module; the outcome is not
// examined, so a missing module never fails the operation that notified.
#pragma once

#include <maya/MString.h>
#include <maya/MStringArray.h>

namespace Callbacks {

// Runs "from Velmora2 import pluginCallbacks; pluginCallbacks.<name>(<arguments>)".
void runCallback(const MString& name, const MString& arguments = MString());

// "\"a\", \"b\"": each argument in double quotes, separated by ", ". Quotes and backslashes inside an
// argument are escaped with a backslash.
MString formatArgs(const MStringArray& arguments);

void currentPaintTargetChanged();
// Also told when a paint target changes: the paint tool installs its announcement here while it is
// current (null otherwise).
extern void (*paintTargetChangedListener)();
void toolSettingsChanged();
void paintToolStarted();
void paintToolStopped();
void initializeInfluencesMirrorMapping(const MString& skinClusterName);
void displayNodeCreated(const MString& nodeName);

// The stylus pressure reported by the user interface; 0 when its answer is not a number.
float getStylusPressure();

} // namespace Callbacks
