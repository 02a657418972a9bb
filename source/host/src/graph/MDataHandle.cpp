// The data block seen by compute: handles on a node's values, array handles and builders.
#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>

#include <host/graph/DataObjects.h>
#include <host/graph/Node.h>

#include <algorithm>

namespace {

using host::Attribute;
using host::kNoIndex;
using host::PlugPath;
using host::Value;

void report(MStatus* status, MStatus::MStatusCode code) {
    if (status != nullptr) {
        *status = code;
    }
}

const Value& emptyValue() {
    static const Value empty;
    return empty;
}

} // namespace

// ---- MDataHandle ----

MDataHandle::MDataHandle(host::Node* node, const host::Attribute* attribute,
                         std::vector<unsigned int> indices)
    : node_(node), attribute_(attribute), indices_(std::move(indices)) {}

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
    if (attribute_->kind == host::AttributeKind::Numeric) {
        return MFnData::kNumeric;
    }
    if (attribute_->holdsMatrix()) {
        return MFnData::kMatrix;
    }
    return attribute_->dataType;
}

namespace {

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
    const double* number = std::get_if<double>(&value);
    return number != nullptr ? *number : 0.0;
}

bool MDataHandle::asBool() const {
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
    if (const MObject* data = std::get_if<MObject>(&value)) {
        if (const auto stringData = std::dynamic_pointer_cast<host::StringDataObject>(data->object())) {
            return stringData->text;
        }
    }
    return MString();
}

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
    return object.hasFn(MFn::kMeshData) ? object : MObject();
}

MObject MDataHandle::asMeshTransformed() const {
    return asMesh();
}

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
    if (!host::convertForAttribute(*attribute, value, converted, reason)) {
        return false;
    }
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

void MDataHandle::setNumber(double value) {
    storeConverted(node_, attribute_, indices_, local_.get(), value);
}

void MDataHandle::setTuple(const double* values, unsigned int count) {
    if (attribute_ == nullptr) {
        return;
    }
    if (local_ != nullptr) {
        auto data = std::make_shared<host::NumericDataObject>(attribute_->numericType);
        for (unsigned int i = 0; i < count && i < 4; ++i) {
            data->values[i] = values[i];
        }
        local_->value = MObject(data);
        return;
    }
    const PlugPath path(attribute_, indices_);
    for (unsigned int i = 0; i < count && i < attribute_->children.size(); ++i) {
        const Attribute* child = attribute_->children[i].get();
        storeConverted(node_, child, path.child(child).indices, nullptr, values[i]);
    }
}

