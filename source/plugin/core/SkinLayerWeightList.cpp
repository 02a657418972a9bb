/*
 * Stores and edits a layer's weights, either as a plain list with one value per vertex or as a map
 * with one row per vertex and one column per influence. Two tables translate between an
 * influence's logical index and its physical column. New columns go at the end and may force a
 * wider array, after which earlier row and column pointers are dead. Pointers into a parent map
 * are cached and count as valid only while the parent's array stays at the same address.
 * WeightsChange copies rows or list entries before an edit and writes them back on restore.
 */
#include "core/SkinLayerWeightList.h"

#include "core/NeighbourAssociationInfo.h"
#include "core/normalization.h"
#include "core/vertexrange.h"

#include <algorithm>
#include <cstring>
#include <set>

// ---- SkinLayerWeightList ----

void SkinLayerWeightList::resize(unsigned int count, Weight fill) {
    const unsigned int oldCount = getSize();
    // The list only grows: asking 100 entries to become 50 leaves all 100 with their values. Only
    // release makes it shorter.
    if (count <= oldCount) {
        return;
    }
    SimpleBuffer<Weight> grown(count);
    grown.copyFrom(weights.get(), 0, oldCount);
    std::fill(grown.get() + oldCount, grown.getEnd(), fill);
    weights = std::move(grown);
}

void SkinLayerWeightList::setWeights(const MDoubleArray& values) {
    // An empty array drops the buffer; resize with a count of 0 would leave the old one in place.
    if (values.length() == 0) {
        release();
        return;
    }
    resize(values.length(), 0);
    Weight* target = weights.get();
    for (unsigned int i = 0; i < values.length(); i++) {
        target[i] = static_cast<Weight>(values[i]);
    }
}

void SkinLayerWeightList::getWeights(MDoubleArray& values) const {
    values.setLength(getSize());
    const Weight* source = weights.get();
    for (unsigned int i = 0; i < getSize(); i++) {
        values[i] = source[i];
    }
}

void SkinLayerWeightList::copyFromRange(const SkinLayerWeightList& other, unsigned int firstVert,
                                        unsigned int lastVert) {
    VLM_ASSERT(other.getSize() > lastVert);
    VLM_ASSERT(firstVert <= lastVert);
    // Both ends are included, and the values move to the front: vertices 3 to 5 become entries 0
    // to 2.
    const unsigned int count = lastVert - firstVert + 1;
    resize(count, 0);
    weights.copyFrom(other.weights.get() + firstVert, 0, count);
}

void SkinLayerWeightList::pruneWeights(Weight threshold) {
    VLM_ASSERT(isInitialized());
    // A weight equal to the threshold is removed too. The rest are not scaled up, unlike in the
    // row version of the map, since list entries do not share a sum.
    for (Weight* w = weights.get(); w != weights.getEnd(); ++w) {
        if (*w <= threshold) {
            *w = 0;
        }
    }
}

// ---- InfluenceWeightsMap: shape and mapping ----

void InfluenceWeightsMap::setNumVerts(unsigned int count) {
    // Records the count without allocating anything. The array appears with a later resize, such
    // as the one addInfluenceMapping causes when it needs its first column.
    numVerts = count;
    invalidateParentMapping();
}

void InfluenceWeightsMap::resize(unsigned int numVerts, unsigned int numInfluences, bool preserveContents) {
    VLM_ASSERT(numVerts != 0 || this->numVerts == 0);
    // An unchanged shape returns without clearing, even when the contents need not be preserved,
    // so a caller that passes false has to overwrite every row itself.
    if (numVerts == this->numVerts && numInfluences == this->numInfluences) {
        return;
    }
    VLM_ASSERT(!preserveContents || numInfluences >= this->numInfluences);
    VLM_ASSERT(!preserveContents || this->numVerts == 0 || this->numVerts == numVerts);

    // Built beside the old array because a new row length moves the rows: going from 2 to 3
    // columns, vertex 4 moves from offset 8 to offset 12. The zero fill gives new columns a weight
    // of 0 everywhere.
    SimpleBuffer<Weight> resized(static_cast<size_t>(numVerts) * numInfluences);
    resized.setValues(0);
    if (preserveContents && isInitialized()) {
        // Bounded by both shapes, so that a misuse caught above only in checked builds cannot overrun.
        const unsigned int rows = std::min(numVerts, this->numVerts);
        const unsigned int columns = std::min(numInfluences, this->numInfluences);
        for (unsigned int v = 0; v < rows; v++) {
            resized.copyFrom(getVertWeights(v), static_cast<size_t>(v) * numInfluences, columns);
        }
    }
    // The array changes address here. Pointers taken before are dead, and a child map sees the new
    // address in isParentMapValid.
    vertWeights = std::move(resized);
    this->numVerts = numVerts;
    this->numInfluences = numInfluences;
}

