// A handle to one attribute value inside a node's data block during compute (or to a single value
// handed to getInternalValue / setInternalValue). Reading gives the value as it is in the block;
// writing stores into the block without marking anything dirty.
#pragma once

#include <maya/MFloatVector.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#include <memory>
#include <vector>

class MPxData;

namespace host {
class Node;
class Attribute;
struct LocalValue;
} // namespace host

class HOSTAPI_EXPORT MDataHandle {
public:
    MDataHandle() = default;

    bool isNull() const;
    MObject attribute();
    MFnNumericData::Type numericType() const;
    MFnData::Type type() const;

    bool asBool() const;
    char asChar() const;
    short asShort() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    // Numeric tuples (double3, float3) as a vector.
    MVector asVector() const;
    MFloatVector asFloatVector() const;
    MMatrix asMatrix() const;
    MString asString() const;
    // The data object of a typed attribute (mesh data, plug-in data, ...).
    MObject data() const;
    MObject asMesh() const;
    // The mesh data as it is; its points are the object-space points of the geometry.
    MObject asMeshTransformed() const;
    MPxData* asPluginData() const;

    void set(bool value);
    void set(char value);
    void set(short value);
    void set(int value);
    void set(float value);
    void set(double value);
    void set(double x, double y, double z);
    void set(float x, float y, float z);
    void set(const MVector& value) { set(value.x, value.y, value.z); }
    void set(const MMatrix& value);
    void set(const MString& value);
    void set(const char* value) { set(MString(value)); }
    // A data object: mesh data, plug-in data, matrix, string or numeric data.
    MStatus set(const MObject& data);
    MStatus setMObject(const MObject& data) { return set(data); }
    void set3Double(double x, double y, double z) { set(x, y, z); }
    void set3Float(float x, float y, float z) { set(x, y, z); }

    void setClean();
    MDataHandle child(const MObject& attribute);

    // Host side: a handle on a node's block position, or on a value of its own.
    MDataHandle(host::Node* node, const host::Attribute* attribute, std::vector<unsigned int> indices);
    static MDataHandle standalone(const host::Attribute* attribute);
    const host::Attribute* hostAttribute() const { return attribute_; }
    const std::vector<unsigned int>& indices() const { return indices_; }
    host::Node* hostNode() const { return node_; }
    const host::LocalValue* localValue() const { return local_.get(); }

private:
    double number() const;
    void setNumber(double value);
    void setTuple(const double* values, unsigned int count);

    host::Node* node_ = nullptr;
    const host::Attribute* attribute_ = nullptr;
    std::vector<unsigned int> indices_;
    std::shared_ptr<host::LocalValue> local_;
};
