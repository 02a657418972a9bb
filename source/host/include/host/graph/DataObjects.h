// The host's data objects behind MObjects of data types other than meshes: numbers, strings,
// matrices and plug-in data.
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Object.h>
#include <maya/MFnNumericData.h>
#include <maya/MMatrix.h>
#include <maya/MPxData.h>
#include <maya/MString.h>

#include <array>
#include <memory>

namespace host {

class HOST_EXPORT NumericDataObject : public Object {
public:
    explicit NumericDataObject(MFnNumericData::Type numericType) : numericType(numericType) {}
    MFn::Type apiType() const override { return MFn::kNumericData; }

    MFnNumericData::Type numericType;
    std::array<double, 4> values{};
};

class HOST_EXPORT StringDataObject : public Object {
public:
    explicit StringDataObject(MString text) : text(std::move(text)) {}
    MFn::Type apiType() const override { return MFn::kStringData; }

    MString text;
};

class HOST_EXPORT MatrixDataObject : public Object {
public:
    explicit MatrixDataObject(const MMatrix& matrix) : matrix(matrix) {}
    MFn::Type apiType() const override { return MFn::kMatrixData; }

    MMatrix matrix;
};

// Owns one value of a plug-in data type.
class HOST_EXPORT PluginDataObject : public Object {
public:
    explicit PluginDataObject(std::unique_ptr<MPxData> data) : data(std::move(data)) {}
    MFn::Type apiType() const override { return MFn::kPluginData; }

    std::unique_ptr<MPxData> data;
};

} // namespace host
