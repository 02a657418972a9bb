// MArgParser with objects resolved into selection lists.
#pragma once

#include <maya/MArgParser.h>
#include <maya/MSelectionList.h>

class HOSTAPI_EXPORT MArgDatabase : public MArgParser {
public:
    MArgDatabase() = default;
    MArgDatabase(const MSyntax& syntax, const MArgList& args, MStatus* status = nullptr);

    using MArgParser::getCommandArgument;
    using MArgParser::getFlagArgument;
    using MArgParser::getObjects;

    // Names the flag argument at `index` into the list (added to what it holds).
    MStatus getFlagArgument(const char* flag, unsigned int index, MSelectionList& result) const;
    // The objects, each resolved by name (component strings included). Without objects and with the
    // syntax's useSelectionAsDefault, the active selection. A name that matches nothing fails.
    MStatus getObjects(MSelectionList& result) const;
    MStatus getCommandArgument(unsigned int index, MSelectionList& result) const;
};
