/*
 * Sorts attribute values by shape, so that a caller can pick the matching way to read them. The
 * value lookups start at dataObjectOf, which gives null unless the value holds a non-null MObject,
 * and then cast the held object to the wanted kind, so a wrong kind also ends as null or as an
 * error. Pointers they return do not own the data.
 */
#include "ValueShapes.h"

#include <maya/MFnNumericData.h>

namespace host {

bool isFloatType(MFnNumericData::Type type) {
    return type == MFnNumericData::kFloat || type == MFnNumericData::k2Float ||
           type == MFnNumericData::k3Float;
}

bool isNumericTuple(const Attribute& attribute) {
    return attribute.kind == AttributeKind::Numeric && attribute.isCompound() && !attribute.children.empty();
}

const MObject* dataObjectOf(const Value& value) {
    const MObject* data = std::get_if<MObject>(&value);
    return data != nullptr && !data->isNull() ? data : nullptr;
}

// The components of a tuple value: numeric data with one value per child.
bool tupleComponents(const Attribute& attribute, const Value& value, std::vector<double>& components,
                     std::string& error) {
    const MObject* data = dataObjectOf(value);
    const auto numeric =
        data != nullptr ? std::dynamic_pointer_cast<NumericDataObject>(data->object()) : nullptr;
    const std::size_t count = attribute.children.size();
    // With three children, three-component data passes and its first three values are copied.
    // Two-component data fails with "expected numeric data with 3 values", and components keeps
    // its earlier content.
    if (numeric == nullptr || MFnNumericData::componentCount(numeric->numericType) != count || count > 4) {
        error = "expected numeric data with " + std::to_string(count) + " values";
        return false;
    }
    components.assign(numeric->values.begin(), numeric->values.begin() + static_cast<std::ptrdiff_t>(count));
    return true;
}

MFnNumericData::Type childNumericType(const Attribute& attribute, std::size_t child) {
    return attribute.children[child]->numericType;
}

const MeshDataObject* meshDataOf(const Value& value) {
    const MObject* data = dataObjectOf(value);
    return data != nullptr ? dynamic_cast<const MeshDataObject*>(data->object().get()) : nullptr;
}

const PluginDataObject* pluginDataOf(const Value& value) {
    const MObject* data = dataObjectOf(value);
    return data != nullptr ? dynamic_cast<const PluginDataObject*>(data->object().get()) : nullptr;
}

} // namespace host
