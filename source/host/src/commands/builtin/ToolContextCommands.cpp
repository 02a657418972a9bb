// setToolTo NAME: makes the tool context NAME (made by a context command) the viewport's current tool;
// "selectSuperContext" returns to the host's own selection tool. currentCtx: the current tool's name.
#include <host/commands/Commands.h>
#include <host/commands/ToolContexts.h>
#include <host/values/MessageLog.h>

#include <maya/MArgList.h>

namespace {

class SetToolToCommand : public MPxCommand {
public:
    bool hasSyntax() const override { return false; }

    MStatus doIt(const MArgList& args) override {
        if (args.length() != 1) {
            const char* text = "setToolTo: give the name of one tool context";
            host::MessageLog::instance().add(host::MessageKind::Error, text);
            return MStatus(MStatus::kInvalidParameter, text);
        }
        return host::ToolContexts::instance().setCurrent(args.asString(0).asChar());
    }
};

class CurrentCtxCommand : public MPxCommand {
public:
    bool hasSyntax() const override { return false; }

    MStatus doIt(const MArgList&) override {
        setResult(MString(host::ToolContexts::instance().currentName().c_str()));
        return MStatus::kSuccess;
    }
};

} // namespace

HOST_BUILTIN_COMMAND_WITHOUT_SYNTAX(setToolTo, SetToolToCommand);
HOST_BUILTIN_COMMAND_WITHOUT_SYNTAX(currentCtx, CurrentCtxCommand);
