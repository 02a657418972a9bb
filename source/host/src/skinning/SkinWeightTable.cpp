/*
 * Keeps sparse skin weights as one slot per vertex, an offset, count and capacity into two
 * parallel pool arrays that hold influences and weights at the same index. The writes here keep
 * each row sorted by influence, free of repeats and free of zero weights, which is what lets
 * lookups and removals use binary search. A row that outgrows its slot moves to the end of the
 * pool and its old space is counted as dead; once enough is dead the pool is rebuilt, which moves
 * rows, so slot references and row pointers must not be used after a write. Writes also record
 * which rows they touched, for a consumer that collects and resets that record.
 */
#include <host/skinning/SkinWeightTable.h>

#include "skinning/SkinWeightChecks.h"
#include "skinning/SkinWeightPool.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace host {
namespace {

using skinweights::VertexRange;
using skinweights::kVertexGrain;
using skinweights::firstInvalidWeight;
using skinweights::grownCapacity;
using skinweights::invalidParameter;
using skinweights::invalidWeight;
using skinweights::isValidWeight;
using skinweights::vertexOutOfRange;

// Dead space below this many pairs is never worth a rebuild of the pool.
constexpr std::size_t kMinDeadPairsToCompact = std::size_t(1) << 16;
// setRow sorts up to this many pairs on the stack.
constexpr unsigned int kInlinePairs = 16;

// Influence and weight pairs of one setRow call, sorted by influence; on the stack when few.
class SortedPairs {
public:
    // Copies the pairs before sorting, so the caller's arrays are left alone and may even point
    // into the pool that setRow goes on to rewrite. count_ has to be set before data() is called,
    // because it decides which storage is used: 16 pairs stay inline, 17 go to the heap.
    SortedPairs(const unsigned int* influences, const double* weights, unsigned int count) : count_(count) {
        if (count > kInlinePairs) {
            heap_.resize(count);
        }
        Pair* pairs = data();
        for (unsigned int k = 0; k < count; ++k) {
            pairs[k] = Pair(influences[k], weights[k]);
        }
        std::sort(pairs, pairs + count, [](const Pair& x, const Pair& y) { return x.first < y.first; });
    }

    // Relies on the sort in the constructor, which puts equal influences next to each other.
    bool hasRepeatedInfluence() const {
        const Pair* pairs = data();
        for (unsigned int k = 1; k < count_; ++k) {
            if (pairs[k].first == pairs[k - 1].first) {
                return true;
            }
        }
        return false;
    }
    // The room the row really needs, since zeros are not stored. A weight of -0.0 passes
    // validation and compares equal to 0.0, so it is left out too.
    unsigned int numNonZero() const {
        const Pair* pairs = data();
        return static_cast<unsigned int>(
            std::count_if(pairs, pairs + count_, [](const Pair& pair) { return pair.second != 0.0; }));
    }
    const std::pair<unsigned int, double>* begin() const { return data(); }
    const std::pair<unsigned int, double>* end() const { return data() + count_; }

private:
    using Pair = std::pair<unsigned int, double>;
    Pair* data() { return count_ > kInlinePairs ? heap_.data() : inline_.data(); }
    const Pair* data() const { return count_ > kInlinePairs ? heap_.data() : inline_.data(); }

    unsigned int count_ = 0;
    std::array<Pair, kInlinePairs> inline_{};
    std::vector<Pair> heap_;
};

} // namespace

// Called before the vertex is range checked, hence the test here. A write that then fails, or that
// stores the same value again, still leaves its row noted, so the list names rows that may have
// changed, and a row written twice appears twice.
void SkinWeightTable::noteChanged(unsigned int vertex) {
    if (changes_.all || vertex >= rows_.size()) {
        return;
    }
    changes_.rows.push_back(vertex);
    // Past an eighth of the table the list is dropped in favour of the single flag. With 800
    // vertices 100 entries are kept and the 101st switches over; with fewer than 8 vertices the
    // first entry does.
    if (changes_.rows.size() * 8 > rows_.size()) {
        noteAllChanged();
    }
}

// Once the flag is set noteChanged adds nothing, so the list stays empty until takeChangedRows
// resets both.
void SkinWeightTable::noteAllChanged() {
    changes_.all = true;
    changes_.rows.clear();
}

