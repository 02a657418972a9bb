// Base class of tool contexts: what the viewport's current tool does with the mouse.
//
// A context command (MPxContextCommand) makes one context per invocation and names it after itself
// ("myContext1"); `setToolTo NAME` makes it the current tool: the one before gets toolOffCleanup, the new
// one toolOnSetup. The viewport hands the current tool its mouse events (press, drag, release, moves
// without a button) with the draw manager and frame context of the view, and asks it for drawFeedback
// whenever it draws. newToolCommand makes the tool command registered with the context's command; the
// context calls its finalize when the tool's work is done, which puts it on the undo queue if undoable.
// A tool command that never went on the queue is deleted by the host when the context asks for the
// next one or goes away.
//
// Main thread only. The defaults do nothing and succeed.
#pragma once

#include <maya/MCursor.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

class MEvent;
class MPxToolCommand;
namespace MHWRender {
class MUIDrawManager;
class MFrameContext;
} // namespace MHWRender

class HOSTAPI_EXPORT MPxContext {
public:
    MPxContext();
    virtual ~MPxContext();
    MPxContext(const MPxContext&) = delete;
    MPxContext& operator=(const MPxContext&) = delete;

    virtual void toolOnSetup(MEvent& event);
    virtual void toolOffCleanup();
    virtual MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                            const MHWRender::MFrameContext& context);
    virtual MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                              const MHWRender::MFrameContext& context);
    virtual MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                           const MHWRender::MFrameContext& context);
    virtual MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                               const MHWRender::MFrameContext& context);
    virtual MStatus drawFeedback(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& context);
    // The context's class name (by default the name of the command that made it).
    virtual MString stringClassName() const;

    // A new object of the tool command registered with the context's command; null (with a failed
    // status) when the command registered none.
    MPxToolCommand* newToolCommand(MStatus* status = nullptr);

    MStatus setCursor(const MCursor& cursor);
    MCursor cursor() const { return cursor_; }
    MStatus setTitleString(const MString& title);
    MString titleString() const { return title_; }

private:
    MCursor cursor_ = MCursor::defaultCursor;
    MString title_;
};
