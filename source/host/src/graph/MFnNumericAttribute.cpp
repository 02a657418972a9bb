// MFnAttribute and the function sets that create each kind of attribute.
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>

#include <host/graph/Attribute.h>
#include <host/graph/DataObjects.h>

#include <algorithm>

namespace {

using host::Attribute;
using host::AttributeKind;

void report(MStatus* status, MStatus::MStatusCode code) {
    if (status != nullptr) {
        *status = code;
    }
}

} // namespace

// ---- MFnAttribute ----

MFnAttribute::MFnAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

host::Attribute* MFnAttribute::hostAttribute() const {
    return host::attributeOf(object_).get();
}

MObject MFnAttribute::adopt(const std::shared_ptr<host::Attribute>& attribute, MStatus* status) {
    object_ = MObject(attribute);
    report(status, MStatus::kSuccess);
    return object_;
}

MString MFnAttribute::name(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr ? MString(a->longName) : MString();
}

MString MFnAttribute::shortName(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr ? MString(a->shortName) : MString();
}

MObject MFnAttribute::parent(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    if (a == nullptr || a->parent == nullptr) {
        return MObject();
    }
    return MObject(a->parent->shared_from_this());
}

#define VLM_ATTRIBUTE_FLAG(getter, setter, member)                                                           \
    bool MFnAttribute::getter(MStatus* status) const {                                                       \
        const Attribute* a = hostAttribute();                                                                \
        report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);                       \
        return a != nullptr && a->member;                                                                    \
    }                                                                                                        \
    MStatus MFnAttribute::setter(bool flag) {                                                                \
        Attribute* a = hostAttribute();                                                                      \
        if (a == nullptr) {                                                                                  \
            return MStatus::kInvalidParameter;                                                               \
        }                                                                                                    \
        a->member = flag;                                                                                    \
        return MStatus::kSuccess;                                                                            \
    }

VLM_ATTRIBUTE_FLAG(isReadable, setReadable, readable)
VLM_ATTRIBUTE_FLAG(isWritable, setWritable, writable)
VLM_ATTRIBUTE_FLAG(isConnectable, setConnectable, connectable)
VLM_ATTRIBUTE_FLAG(isStorable, setStorable, storable)
VLM_ATTRIBUTE_FLAG(isCached, setCached, cached)
VLM_ATTRIBUTE_FLAG(isKeyable, setKeyable, keyable)
VLM_ATTRIBUTE_FLAG(isHidden, setHidden, hidden)
VLM_ATTRIBUTE_FLAG(isInternal, setInternal, internal)
VLM_ATTRIBUTE_FLAG(indexMatters, setIndexMatters, indexMatters)
VLM_ATTRIBUTE_FLAG(usesArrayDataBuilder, setUsesArrayDataBuilder, usesArrayDataBuilder)

#undef VLM_ATTRIBUTE_FLAG

bool MFnAttribute::isArray(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr && a->array;
}

MStatus MFnAttribute::setArray(bool flag) {
    Attribute* a = hostAttribute();
    // The index slots of plugs are fixed once the attribute belongs to a node type.
    if (a == nullptr || a->belongsToType()) {
        return MStatus::kInvalidParameter;
    }
    a->array = flag;
    return MStatus::kSuccess;
}

MFnAttribute::DisconnectBehavior MFnAttribute::disconnectBehavior(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr ? static_cast<DisconnectBehavior>(a->disconnectBehavior) : kNothing;
}

MStatus MFnAttribute::setDisconnectBehavior(DisconnectBehavior behavior) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    a->disconnectBehavior = static_cast<host::DisconnectBehavior>(behavior);
    return MStatus::kSuccess;
}

// ---- MFnNumericAttribute ----

namespace {

bool validNames(const MString& fullName, const MString& briefName) {
    return !fullName.isEmpty() && !briefName.isEmpty();
}

std::shared_ptr<Attribute> numericLeaf(const std::string& longName, const std::string& shortName,
                                       MFnNumericData::Type type, double defaultValue) {
    auto attribute = std::make_shared<Attribute>(AttributeKind::Numeric, longName, shortName);
    attribute->numericType = type;
    if (type == MFnNumericData::kBoolean) {
        defaultValue = defaultValue != 0.0 ? 1.0 : 0.0;
    } else if (type == MFnNumericData::kFloat) {
        defaultValue = static_cast<double>(static_cast<float>(defaultValue));
    }
    attribute->defaultValue = defaultValue;
    return attribute;
}

} // namespace

