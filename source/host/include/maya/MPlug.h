// A plug: one attribute of one node, with a logical index chosen for the attribute (when it is an
// array) and for each array attribute above it. Reading a plug evaluates it (computes an out-of-date
// output, pulls a connected input); setting it marks what it affects dirty. Array plugs are sparse:
// an element exists once it has been set or connected.
#pragma once

#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

#include <vector>

class MPlugArray;

class HOSTAPI_EXPORT MPlug {
public:
    MPlug() = default;
    MPlug(const MObject& node, const MObject& attribute);
    // Host side: a plug with its index slots (one per array attribute on the attribute's chain).
    MPlug(const MObject& node, const MObject& attribute, std::vector<unsigned int> indices);

    bool isNull(MStatus* status = nullptr) const;
    MObject node(MStatus* status = nullptr) const;
    MObject attribute(MStatus* status = nullptr) const;
    // "node.attribute[2].child": long names, ancestors shown where they carry an index.
    MString name(MStatus* status = nullptr) const;
    // Short names unless useLongNames; the node name only with includeNodeName.
    MString partialName(bool includeNodeName = false, bool includeNonMandatoryIndices = false,
                        bool includeInstancedIndices = false, bool useAlias = false,
                        bool useFullAttributePath = false, bool useLongNames = false,
                        MStatus* status = nullptr) const;
    MString info(MStatus* status = nullptr) const { return name(status); }

    // ---- structure ----
    bool isArray(MStatus* status = nullptr) const;
    bool isElement(MStatus* status = nullptr) const;
    bool isCompound(MStatus* status = nullptr) const;
    bool isChild(MStatus* status = nullptr) const;
    bool isNetworked(MStatus* status = nullptr) const;
    unsigned int numElements(MStatus* status = nullptr) const;
    unsigned int evaluateNumElements(MStatus* status = nullptr) const;
    unsigned int numChildren(MStatus* status = nullptr) const;
    unsigned int logicalIndex(MStatus* status = nullptr) const;
    // The element with this logical index (whether or not it exists yet).
    MPlug elementByLogicalIndex(unsigned int logicalIndex, MStatus* status = nullptr) const;
    // The element at this position among the existing elements, in ascending logical order.
    MPlug elementByPhysicalIndex(unsigned int physicalIndex, MStatus* status = nullptr) const;
    // Chooses the element of the array attribute `attribute` on this plug's chain (this plug's own
    // attribute when null).
    MStatus selectAncestorLogicalIndex(unsigned int logicalIndex,
                                       const MObject& attribute = MObject::kNullObj);
    MPlug child(const MObject& attribute, MStatus* status = nullptr) const;
    MPlug child(unsigned int index, MStatus* status = nullptr) const;
    MPlug parent(MStatus* status = nullptr) const;
    MPlug array(MStatus* status = nullptr) const;
    // The existing logical indices, ascending; returns their count.
    unsigned int getExistingArrayAttributeIndices(MIntArray& indices, MStatus* status = nullptr) const;

    // ---- connections ----
    // The plugs at the other end of this plug's connections; true when there is at least one.
    bool connectedTo(MPlugArray& plugs, bool asDestination, bool asSource, MStatus* status = nullptr) const;
    bool isConnected(MStatus* status = nullptr) const;
    bool isDestination(MStatus* status = nullptr) const;
    bool isSource(MStatus* status = nullptr) const;
    // The plug feeding this one, or a null plug.
    MPlug source(MStatus* status = nullptr) const;
    bool destinations(MPlugArray& plugs, MStatus* status = nullptr) const;

    // ---- values ----
    MStatus getValue(bool& value) const;
    MStatus getValue(int& value) const;
    MStatus getValue(short& value) const;
    MStatus getValue(float& value) const;
    MStatus getValue(double& value) const;
    MStatus getValue(MString& value) const;
    MStatus getValue(MObject& value) const;
    MStatus setValue(bool value);
    MStatus setValue(int value);
    MStatus setValue(short value);
    MStatus setValue(float value);
    MStatus setValue(double value);
    MStatus setValue(const MString& value);
    MStatus setValue(const char* value) { return setValue(MString(value)); }
    MStatus setValue(const MObject& value);

    bool asBool(MStatus* status = nullptr) const;
    int asInt(MStatus* status = nullptr) const;
    short asShort(MStatus* status = nullptr) const;
    float asFloat(MStatus* status = nullptr) const;
    double asDouble(MStatus* status = nullptr) const;
    MString asString(MStatus* status = nullptr) const;
    // Matrix, string and numeric tuples come as new data objects; mesh and plug-in data as stored.
    MObject asMObject(MStatus* status = nullptr) const;
    MStatus setBool(bool value) { return setValue(value); }
    MStatus setInt(int value) { return setValue(value); }
    MStatus setShort(short value) { return setValue(value); }
    MStatus setFloat(float value) { return setValue(value); }
    MStatus setDouble(double value) { return setValue(value); }
    MStatus setString(const MString& value) { return setValue(value); }
    MStatus setMObject(const MObject& value) { return setValue(value); }

    bool operator==(const MPlug& other) const;
    bool operator!=(const MPlug& other) const { return !(*this == other); }
    // Whether the plug is of this attribute (whatever its indices), as in "plug == aOutput".
    bool operator==(const MObject& attribute) const;
    bool operator!=(const MObject& attribute) const { return !(*this == attribute); }

    // Host side.
    const std::vector<unsigned int>& indices() const { return indices_; }

private:
    MStatus readNumber(double& value) const;
    MStatus writeNumber(double value);

    MObject node_;
    MObject attribute_;
    std::vector<unsigned int> indices_;
};
