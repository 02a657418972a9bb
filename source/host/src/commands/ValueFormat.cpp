/*
 * Turns attribute values into text in two forms: the file form, with an optional -type name,
 * yes/no booleans and quoted strings, and a plain list of items with true/false and bare strings.
 * valueTypeName picks the type name and valueItems the items, both judging by the attribute first
 * and then by what the value holds. Meshes in file form bypass the item list and are written
 * straight into the output, because of their size. Failures are reported through a bool result and
 * an error text.
 */
#include <host/commands/ValueText.h>

#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>
#include <host/graph/NodeRegistry.h>
#include <host/values/NumberText.h>

#include "ValueShapes.h"

#include <sstream>

namespace host {

// ---- shapes of values ----

namespace {

// Must choose the same text as formatNumber, which returns a string where this one appends. An
// enum is written as a number even if its numeric type is boolean. Float types are narrowed to
// float first, so that no digits beyond float precision are printed.
void appendNumber(std::string& out, const Attribute& attribute, MFnNumericData::Type type, double value,
                  bool words) {
    if (type == MFnNumericData::kBoolean && attribute.kind != AttributeKind::Enum) {
        out += value != 0.0 ? (words ? "yes" : "true") : (words ? "no" : "false");
    } else if (isFloatType(type)) {
        appendFloat(out, static_cast<float>(value));
    } else {
        appendDouble(out, value);
    }
}

std::string formatNumber(const Attribute& attribute, MFnNumericData::Type type, double value, bool words) {
    if (type == MFnNumericData::kBoolean && attribute.kind != AttributeKind::Enum) {
        if (words) {
            return value != 0.0 ? "yes" : "no";
        }
        return value != 0.0 ? "true" : "false";
    }
    if (isFloatType(type)) {
        return formatFloat(static_cast<float>(value));
    }
    return formatDouble(value);
}

// The host's -type names of numeric tuples.
const char* tupleTypeName(MFnNumericData::Type type) {
    switch (type) {
    case MFnNumericData::k2Short:
        return "short2";
    case MFnNumericData::k3Short:
        return "short3";
    case MFnNumericData::k2Long:
        return "long2";
    case MFnNumericData::k3Long:
        return "long3";
    case MFnNumericData::k2Float:
        return "float2";
    case MFnNumericData::k3Float:
        return "float3";
    case MFnNumericData::k2Double:
        return "double2";
    case MFnNumericData::k3Double:
        return "double3";
    case MFnNumericData::k4Double:
        return "double4";
    default:
        // Null tells valueTypeName to build a name from the number of children instead.
        return nullptr;
    }
}

// The item order is the one readMesh in the value parser expects. One triangle without UVs gives
// 3, nine coordinates, face count 1, face size 3, three vertex indices, UV count 0, flag 0 and the
// set name: 18 items.
void appendMeshTokens(const MeshGeometry& mesh, std::vector<std::string>& items) {
    const auto& points = mesh.pointArray();
    items.reserve(items.size() + points.size() + mesh.faceCount() + mesh.faceVertexCount() + 8);
    items.push_back(std::to_string(mesh.vertexCount()));
    for (const float coordinate : points) {
        items.push_back(formatFloat(coordinate));
    }
    items.push_back(std::to_string(mesh.faceCount()));
    for (int face = 0; face < mesh.faceCount(); ++face) {
        items.push_back(std::to_string(mesh.faceSize(face)));
    }
    // No count is written before the indices, since the reader gets it by adding up the face
    // sizes.
    for (const int vertex : mesh.topology().connects) {
        items.push_back(std::to_string(vertex));
    }
    const MeshUVSet& uvs = mesh.uvSet();
    items.push_back(std::to_string(uvs.u.size()));
    for (std::size_t k = 0; k < uvs.u.size(); ++k) {
        items.push_back(formatFloat(uvs.u[k]));
        // A v array shorter than u is filled up with 0, because the UV count written above
        // promises a pair for each u.
        items.push_back(formatFloat(k < uvs.v.size() ? uvs.v[k] : 0.0f));
    }
    // The flag says whether UV ids follow. Their number is not written; the reader expects one for
    // each face-vertex.
    items.push_back(uvs.faceVertexIds.empty() ? "0" : "1");
    for (const int id : uvs.faceVertexIds) {
        items.push_back(std::to_string(id));
    }
    items.push_back(quoteString(uvs.name));
}

// The same items as appendMeshTokens, space-separated, written straight into `out`: a mesh of a million
// vertices has tens of millions of them.
void appendMeshText(const MeshGeometry& mesh, std::string& out) {
    const auto& points = mesh.pointArray();
    const auto& connects = mesh.topology().connects;
    const MeshUVSet& uvs = mesh.uvSet();
    // Close to the final size, so that the text grows few times.
    out.reserve(out.size() + 10 * points.size() + 8 * (connects.size() + uvs.faceVertexIds.size()) +
                20 * uvs.u.size() + 2 * static_cast<std::size_t>(mesh.faceCount()) + 64);
    appendInteger(out, mesh.vertexCount());
    for (const float coordinate : points) {
        out += ' ';
        appendFloat(out, coordinate);
    }
    out += ' ';
    appendInteger(out, mesh.faceCount());
    for (int face = 0; face < mesh.faceCount(); ++face) {
        out += ' ';
        appendInteger(out, mesh.faceSize(face));
    }
    for (const int vertex : connects) {
        out += ' ';
        appendInteger(out, vertex);
    }
    out += ' ';
    appendInteger(out, static_cast<long long>(uvs.u.size()));
    for (std::size_t k = 0; k < uvs.u.size(); ++k) {
        out += ' ';
        appendFloat(out, uvs.u[k]);
        out += ' ';
        appendFloat(out, k < uvs.v.size() ? uvs.v[k] : 0.0f);
    }
    out += uvs.faceVertexIds.empty() ? " 0" : " 1";
    for (const int id : uvs.faceVertexIds) {
        out += ' ';
        appendInteger(out, id);
    }
    out += ' ';
    appendQuoted(out, uvs.name);
}

// The plug-in's own writer produces the text, which is handed on as a single item even if it
// contains several words. text is assigned only on success, so a writer that fails midway leaves
// no partial output.
bool pluginTokens(const PluginDataObject& plugin, std::string& text, std::string& error) {
    if (plugin.data == nullptr) {
        error = "empty plug-in data";
        return false;
    }
    std::ostringstream out;
    const MStatus status = plugin.data->writeASCII(out);
    if (!status) {
        error = "the writer of data type '" + std::string(plugin.data->name().asChar()) + "' failed";
        return false;
    }
    text = out.str();
    return true;
}

} // namespace

// An empty result means that the value is written without -type, as plain numbers are. The value
// or the attribute's declaration is enough to name a matrix, string or mesh, so an attribute
// without a value still gets its type name.
std::string valueTypeName(const Attribute& attribute, const Value& value) {
    if (isNumericTuple(attribute)) {
        const char* name = tupleTypeName(attribute.numericType);
        // A tuple whose numeric type has no name of its own is called by its size: three children
        // give "double3".
        return name != nullptr ? name : "double" + std::to_string(attribute.children.size());
    }
    if (std::holds_alternative<MMatrix>(value) || attribute.holdsMatrix()) {
        return "matrix";
    }
    if (std::holds_alternative<MString>(value) || attribute.holdsString()) {
        return "string";
    }
    if (meshDataOf(value) != nullptr ||
        (attribute.kind == AttributeKind::Typed && attribute.dataType == MFnData::kMesh)) {
        return "mesh";
    }
    if (const PluginDataObject* plugin = pluginDataOf(value)) {
        return plugin->data != nullptr ? plugin->data->name().asChar() : "";
    }
    if (attribute.kind == AttributeKind::Typed && attribute.dataType == MFnData::kPlugin) {
        const DataType* type = NodeRegistry::instance().findDataType(attribute.pluginDataId);
        return type != nullptr ? type->name : "";
    }
    return "";
}

// ---- writing ----

namespace {

// items is left as it was on failure, because each branch finds its errors before it adds
// anything. The tests on the attribute come first, so a number attribute holding something else is
// an error and is not written as what it holds.
bool valueItems(const Attribute& attribute, const Value& value, bool fileForm,
                std::vector<std::string>& items, std::string& error) {
    if (isNumericTuple(attribute)) {
        std::vector<double> components;
        if (!tupleComponents(attribute, value, components, error)) {
            return false;
        }
        for (std::size_t i = 0; i < components.size(); ++i) {
            // Each component is formatted by its own child's numeric type, not by that of the
            // tuple.
            items.push_back(formatNumber(attribute, childNumericType(attribute, i), components[i], fileForm));
        }
        return true;
    }
    if (attribute.isNumberLeaf()) {
        const double* number = std::get_if<double>(&value);
        if (number == nullptr) {
            error = "expected a number";
            return false;
        }
        items.push_back(formatNumber(attribute, attribute.numericType, *number, fileForm));
        return true;
    }
    if (const MMatrix* matrix = std::get_if<MMatrix>(&value)) {
        for (unsigned int row = 0; row < 4; ++row) {
            for (unsigned int column = 0; column < 4; ++column) {
                items.push_back(formatDouble((*matrix)[row][column]));
            }
        }
        return true;
    }
    if (const MString* text = std::get_if<MString>(&value)) {
        items.push_back(fileForm ? quoteString(text->str()) : text->str());
        return true;
    }
    if (const MeshDataObject* mesh = meshDataOf(value)) {
        const auto geometry = const_cast<MeshDataObject*>(mesh)->meshGeometry();
        if (geometry == nullptr) {
            error = "mesh data without a mesh";
            return false;
        }
        appendMeshTokens(*geometry, items);
        return true;
    }
    if (const PluginDataObject* plugin = pluginDataOf(value)) {
        std::string text;
        if (!pluginTokens(*plugin, text, error)) {
            return false;
        }
        items.push_back(std::move(text));
        return true;
    }
    // Separates a missing value from data that is present but cannot be written, which gets the
    // message below.
    if (std::holds_alternative<std::monostate>(value) || dataObjectOf(value) == nullptr) {
        error = "no value";
        return false;
    }
    error = "a value of type " + describeValueType(attribute) + " has no text form";
    return false;
}

// The separator depends on the text so far, so empty items at the start add no leading space: ""
// and "a" give "a".
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) {
            text += ' ';
        }
        text += item;
    }
    return text;
}

} // namespace

