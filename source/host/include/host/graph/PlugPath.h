// Plug paths: the address of a plug within a node, and what can be asked of two paths (whether one
// contains the other, the same position below another plug, the plug's name).
#pragma once

#include <host/values/HostExport.h>

#include <host/graph/Attribute.h>
#include <maya/MTypes.h>

#include <string>
#include <utility>
#include <vector>

namespace host {

// The address of a plug within a node: the attribute and one logical index per array attribute on
// its chain (top-level first); kNoIndex where no element is chosen.
struct HOST_EXPORT PlugPath {
    const Attribute* attribute = nullptr;
    std::vector<unsigned int> indices;

    PlugPath() = default;
    // A path with every index slot unchosen.
    explicit PlugPath(const Attribute* attribute);
    PlugPath(const Attribute* attribute, std::vector<unsigned int> indices)
        : attribute(attribute), indices(std::move(indices)) {}

    bool isNull() const { return attribute == nullptr; }
    // An array attribute with no element chosen.
    bool isArray() const;
    bool isElement() const;
    // Every array ancestor has its element chosen (the plug itself may be an array).
    bool ancestorsResolved() const;
    // The path of a child attribute, keeping the indices.
    PlugPath child(const Attribute* childAttribute) const;
    // The path cut back to an ancestor attribute on the chain.
    PlugPath ancestor(const Attribute* ancestorAttribute) const;

    bool operator==(const PlugPath& other) const {
        return attribute == other.attribute && indices == other.indices;
    }
    bool operator!=(const PlugPath& other) const { return !(*this == other); }
};

// Whether `inner` is `outer` or lies below it; unchosen indices of `outer` match every element.
HOST_EXPORT bool pathContains(const PlugPath& outer, const PlugPath& inner);
// Whether one of the two contains the other (unchosen indices on either side match every element).
HOST_EXPORT bool pathsOverlap(const PlugPath& a, const PlugPath& b);
// Maps `path`, which lies below `from`, to the corresponding position below `to` (same structure).
HOST_EXPORT PlugPath translatePath(const PlugPath& path, const PlugPath& from, const PlugPath& to);
// "weightList[3].weights[1]", "translateX", "matrix[2]": with long or short names.
HOST_EXPORT std::string pathName(const PlugPath& path, bool longNames = true,
                                    bool fullAttributePath = false);

} // namespace host
