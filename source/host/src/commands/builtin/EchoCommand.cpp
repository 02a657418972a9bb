// echo ARG ...: its arguments joined by spaces as the string result (lists give their items).
#include <host/values/ArgToken.h>
#include <host/commands/Commands.h>
#include <maya/MArgList.h>

namespace {

// Nested arrays are walked depth first, and `first` is shared by the whole recursion, so a space
// goes only between two texts: a, [b, [c]] gives "a b c". An empty array adds neither text nor a
// space.
void appendText(const MArgList::Token& token, std::string& text, bool& first) {
    if (token.kind == MArgList::Kind::Array) {
        for (const MArgList::Token& element : token.elements) {
            appendText(element, text, first);
        }
        return;
    }
    if (!first) {
        text += ' ';
    }
    first = false;
    text += token.text;
}

class EchoCommand : public MPxCommand {
public:
    bool hasSyntax() const override { return false; }

    MStatus doIt(const MArgList& args) override {
        std::string text;
        bool first = true;
        for (const MArgList::Token& token : args.tokens()) {
            appendText(token, text, first);
        }
        // With no arguments the result is still set, to an empty string.
        setResult(MString(text));
        return MStatus::kSuccess;
    }
};

} // namespace

HOST_BUILTIN_COMMAND_WITHOUT_SYNTAX(echo, EchoCommand);