// Returns true when every row must be taken as changed, with rows left empty; otherwise rows holds
// the noted vertices, unsorted and possibly repeated. Either way the record starts afresh, so a
// second call straight after returns false and an empty list.
bool SkinWeightTable::takeChangedRows(std::vector<unsigned int>& rows) {
    rows.clear();
    const bool all = changes_.all;
    rows.swap(changes_.rows);
    changes_.all = false;
    if (all) {
        rows.clear();
    }
    return all;
}

void SkinWeightTable::resize(unsigned int numVertices) {
    noteAllChanged();
    // The slots about to be cut off are the only record of their pool space, so it has to be added
    // to the dead count before they go. When the table grows this loop does not run.
    for (std::size_t v = numVertices; v < rows_.size(); ++v) {
        deadPairs_ += rows_[v].capacity;
    }
    rows_.resize(numVertices);
    compactIfMostlyDead();
}

double SkinWeightTable::weight(unsigned int vertex, unsigned int influence) const {
    return row(vertex).weightOf(influence);
}

// numVertices is a total, while morePairs comes on top of what the pool already holds, dead space
// included.
void SkinWeightTable::reserve(unsigned int numVertices, std::size_t morePairs) {
    rows_.reserve(numVertices);
    poolInfluences_.reserve(poolInfluences_.size() + morePairs);
    poolWeights_.reserve(poolWeights_.size() + morePairs);
}

// Grows both arrays together so that one index keeps addressing a pair in both. The resize may
// reallocate, which invalidates iterators and row pointers into the pool.
std::uint64_t SkinWeightTable::appendToPool(std::size_t capacity) {
    const std::size_t offset = poolWeights_.size();
    poolInfluences_.resize(offset + capacity);
    poolWeights_.resize(offset + capacity);
    return offset;
}

// Makes room only: count and the row's pairs stay as they were, and the caller fills the new
// places. rows_ itself is not resized, so a Slot reference held by the caller stays valid, unlike
// pointers into the pool.
void SkinWeightTable::reserveRow(unsigned int vertex, unsigned int needed) {
    Slot& slot = rows_[vertex];
    if (needed <= slot.capacity) {
        return;
    }
    // For example, a full row of 4 that needs 5 gets (5 + 4) & ~3 = 8. The result is always above
    // needed, so the subtraction below cannot wrap.
    const unsigned int capacity = grownCapacity(needed, slot.capacity);
    // The last row of the pool grows where it is.
    if (slot.capacity > 0 && slot.offset + slot.capacity == poolWeights_.size()) {
        appendToPool(capacity - slot.capacity);
        slot.capacity = capacity;
        return;
    }
    const std::uint64_t offset = appendToPool(capacity);
    std::copy_n(poolInfluences_.begin() + slot.offset, slot.count, poolInfluences_.begin() + offset);
    std::copy_n(poolWeights_.begin() + slot.offset, slot.count, poolWeights_.begin() + offset);
    // In the example, 8 new pairs were appended and the 4 left behind are now dead.
    deadPairs_ += slot.capacity;
    slot.offset = offset;
    slot.capacity = capacity;
}

// Stores, overwrites or removes one pair. A weight of zero means removal, so that no zero is ever
// stored.
MStatus SkinWeightTable::setWeight(unsigned int vertex, unsigned int influence, double weight) {
    noteChanged(vertex);
    if (vertex >= numVertices()) {
        return invalidParameter(vertexOutOfRange(vertex, numVertices()));
    }
    if (!isValidWeight(weight)) {
        return invalidParameter(invalidWeight(weight));
    }
    const SkinWeightRow current = row(vertex);
    // Kept as an index, not a pointer, because it is used again after reserveRow may have
    // reallocated the pool. When the influence is absent this is the place where inserting it
    // keeps the row sorted.
    const unsigned int position = static_cast<unsigned int>(
        std::lower_bound(current.influences, current.influences + current.size, influence) -
        current.influences);
    const bool stored = position < current.size && current.influences[position] == influence;
    Slot& slot = rows_[vertex];
    if (stored) {
        const std::size_t at = slot.offset + position;
        if (weight != 0.0) {
            poolWeights_[at] = weight;
            return MStatus::kSuccess;
        }
        const std::size_t end = slot.offset + slot.count;
        // Closes the gap by shifting the rest of the row down by one. The freed place remains part
        // of the slot's capacity for a later insert, so it does not count as dead.
        std::copy(poolInfluences_.begin() + at + 1, poolInfluences_.begin() + end,
                  poolInfluences_.begin() + at);
        std::copy(poolWeights_.begin() + at + 1, poolWeights_.begin() + end, poolWeights_.begin() + at);
        --slot.count;
        return MStatus::kSuccess;
    }
    if (weight == 0.0) {
        return MStatus::kSuccess;
    }
    reserveRow(vertex, slot.count + 1);
    const std::size_t at = slot.offset + position;
    const std::size_t end = slot.offset + slot.count;
    // Copies from the back because source and destination overlap by all but one pair; a forward
    // copy would overwrite pairs not yet moved. Inserting influence 5 into 2, 7, 9 first makes 2,
    // 7, 7, 9 and then puts 5 at position 1.
    std::copy_backward(poolInfluences_.begin() + at, poolInfluences_.begin() + end,
                       poolInfluences_.begin() + end + 1);
    std::copy_backward(poolWeights_.begin() + at, poolWeights_.begin() + end, poolWeights_.begin() + end + 1);
    poolInfluences_[at] = influence;
    poolWeights_[at] = weight;
    ++slot.count;
    // Comes last because a rebuild replaces rows_ and leaves slot dangling.
    compactIfMostlyDead();
    return MStatus::kSuccess;
}

