#include <maya/MPlug.h>


#include <host/graph/DataObjects.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <maya/MPlugArray.h>

#include <cmath>

namespace {

using host::Attribute;
using host::kNoIndex;
using host::Node;
using host::PlugPath;

void report(MStatus* status, MStatus::MStatusCode code) {
    if (status != nullptr) {
        *status = code;
    }
}

struct Resolved {
    std::shared_ptr<Node> node;
    const Attribute* attribute = nullptr;
    PlugPath path;
};

// The node and attribute behind a plug; false for a null plug or one whose attribute is not the
// node's.
bool resolve(const MObject& nodeObject, const MObject& attributeObject,
             const std::vector<unsigned int>& indices, Resolved& out) {
    out.node = host::nodeOf(nodeObject);
    const auto attribute = host::attributeOf(attributeObject);
    if (out.node == nullptr || attribute == nullptr || !out.node->type().hasAttribute(attribute.get()) ||
        indices.size() != static_cast<std::size_t>(attribute->arrayDepth)) {
        return false;
    }
    out.attribute = attribute.get();
    out.path = PlugPath(out.attribute, indices);
    return true;
}

} // namespace

MPlug::MPlug(const MObject& node, const MObject& attribute) : node_(node), attribute_(attribute) {
    if (const auto a = host::attributeOf(attribute)) {
        indices_.assign(static_cast<std::size_t>(a->arrayDepth), kNoIndex);
    }
}

MPlug::MPlug(const MObject& node, const MObject& attribute, std::vector<unsigned int> indices)
    : node_(node), attribute_(attribute), indices_(std::move(indices)) {}

#define VLM_RESOLVE_OR(result_on_failure)                                                                    \
    Resolved r;                                                                                              \
    if (!resolve(node_, attribute_, indices_, r)) {                                                          \
        report(status, MStatus::kInvalidParameter);                                                          \
        return result_on_failure;                                                                            \
    }

bool MPlug::isNull(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return node_.isNull() || attribute_.isNull();
}