MFnNumericAttribute::MFnNumericAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName,
                                    MFnNumericData::Type dataType, double defaultValue, MStatus* status) {
    const unsigned int count = MFnNumericData::componentCount(dataType);
    if (!validNames(fullName, briefName) || count == 0 || count > 3) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    if (count == 1) {
        return adopt(numericLeaf(fullName.str(), briefName.str(), dataType, defaultValue), status);
    }
    // A tuple type made in one call gets children named after the parent with X, Y, Z.
    static const char* const suffixes[] = {"X", "Y", "Z"};
    auto attribute = std::make_shared<Attribute>(AttributeKind::Numeric, fullName.str(), briefName.str());
    attribute->numericType = dataType;
    for (unsigned int i = 0; i < count; ++i) {
        auto child = numericLeaf(fullName.str() + suffixes[i], briefName.str() + suffixes[i],
                                 MFnNumericData::componentType(dataType), defaultValue);
        child->parent = attribute.get();
        attribute->children.push_back(child);
    }
    return adopt(attribute, status);
}

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName, const MObject& child1,
                                    const MObject& child2, const MObject& child3, MStatus* status) {
    std::vector<std::shared_ptr<Attribute>> children;
    for (const MObject* object : {&child1, &child2, &child3}) {
        if (object->isNull() && object == &child3) {
            continue;
        }
        auto child = host::attributeOf(*object);
        if (child == nullptr || !child->isNumberLeaf() || child->parent != nullptr ||
            child->belongsToType()) {
            report(status, MStatus::kInvalidParameter);
            return MObject();
        }
        children.push_back(child);
    }
    if (!validNames(fullName, briefName)) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    const MFnNumericData::Type component = children[0]->numericType;
    const bool same = std::all_of(children.begin(), children.end(),
                                  [&](const auto& child) { return child->numericType == component; });
    MFnNumericData::Type tuple = MFnNumericData::kInvalid;
    if (same) {
        const bool three = children.size() == 3;
        switch (component) {
        case MFnNumericData::kDouble:
            tuple = three ? MFnNumericData::k3Double : MFnNumericData::k2Double;
            break;
        case MFnNumericData::kFloat:
            tuple = three ? MFnNumericData::k3Float : MFnNumericData::k2Float;
            break;
        case MFnNumericData::kLong:
            tuple = three ? MFnNumericData::k3Long : MFnNumericData::k2Long;
            break;
        case MFnNumericData::kShort:
            tuple = three ? MFnNumericData::k3Short : MFnNumericData::k2Short;
            break;
        default:
            break;
        }
    }
    if (tuple == MFnNumericData::kInvalid) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    auto attribute = std::make_shared<Attribute>(AttributeKind::Numeric, fullName.str(), briefName.str());
    attribute->numericType = tuple;
    for (const auto& child : children) {
        child->parent = attribute.get();
        attribute->children.push_back(child);
    }
    return adopt(attribute, status);
}

MObject MFnNumericAttribute::createPoint(const MString& fullName, const MString& briefName, MStatus* status) {
    return create(fullName, briefName, MFnNumericData::k3Double, 0.0, status);
}

MObject MFnNumericAttribute::createColor(const MString& fullName, const MString& briefName, MStatus* status) {
    const MObject result = create(fullName, briefName, MFnNumericData::k3Float, 0.0, status);
    if (Attribute* a = hostAttribute(); a != nullptr && !result.isNull()) {
        static const char* const suffixes[] = {"R", "G", "B"};
        for (std::size_t i = 0; i < 3; ++i) {
            a->children[i]->longName = fullName.str() + suffixes[i];
            a->children[i]->shortName = briefName.str() + suffixes[i];
        }
    }
    return result;
}

MFnNumericData::Type MFnNumericAttribute::unitType(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr ? a->numericType : MFnNumericData::kInvalid;
}

MStatus MFnNumericAttribute::setDefaults(const double* values, unsigned int count) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    if (a->isLeaf()) {
        if (count != 1) {
            return MStatus::kInvalidParameter;
        }
        host::Value converted;
        std::string reason;
        a->defaultValue = values[0];
        if (host::convertForAttribute(*a, values[0], converted, reason)) {
            a->defaultValue = converted;
        }
        return MStatus::kSuccess;
    }
    if (count != a->children.size()) {
        return MStatus::kInvalidParameter;
    }
    for (unsigned int i = 0; i < count; ++i) {
        a->children[i]->defaultValue = values[i];
    }
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::setDefault(bool value) {
    const double v = value ? 1.0 : 0.0;
    return setDefaults(&v, 1);
}

