// What MFnGeometryFilter and MFnSkinCluster both read of a skin cluster's connections.
#pragma once

#include <host/graph/Attribute.h>
#include <host/graph/Node.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace host {

// (logical index, node) of the connections into elements of `attribute`, by ascending index.
inline std::vector<std::pair<unsigned int, Node*>> sourcesInto(Node& node, const Attribute* attribute) {
    std::vector<std::pair<unsigned int, Node*>> sources;
    for (const Connection& connection : node.incoming()) {
        const PlugPath& path = connection.destinationPath;
        if (path.attribute == attribute && !path.indices.empty() && path.indices[0] != kNoIndex) {
            sources.emplace_back(path.indices[0], connection.source);
        }
    }
    std::sort(sources.begin(), sources.end());
    return sources;
}

} // namespace host
