// The data handle: one value of a node seen by compute, or a value of its own.
#include <maya/MDataHandle.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>

#include <host/graph/DataObjects.h>
#include <host/graph/Node.h>

#include "graph/StatusReport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using host::Attribute;
using host::kNoIndex;
using host::PlugPath;
using host::Value;
using host::report;

const Value& emptyValue() {
    // Static, so that valueOf can return a reference that outlives the call.
    static const Value empty;
    return empty;
}

} // namespace

// Refers to a position in the node and copies no value, so reads and writes go to the node's
// current storage.
MDataHandle::MDataHandle(host::Node* node, const host::Attribute* attribute,
                         std::vector<unsigned int> indices)
    : node_(node), attribute_(attribute), indices_(std::move(indices)) {}

// Makes a handle with a value of its own and no node. The value sits behind a shared pointer, so
// copies of the handle share it and a set on one is seen by the others.
MDataHandle MDataHandle::standalone(const host::Attribute* attribute) {
    MDataHandle handle;
    handle.attribute_ = attribute;
    handle.local_ = std::make_shared<host::LocalValue>();
    if (attribute != nullptr) {
        handle.local_->value = attribute->defaultValue;
    }
    return handle;
}

bool MDataHandle::isNull() const {
    return attribute_ == nullptr;
}

MObject MDataHandle::attribute() {
    // A standalone handle gives a null object, since the attribute object comes from the node.
    if (node_ != nullptr && attribute_ != nullptr) {
        return node_->attributeObject(attribute_);
    }
    return MObject();
}

MFnNumericData::Type MDataHandle::numericType() const {
    return attribute_ != nullptr ? attribute_->numericType : MFnNumericData::kInvalid;
}

MFnData::Type MDataHandle::type() const {
    if (attribute_ == nullptr) {
        return MFnData::kInvalid;
    }
    // The order matters: numeric attributes and those that hold a matrix are told by what they
    // are, and only the rest by their dataType.
    if (attribute_->kind == host::AttributeKind::Numeric) {
        return MFnData::kNumeric;
    }
    if (attribute_->holdsMatrix()) {
        return MFnData::kMatrix;
    }
    return attribute_->dataType;
}

namespace {

// Returns a reference into the node or the local value, so it must be read before anything is
// stored there. The local value is tried first because a standalone handle has no node.
const Value& valueOf(const host::Node* node, const host::Attribute* attribute,
                     const std::vector<unsigned int>& indices, const host::LocalValue* local) {
    if (local != nullptr) {
        return local->value;
    }
    if (node == nullptr || attribute == nullptr) {
        return emptyValue();
    }
    return node->storedValue(PlugPath(attribute, indices));
}

} // namespace

double MDataHandle::number() const {
    const Value& value = valueOf(node_, attribute_, indices_, local_.get());
    // A value that is not a number, such as a string or a matrix, reads as 0.0 instead of failing.
    const double* number = std::get_if<double>(&value);
    return number != nullptr ? *number : 0.0;
}

bool MDataHandle::asBool() const {
    // Any nonzero number is true: 0.5 gives true here but 0 from asInt, which cuts off the
    // fraction.
    return number() != 0.0;
}
char MDataHandle::asChar() const {
    return static_cast<char>(number());
}
short MDataHandle::asShort() const {
    return static_cast<short>(number());
}
int MDataHandle::asInt() const {
    return static_cast<int>(number());
}
float MDataHandle::asFloat() const {
    return static_cast<float>(number());
}
double MDataHandle::asDouble() const {
    return number();
}

