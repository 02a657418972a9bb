// The block writes of the skin weight table (setWeights, in the layout of the host's MFnSkinCluster):
// rows that still fit their slots are rewritten in place, in parallel; the others move to the end of the
// pool afterwards.
#include <host/skinning/SkinWeightTable.h>

#include "skinning/SkinWeightChecks.h"
#include "skinning/SkinWeightPool.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <utility>

namespace host {
namespace {

using skinweights::VertexRange;
using skinweights::kVertexGrain;
using skinweights::checkListedVertices;
using skinweights::firstInvalidWeight;
using skinweights::grownCapacity;
using skinweights::invalidParameter;
using skinweights::invalidWeight;

// A write reaches rows scattered over a big pool, where each row costs a cache miss for its slot and more
// for its pairs. The slot of the row this far ahead is fetched, and the pairs of the row half as far
// ahead (its slot has arrived by then), so that the misses of many rows overlap.
constexpr std::size_t kSlotPrefetchDistance = 32;
constexpr std::size_t kPairPrefetchDistance = 16;
// Influence indices below this are found among the written ones through a table; larger ones by search.
constexpr unsigned int kDenseInfluenceLimit = 1u << 16;

// Walks a row (ascending influences) and the written columns (ascending influences, each with its
// value) together, and emits the resulting non-zero pairs in ascending order: a written value replaces
// the row's pair, 0 removes it.
template <typename Emit>
void mergeRowWithColumns(const SkinWeightRow& row, const unsigned int* columnInfluences,
                         const unsigned int* columnOrder, const double* rowValues, std::size_t numColumns,
                         Emit emit) {
    unsigned int a = 0;
    std::size_t b = 0;
    while (a < row.size || b < numColumns) {
        if (b == numColumns || (a < row.size && row.influences[a] < columnInfluences[b])) {
            emit(row.influences[a], row.weights[a]);
            ++a;
            continue;
        }
        if (a < row.size && row.influences[a] == columnInfluences[b]) {
            ++a;
        }
        const double value = rowValues[columnOrder[b]];
        if (value != 0.0) {
            emit(columnInfluences[b], value);
        }
        ++b;
    }
}

// The influences of a setWeights block in ascending order, the block column of each, and where a given
// influence is among them. One is kept per thread between calls, so that writes allocate nothing once
// its buffers have grown.
class WrittenColumns {
public:
    static constexpr unsigned int kNone = ~0u;

    // Takes the block's influences; false when one is listed twice, `repeated` being the smallest such.
    bool assign(ArrayView<unsigned int> influences, unsigned int& repeated) {
        for (unsigned int influence : influences_) {
            if (influence < positions_.size()) {
                positions_[influence] = kNone;
            }
        }
        const std::size_t count = influences.size();
        order_.resize(count);
        std::iota(order_.begin(), order_.end(), 0u);
        std::sort(order_.begin(), order_.end(),
                  [&influences](unsigned int a, unsigned int b) { return influences[a] < influences[b]; });
        influences_.resize(count);
        for (std::size_t j = 0; j < count; ++j) {
            influences_[j] = influences[order_[j]];
            if (j > 0 && influences_[j] == influences_[j - 1]) {
                repeated = influences_[j];
                influences_.clear();
                return false;
            }
        }
        dense_ = count == 0 || influences_.back() < kDenseInfluenceLimit;
        if (dense_ && count > 0) {
            if (positions_.size() <= influences_.back()) {
                positions_.resize(influences_.back() + 1, kNone);
            }
            for (std::size_t j = 0; j < count; ++j) {
                positions_[influences_[j]] = static_cast<unsigned int>(j);
            }
        }
        return true;
    }

    std::size_t size() const { return influences_.size(); }
    // Ascending.
    const unsigned int* influences() const { return influences_.data(); }
    // order()[j] is the block column of influences()[j].
    const unsigned int* order() const { return order_.data(); }

