// The geometry filter function set over the host's deformer nodes: the geometry a deformer reads and
// the shapes it writes.
#include <host/graph/Node.h>
#include <host/skinning/SkinClusterNode.h>
#include <maya/MDagPath.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MObjectArray.h>

#include "graph/StatusReport.h"
#include "skinning/ClusterConnections.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using host::report;
using host::sourcesInto;

// The counterpart of sourcesInto for outgoing connections: (logical index, node) by ascending
// index. An element that feeds two shapes yields two entries with the same index.
std::vector<std::pair<unsigned int, host::Node*>> outputShapes(host::Node& node) {
    std::vector<std::pair<unsigned int, host::Node*>> shapes;
    for (const host::Connection& connection : node.outgoing()) {
        const host::PlugPath& path = connection.sourcePath;
        // A connection whose path names no element is skipped, as there is no index to list it
        // under.
        if (path.attribute == host::skinClusterAttributes().outputGeometry && !path.indices.empty() &&
            path.indices[0] != host::kNoIndex) {
            shapes.emplace_back(path.indices[0], connection.destination);
        }
    }
    std::sort(shapes.begin(), shapes.end());
    return shapes;
}

// Looks for a logical index, not a position in the list. With entries at 0 and 3, index 3 finds
// the second entry and index 1 fails with a null object.
MObject objectAt(const std::vector<std::pair<unsigned int, host::Node*>>& list, unsigned int index,
                 MStatus* status) {
    for (const auto& entry : list) {
        if (entry.first == index) {
            report(status, MStatus::kSuccess);
            return entry.second->object();
        }
    }
    report(status, MStatus::kInvalidParameter);
    return MObject();
}

} // namespace

MFnGeometryFilter::MFnGeometryFilter(const MObject& object, MStatus* status) {
    report(status, setObject(object).statusCode());
}

// The array is dense although the logical indices may have gaps: inputs at 0 and 3 give two
// objects, and position 1 stands for index 3. It is cleared before the checks, so a failure leaves
// it empty.
MStatus MFnGeometryFilter::getInputGeometry(MObjectArray& geometry) const {
    geometry.clear();
    const auto node = host::nodeOf(object_);
    if (node == nullptr || !object_.hasFn(MFn::kGeometryFilt)) {
        return MStatus::kInvalidParameter;
    }
    for (const auto& source : sourcesInto(*node, host::skinClusterAttributes().inputGeometry)) {
        geometry.append(source.second->object());
    }
    return MStatus::kSuccess;
}

// Adds one object per connection in ascending index order, so a shape fed by two elements is
// listed twice.
MStatus MFnGeometryFilter::getOutputGeometry(MObjectArray& geometry) const {
    geometry.clear();
    const auto node = host::nodeOf(object_);
    if (node == nullptr || !object_.hasFn(MFn::kGeometryFilt)) {
        return MStatus::kInvalidParameter;
    }
    for (const auto& shape : outputShapes(*node)) {
        geometry.append(shape.second->object());
    }
    return MStatus::kSuccess;
}

// Finds the shape by its logical index first, then asks for a path to it. If no shape has that
// index, the path is left as it was. An instanced shape has several paths, of which this gives
// one.
MStatus MFnGeometryFilter::getPathAtIndex(unsigned int index, MDagPath& path) const {
    MStatus status;
    const MObject shape = outputShapeAtIndex(index, &status);
    if (!status) {
        return status;
    }
    return MDagPath::getAPathTo(shape, path);
}

// The reverse of outputShapeAtIndex, matching by node identity. As the entries ascend, a shape fed
// by several elements answers with the lowest index. The 0 returned on failure is also a valid
// index, so callers have to check the status.
unsigned int MFnGeometryFilter::indexForOutputShape(const MObject& shape, MStatus* status) const {
    const auto node = host::nodeOf(object_);
    const auto target = host::nodeOf(shape);
    if (node != nullptr && target != nullptr) {
        for (const auto& entry : outputShapes(*node)) {
            if (entry.second == target.get()) {
                report(status, MStatus::kSuccess);
                return entry.first;
            }
        }
    }
    report(status, MStatus::kInvalidParameter);
    return 0;
}

// Only the node is checked here. One without a matching input connection fails inside objectAt,
// with the same status as a missing node.
MObject MFnGeometryFilter::inputShapeAtIndex(unsigned int index, MStatus* status) const {
    const auto node = host::nodeOf(object_);
    if (node == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return objectAt(sourcesInto(*node, host::skinClusterAttributes().inputGeometry), index, status);
}

MObject MFnGeometryFilter::outputShapeAtIndex(unsigned int index, MStatus* status) const {
    const auto node = host::nodeOf(object_);
    if (node == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return objectAt(outputShapes(*node), index, status);
}

// A node without the attribute is an error and gives 0, while an attribute whose value is not held
// as a double reports success and gives 1.
float MFnGeometryFilter::envelope(MStatus* status) const {
    const auto node = host::nodeOf(object_);
    const host::Attribute* attribute = node != nullptr ? node->findAttribute("envelope") : nullptr;
    if (attribute == nullptr) {
        report(status, MStatus::kInvalidParameter);
        return 0.0f;
    }
    const host::Value value = node->readValue(host::PlugPath(attribute));
    const double* number = std::get_if<double>(&value);
    report(status, MStatus::kSuccess);
    return number != nullptr ? static_cast<float>(*number) : 1.0f;
}