MObject MPlug::node(MStatus* status) const {
    report(status, node_.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return node_;
}

MObject MPlug::attribute(MStatus* status) const {
    report(status, attribute_.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return attribute_;
}

MString MPlug::name(MStatus* status) const {
    VLM_RESOLVE_OR(MString())
    report(status, MStatus::kSuccess);
    return MString(r.node->name() + "." + host::pathName(r.path, true));
}

MString MPlug::partialName(bool includeNodeName, bool, bool, bool, bool useFullAttributePath,
                           bool useLongNames, MStatus* status) const {
    VLM_RESOLVE_OR(MString())
    report(status, MStatus::kSuccess);
    std::string text = host::pathName(r.path, useLongNames, useFullAttributePath);
    if (includeNodeName) {
        text = r.node->name() + "." + text;
    }
    return MString(text);
}

// ---- structure ----

bool MPlug::isArray(MStatus* status) const {
    VLM_RESOLVE_OR(false)
    report(status, MStatus::kSuccess);
    return r.path.isArray();
}

bool MPlug::isElement(MStatus* status) const {
    VLM_RESOLVE_OR(false)
    report(status, MStatus::kSuccess);
    return r.path.isElement();
}

bool MPlug::isCompound(MStatus* status) const {
    VLM_RESOLVE_OR(false)
    report(status, MStatus::kSuccess);
    return r.attribute->isCompound();
}

bool MPlug::isChild(MStatus* status) const {
    VLM_RESOLVE_OR(false)
    report(status, MStatus::kSuccess);
    return r.attribute->parent != nullptr;
}

bool MPlug::isNetworked(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return false;
}

unsigned int MPlug::numElements(MStatus* status) const {
    VLM_RESOLVE_OR(0u)
    if (!r.path.isArray() || !r.path.ancestorsResolved()) {
        report(status, MStatus::kInvalidParameter);
        return 0;
    }
    report(status, MStatus::kSuccess);
    return static_cast<unsigned int>(r.node->existingIndices(r.path).size());
}

unsigned int MPlug::evaluateNumElements(MStatus* status) const {
    VLM_RESOLVE_OR(0u)
    r.node->evaluate(r.path);
    return numElements(status);
}

unsigned int MPlug::numChildren(MStatus* status) const {
    VLM_RESOLVE_OR(0u)
    report(status, MStatus::kSuccess);
    return static_cast<unsigned int>(r.attribute->children.size());
}

unsigned int MPlug::logicalIndex(MStatus* status) const {
    VLM_RESOLVE_OR(kNoIndex)
    if (!r.path.isElement()) {
        report(status, MStatus::kInvalidParameter);
        return kNoIndex;
    }
    report(status, MStatus::kSuccess);
    return indices_.back();
}

MPlug MPlug::elementByLogicalIndex(unsigned int logicalIndex, MStatus* status) const {
    VLM_RESOLVE_OR(MPlug())
    if (!r.attribute->array || logicalIndex == kNoIndex) {
        report(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    MPlug element(*this);
    element.indices_.back() = logicalIndex;
    report(status, MStatus::kSuccess);
    return element;
}

MPlug MPlug::elementByPhysicalIndex(unsigned int physicalIndex, MStatus* status) const {
    VLM_RESOLVE_OR(MPlug())
    PlugPath arrayPath = r.path;
    if (!r.attribute->array) {
        report(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    arrayPath.indices.back() = kNoIndex;
    const std::vector<unsigned int> existing = r.node->existingIndices(arrayPath);
    if (physicalIndex >= existing.size()) {
        report(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    MPlug element(*this);
    element.indices_.back() = existing[physicalIndex];
    report(status, MStatus::kSuccess);
    return element;
}

MStatus MPlug::selectAncestorLogicalIndex(unsigned int logicalIndex, const MObject& attribute) {
    Resolved r;
    if (!resolve(node_, attribute_, indices_, r) || logicalIndex == kNoIndex) {
        return MStatus::kInvalidParameter;
    }
    const Attribute* target = r.attribute;
    if (!attribute.isNull()) {
        const auto chosen = host::attributeOf(attribute);
        if (chosen == nullptr || !r.attribute->isWithin(chosen.get())) {
            return MStatus::kInvalidParameter;
        }
        target = chosen.get();
    }
    if (!target->array) {
        return MStatus::kInvalidParameter;
    }
    indices_[static_cast<std::size_t>(target->arrayDepth - 1)] = logicalIndex;
    return MStatus::kSuccess;
}

MPlug MPlug::child(const MObject& attribute, MStatus* status) const {
    VLM_RESOLVE_OR(MPlug())
    const auto childAttribute = host::attributeOf(attribute);
    if (childAttribute == nullptr || childAttribute->parent != r.attribute || r.path.isArray()) {
        report(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    report(status, MStatus::kSuccess);
    return MPlug(node_, attribute, r.path.child(childAttribute.get()).indices);
}

MPlug MPlug::child(unsigned int index, MStatus* status) const {
    VLM_RESOLVE_OR(MPlug())
    if (index >= r.attribute->children.size()) {
        report(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    return child(MObject(r.attribute->children[index]), status);
}

MPlug MPlug::parent(MStatus* status) const {
    VLM_RESOLVE_OR(MPlug())
    if (r.attribute->parent == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    report(status, MStatus::kSuccess);
    return r.node->plug(r.path.ancestor(r.attribute->parent));
}

MPlug MPlug::array(MStatus* status) const {
    VLM_RESOLVE_OR(MPlug())
    if (!r.path.isElement()) {
        report(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    MPlug arrayPlug(*this);
    arrayPlug.indices_.back() = kNoIndex;
    report(status, MStatus::kSuccess);
    return arrayPlug;
}

unsigned int MPlug::getExistingArrayAttributeIndices(MIntArray& indices, MStatus* status) const {
    indices.clear();
    VLM_RESOLVE_OR(0u)
    if (!r.path.isArray() || !r.path.ancestorsResolved()) {
        report(status, MStatus::kInvalidParameter);
        return 0;
    }
    for (const unsigned int index : r.node->existingIndices(r.path)) {
        indices.append(static_cast<int>(index));
    }
    report(status, MStatus::kSuccess);
    return indices.length();
}

// ---- connections ----

bool MPlug::connectedTo(MPlugArray& plugs, bool asDestination, bool asSource, MStatus* status) const {
    plugs.clear();
    VLM_RESOLVE_OR(false)
    if (asDestination) {
        for (const host::Connection& c : r.node->incoming()) {
            if (c.destinationPath == r.path) {
                plugs.append(c.source->plug(c.sourcePath));
            }
        }
    }
    if (asSource) {
        for (const host::Connection& c : r.node->outgoing()) {
            if (c.sourcePath == r.path) {
                plugs.append(c.destination->plug(c.destinationPath));
            }
        }
    }
    report(status, MStatus::kSuccess);
    return plugs.length() > 0;
}

bool MPlug::isConnected(MStatus* status) const {
    return isDestination(status) || isSource(status);
}

bool MPlug::isDestination(MStatus* status) const {
    VLM_RESOLVE_OR(false)
    report(status, MStatus::kSuccess);
    for (const host::Connection& c : r.node->incoming()) {
        if (c.destinationPath == r.path) {
            return true;
        }
    }
    return false;
}

bool MPlug::isSource(MStatus* status) const {
    VLM_RESOLVE_OR(false)
    report(status, MStatus::kSuccess);
    for (const host::Connection& c : r.node->outgoing()) {
        if (c.sourcePath == r.path) {
            return true;
        }
    }
    return false;
}

MPlug MPlug::source(MStatus* status) const {
    MPlugArray plugs;
    connectedTo(plugs, true, false, status);
    return plugs.length() > 0 ? plugs[0] : MPlug();
}

bool MPlug::destinations(MPlugArray& plugs, MStatus* status) const {
    return connectedTo(plugs, false, true, status);
}

// ---- values ----

namespace {

// The node, checked for reading or writing a single value.
MStatus leafFor(const MObject& nodeObject, const MObject& attributeObject,
                const std::vector<unsigned int>& indices, Resolved& r) {
    if (!resolve(nodeObject, attributeObject, indices, r)) {
        return MStatus::kInvalidParameter;
    }
    if (!r.path.ancestorsResolved() || r.path.isArray()) {
        return MStatus::kInvalidParameter;
    }
    return MStatus::kSuccess;
}

} // namespace

MStatus MPlug::readNumber(double& value) const {
    Resolved r;
    const MStatus status = leafFor(node_, attribute_, indices_, r);
    if (!status) {
        return status;
    }
    if (!r.attribute->isNumberLeaf()) {
        return MStatus::kInvalidParameter;
    }
    const host::Value stored = r.node->readValue(r.path);
    const double* number = std::get_if<double>(&stored);
    value = number != nullptr ? *number : 0.0;
    return MStatus::kSuccess;
}

MStatus MPlug::writeNumber(double value) {
    Resolved r;
    const MStatus status = leafFor(node_, attribute_, indices_, r);
    if (!status) {
        return host::Scene::fail("Cannot set '" + name().str() + "': choose an element of each array first",
                                 status.statusCode());
    }
    return host::currentScene().setValue(*r.node, r.path, value, nullptr);
}

MStatus MPlug::getValue(bool& value) const {
    double number = 0;
    const MStatus status = readNumber(number);
    if (status) {
        value = number != 0.0;
    }
    return status;
}

MStatus MPlug::getValue(int& value) const {
    double number = 0;
    const MStatus status = readNumber(number);
    if (status) {
        value = static_cast<int>(number);
    }
    return status;
}

MStatus MPlug::getValue(short& value) const {
    double number = 0;
    const MStatus status = readNumber(number);
    if (status) {
        value = static_cast<short>(number);
    }
    return status;
}

MStatus MPlug::getValue(float& value) const {
    double number = 0;
    const MStatus status = readNumber(number);
    if (status) {
        value = static_cast<float>(number);
    }
    return status;
}

MStatus MPlug::getValue(double& value) const {
    return readNumber(value);
}

MStatus MPlug::getValue(MString& value) const {
    Resolved r;
    const MStatus status = leafFor(node_, attribute_, indices_, r);
    if (!status) {
        return status;
    }
    if (!r.attribute->holdsString()) {
        return MStatus::kInvalidParameter;
    }
    const host::Value stored = r.node->readValue(r.path);
    const MString* text = std::get_if<MString>(&stored);
    value = text != nullptr ? *text : MString();
    return MStatus::kSuccess;
}

MStatus MPlug::getValue(MObject& value) const {
    Resolved r;
    const MStatus status = leafFor(node_, attribute_, indices_, r);
    if (!status) {
        return status;
    }
    const Attribute& attribute = *r.attribute;
    if (attribute.isCompound()) {
        const auto count = MFnNumericData::componentCount(attribute.numericType);
        if (attribute.kind != host::AttributeKind::Numeric || count != attribute.children.size()) {
            return MStatus::kInvalidParameter;
        }
        auto data = std::make_shared<host::NumericDataObject>(attribute.numericType);
        for (std::size_t i = 0; i < count; ++i) {
            const host::Value part = r.node->readValue(r.path.child(attribute.children[i].get()));
            const double* number = std::get_if<double>(&part);
            data->values[i] = number != nullptr ? *number : 0.0;
        }
        value = MObject(data);
        return MStatus::kSuccess;
    }
    if (attribute.isNumberLeaf() || attribute.kind == host::AttributeKind::Message) {
        return MStatus::kInvalidParameter;
    }
    const host::Value stored = r.node->readValue(r.path);
    if (attribute.holdsMatrix()) {
        const MMatrix* matrix = std::get_if<MMatrix>(&stored);
        value = MObject(std::make_shared<host::MatrixDataObject>(matrix != nullptr ? *matrix : MMatrix()));
    } else if (attribute.holdsString()) {
        const MString* text = std::get_if<MString>(&stored);
        value = MObject(std::make_shared<host::StringDataObject>(text != nullptr ? *text : MString()));
    } else {
        const MObject* data = std::get_if<MObject>(&stored);
        value = data != nullptr ? *data : MObject();
    }
    return MStatus::kSuccess;
}

MStatus MPlug::setValue(bool value) {
    return writeNumber(value ? 1.0 : 0.0);
}
MStatus MPlug::setValue(int value) {
    return writeNumber(value);
}
MStatus MPlug::setValue(short value) {
    return writeNumber(value);
}
MStatus MPlug::setValue(float value) {
    return writeNumber(value);
}
MStatus MPlug::setValue(double value) {
    return writeNumber(value);
}

MStatus MPlug::setValue(const MString& value) {
    Resolved r;
    if (!leafFor(node_, attribute_, indices_, r)) {
        return host::Scene::fail("Cannot set '" + name().str() + "': not a single value",
                                 MStatus::kInvalidParameter);
    }
    return host::currentScene().setValue(*r.node, r.path, value, nullptr);
}

MStatus MPlug::setValue(const MObject& value) {
    Resolved r;
    if (!leafFor(node_, attribute_, indices_, r)) {
        return host::Scene::fail("Cannot set '" + name().str() + "': not a single value",
                                 MStatus::kInvalidParameter);
    }
    return host::currentScene().setValue(*r.node, r.path, value, nullptr);
}

bool MPlug::asBool(MStatus* status) const {
    bool value = false;
    report(status, getValue(value).statusCode());
    return value;
}

int MPlug::asInt(MStatus* status) const {
    int value = 0;
    report(status, getValue(value).statusCode());
    return value;
}

short MPlug::asShort(MStatus* status) const {
    short value = 0;
    report(status, getValue(value).statusCode());
    return value;
}

float MPlug::asFloat(MStatus* status) const {
    float value = 0;
    report(status, getValue(value).statusCode());
    return value;
}

double MPlug::asDouble(MStatus* status) const {
    double value = 0;
    report(status, getValue(value).statusCode());
    return value;
}

MString MPlug::asString(MStatus* status) const {
    MString value;
    report(status, getValue(value).statusCode());
    return value;
}

MObject MPlug::asMObject(MStatus* status) const {
    MObject value;
    report(status, getValue(value).statusCode());
    return value;
}

bool MPlug::operator==(const MPlug& other) const {
    return node_ == other.node_ && attribute_ == other.attribute_ && indices_ == other.indices_;
}

bool MPlug::operator==(const MObject& attribute) const {
    return attribute_ == attribute;
}
