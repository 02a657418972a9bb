/*
 * Supplies the cursors and the default behaviour of an interactive tool context. The event
 * handlers do nothing and report success, so a tool overrides just those it needs. Cursor and
 * title are kept in the context itself, while its command name and new tool commands come from the
 * shared ToolContexts registry, which is asked with the context as the key.
 */
#include <maya/MPxContext.h>

#include <host/commands/ToolContexts.h>

#include <maya/MPxToolCommand.h>

// ---- cursors ----

const MCursor MCursor::defaultCursor(0);
const MCursor MCursor::crossHairCursor(1);
const MCursor MCursor::editCursor(2);
const MCursor MCursor::handCursor(3);

const char* MCursor::name() const {
    static const char* const names[] = {"default", "crossHair", "edit", "hand"};
    // The cursor numbers above index this table, so both must keep the same order; a shape outside
    // 0 to 3 reads as "default".
    return shape_ >= 0 && shape_ < 4 ? names[shape_] : "default";
}

// ---- contexts ----

MPxContext::MPxContext() = default;
MPxContext::~MPxContext() = default;

void MPxContext::toolOnSetup(MEvent&) {}

void MPxContext::toolOffCleanup() {}

MStatus MPxContext::doPress(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return MStatus::kSuccess;
}

MStatus MPxContext::doRelease(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return MStatus::kSuccess;
}

MStatus MPxContext::doDrag(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return MStatus::kSuccess;
}

MStatus MPxContext::doPtrMoved(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return MStatus::kSuccess;
}

MStatus MPxContext::drawFeedback(MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return MStatus::kSuccess;
}

MString MPxContext::stringClassName() const {
    return MString(host::ToolContexts::instance().commandOf(*this).c_str());
}

MPxToolCommand* MPxContext::newToolCommand(MStatus* status) {
    return host::ToolContexts::instance().newToolCommand(*this, status);
}

MStatus MPxContext::setCursor(const MCursor& cursor) {
    cursor_ = cursor;
    return MStatus::kSuccess;
}

MStatus MPxContext::setTitleString(const MString& title) {
    title_ = title;
    return MStatus::kSuccess;
}
