// What a command accepts: flags with a short and a long name and up to six typed arguments, objects
// (the names after the flags), positional command arguments, and whether the command has query and
// edit modes. MArgDatabase reads an MArgList against it.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <climits>
#include <string>
#include <vector>

class HOSTAPI_EXPORT MSyntax {
public:
    enum MArgType {
        kNoArg,
        kBoolean,
        kLong,
        kDouble,
        kString,
        kUnsigned,
        kDistance,
        kAngle,
        kSelectionItem,
        kTime,
        kLastArgType
    };
    enum MObjectFormat { kNone, kStringObjects, kSelectionList };

    MSyntax() = default;

    // Names with or without the leading '-' ("-n", "n"). Fails for a name already used.
    MStatus addFlag(const char* shortName, const char* longName, MArgType argType1 = kNoArg,
                    MArgType argType2 = kNoArg, MArgType argType3 = kNoArg, MArgType argType4 = kNoArg,
                    MArgType argType5 = kNoArg, MArgType argType6 = kNoArg);
    // The flag may be given more than once (MArgDatabase::numberOfFlagUses, getFlagArgumentList).
    MStatus makeFlagMultiUse(const char* flag);
    // In query mode flags take no arguments unless this is set for them; `queryArgsOptional` lets
    // the arguments be left out in query mode.
    MStatus makeFlagQueryWithFullArgs(const char* flag, bool queryArgsOptional);

    void setObjectType(MObjectFormat format, unsigned int minimumObjects = 0,
                       unsigned int maximumObjects = UINT_MAX);
    MStatus setMinObjects(unsigned int minimumObjects);
    MStatus setMaxObjects(unsigned int maximumObjects);
    // With no objects given, getObjects(MSelectionList&) answers the active selection.
    void useSelectionAsDefault(bool useSelection);
    // The command has "-q"/"-query" and "-e"/"-edit" modes.
    void enableQuery(bool supportsQuery = true);
    void enableEdit(bool supportsEdit = true);
    // A positional command argument (read with MArgDatabase::getCommandArgument).
    MStatus addArg(MArgType argType);

    // ---- host side ----
    struct Flag {
        std::string shortName; // with '-'
        std::string longName;  // with '-'
        std::vector<MArgType> argTypes;
        bool multiUse = false;
        bool queryWithFullArgs = false;
        bool queryArgsOptional = false;
    };
    const std::vector<Flag>& flags() const { return flags_; }
    // The flag with that short or long name (with or without '-'); null when there is none.
    const Flag* findFlag(const std::string& name) const;
    MObjectFormat objectFormat() const { return objectFormat_; }
    unsigned int minObjects() const { return minObjects_; }
    unsigned int maxObjects() const { return maxObjects_; }
    bool selectionAsDefault() const { return selectionAsDefault_; }
    bool queryEnabled() const { return queryEnabled_; }
    bool editEnabled() const { return editEnabled_; }
    const std::vector<MArgType>& commandArgs() const { return commandArgs_; }

    // "-name" for "name" and "-name".
    static std::string withDash(const std::string& name);
    // "boolean", "int", "float", "string", ... for messages.
    static const char* typeName(MArgType type);

private:
    Flag* findFlagToChange(const char* name);

    std::vector<Flag> flags_;
    MObjectFormat objectFormat_ = kNone;
    unsigned int minObjects_ = 0;
    unsigned int maxObjects_ = UINT_MAX;
    bool selectionAsDefault_ = false;
    bool queryEnabled_ = false;
    bool editEnabled_ = false;
    std::vector<MArgType> commandArgs_;
};

using MCreateSyntaxFunction = MSyntax (*)();
