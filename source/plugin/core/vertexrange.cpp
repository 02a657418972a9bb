#include "core/vertexrange.h"

void VertexRange::reset() {
    vertices.clear();
    // clear() keeps the capacity, so a range reused stroke after stroke does not reallocate its cache.
    sortedValues.clear();
    sortedValuesCacheValid = false;
    changedFrom = 0;
    changedTo = 0;
    changeType = 0;
}

void VertexRange::setToAllVerts(unsigned int numVerts) {
    vertices.clear();
    sortedValuesCacheValid = false;
    changedFrom = 0;
    changedTo = numVerts;
}

bool VertexRange::addVertex(unsigned int v) {
    if (!isIndexed()) {
        VLM_ASSERT(v >= changedFrom);
        VLM_ASSERT(v < changedTo);
        return false;
    }
    if (!vertices.insert(v)) {
        return false;
    }
    sortedValuesCacheValid = false;
    return true;
}

bool VertexRange::contains(unsigned int v) const {
    if (!isIndexed()) {
        return v >= changedFrom && v < changedTo;
    }
    return vertices.contains(v);
}

void VertexRange::rebuildSortedCache() {
    if (sortedValuesCacheValid || !isIndexed()) {
        return;
    }
    sortedValues.assign(vertices.begin(), vertices.end());
    // Screen stamps and floods collect in ascending order already.
    if (!std::is_sorted(sortedValues.begin(), sortedValues.end())) {
        std::sort(sortedValues.begin(), sortedValues.end());
    }
    sortedValuesCacheValid = true;
}

void VertexRange::extendWith(const VertexRange& other) {
    if (empty()) {
        changeType = other.changeType;
        changedFrom = other.changedFrom;
        changedTo = other.changedTo;
        vertices = other.vertices;
        sortedValuesCacheValid = other.sortedValuesCacheValid;
        if (other.sortedValuesCacheValid) {
            sortedValues = other.sortedValues;
        }
        return;
    }

    changeType |= other.changeType;
    sortedValuesCacheValid = false;

    if (isIndexed()) {
        // A set united with itself is unchanged; returning also avoids walking a set while inserting into it.
        if (&other == this) {
            return;
        }
        other.forEach([this](unsigned int v) { addVertex(v); });
        return;
    }
    if (!other.isIndexed()) {
        changedFrom = std::min(changedFrom, other.changedFrom);
        changedTo = std::max(changedTo, other.changedTo);
        return;
    }
    for (unsigned int v : other.vertices) {
        changedFrom = std::min(changedFrom, v);
        changedTo = std::max(changedTo, v + 1);
    }
}

void VertexRange::setTosubsetOf(const VertexRange& range, unsigned int rangeFrom, unsigned int rangeTo) {
    VLM_ASSERT(rangeFrom < rangeTo);
    changeType = range.changeType;

    if (range.isIndexed()) {
        VLM_ASSERT(range.sortedValuesCacheValid);
        changedTo = 0;
        if (range.empty()) {
            return;
        }
        VLM_ASSERT(rangeFrom < static_cast<unsigned int>(range.sortedValues.size()));
        const unsigned int end = std::min(rangeTo, static_cast<unsigned int>(range.sortedValues.size()));
        for (unsigned int position = rangeFrom; position < end; position++) {
            addVertex(range.sortedValues[position]);
        }
        return;
    }

    // Positions count from the start of the source range. Range-form ranges normally start at vertex 0
    // (setToAllVerts), where positions and vertex indices coincide.
    const unsigned long long from = static_cast<unsigned long long>(range.changedFrom) + rangeFrom;
    const unsigned long long to =
        std::min(static_cast<unsigned long long>(range.changedFrom) + rangeTo, 0ULL + range.changedTo);
    if (from >= to) {
        // A slice past the end is empty, not a range with its bounds reversed.
        changedFrom = 0;
        changedTo = 0;
        return;
    }
    changedFrom = static_cast<unsigned int>(from);
    changedTo = static_cast<unsigned int>(to);
}
