// The base of plug-in data types: reading and writing that a type does not provide.
#include <maya/MPxData.h>

#include <istream>
#include <ostream>

MPxData::~MPxData() = default;

MStatus MPxData::readASCII(const MArgList&, unsigned int&) {
    return MStatus::kNotImplemented;
}
MStatus MPxData::readBinary(std::istream&, unsigned int) {
    return MStatus::kNotImplemented;
}
MStatus MPxData::writeASCII(std::ostream&) {
    return MStatus::kNotImplemented;
}
MStatus MPxData::writeBinary(std::ostream&) {
    return MStatus::kNotImplemented;
}