void appendNumberValue(std::string& out, const Attribute& attribute, double value) {
    appendNumber(out, attribute, attribute.numericType, value, true);
}

// Appends to out only once the value is known to be writable, so a failure leaves the caller's
// text unchanged. A string, for instance, becomes -type "string" followed by the quoted text,
// while a plain number is written alone.
bool appendSetAttrValue(std::string& out, const Attribute& attribute, const Value& value,
                        std::string& error) {
    const std::string typeName = valueTypeName(attribute, value);
    const MeshDataObject* mesh = meshDataOf(value);
    // Tuple and number attributes are kept out of the shortcut, so that valueItems reports a mesh
    // found there as an error.
    if (mesh != nullptr && !isNumericTuple(attribute) && !attribute.isNumberLeaf()) {
        const auto geometry = const_cast<MeshDataObject*>(mesh)->meshGeometry();
        if (geometry == nullptr) {
            error = "mesh data without a mesh";
            return false;
        }
        out += "-type ";
        appendQuoted(out, typeName);
        out += ' ';
        appendMeshText(*geometry, out);
        return true;
    }
    std::vector<std::string> items;
    if (!valueItems(attribute, value, true, items, error)) {
        return false;
    }
    if (!typeName.empty()) {
        out += "-type ";
        appendQuoted(out, typeName);
        out += ' ';
    }
    out += joined(items);
    return true;
}

bool formatSetAttrValue(const Attribute& attribute, const Value& value, std::string& text,
                        std::string& error) {
    std::string out;
    if (!appendSetAttrValue(out, attribute, value, error)) {
        return false;
    }
    // The caller's text is replaced only on success.
    text = std::move(out);
    return true;
}

bool plainValueTokens(const Attribute& attribute, const Value& value, std::vector<std::string>& items,
                      std::string& error) {
    // Old items are removed even if the value then turns out to have no text form, so the list is
    // empty after a failure.
    items.clear();
    return valueItems(attribute, value, false, items, error);
}

} // namespace host