void InfluenceWeightsMap::reserveInfluenceMappingMemory(unsigned int numInfluences, bool preserveContents) {
    VLM_ASSERT(this->numVerts > 0);
    // The maximum keeps the column count from shrinking, so existing columns are not cut off.
    resize(numVerts, std::max(this->numInfluences, numInfluences), preserveContents);
}

// Returns the existing column if the influence is already mapped, so repeated calls are harmless
// to the layout. A new column may reallocate the array, so fetch row pointers after this call.
unsigned int InfluenceWeightsMap::addInfluenceMapping(unsigned int logicalInfluence) {
    if (hasLogicalInfluence(logicalInfluence)) {
        return static_cast<unsigned int>(getPhysicalIndex(logicalInfluence));
    }
    const unsigned int physical = getNumMappedInfluences();
    // Spare columns are used up first: with 3 mapped of 4, the next influence takes column 3
    // without an allocation, and the one after it widens every row to 5. Reserving ahead avoids a
    // full copy for each added influence.
    if (physical >= numInfluences) {
        reserveInfluenceMappingMemory(numInfluences + 1, true);
    }
    // The tables are updated only once the column exists, and both together, because each has to
    // stay the inverse of the other.
    inflLogicalToPhysical.put(logicalInfluence, static_cast<int>(physical));
    inflPhysicalToLogical.push_back(logicalInfluence);
    // The parent cache has one entry per mapped column and would now be one too short.
    invalidateParentMapping();
    return physical;
}

unsigned int InfluenceWeightsMap::getPhysicalIndexIfExists(unsigned int logicalInfluence,
                                                           unsigned int defaultValue) const {
    const int physical = getPhysicalIndex(logicalInfluence);
    return physical < 0 ? defaultValue : static_cast<unsigned int>(physical);
}

bool InfluenceWeightsMap::isRowStart(const Weight* rowStart) const {
    if (!isInitialized() || numInfluences == 0 || rowStart < vertWeights.get() ||
        rowStart >= vertWeights.getEnd()) {
        return false;
    }
    // With 4 columns, offset 8 is the start of row 2, while offset 9 lies inside it.
    return static_cast<size_t>(rowStart - vertWeights.get()) % numInfluences == 0;
}

// ---- InfluenceWeightsMap: columns ----

Weight* InfluenceWeightsMap::getLogicalInfluence(unsigned int logicalInfluence) {
    if (!isInitialized() || !hasLogicalInfluence(logicalInfluence)) {
        return nullptr;
    }
    // Points at the influence's weight for vertex 0, and each further vertex is one row length on.
    // With 4 columns and physical column 2, vertex 3 is at offset 2 + 3 * 4 = 14.
    return vertWeights.get() + getPhysicalIndex(logicalInfluence);
}

const Weight* InfluenceWeightsMap::getLogicalInfluence(unsigned int logicalInfluence) const {
    // The other overload changes no member, so one body can serve both.
    return const_cast<InfluenceWeightsMap*>(this)->getLogicalInfluence(logicalInfluence);
}

Weight* InfluenceWeightsMap::getLogicalInfluence(unsigned int logicalInfluence, unsigned int vertIndex) {
    Weight* column = getLogicalInfluence(logicalInfluence);
    if (column == nullptr) {
        return nullptr;
    }
    VLM_ASSERT(vertIndex < this->numVerts);
    return column + static_cast<size_t>(vertIndex) * numInfluences;
}

const Weight* InfluenceWeightsMap::getLogicalInfluence(unsigned int logicalInfluence,
                                                       unsigned int vertIndex) const {
    return const_cast<InfluenceWeightsMap*>(this)->getLogicalInfluence(logicalInfluence, vertIndex);
}

void InfluenceWeightsMap::getInfluenceWeights(unsigned int physicalInfluence, MDoubleArray& values) const {
    VLM_ASSERT(hasPhysicalInfluence(physicalInfluence));
    values.setLength(numVerts);
    // Zeros go in first, so that a map with vertices but no array still reports a full list of
    // zero weights.
    for (unsigned int v = 0; v < numVerts; v++) {
        values[v] = 0.0;
    }
    if (!isInitialized()) {
        return;
    }
    for (unsigned int v = 0; v < numVerts; v++) {
        values[v] = *getVertWeights(v, physicalInfluence);
    }
}

