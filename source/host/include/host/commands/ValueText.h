// Attribute values as text of the host command language: what `setAttr` takes after the plug name, what
// scene files write, and the plain form `getAttr` prints.
//
// setAttr forms (the text after the plug):
//   numbers        0.5   3   yes / no (booleans, as the host writes them in files)
//   numeric tuple  -type "double3" 1 2 3        (double2/3/4, float2/3, long2/3, short2/3)
//   matrix         -type "matrix" m00 m01 m02 m03 m10 ... m33      (row by row)
//   string         -type "string" "text with \"escapes\""
//   mesh           -type "mesh" V x y z ... F n ... U u v ... H [id ...] "uvSetName"
//                    V vertices and their points; F faces and the vertex count of each, followed by
//                    the face-vertex lists (sum of the counts entries); U UVs as u v pairs; H 1 when
//                    every face-vertex has a UV id (then one id per face-vertex, -1 for a face without
//                    UVs), 0 when the mesh has no UV assignment; the UV set's name last.
//   plug-in data   -type "typeName" <the tokens the data's writeASCII writes>
// Numbers are printed in the shortest form that reads back to the same value (float attributes at float
// precision), so a value survives any number of write/read cycles unchanged.
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Attribute.h>
#include <host/values/NumberText.h>
#include <maya/MArgList.h>

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// ---- writing ----
// One number of a plug of `attribute` as files write it (yes / no for booleans, float precision for
// float attributes), appended to `out`.
HOST_EXPORT void appendNumberValue(std::string& out, const Attribute& attribute, double value);
// What formatSetAttrValue gives, appended to `out`; a mesh is written straight into it.
HOST_EXPORT bool appendSetAttrValue(std::string& out, const Attribute& attribute, const Value& value,
                                       std::string& error);
// The text after the plug name in `setAttr` for `value` of a plug of `attribute`. For a numeric tuple
// (translate, ...) the value is numeric data (an MObject of NumericDataObject), as Scene::setValue takes
// it. Fails, with a reason, for values that have no text form (data types this host does not model).
HOST_EXPORT bool formatSetAttrValue(const Attribute& attribute, const Value& value, std::string& text,
                                       std::string& error);
// The plain text form `getAttr` prints, split into its items: one number, 16 matrix entries, the tuple's
// numbers, the string as it is, booleans as true / false. Mesh and plug-in data give their setAttr
// tokens after the type name.
HOST_EXPORT bool plainValueTokens(const Attribute& attribute, const Value& value,
                                     std::vector<std::string>& items, std::string& error);
// The name after -type that a value of this attribute needs ("" for a single number).
HOST_EXPORT std::string valueTypeName(const Attribute& attribute, const Value& value);

// ---- reading ----
// Parses one value of a plug of `attribute` from arguments[position...]; `typeName` is the argument of
// -type ("" when none was given). On success `position` is moved past the arguments used (plug-in data
// takes every remaining argument). A wrong type name, too few arguments, an argument of the wrong kind or
// data the type's reader refuses fail with a reason.
HOST_EXPORT bool parseValueAt(const Attribute& attribute, const std::string& typeName,
                                 const MArgList& arguments, unsigned int& position, Value& value,
                                 std::string& error);
// Parses a whole value from arguments[first...]: every argument must be used.
HOST_EXPORT bool parseSetAttrValue(const Attribute& attribute, const std::string& typeName,
                                      const MArgList& arguments, unsigned int first, Value& value,
                                      std::string& error);

// Whether two values of an attribute are the same (numbers exactly, matrices entry by entry, strings,
// mesh data by content, data objects by identity otherwise).
HOST_EXPORT bool sameValue(const Value& a, const Value& b);

} // namespace host