// A node keeps a vector as separate child values, whereas a standalone handle keeps it as one
// numeric data object. Both forms are read here, as setTuple writes them.
MVector MDataHandle::asVector() const {
    MVector result;
    if (attribute_ == nullptr) {
        return result;
    }
    if (local_ != nullptr) {
        const MObject* data = std::get_if<MObject>(&local_->value);
        if (const auto numeric = data != nullptr
                                     ? std::dynamic_pointer_cast<host::NumericDataObject>(data->object())
                                     : nullptr) {
            result = MVector(numeric->values[0], numeric->values[1], numeric->values[2]);
        }
        return result;
    }
    const PlugPath path(attribute_, indices_);
    // With fewer than three children the remaining components stay 0, so a pair (4, 5) reads as
    // (4, 5, 0).
    for (std::size_t i = 0; i < 3 && i < attribute_->children.size(); ++i) {
        const Value& part = valueOf(node_, attribute_->children[i].get(),
                                    path.child(attribute_->children[i].get()).indices, nullptr);
        const double* number = std::get_if<double>(&part);
        result[static_cast<unsigned int>(i)] = number != nullptr ? *number : 0.0;
    }
    return result;
}

MFloatVector MDataHandle::asFloatVector() const {
    const MVector v = asVector();
    return MFloatVector(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// A matrix may be stored directly or inside a data object. Anything else gives the identity, the
// default of MMatrix.
MMatrix MDataHandle::asMatrix() const {
    const Value& value = valueOf(node_, attribute_, indices_, local_.get());
    if (const MMatrix* matrix = std::get_if<MMatrix>(&value)) {
        return *matrix;
    }
    if (const MObject* data = std::get_if<MObject>(&value)) {
        if (const auto matrixData = std::dynamic_pointer_cast<host::MatrixDataObject>(data->object())) {
            return matrixData->matrix;
        }
    }
    return MMatrix();
}

MString MDataHandle::asString() const {
    const Value& value = valueOf(node_, attribute_, indices_, local_.get());
    if (const MString* text = std::get_if<MString>(&value)) {
        return *text;
    }
    // As with matrices, the text may also sit inside a data object; other values give an empty
    // string.
    if (const MObject* data = std::get_if<MObject>(&value)) {
        if (const auto stringData = std::dynamic_pointer_cast<host::StringDataObject>(data->object())) {
            return stringData->text;
        }
    }
    return MString();
}

// Hands out a stored object as it is, but wraps a plain matrix or string in a new one, so editing
// that wrapper does not change the stored value. Numbers give a null object.
MObject MDataHandle::data() const {
    const Value& value = valueOf(node_, attribute_, indices_, local_.get());
    if (const MObject* data = std::get_if<MObject>(&value)) {
        return *data;
    }
    if (const MMatrix* matrix = std::get_if<MMatrix>(&value)) {
        return MObject(std::make_shared<host::MatrixDataObject>(*matrix));
    }
    if (const MString* text = std::get_if<MString>(&value)) {
        return MObject(std::make_shared<host::StringDataObject>(*text));
    }
    return MObject();
}

MObject MDataHandle::asMesh() const {
    const MObject object = data();
    // Other kinds of data give a null object, so callers can test the result instead of its type.
    return object.hasFn(MFn::kMeshData) ? object : MObject();
}

MObject MDataHandle::asMeshTransformed() const {
    return asMesh();
}

// The data object keeps ownership: the caller must not delete the pointer, nor use it once no
// object holds that data any more. Null if the value is not plugin data.
MPxData* MDataHandle::asPluginData() const {
    const auto plugin = std::dynamic_pointer_cast<host::PluginDataObject>(data().object());
    return plugin != nullptr ? plugin->data.get() : nullptr;
}

namespace {

// Stores a value in the handle's position (or its own value), converted for the attribute.
bool storeConverted(host::Node* node, const Attribute* attribute, const std::vector<unsigned int>& indices,
                    host::LocalValue* local, const Value& value) {
    if (attribute == nullptr) {
        return false;
    }
    Value converted;
    std::string reason;
    // Converting into a separate value first means that a refused value leaves the old one
    // untouched.
    if (!host::convertForAttribute(*attribute, value, converted, reason)) {
        return false;
    }
    // Checked before the node, because a standalone handle has a null node and would otherwise be
    // refused.
    if (local != nullptr) {
        local->value = std::move(converted);
        return true;
    }
    if (node == nullptr) {
        return false;
    }
    node->storeValue(PlugPath(attribute, indices), converted);
    return true;
}

} // namespace

// The result of the conversion is dropped: if the attribute cannot take a number, the old value
// stays and the caller is not told.
void MDataHandle::setNumber(double value) {
    storeConverted(node_, attribute_, indices_, local_.get(), value);
}

// Writes several components at once, in the form asVector reads: one data object for a standalone
// handle, one number per child for a node.
void MDataHandle::setTuple(const double* values, unsigned int count) {
    if (attribute_ == nullptr) {
        return;
    }
    if (local_ != nullptr) {
        auto data = std::make_shared<host::NumericDataObject>(attribute_->numericType);
        // A numeric data object is filled with at most four components here; those not given keep
        // their initial value.
        for (unsigned int i = 0; i < count && i < 4; ++i) {
            data->values[i] = values[i];
        }
        local_->value = MObject(data);
        return;
    }
    const PlugPath path(attribute_, indices_);
    // Components beyond the children are ignored: set(1, 2, 3) on an attribute with two children
    // stores 1 and 2. Without children nothing is stored.
    for (unsigned int i = 0; i < count && i < attribute_->children.size(); ++i) {
        const Attribute* child = attribute_->children[i].get();
        storeConverted(node_, child, path.child(child).indices, nullptr, values[i]);
    }
}

void MDataHandle::set(bool value) {
    setNumber(value ? 1.0 : 0.0);
}
void MDataHandle::set(char value) {
    // The character is stored as its numeric code, which asChar turns back.
    setNumber(value);
}
void MDataHandle::set(short value) {
    setNumber(value);
}
void MDataHandle::set(int value) {
    setNumber(value);
}
void MDataHandle::set(float value) {
    setNumber(value);
}
void MDataHandle::set(double value) {
    setNumber(value);
}

void MDataHandle::set(double x, double y, double z) {
    const double values[3] = {x, y, z};
    setTuple(values, 3);
}

void MDataHandle::set(float x, float y, float z) {
    const double values[3] = {x, y, z};
    setTuple(values, 3);
}

void MDataHandle::set(const MMatrix& value) {
    storeConverted(node_, attribute_, indices_, local_.get(), value);
}

void MDataHandle::set(const MString& value) {
    storeConverted(node_, attribute_, indices_, local_.get(), value);
}

// Unlike the other set methods, this one tells the caller when the data does not fit.
MStatus MDataHandle::set(const MObject& data) {
    // A compound has its value in its children, so the data must be numeric and is split into as
    // many components as its own type has. Success then means that the data was numeric, as
    // setTuple reports nothing per child.
    if (attribute_ != nullptr && attribute_->isCompound()) {
        const auto numeric = std::dynamic_pointer_cast<host::NumericDataObject>(data.object());
        if (numeric == nullptr) {
            return MStatus::kInvalidParameter;
        }
        setTuple(numeric->values.data(), MFnNumericData::componentCount(numeric->numericType));
        return MStatus::kSuccess;
    }
    return storeConverted(node_, attribute_, indices_, local_.get(), data) ? MStatus::kSuccess
                                                                           : MStatus::kInvalidParameter;
}

void MDataHandle::setClean() {
    // A standalone value has no dirty mark, so nothing happens for it.
    if (node_ != nullptr && attribute_ != nullptr) {
        node_->markClean(PlugPath(attribute_, indices_));
    }
}

MDataHandle MDataHandle::child(const MObject& attribute) {
    const auto childAttribute = host::attributeOf(attribute);
    // Only a direct child is accepted; for a deeper one, call this level by level. A standalone
    // handle gives a null handle, because its components are not stored as children.
    if (childAttribute == nullptr || attribute_ == nullptr || childAttribute->parent != attribute_ ||
        node_ == nullptr) {
        return MDataHandle();
    }
    return MDataHandle(node_, childAttribute.get(),
                       PlugPath(attribute_, indices_).child(childAttribute.get()).indices);
}
