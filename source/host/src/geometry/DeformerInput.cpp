// The object-space geometry of a deformer's input (see host/geometry/DeformerInput.h).
#include <host/geometry/DeformerInput.h>
#include <host/graph/Node.h>

namespace host {

std::shared_ptr<const MeshGeometry> deformerInputGeometry(Node& node, const PlugPath& input) {
    // Reading the plug brings it up to date, so that later changes upstream dirty it again.
    const Value value = node.readValue(input);
    const Connection* connection = node.incomingCovering(input);
    if (connection != nullptr && connection->source != nullptr &&
        connection->source->apiType() == MFn::kMesh &&
        connection->sourcePath.attribute == connection->source->findAttribute("worldMesh")) {
        return connection->source->meshGeometry(nullptr);
    }
    const MObject* data = std::get_if<MObject>(&value);
    if (data == nullptr || data->isNull()) {
        return nullptr;
    }
    return data->object()->meshGeometry();
}

} // namespace host