void InfluenceWeightsMap::getLogicalInfluenceWeights(unsigned int logicalInfluence,
                                                     MDoubleArray& values) const {
    values.setLength(numVerts);
    const Weight* column = getLogicalInfluence(logicalInfluence);
    for (unsigned int v = 0; v < numVerts; v++) {
        // An influence without a column reads as zero at each vertex and is not treated as an
        // error.
        values[v] = column == nullptr ? 0.0 : column[static_cast<size_t>(v) * numInfluences];
    }
}

void InfluenceWeightsMap::setInfluenceWeights(unsigned int physicalInfluence, const MDoubleArray& values) {
    VLM_ASSERT(isInitialized());
    if (!hasPhysicalInfluence(physicalInfluence)) {
        throw SkinLayerException("invalid influence specified");
    }
    if (values.length() != numVerts) {
        throw SkinLayerException("invalid source vertex count");
    }

    // The mask depends only on the column, so one serves all vertices. The cap runs once the new
    // value is in the row, with 1.0 as its limit.
    const auto othersMask = Normalization::makeMask(numInfluences, physicalInfluence);
    for (unsigned int v = 0; v < numVerts; v++) {
        *getVertWeights(v, physicalInfluence) = static_cast<Weight>(values[v]);
        Normalization::capWeightsToMaxValue_masked<true>(*this, v, 1.0f, othersMask.get());
    }
}

void InfluenceWeightsMap::setLogicalInfluenceWeights(unsigned int logicalInfluence,
                                                     const MDoubleArray& values) {
    // Checked before the mapping is added, so that a rejected call leaves the map as it was.
    if (values.length() != numVerts) {
        throw SkinLayerException("invalid source vertex count");
    }
    // The mapping may reallocate the array; this is fine here because setInfluenceWeights fetches
    // its rows afterwards.
    setInfluenceWeights(addInfluenceMapping(logicalInfluence), values);
}

// ---- InfluenceWeightsMap: queries ----

Weight InfluenceWeightsMap::vertexWeightSum(unsigned int vertIndex) const {
    VLM_ASSERT(vertIndex < this->getNumVerts());
    if (numInfluences == 0) {
        return 0;
    }
    return calcWeightSum(getVertWeights(vertIndex), numInfluences);
}

bool InfluenceWeightsMap::isPhysicalInfluenceUsed(unsigned int physicalInfluence) const {
    if (!isInitialized() || physicalInfluence >= numInfluences) {
        return false;
    }
    // Walks down one column by stepping a whole row at a time, and stops at the first weight above
    // zero.
    const Weight* weight = vertWeights.get() + physicalInfluence;
    for (unsigned int v = 0; v < numVerts; v++, weight += numInfluences) {
        if (*weight > 0) {
            return true;
        }
    }
    return false;
}

bool InfluenceWeightsMap::isLogicalInfluenceUsed(unsigned int logicalInfluence) const {
    // The check comes first because an unmapped influence has a negative index, which the cast
    // would turn into a huge column number.
    return hasLogicalInfluence(logicalInfluence) &&
           isPhysicalInfluenceUsed(static_cast<unsigned int>(getPhysicalIndex(logicalInfluence)));
}

void InfluenceWeightsMap::enumerateUsedInfluences(const std::function<void(unsigned int)>& callback) const {
    // Stops at the mapped columns, since spare ones have no logical index to report. The callback
    // receives logical indices in physical column order.
    for (unsigned int physical = 0; physical < getNumMappedInfluences(); physical++) {
        if (isPhysicalInfluenceUsed(physical)) {
            callback(inflPhysicalToLogical[physical]);
        }
    }
}

// ---- InfluenceWeightsMap: edits ----

void InfluenceWeightsMap::pruneWeights(unsigned int vertIndex, Weight threshold) {
    // Drops the small weights of one vertex and scales the rest so that the row keeps its old sum.
    // With 0.5, 0.375, 0.125 and a threshold of 0.2, 0.125 goes, the factor is 1 / 0.875, and
    // about 0.571 and 0.429 remain.
    Weight* row = getVertWeights(vertIndex);
    Weight* rowEnd = row + numInfluences;
    float removed = 0;
    float total = 0;
    for (Weight* w = row; w != rowEnd; ++w) {
        total += *w;
        if (*w <= threshold) {
            removed += *w;
            *w = 0;
        }
    }
    // Without this exit, an empty row or one that lost practically everything would divide by
    // about zero. Such a row stays as the loop left it, so its sum is not kept.
    if (total == 0 || removed == 0 || isCloseTo(total, removed)) {
        return;
    }
    const float factor = total / (total - removed);
    for (Weight* w = row; w != rowEnd; ++w) {
        *w *= factor;
    }
}

