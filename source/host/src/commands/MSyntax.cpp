/*
 * Holds the description of a command's flags, arguments and object limits, filled in by the
 * command's author. Flag names are stored with a leading dash and looked up the same way, so
 * callers may write them with or without it. A flag has to be added before makeFlagMultiUse or
 * makeFlagQueryWithFullArgs can change it. The object, query and edit settings are plain values
 * stored without checks.
 */
#include <maya/MSyntax.h>

#include <host/graph/Scene.h>

std::string MSyntax::withDash(const std::string& name) {
    // Adding the dash twice is harmless: "s" and "-s" both give "-s". An empty name would become a
    // lone "-", so callers test for that first.
    return !name.empty() && name[0] == '-' ? name : "-" + name;
}

const char* MSyntax::typeName(MArgType type) {
    switch (type) {
    case kNoArg:
        return "no";
    case kBoolean:
        return "boolean";
    case kLong:
        return "int";
    case kDouble:
        return "float";
    case kString:
        return "string";
    case kUnsigned:
        return "unsigned int";
    case kDistance:
        return "distance";
    case kAngle:
        return "angle";
    case kSelectionItem:
        return "object name";
    case kTime:
        return "time";
    case kLastArgType:
        break;
    }
    return "unknown";
}

const MSyntax::Flag* MSyntax::findFlag(const std::string& name) const {
    if (name.empty()) {
        return nullptr;
    }
    const std::string dashed = withDash(name);
    for (const Flag& flag : flags_) {
        if (flag.shortName == dashed || flag.longName == dashed) {
            return &flag;
        }
    }
    return nullptr;
}

MSyntax::Flag* MSyntax::findFlagToChange(const char* name) {
    // A null name is looked up as empty and finds nothing. The cast only removes the const added
    // by the shared lookup; this method is itself non-const.
    return const_cast<Flag*>(findFlag(name != nullptr ? name : ""));
}

MStatus MSyntax::addFlag(const char* shortName, const char* longName, MArgType argType1, MArgType argType2,
                         MArgType argType3, MArgType argType4, MArgType argType5, MArgType argType6) {
    const std::string shortText = shortName != nullptr ? shortName : "";
    const std::string longText = longName != nullptr ? longName : "";
    if (shortText.empty() && longText.empty()) {
        return host::Scene::fail("MSyntax::addFlag: a flag needs a name", MStatus::kInvalidParameter);
    }
    // Either name may clash with the short or long name of an earlier flag: once "-s" exists,
    // adding "s" is refused.
    for (const std::string& name : {shortText, longText}) {
        if (!name.empty() && findFlag(name) != nullptr) {
            return host::Scene::fail("MSyntax::addFlag: the flag name " + withDash(name) + " is taken",
                                     MStatus::kInvalidParameter);
        }
    }
    Flag flag;
    // A missing name is filled from the other one, so a stored flag has both: only "axis" gives
    // "-axis" twice.
    flag.shortName = shortText.empty() ? withDash(longText) : withDash(shortText);
    flag.longName = longText.empty() ? withDash(shortText) : withDash(longText);
    for (const MArgType type : {argType1, argType2, argType3, argType4, argType5, argType6}) {
        // The first kNoArg ends the list, so kBoolean, kNoArg, kLong stores just kBoolean.
        if (type == kNoArg) {
            break;
        }
        // The range test relies on kLastArgType following the valid types in the enum.
        if (type >= kLastArgType) {
            return host::Scene::fail("MSyntax::addFlag: invalid argument type for " + flag.longName,
                                     MStatus::kInvalidParameter);
        }
        flag.argTypes.push_back(type);
    }
    // The flag is stored only after all checks, so a refused one leaves the syntax unchanged.
    flags_.push_back(std::move(flag));
    return MStatus::kSuccess;
}

MStatus MSyntax::makeFlagMultiUse(const char* name) {
    Flag* flag = findFlagToChange(name);
    if (flag == nullptr) {
        return MStatus::kInvalidParameter;
    }
    flag->multiUse = true;
    return MStatus::kSuccess;
}

MStatus MSyntax::makeFlagQueryWithFullArgs(const char* name, bool queryArgsOptional) {
    Flag* flag = findFlagToChange(name);
    if (flag == nullptr) {
        return MStatus::kInvalidParameter;
    }
    flag->queryWithFullArgs = true;
    flag->queryArgsOptional = queryArgsOptional;
    return MStatus::kSuccess;
}

void MSyntax::setObjectType(MObjectFormat format, unsigned int minimumObjects, unsigned int maximumObjects) {
    objectFormat_ = format;
    minObjects_ = minimumObjects;
    maxObjects_ = maximumObjects;
}

MStatus MSyntax::setMinObjects(unsigned int minimumObjects) {
    minObjects_ = minimumObjects;
    return MStatus::kSuccess;
}

MStatus MSyntax::setMaxObjects(unsigned int maximumObjects) {
    maxObjects_ = maximumObjects;
    return MStatus::kSuccess;
}

void MSyntax::useSelectionAsDefault(bool useSelection) {
    selectionAsDefault_ = useSelection;
}

void MSyntax::enableQuery(bool supportsQuery) {
    queryEnabled_ = supportsQuery;
}

void MSyntax::enableEdit(bool supportsEdit) {
    editEnabled_ = supportsEdit;
}

MStatus MSyntax::addArg(MArgType argType) {
    // Unlike in addFlag, kNoArg is an error here, since it would describe an argument that does
    // not exist.
    if (argType == kNoArg || argType >= kLastArgType) {
        return MStatus::kInvalidParameter;
    }
    commandArgs_.push_back(argType);
    return MStatus::kSuccess;
}
