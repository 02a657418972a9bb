// What the attribute value text needs to know of a value's shape: numeric tuples, mesh and plug-in data.
#pragma once

#include <host/graph/Attribute.h>
#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>

#include <maya/MFnNumericData.h>

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// Float attributes are written at float precision.
bool isFloatType(MFnNumericData::Type type);

// A numeric compound such as translate (double3): its value is numeric data of all its children.
bool isNumericTuple(const Attribute& attribute);

// The data object a value holds; null for numbers, strings and null objects.
const MObject* dataObjectOf(const Value& value);

// The components of a tuple value: numeric data with one value per child.
bool tupleComponents(const Attribute& attribute, const Value& value, std::vector<double>& components,
                     std::string& error);

MFnNumericData::Type childNumericType(const Attribute& attribute, std::size_t child);

// The mesh data or plug-in data a value holds, null for anything else.
const MeshDataObject* meshDataOf(const Value& value);

const PluginDataObject* pluginDataOf(const Value& value);

} // namespace host
