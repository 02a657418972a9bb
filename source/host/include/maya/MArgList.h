// The arguments of one command invocation. Each argument is one token of the command line, typed by
// how it was written: a flag ("-name"), a bare word, a quoted string, a number, or a brace list
// ({"a", "b"} is ONE argument). Commands read them with the as... accessors, which convert where the
// language does (a number reads as a string, "on" as a bool) and fail otherwise.
#pragma once

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MTypes.h>

#include <string>
#include <vector>

namespace host {
enum class ArgKind : int;
struct ArgToken;
} // namespace host

class HOSTAPI_EXPORT MArgList {
public:
    // Host side: how an argument was written, and one argument as the command line gave it. Their
    // definitions are the host's own; a plug-in reads arguments through the accessors below.
    using Kind = host::ArgKind;
    using Token = host::ArgToken;

    MArgList();
    ~MArgList();
    MArgList(const MArgList& other);
    MArgList(MArgList&& other) noexcept;
    MArgList& operator=(const MArgList& other);
    MArgList& operator=(MArgList&& other) noexcept;

    unsigned int length(MStatus* status = nullptr) const;

    bool asBool(unsigned int index, MStatus* status = nullptr) const;
    int asInt(unsigned int index, MStatus* status = nullptr) const;
    unsigned int asUnsigned(unsigned int index, MStatus* status = nullptr) const;
    double asDouble(unsigned int index, MStatus* status = nullptr) const;
    MString asString(unsigned int index, MStatus* status = nullptr) const;

    // An array argument ({...}). The reference forms advance `index` past the argument read, as the
    // host's do; the others take any index expression.
    MStringArray asStringArray(unsigned int& index, MStatus* status = nullptr) const;
    MStringArray asStringArray(const unsigned int& index, MStatus* status = nullptr) const;
    MIntArray asIntArray(unsigned int& index, MStatus* status = nullptr) const;
    MIntArray asIntArray(const unsigned int& index, MStatus* status = nullptr) const;
    MDoubleArray asDoubleArray(unsigned int& index, MStatus* status = nullptr) const;
    MDoubleArray asDoubleArray(const unsigned int& index, MStatus* status = nullptr) const;

    MStatus get(unsigned int index, bool& value) const;
    MStatus get(unsigned int index, int& value) const;
    MStatus get(unsigned int index, double& value) const;
    MStatus get(unsigned int index, MString& value) const;

    // The index of the first flag argument with one of these names ("-e" / "-edit"), or length().
    unsigned int flagIndex(const char* shortFlag, const char* longFlag = nullptr) const;

    MArgList& addArg(bool value);
    MArgList& addArg(int value);
    MArgList& addArg(double value);
    MArgList& addArg(const MString& value);
    MArgList& addArg(const char* value) { return addArg(MString(value)); }
    MArgList& addArg(const MStringArray& values);
    MArgList& addArg(const MIntArray& values);
    MArgList& addArg(const MDoubleArray& values);

    // ---- host side ----
    // Null when out of range.
    const Token* token(unsigned int index) const;
    Kind kind(unsigned int index) const;
    bool isFlag(unsigned int index) const;
    MArgList& addToken(Token token);
    // Appends a flag argument ("-name"); `addArg(MString("-name"))` adds a string instead.
    MArgList& addFlag(const MString& flag);
    const std::vector<Token>& tokens() const;
    // Tokens [begin, end) as a new list.
    MArgList slice(unsigned int begin, unsigned int end) const;
    // The arguments as command-line text, strings quoted.
    std::string text() const;

    // Conversions of one token, shared with the argument parser. Each fails for a token that does not
    // read as that type.
    static bool readBool(const Token& token, bool& value);
    static bool readInt(const Token& token, int& value);
    static bool readDouble(const Token& token, double& value);
    static bool readString(const Token& token, std::string& value);

private:
    std::vector<Token> tokens_;
};
