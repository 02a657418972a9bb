// python TEXT: hands TEXT to the script bridge, as the host hands it to its Python interpreter, and
// returns what the called function returned (the text registered with scriptHandler -result, "" when
// none). Text the bridge cannot read fails the statement with the bridge's reason.
#include <host/commands/Commands.h>
#include <maya/MArgList.h>
#include <maya/MGlobal.h>

namespace {

class PythonCommand : public MPxCommand {
public:
    bool hasSyntax() const override { return false; }

    MStatus doIt(const MArgList& args) override {
        if (args.length() != 1) {
            displayError("python: expects one string argument, the statement to run");
            return MStatus::kInvalidParameter;
        }
        MStatus status;
        const MString result = MGlobal::executePythonCommandStringResult(args.asString(0), false, false, &status);
        if (!status) {
            return status;
        }
        setResult(result);
        return MStatus::kSuccess;
    }
};

} // namespace

HOST_BUILTIN_COMMAND_WITHOUT_SYNTAX(python, PythonCommand);