// Replaces the whole row with pairs given in any order. Everything is validated before the row is
// touched, so a failed call leaves its old weights in place. A count of 0 is valid, even with null
// arrays, and empties the row.
MStatus SkinWeightTable::setRow(unsigned int vertex, const unsigned int* influences, const double* weights,
                                unsigned int count) {
    noteChanged(vertex);
    if (vertex >= numVertices()) {
        return invalidParameter(vertexOutOfRange(vertex, numVertices()));
    }
    if (count > 0 && (influences == nullptr || weights == nullptr)) {
        return invalidParameter("no influence or weight array for a row of " + std::to_string(count) +
                                " pairs");
    }
    for (unsigned int k = 0; k < count; ++k) {
        if (!isValidWeight(weights[k])) {
            return invalidParameter(invalidWeight(weights[k]));
        }
    }
    const SortedPairs pairs(influences, weights, count);
    if (pairs.hasRepeatedInfluence()) {
        return invalidParameter("an influence is listed twice in the weights of vertex " +
                                std::to_string(vertex));
    }
    // Emptied first so that reserveRow, if it has to move the row, copies none of the old pairs.
    // The slot's capacity is kept and reused when the new pairs fit.
    rows_[vertex].count = 0;
    reserveRow(vertex, pairs.numNonZero());
    Slot& slot = rows_[vertex];
    for (const auto& pair : pairs) {
        if (pair.second != 0.0) {
            poolInfluences_[slot.offset + slot.count] = pair.first;
            poolWeights_[slot.offset + slot.count] = pair.second;
            ++slot.count;
        }
    }
    compactIfMostlyDead();
    return MStatus::kSuccess;
}

// The slot keeps its capacity for the next fill, so nothing becomes dead here.
MStatus SkinWeightTable::clearRow(unsigned int vertex) {
    noteChanged(vertex);
    if (vertex >= numVertices()) {
        return invalidParameter(vertexOutOfRange(vertex, numVertices()));
    }
    rows_[vertex].count = 0;
    return MStatus::kSuccess;
}

// Fills values row by row in the order the vertices are listed: with vertices 7, 2 and influences
// 0, 3, 5, the weight of vertex 2 for influence 3 lands at 1 * 3 + 1 = 4. A vertex may be listed
// more than once. On failure values is left empty.
MStatus SkinWeightTable::getWeights(ArrayView<unsigned int> vertices, ArrayView<unsigned int> influences,
                                    std::vector<double>& values) const {
    values.clear();
    // Checked up front because the parallel body below has no way to return an error.
    for (unsigned int vertex : vertices) {
        if (vertex >= numVertices()) {
            return invalidParameter(vertexOutOfRange(vertex, numVertices()));
        }
    }
    const std::size_t numColumns = influences.size();
    values.resize(vertices.size() * numColumns);
    tbb::parallel_for(VertexRange(0, vertices.size(), kVertexGrain), [&](const VertexRange& range) {
        for (std::size_t k = range.begin(); k < range.end(); ++k) {
            const SkinWeightRow current = row(vertices[k]);
            for (std::size_t j = 0; j < numColumns; ++j) {
                values[k * numColumns + j] = current.weightOf(influences[j]);
            }
        }
    });
    return MStatus::kSuccess;
}