void InfluenceWeightsMap::pruneWeights(Weight threshold) {
    if (!isInitialized()) {
        return;
    }
    for (unsigned int v = 0; v < numVerts; v++) {
        pruneWeights(v, threshold);
    }
}

Weight InfluenceWeightsMap::forceWeightCap(unsigned int vertIndex) {
    Weight* row = getVertWeights(vertIndex);
    float sum = 0;
    for (unsigned int i = 0; i < numInfluences; i++) {
        Weight& w = row[i];
        VLM_ASSERT(w >= 0);
        // Limits each weight but not the row: 1.5 and 0.25 become 1 and 0.25, and the returned sum
        // is 1.25. Bringing the sum down is left to the caller.
        if (w > 1) {
            w = 1;
        }
        sum += w;
    }
    return sum;
}

// Gives vertices without weights a copy of a weighted neighbour's row, spreading outwards in
// waves. The first loop collects the weighted vertices and the border around them, and the second
// moves that border on until nothing is left to reach. Vertices with no path to a weighted one
// keep their zeros.
void InfluenceWeightsMap::floodToTransparency(NeighbourAssociationInfo& neighbourInfo) {
    if (!isInitialized() || numInfluences == 0) {
        return;
    }
    // Ordered sets: vertices are handled in ascending order, which makes the result reproducible.
    std::set<unsigned int> processed;
    std::set<unsigned int> frontier;
    std::set<unsigned int> nextFrontier;
    // A mesh with more vertices than this map must not make the flood write past its rows.
    auto isOwnVertex = [this](unsigned int v) { return v < numVerts; };

    for (unsigned int v = 0; v < numVerts; v++) {
        if (isCloseToZero(vertexWeightSum(v))) {
            continue;
        }
        // Rows are brought to a sum of 1 before spreading, so the copies made from them sum to 1
        // as well.
        Normalization::normalizeToExactSum(*this, v, 1.0f);
        processed.insert(v);
        // A lower-numbered neighbour may have queued this vertex before its own weights were
        // looked at. If 0 and 1 are both weighted neighbours, 0 queues 1, and this takes it out
        // again.
        frontier.erase(v);
        for (const auto& neighbour : neighbourInfo.getVertexNeighbours(v)) {
            if (isOwnVertex(neighbour.first) && processed.count(neighbour.first) == 0) {
                frontier.insert(neighbour.first);
            }
        }
    }

    while (!frontier.empty()) {
        nextFrontier.clear();
        for (unsigned int v : frontier) {
            const auto& neighbours = neighbourInfo.getVertexNeighbours(v);
            // The smallest association weight is the farthest processed neighbour; among equals the first
            // met wins.
            auto bestNeighbour = neighbours.end();
            for (auto it = neighbours.begin(); it != neighbours.end(); ++it) {
                if (processed.count(it->first) != 0 &&
                    (bestNeighbour == neighbours.end() || it->second < bestNeighbour->second)) {
                    bestNeighbour = it;
                }
            }
            VLM_ASSERT(bestNeighbour != neighbours.end());
            if (bestNeighbour == neighbours.end()) {
                continue;
            }
            // The source belongs to an earlier wave, because members of the current one are not
            // marked yet, so the order within a wave does not change the result.
            std::memcpy(getVertWeights(v), getVertWeights(bestNeighbour->first),
                        numInfluences * sizeof(Weight));

            // Members of this wave are not processed yet, so a wave may queue its own members again; they
            // are then handled once more in the next wave.
            for (const auto& neighbour : neighbours) {
                if (isOwnVertex(neighbour.first) && processed.count(neighbour.first) == 0) {
                    nextFrontier.insert(neighbour.first);
                }
            }
        }
        // Marked only after the whole wave is done. On a chain 0-1-2-3 with weights only at 0, the
        // waves are 1, then 2, then 3, each copying from the vertex before it.
        processed.insert(frontier.begin(), frontier.end());
        std::swap(frontier, nextFrontier);
    }
}

// ---- InfluenceWeightsMap: copies ----

