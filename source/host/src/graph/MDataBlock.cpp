// The data block seen by compute: handles on the values of the node it was made for.
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>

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

// The path of a plug or attribute of the block's node; null when it is not the node's.
PlugPath pathIn(host::Node* node, const MObject& attributeObject, const std::vector<unsigned int>* indices) {
    // Failure is reported as a null path, also when the block has no node, so callers need to test
    // only the path before using the node.
    const auto attribute = host::attributeOf(attributeObject);
    if (node == nullptr || attribute == nullptr || !node->type().hasAttribute(attribute.get())) {
        return PlugPath();
    }
    if (indices != nullptr) {
        // A plug must bring one index per array level, as the path is built from exactly these.
        if (indices->size() != static_cast<std::size_t>(attribute->arrayDepth)) {
            return PlugPath();
        }
        return PlugPath(attribute.get(), *indices);
    }
    // Without indices the array levels stay open. An attribute below an array then fails the
    // ancestorsResolved test of the handle functions, and needs the plug overload.
    return PlugPath(attribute.get());
}

// Makes a handle on a single value. Arrays are turned away here and belong to arrayHandle, which
// in turn refuses single values.
MDataHandle valueHandle(host::Node* node, const PlugPath& path, bool evaluate, MStatus* status) {
    if (path.isNull() || !path.ancestorsResolved() || path.isArray()) {
        report(status, MStatus::kInvalidParameter);
        return MDataHandle();
    }
    // Brings the value up to date before the handle reads it. Reading through the handle later
    // does not evaluate again.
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
    // Has to come before the handle is made, because its constructor lists the elements that exist
    // at that moment.
    if (evaluate) {
        node->evaluate(path);
    }
    report(status, MStatus::kSuccess);
    return MArrayDataHandle(node, path.attribute, path.indices);
}

} // namespace

// Evaluates the attribute first, so asking for an input may run other computations.
MDataHandle MDataBlock::inputValue(const MObject& attribute, MStatus* status) {
    return valueHandle(node_, pathIn(node_, attribute, nullptr), true, status);
}

MDataHandle MDataBlock::inputValue(const MPlug& plug, MStatus* status) {
    return valueHandle(node_, pathIn(node_, plug.attribute(), &plug.indices()), true, status);
}

// Does not evaluate: compute is about to write this value, and evaluating would request the very
// result being computed.
MDataHandle MDataBlock::outputValue(const MObject& attribute, MStatus* status) {
    return valueHandle(node_, pathIn(node_, attribute, nullptr), false, status);
}

MDataHandle MDataBlock::outputValue(const MPlug& plug, MStatus* status) {
    return valueHandle(node_, pathIn(node_, plug.attribute(), &plug.indices()), false, status);
}

// Evaluates the path of the whole array, not just one element.
MArrayDataHandle MDataBlock::inputArrayValue(const MObject& attribute, MStatus* status) {
    return arrayHandle(node_, pathIn(node_, attribute, nullptr), true, status);
}

MArrayDataHandle MDataBlock::inputArrayValue(const MPlug& plug, MStatus* status) {
    return arrayHandle(node_, pathIn(node_, plug.attribute(), &plug.indices()), true, status);
}

// Lists the elements already stored; to add more, compute takes the handle's builder.
MArrayDataHandle MDataBlock::outputArrayValue(const MObject& attribute, MStatus* status) {
    return arrayHandle(node_, pathIn(node_, attribute, nullptr), false, status);
}

MArrayDataHandle MDataBlock::outputArrayValue(const MPlug& plug, MStatus* status) {
    return arrayHandle(node_, pathIn(node_, plug.attribute(), &plug.indices()), false, status);
}

// Called once an output has been written. An array attribute is accepted too and is marked as a
// whole, as no test for arrays is made here.
MStatus MDataBlock::setClean(const MObject& attribute) {
    const PlugPath path = pathIn(node_, attribute, nullptr);
    // Covers a missing node as well, so node_ can be used below.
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

// False means either dirty or not an attribute of this node; only the status tells the two apart.
bool MDataBlock::isClean(const MObject& attribute, MStatus* status) {
    const PlugPath path = pathIn(node_, attribute, nullptr);
    report(status, path.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return !path.isNull() && !node_->isDirty(path);
}

bool MDataBlock::isClean(const MPlug& plug, MStatus* status) {
    const PlugPath path = pathIn(node_, plug.attribute(), &plug.indices());
    report(status, path.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    // The null test must stand first, since node_ may be null when the path is.
    return !path.isNull() && !node_->isDirty(path);
}