    // The index of `influence` in influences(), kNone when it is not written.
    unsigned int positionOf(unsigned int influence) const {
        if (dense_) {
            return influence < positions_.size() ? positions_[influence] : kNone;
        }
        const auto found = std::lower_bound(influences_.begin(), influences_.end(), influence);
        return found != influences_.end() && *found == influence
                   ? static_cast<unsigned int>(found - influences_.begin())
                   : kNone;
    }
    // Whether every influence the row holds is written, so that the block row alone is the new row.
    bool holdsAll(const SkinWeightRow& row) const {
        for (unsigned int p = 0; p < row.size; ++p) {
            if (positionOf(row.influences[p]) == kNone) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<unsigned int> order_;
    std::vector<unsigned int> influences_;
    // Dense lookup: positions_[influence] is its index in influences_, kNone for the others.
    std::vector<unsigned int> positions_;
    bool dense_ = true;
};

// The row's weights for the written columns, in block order (0 for the ones it does not hold).
void readOldBlockRow(const SkinWeightRow& source, const WrittenColumns& columns, double* oldRow) {
    std::fill_n(oldRow, columns.size(), 0.0);
    for (unsigned int p = 0; p < source.size; ++p) {
        const unsigned int position = columns.positionOf(source.influences[p]);
        if (position != WrittenColumns::kNone) {
            oldRow[columns.order()[position]] = source.weights[p];
        }
    }
}

// The pairs of `source` after writing one block row over it (a written 0 removes the pair), scaled to sum
// to 1 with `normalize`. The output needs room for source.size + columns.size() pairs. Returns the count.
unsigned int mergeBlockRow(const SkinWeightRow& source, const WrittenColumns& columns,
                           const double* rowValues, bool normalize, unsigned int* toInfluences,
                           double* toWeights) {
    unsigned int count = 0;
    if (columns.holdsAll(source)) {
        // The new row is the block row's non-zero values in influence order. Every value is stored and
        // a zero is overwritten by the next one, which keeps the loop free of unpredictable branches.
        const unsigned int* influences = columns.influences();
        const unsigned int* order = columns.order();
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const double value = rowValues[order[j]];
            toInfluences[count] = influences[j];
            toWeights[count] = value;
            count += value != 0.0 ? 1u : 0u;
        }
    } else {
        mergeRowWithColumns(source, columns.influences(), columns.order(), rowValues, columns.size(),
                            [&](unsigned int influence, double weight) {
                                toInfluences[count] = influence;
                                toWeights[count] = weight;
                                ++count;
                            });
    }
    if (normalize) {
        // Summed over the stored pairs only: a chain of additions as long as the block row would be
        // the slowest part of the write.
        double sum = 0.0;
        for (unsigned int p = 0; p < count; ++p) {
            sum += toWeights[p];
        }
        if (sum > 0.0) {
            const double scale = 1.0 / sum;
            for (unsigned int p = 0; p < count; ++p) {
                toWeights[p] *= scale;
            }
        }
    }
    return count;
}

// Per-thread room for one merged row.
struct RowScratch {
    std::vector<unsigned int> influences;
    std::vector<double> weights;

    void reserve(std::size_t pairs) {
        if (weights.size() < pairs) {
            influences.resize(pairs);
            weights.resize(pairs);
        }
    }
};

RowScratch& rowScratch() {
    thread_local RowScratch scratch;
    return scratch;
}

// The buffers of one setWeights call. A call takes the thread's spare set and gives it back when done;
// a call nested in it (a thread waiting for a parallel loop may run another task) makes its own.
struct BlockWriteBuffers {
    WrittenColumns columns;
    std::vector<unsigned int> grownCounts;
};

std::unique_ptr<BlockWriteBuffers>& spareBlockWriteBuffers() {
    thread_local std::unique_ptr<BlockWriteBuffers> spare;
    return spare;
}

class BlockWriteBuffersLease {
public:
    BlockWriteBuffersLease() : buffers_(std::move(spareBlockWriteBuffers())) {
        if (buffers_ == nullptr) {
            buffers_ = std::make_unique<BlockWriteBuffers>();
        }
    }
    ~BlockWriteBuffersLease() { spareBlockWriteBuffers() = std::move(buffers_); }
    BlockWriteBuffersLease(const BlockWriteBuffersLease&) = delete;
    BlockWriteBuffersLease& operator=(const BlockWriteBuffersLease&) = delete;