void MDataHandle::set(bool value) {
    setNumber(value ? 1.0 : 0.0);
}
void MDataHandle::set(char value) {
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

MStatus MDataHandle::set(const MObject& data) {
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
    if (node_ != nullptr && attribute_ != nullptr) {
        node_->markClean(PlugPath(attribute_, indices_));
    }
}

MDataHandle MDataHandle::child(const MObject& attribute) {
    const auto childAttribute = host::attributeOf(attribute);
    if (childAttribute == nullptr || attribute_ == nullptr || childAttribute->parent != attribute_ ||
        node_ == nullptr) {
        return MDataHandle();
    }
    return MDataHandle(node_, childAttribute.get(),
                       PlugPath(attribute_, indices_).child(childAttribute.get()).indices);
}

// ---- MDataBlock ----

namespace {

// The path of a plug or attribute of the block's node; null when it is not the node's.
PlugPath pathIn(host::Node* node, const MObject& attributeObject, const std::vector<unsigned int>* indices) {
    const auto attribute = host::attributeOf(attributeObject);
    if (node == nullptr || attribute == nullptr || !node->type().hasAttribute(attribute.get())) {
        return PlugPath();
    }
    if (indices != nullptr) {
        if (indices->size() != static_cast<std::size_t>(attribute->arrayDepth)) {
            return PlugPath();
        }
        return PlugPath(attribute.get(), *indices);
    }
    return PlugPath(attribute.get());
}

MDataHandle valueHandle(host::Node* node, const PlugPath& path, bool evaluate, MStatus* status) {
    if (path.isNull() || !path.ancestorsResolved() || path.isArray()) {
        report(status, MStatus::kInvalidParameter);
        return MDataHandle();
    }
    if (evaluate) {
        node->evaluate(path);
    }
    report(status, MStatus::kSuccess);
    return MDataHandle(node, path.attribute, path.indices);
}

MArrayDataHandle arrayHandle(host::Node* node, const PlugPath& path, bool evaluate, MStatus* status) {
    if (path.isNull() || !path.ancestorsResolved() || !path.isArray()) {
        report(status, MStatus::kInvalidParameter);
        return MArrayDataHandle();
    }
    if (evaluate) {
        node->evaluate(path);
    }
    report(status, MStatus::kSuccess);
    return MArrayDataHandle(node, path.attribute, path.indices);
}

} // namespace

MDataHandle MDataBlock::inputValue(const MObject& attribute, MStatus* status) {
    return valueHandle(node_, pathIn(node_, attribute, nullptr), true, status);
}

MDataHandle MDataBlock::inputValue(const MPlug& plug, MStatus* status) {
    return valueHandle(node_, pathIn(node_, plug.attribute(), &plug.indices()), true, status);
}

MDataHandle MDataBlock::outputValue(const MObject& attribute, MStatus* status) {
    return valueHandle(node_, pathIn(node_, attribute, nullptr), false, status);
}

MDataHandle MDataBlock::outputValue(const MPlug& plug, MStatus* status) {
    return valueHandle(node_, pathIn(node_, plug.attribute(), &plug.indices()), false, status);
}

MArrayDataHandle MDataBlock::inputArrayValue(const MObject& attribute, MStatus* status) {
    return arrayHandle(node_, pathIn(node_, attribute, nullptr), true, status);
}

MArrayDataHandle MDataBlock::inputArrayValue(const MPlug& plug, MStatus* status) {
    return arrayHandle(node_, pathIn(node_, plug.attribute(), &plug.indices()), true, status);
}

MArrayDataHandle MDataBlock::outputArrayValue(const MObject& attribute, MStatus* status) {
    return arrayHandle(node_, pathIn(node_, attribute, nullptr), false, status);
}

MArrayDataHandle MDataBlock::outputArrayValue(const MPlug& plug, MStatus* status) {
    return arrayHandle(node_, pathIn(node_, plug.attribute(), &plug.indices()), false, status);
}

MStatus MDataBlock::setClean(const MObject& attribute) {
    const PlugPath path = pathIn(node_, attribute, nullptr);
    if (path.isNull()) {
        return MStatus::kInvalidParameter;
    }
    node_->markClean(path);
    return MStatus::kSuccess;
}

MStatus MDataBlock::setClean(const MPlug& plug) {
    const PlugPath path = pathIn(node_, plug.attribute(), &plug.indices());
    if (path.isNull()) {
        return MStatus::kInvalidParameter;
    }
    node_->markClean(path);
    return MStatus::kSuccess;
}

bool MDataBlock::isClean(const MObject& attribute, MStatus* status) {
    const PlugPath path = pathIn(node_, attribute, nullptr);
    report(status, path.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return !path.isNull() && !node_->isDirty(path);
}

bool MDataBlock::isClean(const MPlug& plug, MStatus* status) {
    const PlugPath path = pathIn(node_, plug.attribute(), &plug.indices());
    report(status, path.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return !path.isNull() && !node_->isDirty(path);
}

// ---- MArrayDataHandle ----

MArrayDataHandle::MArrayDataHandle(host::Node* node, const host::Attribute* attribute,
                                   std::vector<unsigned int> indices)
    : node_(node), attribute_(attribute), indices_(std::move(indices)) {
    refresh();
}

MArrayDataHandle::MArrayDataHandle(const MDataHandle& handle, MStatus* status) {
    const Attribute* attribute = handle.hostAttribute();
    const PlugPath path(attribute, handle.indices());
    if (handle.hostNode() == nullptr || attribute == nullptr || !path.isArray()) {
        report(status, MStatus::kInvalidParameter);
        return;
    }
    node_ = handle.hostNode();
    attribute_ = attribute;
    indices_ = handle.indices();
    refresh();
    report(status, MStatus::kSuccess);
}

void MArrayDataHandle::refresh() {
    elements_ = node_ != nullptr ? node_->existingIndices(PlugPath(attribute_, indices_))
                                 : std::vector<unsigned int>();
    position_ = 0;
}

unsigned int MArrayDataHandle::elementCount(MStatus* status) const {
    report(status, node_ != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return static_cast<unsigned int>(elements_.size());
}

MStatus MArrayDataHandle::jumpToElement(unsigned int logicalIndex) {
    const auto found = std::lower_bound(elements_.begin(), elements_.end(), logicalIndex);
    if (found == elements_.end() || *found != logicalIndex) {
        return MStatus::kInvalidParameter;
    }
    position_ = static_cast<unsigned int>(found - elements_.begin());
    return MStatus::kSuccess;
}

MStatus MArrayDataHandle::jumpToArrayElement(unsigned int position) {
    if (position >= elements_.size()) {
        return MStatus::kInvalidParameter;
    }
    position_ = position;
    return MStatus::kSuccess;
}

MStatus MArrayDataHandle::next() {
    if (position_ + 1 >= elements_.size()) {
        position_ = static_cast<unsigned int>(elements_.size());
        return MStatus::kFailure;
    }
    ++position_;
    return MStatus::kSuccess;
}

unsigned int MArrayDataHandle::elementIndex(MStatus* status) const {
    if (position_ >= elements_.size()) {
        report(status, MStatus::kFailure);
        return kNoIndex;
    }
    report(status, MStatus::kSuccess);
    return elements_[position_];
}

MDataHandle MArrayDataHandle::elementHandle(bool evaluate, MStatus* status) {
    if (node_ == nullptr || position_ >= elements_.size()) {
        report(status, MStatus::kFailure);
        return MDataHandle();
    }
    std::vector<unsigned int> indices = indices_;
    indices.back() = elements_[position_];
    if (evaluate) {
        node_->evaluate(PlugPath(attribute_, indices));
    }
    report(status, MStatus::kSuccess);
    return MDataHandle(node_, attribute_, indices);
}

MDataHandle MArrayDataHandle::inputValue(MStatus* status) {
    return elementHandle(true, status);
}

MDataHandle MArrayDataHandle::outputValue(MStatus* status) {
    return elementHandle(false, status);
}

MArrayDataHandle MArrayDataHandle::inputArrayValue(MStatus* status) {
    return MArrayDataHandle(elementHandle(true, status), status);
}

MArrayDataHandle MArrayDataHandle::outputArrayValue(MStatus* status) {
    return MArrayDataHandle(elementHandle(false, status), status);
}

MArrayDataBuilder MArrayDataHandle::builder(MStatus* status) {
    report(status, node_ != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return MArrayDataBuilder(node_, attribute_, indices_);
}

MStatus MArrayDataHandle::set(MArrayDataBuilder& builder) {
    if (node_ == nullptr || builder.hostNode() != node_) {
        return MStatus::kInvalidParameter;
    }
    refresh();
    return MStatus::kSuccess;
}

MStatus MArrayDataHandle::setClean() {
    if (node_ == nullptr) {
        return MStatus::kInvalidParameter;
    }
    node_->markClean(PlugPath(attribute_, indices_));
    return MStatus::kSuccess;
}

MStatus MArrayDataHandle::setAllClean() {
    return setClean();
}

// ---- MArrayDataBuilder ----

MArrayDataBuilder::MArrayDataBuilder(host::Node* node, const host::Attribute* attribute,
                                     std::vector<unsigned int> indices)
    : node_(node), attribute_(attribute), indices_(std::move(indices)) {}

MArrayDataBuilder::MArrayDataBuilder(MDataBlock* block, const MObject& attribute, unsigned int,
                                     MStatus* status) {
    const auto a = host::attributeOf(attribute);
    if (block == nullptr || block->hostNode() == nullptr || a == nullptr || !a->array || a->arrayDepth != 1 ||
        !block->hostNode()->type().hasAttribute(a.get())) {
        report(status, MStatus::kInvalidParameter);
        return;
    }
    node_ = block->hostNode();
    attribute_ = a.get();
    indices_ = PlugPath(attribute_).indices;
    report(status, MStatus::kSuccess);
}

MDataHandle MArrayDataBuilder::addElement(unsigned int logicalIndex, MStatus* status) {
    if (node_ == nullptr || logicalIndex == kNoIndex) {
        report(status, MStatus::kInvalidParameter);
        return MDataHandle();
    }
    std::vector<unsigned int> indices = indices_;
    indices.back() = logicalIndex;
    node_->findOrCreate(PlugPath(attribute_, indices));
    report(status, MStatus::kSuccess);
    return MDataHandle(node_, attribute_, indices);
}

MDataHandle MArrayDataBuilder::addLast(MStatus* status) {
    if (node_ == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return MDataHandle();
    }
    const auto existing = node_->existingIndices(PlugPath(attribute_, indices_));
    return addElement(existing.empty() ? 0u : existing.back() + 1, status);
}

MStatus MArrayDataBuilder::removeElement(unsigned int logicalIndex) {
    if (node_ == nullptr) {
        return MStatus::kInvalidParameter;
    }
    std::vector<unsigned int> indices = indices_;
    indices.back() = logicalIndex;
    node_->eraseElement(PlugPath(attribute_, indices));
    return MStatus::kSuccess;
}

unsigned int MArrayDataBuilder::elementCount(MStatus* status) const {
    report(status, node_ != nullptr ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return node_ != nullptr
               ? static_cast<unsigned int>(node_->existingIndices(PlugPath(attribute_, indices_)).size())
               : 0u;
}
