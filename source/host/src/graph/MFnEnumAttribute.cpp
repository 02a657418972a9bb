// The enum attribute function set: a short value with a name for each field.
#include <maya/MFnEnumAttribute.h>

#include <host/graph/Attribute.h>

#include "graph/AttributeNames.h"
#include "graph/StatusReport.h"

#include <algorithm>
#include <memory>

namespace {

using host::Attribute;
using host::AttributeKind;
using host::report;
using host::validNames;

} // namespace

MFnEnumAttribute::MFnEnumAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MObject MFnEnumAttribute::create(const MString& fullName, const MString& briefName, short defaultValue,
                                 MStatus* status) {
    if (!validNames(fullName, briefName)) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    auto attribute = std::make_shared<Attribute>(AttributeKind::Enum, fullName.str(), briefName.str());
    attribute->numericType = MFnNumericData::kShort;
    // Defaults of numeric and enum attributes are held as double. No field exists yet at this
    // point, so the value is not matched against any.
    attribute->defaultValue = static_cast<double>(defaultValue);
    return adopt(attribute, status);
}

// Names and values must both be unique, so that fieldName and fieldIndex are exact inverses. After
// adding "Low" with 0, both "Low" with 1 and "High" with 0 are refused, as is an empty name.
MStatus MFnEnumAttribute::addField(const MString& fieldName, short value) {
    Attribute* a = hostAttribute();
    if (a == nullptr || fieldName.isEmpty()) {
        return MStatus::kInvalidParameter;
    }
    for (const auto& field : a->enumFields) {
        if (field.first == fieldName.str() || field.second == value) {
            return MStatus::kInvalidParameter;
        }
    }
    // Fields stay in the order they were added, not sorted by value.
    a->enumFields.emplace_back(fieldName.str(), value);
    return MStatus::kSuccess;
}

MString MFnEnumAttribute::fieldName(short value, MStatus* status) const {
    const Attribute* a = hostAttribute();
    if (a != nullptr) {
        for (const auto& field : a->enumFields) {
            if (field.second == value) {
                report(status, MStatus::kSuccess);
                return MString(field.first);
            }
        }
    }
    report(status, MStatus::kInvalidParameter);
    return MString();
}

// Returns the value of the field, not its position: with "Off" as 0 and "On" as 5, "On" gives 5.
short MFnEnumAttribute::fieldIndex(const MString& fieldName, MStatus* status) const {
    const Attribute* a = hostAttribute();
    if (a != nullptr) {
        for (const auto& field : a->enumFields) {
            if (field.first == fieldName.str()) {
                report(status, MStatus::kSuccess);
                return field.second;
            }
        }
    }
    report(status, MStatus::kInvalidParameter);
    // 0 can also be the value of a real field, so only the status shows that the name was not
    // found.
    return 0;
}

// Accepts a value that no field has, so a default may be set before its field is added.
MStatus MFnEnumAttribute::setDefault(short value) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    a->defaultValue = static_cast<double>(value);
    return MStatus::kSuccess;
}

// Here, by contrast, the field must exist already. An unknown name returns the error of fieldIndex
// and leaves the old default in place.
MStatus MFnEnumAttribute::setDefault(const MString& fieldName) {
    MStatus status;
    const short value = fieldIndex(fieldName, &status);
    return status ? setDefault(value) : status;
}

MStatus MFnEnumAttribute::getMin(short& value) const {
    const Attribute* a = hostAttribute();
    // With no fields min_element would return the end iterator, which must not be dereferenced. On
    // this path the caller's value is left untouched.
    if (a == nullptr || a->enumFields.empty()) {
        return MStatus::kInvalidParameter;
    }
    // Compares values, since the fields are not sorted: for fields added as 5, -1, 3 the result is
    // -1.
    value = std::min_element(a->enumFields.begin(), a->enumFields.end(), [](const auto& x, const auto& y) {
                return x.second < y.second;
            })->second;
    return MStatus::kSuccess;
}

MStatus MFnEnumAttribute::getMax(short& value) const {
    const Attribute* a = hostAttribute();
    if (a == nullptr || a->enumFields.empty()) {
        return MStatus::kInvalidParameter;
    }
    // Same search for the largest value; the fields 5, -1, 3 give 5. Only the values take part,
    // not the names.
    value = std::max_element(a->enumFields.begin(), a->enumFields.end(), [](const auto& x, const auto& y) {
                return x.second < y.second;
            })->second;
    return MStatus::kSuccess;
}