    BlockWriteBuffers& operator*() const { return *buffers_; }
    BlockWriteBuffers* operator->() const { return buffers_.get(); }

private:
    std::unique_ptr<BlockWriteBuffers> buffers_;
};

} // namespace

// One setWeights block, checked: row k of `values` (numColumns values in block column order) is written
// to the row of vertices[k].
struct SkinWeightTable::BlockWrite {
    ArrayView<unsigned int> vertices;
    const WrittenColumns& columns;
    const double* values;
    bool normalize;
    // Receives row k's values before the write at oldValues + k * numColumns; null when not wanted.
    double* oldValues;

    const double* blockRow(std::size_t k) const { return values + k * columns.size(); }
};

void SkinWeightTable::prefetchRowForWrite(const BlockWrite& block, std::size_t k, std::size_t end) const {
    if (k + kSlotPrefetchDistance < end) {
        __builtin_prefetch(&rows_[block.vertices[k + kSlotPrefetchDistance]], 1);
    }
    if (k + kPairPrefetchDistance < end) {
        const Slot& slot = rows_[block.vertices[k + kPairPrefetchDistance]];
        if (slot.capacity > 0) {
            const std::size_t last = slot.offset + slot.capacity - 1;
            __builtin_prefetch(poolInfluences_.data() + slot.offset, 1);
            __builtin_prefetch(poolInfluences_.data() + last, 1);
            __builtin_prefetch(poolWeights_.data() + slot.offset, 1);
            __builtin_prefetch(poolWeights_.data() + last, 1);
        }
    }
}

void SkinWeightTable::writeFittingRows(const BlockWrite& block, std::size_t begin, std::size_t end,
                                       unsigned int* grownCounts) {
    RowScratch& scratch = rowScratch();
    const std::size_t numColumns = block.columns.size();
    for (std::size_t k = begin; k < end; ++k) {
        prefetchRowForWrite(block, k, end);
        const unsigned int vertex = block.vertices[k];
        const SkinWeightRow source = row(vertex);
        if (block.oldValues != nullptr) {
            readOldBlockRow(source, block.columns, block.oldValues + k * numColumns);
        }
        // Merged through scratch space, as the merge reads the row it replaces.
        scratch.reserve(source.size + numColumns);
        const unsigned int count = mergeBlockRow(source, block.columns, block.blockRow(k), block.normalize,
                                                 scratch.influences.data(), scratch.weights.data());
        Slot& slot = rows_[vertex];
        if (count > slot.capacity) {
            grownCounts[k] = count;
            continue;
        }
        grownCounts[k] = 0;
        std::copy_n(scratch.influences.data(), count, poolInfluences_.begin() + slot.offset);
        std::copy_n(scratch.weights.data(), count, poolWeights_.begin() + slot.offset);
        slot.count = count;
    }
}

void SkinWeightTable::moveGrownRows(const BlockWrite& block, const unsigned int* grownCounts) {
    struct Move {
        std::size_t k;
        Slot from;
    };
    const std::size_t numRows = block.vertices.size();
    const std::size_t numMoves =
        numRows - static_cast<std::size_t>(std::count(grownCounts, grownCounts + numRows, 0u));
    if (numMoves == 0) {
        return;
    }
    // A first write into an empty table moves every row: a million moves are worth huge pages.
    LargeVector<Move> moves;
    moves.reserve(numMoves);
    std::size_t poolEnd = poolWeights_.size();
    for (std::size_t k = 0; k < numRows; ++k) {
        if (grownCounts[k] == 0) {
            continue;
        }
        Slot& slot = rows_[block.vertices[k]];
        moves.push_back(Move{k, slot});
        deadPairs_ += slot.capacity;
        slot.capacity = grownCapacity(grownCounts[k], slot.capacity);
        slot.offset = poolEnd;
        poolEnd += slot.capacity;
    }
    poolInfluences_.resize(poolEnd);
    poolWeights_.resize(poolEnd);
    auto mergeMoved = [&](std::size_t begin, std::size_t end) {
        RowScratch& scratch = rowScratch();
        for (std::size_t m = begin; m < end; ++m) {
            const Move& move = moves[m];
            const SkinWeightRow source{poolInfluences_.data() + move.from.offset,
                                       poolWeights_.data() + move.from.offset, move.from.count};
            scratch.reserve(source.size + block.columns.size());
            const unsigned int count =
                mergeBlockRow(source, block.columns, block.blockRow(move.k), block.normalize,
                              scratch.influences.data(), scratch.weights.data());
            Slot& slot = rows_[block.vertices[move.k]];
            std::copy_n(scratch.influences.data(), count, poolInfluences_.begin() + slot.offset);
            std::copy_n(scratch.weights.data(), count, poolWeights_.begin() + slot.offset);
            slot.count = count;
        }
    };
    if (moves.size() <= kVertexGrain) {
        mergeMoved(0, moves.size());
        return;
    }
    tbb::parallel_for(VertexRange(0, moves.size(), kVertexGrain),
                      [&](const VertexRange& range) { mergeMoved(range.begin(), range.end()); });
}

MStatus SkinWeightTable::setWeights(ArrayView<unsigned int> vertices, ArrayView<unsigned int> influences,
                                    ArrayView<double> values, bool normalize,
                                    std::vector<double>* oldValues) {
    if (vertices.size() * 8 > rows_.size()) {
        noteAllChanged();
    } else {
        for (const unsigned int vertex : vertices) {
            noteChanged(vertex);
        }
    }
    const std::size_t numRows = vertices.size();
    const std::size_t numColumns = influences.size();
    if (values.size() != numRows * numColumns) {
        return invalidParameter("expected " + std::to_string(numRows * numColumns) + " weights for " +
                                std::to_string(numRows) + " vertices and " + std::to_string(numColumns) +
                                " influences, got " + std::to_string(values.size()));
    }
    MStatus status = checkListedVertices(vertices, numVertices());
    if (!status) {
        return status;
    }
    const BlockWriteBuffersLease buffers;
    unsigned int repeated = 0;
    if (!buffers->columns.assign(influences, repeated)) {
        return invalidParameter("influence " + std::to_string(repeated) + " is listed twice");
    }
    const std::size_t invalid = firstInvalidWeight(values);
    if (invalid != values.size()) {
        return invalidParameter(invalidWeight(values[invalid]));
    }
    if (oldValues != nullptr) {
        oldValues->resize(values.size());
    }

    // Rows that still fit their slots are rewritten where they are; each vertex is listed once, so the
    // rows are disjoint. The others are moved afterwards.
    const BlockWrite block{vertices, buffers->columns, values.data(), normalize,
                           oldValues != nullptr ? oldValues->data() : nullptr};
    std::vector<unsigned int>& grownCounts = buffers->grownCounts;
    grownCounts.resize(numRows);
    if (numRows <= kVertexGrain) {
        writeFittingRows(block, 0, numRows, grownCounts.data());
    } else {
        tbb::parallel_for(VertexRange(0, numRows, kVertexGrain), [&](const VertexRange& range) {
            writeFittingRows(block, range.begin(), range.end(), grownCounts.data());
        });
    }
    moveGrownRows(block, grownCounts.data());
    compactIfMostlyDead();
    return MStatus::kSuccess;
}

} // namespace host
