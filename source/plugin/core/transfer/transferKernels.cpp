/*
 * Builds what the per-vertex kernels need before their tasks start: copies of rows that are both
 * read and written, column mappings between weight maps, and a bounds check on the range. Vertices
 * are first marked, then finishBuildingCache sorts them and copies their values, and from then on
 * lookups take the copy for a marked vertex and the live weights for the others. The mapping
 * functions may widen the destination, so they have to run before the cache is finished.
 */
#include "core/transfer/transferKernels.h"

#include "core/StatusException.h"

#include <maya/MString.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Transfer {

namespace {

// Sorts and deduplicates the marked vertices into `cached`.
void takeSorted(std::vector<unsigned int>& pending, std::vector<unsigned int>& cached) {
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    // The swap leaves the previous cache in pending, which is then cleared, so finishing again
    // replaces the cached vertices instead of extending them. Marks 7, 3, 7 become the cache 3, 7.
    cached.swap(pending);
    pending.clear();
}

// Position of vertex in the sorted cache, or -1.
long cachedSlot(const std::vector<unsigned int>& cached, unsigned int vertex) {
    if (cached.empty()) {
        return -1;
    }
    const auto found = std::lower_bound(cached.begin(), cached.end(), vertex);
    // lower_bound gives the first entry not below vertex, which may be a different one: with 3, 7
    // cached, vertex 5 lands on 7 and must yield -1.
    return found != cached.end() && *found == vertex ? found - cached.begin() : -1;
}

} // namespace

// ---- BufferedWeightsMap ----

void BufferedWeightsMap::finishBuildingCache() {
    VLM_ASSERT(source != nullptr);
    // Read here and not in setSource, because the source may be the destination and have gained
    // columns in between. It is set even when nothing is cached, since vertexWeightSum needs it
    // for live rows too.
    numInfluences = source->getNumInfluences();
    takeSorted(pendingVertices, cachedVertices);
    if (cachedVertices.empty()) {
        buffer.release();
        return;
    }
    buffer.resize(cachedVertices.size() * numInfluences);
    Weight* slot = buffer.get();
    for (unsigned int vertex : cachedVertices) {
        const Weight* row = source->getVertWeights(vertex);
        std::memcpy(slot, row, sizeof(Weight) * numInfluences);
        slot += numInfluences;
    }
}

const Weight* BufferedWeightsMap::getVertWeights(unsigned int vertex) const {
    VLM_ASSERT(cachedVertices.empty() || numInfluences == source->getNumInfluences());
    const long slot = cachedSlot(cachedVertices, vertex);
    if (slot < 0) {
        return source->getVertWeights(vertex);
    }
    // With vertices 3, 7 cached and a stride of 4, vertex 7 has slot 1 and its row starts at
    // weight 4.
    return buffer.get() + static_cast<size_t>(slot) * numInfluences;
}

Weight BufferedWeightsMap::vertexWeightSum(unsigned int vertex) const {
    return calcWeightSum(getVertWeights(vertex), numInfluences);
}

// ---- BufferedWeightsList ----

void BufferedWeightsList::finishBuildingCache() {
    VLM_ASSERT(source != nullptr);
    takeSorted(pendingVertices, cachedVertices);
    cachedValues.resize(cachedVertices.size());
    for (size_t i = 0; i < cachedVertices.size(); i++) {
        cachedValues[i] = source->getWeight(cachedVertices[i]);
    }
}

Weight BufferedWeightsList::getVertWeight(unsigned int vertex) const {
    const long slot = cachedSlot(cachedVertices, vertex);
    // The live read has no bounds check; transferWeightList_parallel tests the vertex against the
    // source size before calling.
    return slot < 0 ? source->getWeights()[vertex] : cachedValues[static_cast<size_t>(slot)];
}

// ---- derived column mappings ----

namespace {

// Widens the destination once for every logical influence it lacks: adding columns one by one would copy
// the whole map once per column.
template <typename LogicalList>
void reserveColumnsFor(InfluenceWeightsMap& destination, const LogicalList& logicalInfluences) {
    unsigned int missing = 0;
    std::vector<unsigned int> counted;
    for (unsigned int logical : logicalInfluences) {
        // A target named by several pairs is counted once: 5, 5, 9 with neither present gives two
        // missing columns.
        if (!destination.hasLogicalInfluence(logical) &&
            std::find(counted.begin(), counted.end(), logical) == counted.end()) {
            counted.push_back(logical);
            missing++;
        }
    }
    const unsigned int needed = destination.getNumMappedInfluences() + missing;
    // Unused allocated columns are filled first: with 6 of 8 columns mapped, two missing
    // influences fit, while three need 9 and widen the map.
    if (missing > 0 && needed > destination.getNumInfluences()) {
        destination.reserveInfluenceMappingMemory(needed, true);
    }
}

} // namespace

void calcPhysicalInfluencesMappings_byLogicalIndex(const InfluenceWeightsMap& initial,
                                                   InfluenceWeightsMap& destination, InfluencesMapping& out) {
    reserveColumnsFor(destination, initial.getPhysicalToLogicalMapping());
    for (unsigned int logical : initial.getPhysicalToLogicalMapping()) {
        destination.addInfluenceMapping(logical);
    }
    out.clear();
    // Walks the destination's columns so that those initial lacks are listed too; the kernel
    // writes 0 there. For initial columns 5, 2 and destination columns 2, 8, 5 the pairs are (1,
    // 0), (undefined, 1), (0, 2).
    for (unsigned int column = 0; column < destination.getNumMappedInfluences(); column++) {
        out.add(initial.getPhysicalIndexIfExists(destination.getLogicalIndex(column)), column);
    }
}

void calcPhysicalInfluencesMappings_byTransferInfo(const InfluenceWeightsMap& source,
                                                   InfluenceWeightsMap& destination,
                                                   const InfluencesMapping& logicalMapping,
                                                   InfluencesMapping& out) {
    std::vector<unsigned int> targets;
    logicalMapping.forEach([&](unsigned int from, unsigned int to) {
        if (source.hasLogicalInfluence(from)) {
            targets.push_back(to);
        }
    });
    reserveColumnsFor(destination, targets);
    out.clear();
    logicalMapping.forEach([&](unsigned int from, unsigned int to) {
        if (source.hasLogicalInfluence(from)) {
            out.add(static_cast<unsigned int>(source.getPhysicalIndex(from)), destination.addInfluenceMapping(to));
        }
    });
}

void requireCovers(const VertexRange& range, unsigned int count, const char* what) {
    unsigned int highest = 0;
    if (!range.isIndexed()) {
        // changedTo is exclusive. For an empty range this value means nothing, and the empty test
        // below returns before it matters.
        highest = range.changedTo - 1;
    } else if (range.sortedValuesCacheValid && !range.sortedValues.empty()) {
        // The cache is ascending, so its last entry is the highest vertex; without it the whole
        // range is scanned.
        highest = range.sortedValues.back();
    } else {
        range.forEach([&](unsigned int v) { highest = std::max(highest, v); });
    }
    if (range.empty() || highest < count) {
        return;
    }
    throwStatusException(MString("Velmora: ") + what + " cover " + std::to_string(count).c_str() +
                             " vertices, but vertex " + std::to_string(highest).c_str() +
                             " is to be transferred",
                         MStatus::kFailure);
}

} // namespace Transfer