// Replaces the entire table from packed rows: offsets 0, 2, 2, 5 describe three rows of 2, 0 and 3
// pairs. The new slots and pool are built on the side and moved in at the end, so a rejected input
// leaves the old weights intact.
MStatus SkinWeightTable::assignRows(ArrayView<std::size_t> rowStarts, ArrayView<unsigned int> influences,
                                    ArrayView<double> weights) {
    noteAllChanged();
    if (rowStarts.empty() || rowStarts[0] != 0) {
        return invalidParameter(
            "row offsets must start with 0 and have one entry more than there are vertices");
    }
    if (rowStarts.size() - 1 > std::size_t(~0u)) {
        return invalidParameter("too many vertices for a skin cluster");
    }
    const std::size_t numPairsGiven = rowStarts[rowStarts.size() - 1];
    if (influences.size() != numPairsGiven || weights.size() != numPairsGiven) {
        return invalidParameter("the row offsets end at " + std::to_string(numPairsGiven) + " pairs, but " +
                                std::to_string(influences.size()) + " influences and " +
                                std::to_string(weights.size()) + " weights are given");
    }
    const std::size_t numRows = rowStarts.size() - 1;
    // Together with the check that the last offset equals the array sizes, this proves that every
    // row's range lies inside the arrays, which the parallel loops below depend on.
    for (std::size_t v = 0; v < numRows; ++v) {
        if (rowStarts[v + 1] < rowStarts[v]) {
            return invalidParameter("row offsets must not decrease (vertex " + std::to_string(v) + ")");
        }
    }
    const std::size_t invalid = firstInvalidWeight(weights);
    if (invalid != weights.size()) {
        return invalidParameter(invalidWeight(weights[invalid]));
    }
    LargeVector<Slot> slots(numRows);
    // One pass both checks the order and counts the nonzero pairs of each row. numRows stands for
    // no bad row found, and taking the minimum makes the error name the lowest bad row however the
    // work is split. Each task writes only the slots of its own range.
    const std::size_t unsortedRow = tbb::parallel_reduce(
        VertexRange(0, numRows, kVertexGrain), numRows,
        [&](const VertexRange& range, std::size_t found) {
            for (std::size_t v = range.begin(); v < range.end() && v < found; ++v) {
                unsigned int count = 0;
                for (std::size_t p = rowStarts[v]; p < rowStarts[v + 1]; ++p) {
                    // Not greater than its predecessor means unsorted or repeated, so duplicates
                    // need no check of their own. Zero weights take part in this test although
                    // they are dropped afterwards.
                    if (p > rowStarts[v] && influences[p] <= influences[p - 1]) {
                        return v;
                    }
                    count += weights[p] != 0.0 ? 1 : 0;
                }
                slots[v].count = count;
                slots[v].capacity = count;
            }
            return found;
        },
        [](std::size_t a, std::size_t b) { return std::min(a, b); });
    if (unsortedRow != numRows) {
        return invalidParameter("the influences of vertex " + std::to_string(unsortedRow) +
                                " are not in strictly ascending order");
    }
    // Running sum of the counts: 2, 0 and 3 stored pairs give offsets 0, 2 and 2. It has to be
    // complete before the copy, so that each task knows where its rows go without waiting for the
    // others.
    std::size_t offset = 0;
    for (Slot& slot : slots) {
        slot.offset = offset;
        offset += slot.count;
    }
    LargeVector<unsigned int> packedInfluences(offset);
    LargeVector<double> packedWeights(offset);
    tbb::parallel_for(VertexRange(0, numRows, kVertexGrain), [&](const VertexRange& range) {
        for (std::size_t v = range.begin(); v < range.end(); ++v) {
            std::size_t to = slots[v].offset;
            for (std::size_t p = rowStarts[v]; p < rowStarts[v + 1]; ++p) {
                if (weights[p] != 0.0) {
                    packedInfluences[to] = influences[p];
                    packedWeights[to] = weights[p];
                    ++to;
                }
            }
        }
    });
    rows_ = std::move(slots);
    poolInfluences_ = std::move(packedInfluences);
    poolWeights_ = std::move(packedWeights);
    deadPairs_ = 0;
    return MStatus::kSuccess;
}

