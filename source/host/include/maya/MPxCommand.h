// Base class of commands. The host creates one object per invocation, calls doIt with the
// invocation's arguments, and then either keeps the object on the undo queue (an undoable command
// that succeeded) or destroys it. undo and redo call undoIt and redoIt.
//
// A command's result is set with the static setResult / appendToResult while it runs; it becomes the
// statement's result.
#pragma once

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <maya/MTypes.h>

class MArgList;

class HOSTAPI_EXPORT MPxCommand {
public:
    enum MResultType { kLong, kDouble, kString, kNoArg };

    MPxCommand();
    virtual ~MPxCommand();
    MPxCommand(const MPxCommand&) = delete;
    MPxCommand& operator=(const MPxCommand&) = delete;

    virtual MStatus doIt(const MArgList& args) = 0;
    virtual MStatus undoIt();
    virtual MStatus redoIt();
    // Whether the command goes on the undo queue after a successful doIt. By default what
    // setUndoable said, which is false unless a command says otherwise.
    virtual bool isUndoable() const;
    // A command with a syntax has its arguments checked against it before doIt runs.
    virtual bool hasSyntax() const;

    // The syntax registered with the command (an empty one when it has none).
    MSyntax syntax() const;
    MStatus setUndoable(bool undoable);
    // The text of the statement that invoked the command.
    MString commandString() const;
    MStatus setCommandString(const MString& text);

    static void setResult(bool value);
    static void setResult(int value);
    static void setResult(double value);
    static void setResult(const MString& value);
    static void setResult(const char* value);
    static void setResult(const MIntArray& values);
    static void setResult(const MDoubleArray& values);
    static void setResult(const MStringArray& values);
    // Turns the result into an array of this kind (keeping an array of the same kind, or a single
    // value of it, as its first elements) and appends the value.
    static void appendToResult(int value);
    static void appendToResult(double value);
    static void appendToResult(const MString& value);
    static void appendToResult(const char* value);
    static void clearResult();

    // What the command has set as result so far.
    static bool isCurrentResultArray();
    static MResultType currentResultType();
    static int currentIntResult(MStatus* status = nullptr);
    static double currentDoubleResult(MStatus* status = nullptr);
    static MString currentStringResult(MStatus* status = nullptr);
    static MStatus getCurrentResult(MIntArray& values);
    static MStatus getCurrentResult(MDoubleArray& values);
    static MStatus getCurrentResult(MStringArray& values);

    static void displayInfo(const MString& message);
    static void displayWarning(const MString& message, bool showLineNumber = false);
    static void displayError(const MString& message, bool showLineNumber = false);

    // ---- host side ----
    void setSyntax(const MSyntax& syntax) { syntax_ = syntax; }

private:
    MSyntax syntax_;
    MString commandString_;
    bool undoable_ = false;
};
