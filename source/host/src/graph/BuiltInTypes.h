// Registration of the host's own node types, one function per group.
#pragma once

#include <host/graph/NodeRegistry.h>

namespace host {

void registerBaseNodeTypes(NodeRegistry& registry);
void registerTransformNodeTypes(NodeRegistry& registry);
void registerMeshNodeType(NodeRegistry& registry);
void registerDeformerChainNodeTypes(NodeRegistry& registry);
void registerPrimitiveNodeTypes(NodeRegistry& registry);
void registerSkinClusterNodeType(NodeRegistry& registry);
void registerCameraNodeType(NodeRegistry& registry);

} // namespace host