// Drops the influence from every row that has it; the other influences keep their numbers. Rows
// occupy separate stretches of the pool and only shrink in place, so tasks can shift them at the
// same time without locks.
void SkinWeightTable::removeInfluence(unsigned int influence) {
    noteAllChanged();
    tbb::parallel_for(VertexRange(0, rows_.size(), kVertexGrain), [&](const VertexRange& range) {
        for (std::size_t v = range.begin(); v < range.end(); ++v) {
            Slot& slot = rows_[v];
            const auto first = poolInfluences_.begin() + slot.offset;
            const auto last = first + slot.count;
            const auto found = std::lower_bound(first, last, influence);
            if (found == last || *found != influence) {
                continue;
            }
            // Taken as an index so that the weights can be shifted by exactly the same step as the
            // influences.
            const std::size_t at = static_cast<std::size_t>(found - poolInfluences_.begin());
            const std::size_t end = slot.offset + slot.count;
            std::copy(found + 1, last, found);
            std::copy(poolWeights_.begin() + at + 1, poolWeights_.begin() + end, poolWeights_.begin() + at);
            --slot.count;
        }
    });
}

// Ascending, and without the vertices whose row is empty.
std::vector<unsigned int> SkinWeightTable::verticesWithRows() const {
    std::vector<unsigned int> vertices;
    for (std::size_t v = 0; v < rows_.size(); ++v) {
        if (rows_[v].count > 0) {
            vertices.push_back(static_cast<unsigned int>(v));
        }
    }
    return vertices;
}

// Counts stored pairs only, not spare capacity or dead space.
std::size_t SkinWeightTable::numPairs() const {
    std::size_t total = 0;
    for (const Slot& slot : rows_) {
        total += slot.count;
    }
    return total;
}

// Rewrites the pool in vertex order, removing the spare capacity of each row along with the dead
// space. Weights do not change, so no row is noted as changed, but all offsets and pointers into
// the old pool become invalid.
void SkinWeightTable::compact() {
    LargeVector<Slot> slots(rows_.size());
    std::size_t offset = 0;
    for (std::size_t v = 0; v < rows_.size(); ++v) {
        // Capacity equals count, so a row that is empty now starts over with a tight first fill.
        slots[v] = Slot{offset, rows_[v].count, rows_[v].count};
        offset += rows_[v].count;
    }
    LargeVector<unsigned int> packedInfluences(offset);
    LargeVector<double> packedWeights(offset);
    tbb::parallel_for(VertexRange(0, rows_.size(), kVertexGrain), [&](const VertexRange& range) {
        for (std::size_t v = range.begin(); v < range.end(); ++v) {
            const Slot& from = rows_[v];
            std::copy_n(poolInfluences_.begin() + from.offset, from.count,
                        packedInfluences.begin() + slots[v].offset);
            std::copy_n(poolWeights_.begin() + from.offset, from.count,
                        packedWeights.begin() + slots[v].offset);
        }
    });
    rows_ = std::move(slots);
    poolInfluences_ = std::move(packedInfluences);
    poolWeights_ = std::move(packedWeights);
    deadPairs_ = 0;
}

// Both conditions must hold: with a pool of 200000 pairs, 100000 dead ones are tolerated and
// 100001 trigger a rebuild. Since more than half is dead by then, a rebuild copies fewer pairs
// than it frees.
void SkinWeightTable::compactIfMostlyDead() {
    if (deadPairs_ >= kMinDeadPairsToCompact && deadPairs_ * 2 > poolWeights_.size()) {
        compact();
    }
}

// Based on capacity, so it includes reserved and dead space; the record of changed rows is not
// counted.
std::size_t SkinWeightTable::memoryBytes() const {
    return rows_.capacity() * sizeof(Slot) + poolInfluences_.capacity() * sizeof(unsigned int) +
           poolWeights_.capacity() * sizeof(double);
}

// Compares row contents, with weights matched exactly and no tolerance. Offsets, spare room and
// the change record play no part, so a table equals its compacted self.
bool SkinWeightTable::operator==(const SkinWeightTable& other) const {
    if (numVertices() != other.numVertices()) {
        return false;
    }
    for (unsigned int v = 0; v < numVertices(); ++v) {
        const SkinWeightRow mine = row(v);
        const SkinWeightRow theirs = other.row(v);
        if (mine.size != theirs.size ||
            !std::equal(mine.influences, mine.influences + mine.size, theirs.influences) ||
            !std::equal(mine.weights, mine.weights + mine.size, theirs.weights)) {
            return false;
        }
    }
    return true;
}

} // namespace host