void InfluenceWeightsMap::copyMappingFrom(const InfluenceWeightsMap& other) {
    // Takes over the tables alone. The rows still have their old shape, so callers resize to the
    // other map's column count right afterwards.
    inflLogicalToPhysical = other.inflLogicalToPhysical;
    inflPhysicalToLogical = other.inflPhysicalToLogical;
    // The columns may now hold other influences than the cached parent columns were looked up for.
    invalidateParentMapping();
}

void InfluenceWeightsMap::copyFromRange(const InfluenceWeightsMap& other, unsigned int firstVert,
                                        unsigned int lastVert) {
    if (!other.isInitialized()) {
        return;
    }
    VLM_ASSERT(other.getNumVerts() > lastVert);
    VLM_ASSERT(firstVert <= lastVert);
    copyMappingFrom(other);
    const unsigned int count = lastVert - firstVert + 1;
    // Nothing needs preserving, as the copy below overwrites every row.
    resize(count, other.numInfluences, false);
    vertWeights.copyFrom(other.getVertWeights(firstVert), 0, static_cast<size_t>(count) * numInfluences);
}

void InfluenceWeightsMap::copyFromRandomAccess(const InfluenceWeightsMap& other, const unsigned int* indices,
                                               unsigned int count) {
    if (other.getNumVerts() == 0) {
        return;
    }
    copyMappingFrom(other);
    resize(count, other.numInfluences, false);
    if (!isInitialized()) {
        return;
    }
    for (unsigned int i = 0; i < count; i++) {
        Weight* row = getVertWeights(i);
        // An index past the source, or a source without an array, yields a zero row rather than
        // being skipped, so row i still belongs to indices[i]. Indices 7, 2 and 90 on a map of 50
        // vertices give row 7, row 2 and zeros.
        if (indices[i] < other.getNumVerts() && other.isInitialized()) {
            std::memcpy(row, other.getVertWeights(indices[i]), numInfluences * sizeof(Weight));
        } else {
            std::fill(row, row + numInfluences, 0.0f);
        }
    }
}

// ---- InfluenceWeightsMap: parent mapping ----

void InfluenceWeightsMap::setParentMap(InfluenceWeightsMap* map) {
    if (map != parentMap) {
        parentMap = map;
        invalidateParentMapping();
    }
}

bool InfluenceWeightsMap::isParentMapValid() const {
    if (parentMap == nullptr || numInfluences == 0) {
        return true;
    }
    // Comparing addresses detects a parent that was reallocated since the lookup. A parent that
    // fills a spare column does not move its array, so the cached pointers stay right.
    return !parentInfluences.empty() && parentMap->vertWeights.get() == mappedParentWeights;
}

void InfluenceWeightsMap::initializeParentMapping() {
    if (parentMap == nullptr || isParentMapValid()) {
        return;
    }
    invalidateParentMapping();
    if (numInfluences == 0) {
        return;
    }
    mappedParentWeights = parentMap->vertWeights.get();
    // Entry k is the parent's vertex 0 weight for the influence in this map's column k. If this
    // map holds 7 and 3, and the parent has 3 in column 0 and 7 in column 1, the entries point at
    // parent columns 1 and 0.
    parentInfluences.resize(getNumMappedInfluences());
    Weight** curr = parentInfluences.get();
    for (unsigned int logical : inflPhysicalToLogical) {
        // The flattener gives the parent every influence of its children before mapping them.
        *curr = parentMap->getLogicalInfluence(logical);
        VLM_ASSERT(*curr != nullptr);
        ++curr;
    }
}

// ---- WeightsChange ----

void WeightsChange::forget() {
    // Each initialize method starts here, so at most one of the two targets is set and restore
    // cannot pick a leftover one.
    savedMap = InfluenceWeightsMap();
    savedList.release();
    targetMap = nullptr;
    targetList = nullptr;
    firstVert = 0;
    lastVert = 0;
    targetSize = 0;
    randomAccess.reset();
    randomAccessLength = 0;
}

void WeightsChange::initializeMapRange(unsigned int firstVert, unsigned int lastVert,
                                       InfluenceWeightsMap& map) {
    forget();
    this->firstVert = firstVert;
    this->lastVert = lastVert;
    // Only a pointer is kept, so the map has to outlive this record.
    targetMap = &map;
    targetSize = map.getNumVerts();
    savedMap.copyFromRange(map, firstVert, lastVert);
}

void WeightsChange::initializeMapRandomAccess(std::unique_ptr<unsigned int[]> indices, unsigned int count,
                                              InfluenceWeightsMap& map) {
    forget();
    // The record takes ownership of the indices because restore needs them again to match saved
    // row k to its vertex.
    randomAccess = std::move(indices);
    randomAccessLength = count;
    targetMap = &map;
    targetSize = map.getNumVerts();
    savedMap.copyFromRandomAccess(map, randomAccess.get(), count);
}

