// The tool contexts that context commands made, and the current tool of the viewport.
//
// A context command registered by a plug-in (MFnPlugin::registerContextCommand) makes a context each
// time it runs; the host owns it under the name "<command><n>" until the command is deregistered or the
// host resets. `setToolTo NAME` makes a context current ("selectSuperContext", the host's own selection
// tool, means none): the previous one gets toolOffCleanup first, the new one toolOnSetup. The viewport
// delivers mouse events to the current context through press, drag, release and move.
//
// Tool commands a context makes (MPxContext::newToolCommand) belong to the host until they go on the
// undo queue (MPxToolCommand::doFinalize); the others are deleted when the context asks for the next one,
// or when the context goes away.
//
// Main thread only.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MStatus.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class MEvent;
class MPxContext;
class MPxToolCommand;
namespace MHWRender {
class MUIDrawManager;
class MFrameContext;
} // namespace MHWRender

namespace host {

class HOST_EXPORT ToolContexts {
public:
    // The name of the host's own selection tool, current when no context is.
    static const char* const SELECT_TOOL;

    static ToolContexts& instance();

    ToolContexts(const ToolContexts&) = delete;
    ToolContexts& operator=(const ToolContexts&) = delete;

    // Which tool command the contexts of a context command make ("" for none).
    void registerContextCommand(const std::string& contextCommand, const std::string& toolCommand);
    // Deletes the command's contexts (the current one is turned off first).
    void deregisterContextCommand(const std::string& contextCommand);

    // Takes the context made by the context command; returns the name it now has.
    std::string add(const std::string& contextCommand, std::unique_ptr<MPxContext> context);
    MPxContext* find(const std::string& name) const;
    // The command that made the context ("" for one the host does not know).
    std::string commandOf(const MPxContext& context) const;

    // setToolTo: SELECT_TOOL turns the current context off; an unknown name fails, changing nothing.
    MStatus setCurrent(const std::string& name);
    MPxContext* current() const;
    std::string currentName() const;

    MPxToolCommand* newToolCommand(const MPxContext& context, MStatus* status);
    // The undo queue takes the command (it was finalized): its context no longer deletes it.
    void forgetToolCommand(const MPxToolCommand* command);

    // Mouse events for the current context; success and nothing done when there is none.
    MStatus press(MEvent& event, MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frame);
    MStatus drag(MEvent& event, MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frame);
    MStatus release(MEvent& event, MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frame);
    MStatus move(MEvent& event, MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frame);
    // The current context's feedback drawing.
    MStatus drawFeedback(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frame);

    // Turns the current context off and deletes every context (application reset).
    void reset();

private:
    ToolContexts();
    ~ToolContexts();

    struct Entry {
        std::string command;
        std::unique_ptr<MPxContext> context;
        // Tool commands made for the context that no undo queue took (yet).
        std::vector<MPxToolCommand*> toolCommands;
    };

    void turnOffCurrent();
    void releaseToolCommands(Entry& entry);
    Entry* entryOf(const MPxContext& context);

    std::map<std::string, std::string> toolCommandOf_;
    std::map<std::string, int> counters_;
    std::map<std::string, Entry> contexts_;
    std::string current_;
};

} // namespace host
