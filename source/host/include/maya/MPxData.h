// Base class of plug-in data types: values that plug-in typed attributes hold. The host creates them
// through the creator registered with the type, copies them with copy(), and stores them in scene
// files through the read/write functions.
#pragma once

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MTypes.h>

#include <iosfwd>

class MArgList;

class HOSTAPI_EXPORT MPxData {
public:
    enum Type { kData, kGeometryData, kLast };

    MPxData() = default;
    virtual ~MPxData();

    // ASCII files hand the value's tokens over as arguments; `lastParsedElement` receives the index of
    // the last argument used. Binary files hand over the value's bytes and their count.
    virtual MStatus readASCII(const MArgList& arguments, unsigned int& lastParsedElement);
    virtual MStatus readBinary(std::istream& in, unsigned int length);
    virtual MStatus writeASCII(std::ostream& out);
    virtual MStatus writeBinary(std::ostream& out);

    virtual void copy(const MPxData& source) = 0;
    virtual MTypeId typeId() const = 0;
    virtual MString name() const = 0;

protected:
    MPxData(const MPxData&) = default;
    MPxData& operator=(const MPxData&) = default;
};