void WeightsChange::initializeListRange(unsigned int firstVert, unsigned int lastVert,
                                        SkinLayerWeightList& weightList) {
    VLM_ASSERT(lastVert < weightList.getSize() || !weightList.isInitialized());
    forget();
    this->firstVert = firstVert;
    this->lastVert = lastVert;
    targetList = &weightList;
    targetSize = weightList.getSize();
    // A list without a buffer leaves savedList empty, which restoreList reads as an order to
    // release the list again.
    if (weightList.isInitialized()) {
        savedList.copyFromRange(weightList, firstVert, lastVert);
    }
}

void WeightsChange::restore() {
    if (targetMap != nullptr) {
        restoreMap();
    } else if (targetList != nullptr) {
        restoreList();
    }
}

namespace {

// Walks the snapshot's vertices and hands each with its position k in the snapshot to the visitor.
template <typename Visitor>
void forEachSnapshotVertex(const unsigned int* randomAccess, unsigned int randomAccessLength,
                           unsigned int firstVert, unsigned int lastVert, Visitor visitor) {
    // A null index array selects the contiguous range, where position k stands for vertex
    // firstVert + k. Otherwise k is the place in the index array.
    VertIndexIteratorRandom<unsigned int> scattered(randomAccess, randomAccessLength);
    VertIndexIteratorRange<unsigned int> contiguous(firstVert, lastVert);
    AbstractVertIndexIterator<unsigned int>& it =
        randomAccess != nullptr ? static_cast<AbstractVertIndexIterator<unsigned int>&>(scattered)
                                : contiguous;
    unsigned int k = 0;
    for (it.reset(); !it.isDone(); it.next(), k++) {
        visitor(it.index(), k);
    }
}

} // namespace

void WeightsChange::restoreMap() {
    InfluenceWeightsMap& target = *targetMap;
    const unsigned int targetVerts = target.getNumVerts();
    if (targetVerts == 0) {
        return;
    }
    // Vertices beyond the target (a scattered snapshot may name them) hold nothing to restore.
    auto forEachVertex = [&](auto visitor) {
        forEachSnapshotVertex(randomAccess.get(), randomAccessLength, firstVert, lastVert,
                              [&](unsigned int v, unsigned int k) {
                                  if (v < targetVerts) {
                                      visitor(v, k);
                                  }
                              });
    };

    // Whole rows are cleared because the loop below writes only the saved columns; influences
    // added by the edit would otherwise keep their weights. If nothing was saved, this clearing is
    // the entire restore.
    if (target.isInitialized()) {
        const unsigned int stride = target.getNumInfluences();
        forEachVertex([&](unsigned int v, unsigned int) {
            Weight* row = target.getVertWeights(v);
            std::fill(row, row + stride, 0.0f);
        });
    }
    if (!savedMap.isInitialized()) {
        return;
    }
    // Columns are matched by logical index, since the target may hold the same influences in
    // another order.
    for (unsigned int physical = 0; physical < savedMap.getNumMappedInfluences(); physical++) {
        const unsigned int logical = savedMap.getLogicalIndex(physical);
        // Mappings are never removed, so the target still has the column; adding it covers a target whose
        // mapping was replaced meanwhile instead of writing through a null column.
        target.addInfluenceMapping(logical);
        // The column is looked up again for each vertex, after the mapping was added, so a moved
        // array does no harm.
        forEachVertex([&](unsigned int v, unsigned int k) {
            *target.getLogicalInfluence(logical, v) = *savedMap.getVertWeights(k, physical);
        });
    }
}

void WeightsChange::restoreList() {
    SkinLayerWeightList& target = *targetList;
    if (!savedList.isInitialized()) {
        // The list did not exist before the edit, so it stops existing again.
        target.release();
        return;
    }
    // The list was released after the snapshot. It returns at its recorded size, and vertices
    // outside the snapshot become 0.
    if (!target.isInitialized()) {
        target.resize(targetSize, 0);
    }
    const unsigned int targetEntries = target.getSize();
    forEachSnapshotVertex(randomAccess.get(), randomAccessLength, firstVert, lastVert,
                          [&](unsigned int v, unsigned int k) {
                              if (v < targetEntries) {
                                  target.setWeight(v, savedList.getWeight(k));
                              }
                          });
}
