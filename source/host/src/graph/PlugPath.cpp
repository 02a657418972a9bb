/*
 * Addresses a plug as an attribute plus one index for each array on the way to it, where kNoIndex
 * leaves a level open. The other functions compare such paths, move them from one end of a
 * connection to the other, and spell them as text. They all rely on the indices standing in chain
 * order, outermost array first.
 */
#include <host/graph/PlugPath.h>

#include <algorithm>

namespace host {

// Starts with each array level open; a null attribute gives a path without slots.
PlugPath::PlugPath(const Attribute* attribute)
    : attribute(attribute),
      indices(attribute != nullptr ? static_cast<std::size_t>(attribute->arrayDepth) : 0, kNoIndex) {}

// For an array attribute the last slot is its own: open means the whole array, filled means one
// element.
bool PlugPath::isArray() const {
    return attribute != nullptr && attribute->array && !indices.empty() && indices.back() == kNoIndex;
}

bool PlugPath::isElement() const {
    return attribute != nullptr && attribute->array && !indices.empty() && indices.back() != kNoIndex;
}

bool PlugPath::ancestorsResolved() const {
    if (attribute == nullptr) {
        return false;
    }
    // The attribute's own slot may stay open. An array inside an array with indices 2 and kNoIndex
    // is resolved: one slot is mandatory, and it is filled.
    const std::size_t mandatory = indices.size() - (attribute->array ? 1 : 0);
    for (std::size_t i = 0; i < mandatory; ++i) {
        if (indices[i] == kNoIndex) {
            return false;
        }
    }
    return true;
}

PlugPath PlugPath::child(const Attribute* childAttribute) const {
    PlugPath result(childAttribute, indices);
    if (childAttribute->array) {
        // An array child brings one level of its own, so the path to it starts as the whole array.
        result.indices.push_back(kNoIndex);
    }
    return result;
}

PlugPath PlugPath::ancestor(const Attribute* ancestorAttribute) const {
    PlugPath result(ancestorAttribute, indices);
    // Cuts off the indices of arrays below the ancestor. If the ancestor is an array, its own
    // index stays.
    result.indices.resize(static_cast<std::size_t>(ancestorAttribute->arrayDepth));
    return result;
}

bool pathContains(const PlugPath& outer, const PlugPath& inner) {
    if (outer.attribute == nullptr || inner.attribute == nullptr ||
        !inner.attribute->isWithin(outer.attribute)) {
        return false;
    }
    for (std::size_t i = 0; i < outer.indices.size() && i < inner.indices.size(); ++i) {
        // An open index in the outer path covers any index; an open one in the inner path is not
        // covered by a particular element.
        if (outer.indices[i] != kNoIndex && inner.indices[i] != outer.indices[i]) {
            return false;
        }
    }
    return true;
}

bool pathsOverlap(const PlugPath& a, const PlugPath& b) {
    if (a.attribute == nullptr || b.attribute == nullptr) {
        return false;
    }
    if (!a.attribute->isWithin(b.attribute) && !b.attribute->isWithin(a.attribute)) {
        return false;
    }
    const std::size_t common = std::min(a.indices.size(), b.indices.size());
    for (std::size_t i = 0; i < common; ++i) {
        // An open index on either side matches anything: a[2] and a[3] do not overlap, but a and
        // a[3] do.
        if (a.indices[i] != kNoIndex && b.indices[i] != kNoIndex && a.indices[i] != b.indices[i]) {
            return false;
        }
    }
    return true;
}

// With `from` being t[4] and `to` being s, the path t[4].x, where x is child 0, becomes s followed
// by its child 0. Children are matched by position, not name.
PlugPath translatePath(const PlugPath& path, const PlugPath& from, const PlugPath& to) {
    // The child positions from `from` down to `path`.
    std::vector<int> steps;
    for (const Attribute* a = path.attribute; a != nullptr && a != from.attribute; a = a->parent) {
        steps.push_back(a->childIndex);
    }
    const Attribute* attribute = to.attribute;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (*step < 0 || static_cast<std::size_t>(*step) >= attribute->children.size()) {
            // The other side has no child at that position; callers test for the null path.
            return PlugPath();
        }
        attribute = attribute->children[static_cast<std::size_t>(*step)].get();
    }
    PlugPath result(attribute, to.indices);
    // Indices deeper than `from` carry over, since they select elements inside the connected part.
    for (std::size_t i = from.indices.size(); i < path.indices.size(); ++i) {
        result.indices.push_back(path.indices[i]);
    }
    result.indices.resize(static_cast<std::size_t>(attribute->arrayDepth), kNoIndex);
    return result;
}

std::string pathName(const PlugPath& path, bool longNames, bool fullAttributePath) {
    if (path.attribute == nullptr) {
        return std::string();
    }
    std::string text;
    std::size_t slot = 0;
    const auto& chain = path.attribute->chain;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const Attribute* a = chain[k];
        const bool last = k + 1 == chain.size();
        std::string part;
        if (a->array) {
            const unsigned int index = slot < path.indices.size() ? path.indices[slot] : kNoIndex;
            ++slot;
            if (index != kNoIndex) {
                part = "[" + std::to_string(index) + "]";
            } else if (!last) {
                // An open array above the last attribute is shown as -1; an open one at the end is
                // just the bare name.
                part = "[-1]";
            }
        }
        // The short form drops compounds without an index but keeps indexed ones: a[2].b.c becomes
        // a[2].c.
        if (last || fullAttributePath || !part.empty()) {
            if (!text.empty()) {
                text += ".";
            }
            text += (longNames ? a->longName : a->shortName) + part;
        }
    }
    return text;
}

} // namespace host
