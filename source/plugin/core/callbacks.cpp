/*
 * Builds Python statements that call functions of the pluginCallbacks module and runs them through
 * MGlobal. The notifications go through runCallback, and those that carry a node name quote it
 * with formatArgs first. getStylusPressure instead evaluates its statement and turns the resulting
 * text into a number.
 */
#include "callbacks.h"

#include <maya/MGlobal.h>

namespace Callbacks {

namespace {
const char* const CALLBACK_STATEMENT = "from Velmora2 import pluginCallbacks; pluginCallbacks.^1s(^2s)";

// Node names never hold quotes or backslashes, but the text becomes script source: escape them so
// that no argument can end its string literal early and run as code.
MString escaped(const MString& argument) {
    MString result;
    for (const char* c = argument.asChar(); *c != '\0'; ++c) {
        // The backslash needs escaping too: left alone at the end of an argument, it would escape
        // the closing quote.
        if (*c == '"' || *c == '\\') {
            result += '\\';
        }
        result += *c;
    }
    return result;
}
} // namespace

// The arguments enter the statement unchanged, so text must go through formatArgs first; the empty
// default makes a call without arguments.
void runCallback(const MString& name, const MString& arguments) {
    MString statement;
    statement.format(CALLBACK_STATEMENT, name, arguments);
    MGlobal::executePythonCommand(statement, false, false);
}

MString formatArgs(const MStringArray& arguments) {
    MString result;
    for (unsigned int i = 0; i < arguments.length(); ++i) {
        // The separator goes before each argument but the first, so an empty array gives empty
        // text.
        if (i > 0) {
            result += ", ";
        }
        result += "\"";
        result += escaped(arguments[i]);
        result += "\"";
    }
    return result;
}

void (*paintTargetChangedListener)() = nullptr;

void currentPaintTargetChanged() {
    runCallback("currentPaintTargetChanged");
    if (paintTargetChangedListener != nullptr) {
        paintTargetChangedListener();
    }
}

void toolSettingsChanged() {
    runCallback("tool_settings_changed");
}

void paintToolStarted() {
    runCallback("paintToolStarted");
}

void paintToolStopped() {
    runCallback("paintToolStopped");
}

void initializeInfluencesMirrorMapping(const MString& skinClusterName) {
    runCallback("initializeInfluencesMirrorMapping", formatArgs(MStringArray{skinClusterName}));
}

void displayNodeCreated(const MString& nodeName) {
    runCallback("display_node_created", formatArgs(MStringArray{nodeName}));
}

float getStylusPressure() {
    MString statement;
    statement.format(CALLBACK_STATEMENT, "getStylusIntensity", "");
    const MString answer = MGlobal::executePythonCommandStringResult(statement, false, false);
    return static_cast<float>(answer.asDouble());
}

} // namespace Callbacks