MStatus MFnNumericAttribute::setDefault(int value) {
    const double v = value;
    return setDefaults(&v, 1);
}

MStatus MFnNumericAttribute::setDefault(float value) {
    const double v = value;
    return setDefaults(&v, 1);
}

MStatus MFnNumericAttribute::setDefault(double value) {
    return setDefaults(&value, 1);
}

MStatus MFnNumericAttribute::setDefault(double x, double y) {
    const double v[2] = {x, y};
    return setDefaults(v, 2);
}

MStatus MFnNumericAttribute::setDefault(double x, double y, double z) {
    const double v[3] = {x, y, z};
    return setDefaults(v, 3);
}

MStatus MFnNumericAttribute::setDefault(float x, float y, float z) {
    const double v[3] = {x, y, z};
    return setDefaults(v, 3);
}

MStatus MFnNumericAttribute::getDefault(double& value) const {
    const Attribute* a = hostAttribute();
    const double* number = a != nullptr ? std::get_if<double>(&a->defaultValue) : nullptr;
    if (number == nullptr) {
        return MStatus::kInvalidParameter;
    }
    value = *number;
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::getDefault(double& x, double& y, double& z) const {
    const Attribute* a = hostAttribute();
    if (a == nullptr || a->children.size() != 3) {
        return MStatus::kInvalidParameter;
    }
    double* out[3] = {&x, &y, &z};
    for (std::size_t i = 0; i < 3; ++i) {
        const double* number = std::get_if<double>(&a->children[i]->defaultValue);
        *out[i] = number != nullptr ? *number : 0.0;
    }
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::setMin(double value) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    a->minimum = value;
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::setMax(double value) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    a->maximum = value;
    return MStatus::kSuccess;
}

bool MFnNumericAttribute::hasMin(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr && a->minimum.has_value();
}

bool MFnNumericAttribute::hasMax(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr && a->maximum.has_value();
}

MStatus MFnNumericAttribute::getMin(double& value) const {
    const Attribute* a = hostAttribute();
    if (a == nullptr || !a->minimum) {
        return MStatus::kInvalidParameter;
    }
    value = *a->minimum;
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::getMax(double& value) const {
    const Attribute* a = hostAttribute();
    if (a == nullptr || !a->maximum) {
        return MStatus::kInvalidParameter;
    }
    value = *a->maximum;
    return MStatus::kSuccess;
}

// ---- MFnTypedAttribute ----

MFnTypedAttribute::MFnTypedAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, MFnData::Type dataType,
                                  const MObject& defaultData, MStatus* status) {
    if (!validNames(fullName, briefName) || dataType == MFnData::kInvalid || dataType == MFnData::kLast) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    auto attribute = std::make_shared<Attribute>(AttributeKind::Typed, fullName.str(), briefName.str());
    attribute->dataType = dataType;
    if (dataType == MFnData::kString) {
        attribute->defaultValue = MString();
    } else if (dataType == MFnData::kMatrix) {
        attribute->defaultValue = MMatrix();
    }
    adopt(attribute, status);
    if (!defaultData.isNull() && !setDefault(defaultData)) {
        object_ = MObject();
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return object_;
}

MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, const MTypeId& id,
                                  const MObject& defaultData, MStatus* status) {
    const MObject result = create(fullName, briefName, MFnData::kPlugin, defaultData, status);
    if (Attribute* a = hostAttribute(); a != nullptr && !result.isNull()) {
        a->pluginDataId = id;
    }
    return result;
}

MFnData::Type MFnTypedAttribute::attrType(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr ? a->dataType : MFnData::kInvalid;
}

MStatus MFnTypedAttribute::setDefault(const MObject& data) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    host::Value converted;
    std::string reason;
    if (!host::convertForAttribute(*a, data, converted, reason)) {
        return MStatus::kInvalidParameter;
    }
    a->defaultValue = converted;
    return MStatus::kSuccess;
}

