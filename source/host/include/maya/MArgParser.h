// Reads a command's MArgList against its MSyntax: which flags were given with which arguments, the
// objects, the positional arguments, and the query or edit mode.
//
// Parsing errors (an unknown flag, a missing or wrongly typed flag argument, too few or too many
// objects, query or edit mode where the command has none) fail the constructor's status with a
// message naming the flag and log it as an error.
//
// "-q"/"-query" and "-e"/"-edit" are the mode flags. A command may declare a flag of its own with the
// short name "-q" or "-e" (for example "-e"/"-enabled" taking a bool): then "-e" followed by a token
// that reads as that flag's first argument is that flag, and a bare "-e" (followed by another flag
// or by nothing) is the mode. The long names "-query" and "-edit" always mean the mode.
#pragma once

#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <maya/MTypes.h>

#include <string>
#include <vector>

class HOSTAPI_EXPORT MArgParser {
public:
    MArgParser() = default;
    MArgParser(const MSyntax& syntax, const MArgList& args, MStatus* status = nullptr);
    virtual ~MArgParser() = default;

    // Flag names with or without '-', short or long.
    bool isFlagSet(const char* flag, MStatus* status = nullptr) const;
    bool isEdit() const { return edit_; }
    bool isQuery() const { return query_; }
    unsigned int numberOfFlagsUsed() const { return static_cast<unsigned int>(uses_.size()); }
    unsigned int numberOfFlagUses(const char* flag) const;

    // The argument at `index` of the flag's first use.
    bool flagArgumentBool(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    int flagArgumentInt(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    double flagArgumentDouble(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    MString flagArgumentString(const char* flag, unsigned int index, MStatus* status = nullptr) const;

    MStatus getFlagArgument(const char* flag, unsigned int index, bool& result) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, int& result) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, unsigned int& result) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, double& result) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, MString& result) const;

    // The arguments of the flag's use number `use` (0 for the first).
    MStatus getFlagArgumentList(const char* flag, unsigned int use, MArgList& result) const;

    MStatus getObjects(MStringArray& result) const;

    bool commandArgumentBool(unsigned int index, MStatus* status = nullptr) const;
    int commandArgumentInt(unsigned int index, MStatus* status = nullptr) const;
    double commandArgumentDouble(unsigned int index, MStatus* status = nullptr) const;
    MString commandArgumentString(unsigned int index, MStatus* status = nullptr) const;
    MStatus getCommandArgument(unsigned int index, bool& result) const;
    MStatus getCommandArgument(unsigned int index, int& result) const;
    MStatus getCommandArgument(unsigned int index, double& result) const;
    MStatus getCommandArgument(unsigned int index, MString& result) const;

protected:
    // One use of a declared flag: the flag's index in the syntax and its arguments.
    struct FlagUse {
        std::size_t flag = 0;
        MArgList args;
    };

    // The declared flag a name refers to; null (with a failure status) when there is none.
    const MSyntax::Flag* lookUp(const char* flag, MStatus* status) const;
    const FlagUse* firstUse(const char* flag, MStatus* status) const;
    const MArgList::Token* flagToken(const char* flag, unsigned int index, MStatus* status) const;
    const MArgList::Token* commandToken(unsigned int index, MStatus* status) const;

    MSyntax syntax_;
    std::vector<FlagUse> uses_;
    MArgList objects_;
    MArgList commandArgs_;
    bool query_ = false;
    bool edit_ = false;

private:
    MStatus parse(const MArgList& args);
};