MStatus MFnTypedAttribute::getDefault(MObject& data) const {
    const Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    if (const MString* text = std::get_if<MString>(&a->defaultValue)) {
        data = MObject(std::make_shared<host::StringDataObject>(*text));
    } else if (const MMatrix* matrix = std::get_if<MMatrix>(&a->defaultValue)) {
        data = MObject(std::make_shared<host::MatrixDataObject>(*matrix));
    } else if (const MObject* object = std::get_if<MObject>(&a->defaultValue)) {
        data = *object;
    } else {
        data = MObject();
    }
    return MStatus::kSuccess;
}

// ---- MFnMessageAttribute ----

MFnMessageAttribute::MFnMessageAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MObject MFnMessageAttribute::create(const MString& fullName, const MString& briefName, MStatus* status) {
    if (!validNames(fullName, briefName)) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    auto attribute = std::make_shared<Attribute>(AttributeKind::Message, fullName.str(), briefName.str());
    attribute->storable = false;
    return adopt(attribute, status);
}

// ---- MFnCompoundAttribute ----

MFnCompoundAttribute::MFnCompoundAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MObject MFnCompoundAttribute::create(const MString& fullName, const MString& briefName, MStatus* status) {
    if (!validNames(fullName, briefName)) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return adopt(std::make_shared<Attribute>(AttributeKind::Compound, fullName.str(), briefName.str()),
                 status);
}

MStatus MFnCompoundAttribute::addChild(const MObject& child) {
    Attribute* a = hostAttribute();
    auto childAttribute = host::attributeOf(child);
    if (a == nullptr || childAttribute == nullptr || a->belongsToType() ||
        childAttribute->parent != nullptr || childAttribute->belongsToType() || childAttribute.get() == a) {
        return MStatus::kInvalidParameter;
    }
    if (a->findChild(childAttribute->longName) != nullptr ||
        a->findChild(childAttribute->shortName) != nullptr) {
        return MStatus::kInvalidParameter;
    }
    childAttribute->parent = a;
    a->children.push_back(childAttribute);
    return MStatus::kSuccess;
}

unsigned int MFnCompoundAttribute::numChildren(MStatus* status) const {
    const Attribute* a = hostAttribute();
    report(status, a != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a != nullptr ? static_cast<unsigned int>(a->children.size()) : 0u;
}

MObject MFnCompoundAttribute::child(unsigned int index, MStatus* status) const {
    const Attribute* a = hostAttribute();
    if (a == nullptr || index >= a->children.size()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    report(status, MStatus::kSuccess);
    return MObject(a->children[index]);
}

// ---- MFnMatrixAttribute ----

MFnMatrixAttribute::MFnMatrixAttribute(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

MObject MFnMatrixAttribute::create(const MString& fullName, const MString& briefName, Type, MStatus* status) {
    if (!validNames(fullName, briefName)) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    auto attribute = std::make_shared<Attribute>(AttributeKind::Matrix, fullName.str(), briefName.str());
    attribute->defaultValue = MMatrix();
    return adopt(attribute, status);
}

MStatus MFnMatrixAttribute::setDefault(const MMatrix& matrix) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    a->defaultValue = matrix;
    return MStatus::kSuccess;
}

MStatus MFnMatrixAttribute::getDefault(MMatrix& matrix) const {
    const Attribute* a = hostAttribute();
    const MMatrix* stored = a != nullptr ? std::get_if<MMatrix>(&a->defaultValue) : nullptr;
    if (stored == nullptr) {
        return MStatus::kInvalidParameter;
    }
    matrix = *stored;
    return MStatus::kSuccess;
}

// ---- MFnEnumAttribute ----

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
    attribute->defaultValue = static_cast<double>(defaultValue);
    return adopt(attribute, status);
}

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
    return 0;
}

MStatus MFnEnumAttribute::setDefault(short value) {
    Attribute* a = hostAttribute();
    if (a == nullptr) {
        return MStatus::kInvalidParameter;
    }
    a->defaultValue = static_cast<double>(value);
    return MStatus::kSuccess;
}

MStatus MFnEnumAttribute::setDefault(const MString& fieldName) {
    MStatus status;
    const short value = fieldIndex(fieldName, &status);
    return status ? setDefault(value) : status;
}

MStatus MFnEnumAttribute::getMin(short& value) const {
    const Attribute* a = hostAttribute();
    if (a == nullptr || a->enumFields.empty()) {
        return MStatus::kInvalidParameter;
    }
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
    value = std::max_element(a->enumFields.begin(), a->enumFields.end(), [](const auto& x, const auto& y) {
                return x.second < y.second;
            })->second;
    return MStatus::kSuccess;
}
