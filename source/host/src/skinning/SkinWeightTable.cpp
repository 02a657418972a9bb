#include <host/skinning/SkinWeightTable.h>

#include <maya/MString.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>

namespace host {
namespace {

using VertexRange = tbb::blocked_range<std::size_t>;

constexpr std::size_t kVertexGrain = 4096;
constexpr std::size_t kValueGrain = 1 << 14;
// Below this many values a check runs on the calling thread: handing a few chunks to the thread pool
// costs more than it saves.
constexpr std::size_t kSerialValues = std::size_t(1) << 20;
// Values checked between two looks at the verdict.
constexpr std::size_t kValueBlock = 1024;
// A write reaches rows scattered over a big pool, where each row costs a cache miss for its slot and more
// for its pairs. The slot of the row this far ahead is fetched, and the pairs of the row half as far
// ahead (its slot has arrived by then), so that the misses of many rows overlap.
constexpr std::size_t kSlotPrefetchDistance = 32;
constexpr std::size_t kPairPrefetchDistance = 16;
// Influence indices below this are found among the written ones through a table; larger ones by search.
constexpr unsigned int kDenseInfluenceLimit = 1u << 16;
// Dead space below this many pairs is never worth a rebuild of the pool.
constexpr std::size_t kMinDeadPairsToCompact = std::size_t(1) << 16;
// setRow sorts up to this many pairs on the stack.
constexpr unsigned int kInlinePairs = 16;

bool isValidWeight(double weight) {
    return std::isfinite(weight) && weight >= 0.0;
}

MStatus invalidParameter(const std::string& message) {
    return MStatus(MStatus::kInvalidParameter, MString(message));
}

std::string vertexOutOfRange(unsigned int vertex, unsigned int numVertices) {
    return "vertex " + std::to_string(vertex) + " is out of range: the skin cluster's geometry has " +
           std::to_string(numVertices) + " vertices";
}

std::string invalidWeight(double weight) {
    std::ostringstream text;
    text << "invalid skin weight " << weight << ": weights must be finite and not negative";
    return text.str();
}

// A row that grew once is likely to grow again (an influence painted in): it gets room for one more
// pair, rounded up to a multiple of four. A first fill is tight.
unsigned int grownCapacity(unsigned int needed, unsigned int current) {
    if (current == 0) {
        return needed;
    }
    return (needed + 4u) & ~3u;
}

// Whether all of values[begin, end) are valid weights: the test of isValidWeight (a NaN fails it too),
// two values at a time and without branches.
bool allValidWeights(const double* values, std::size_t begin, std::size_t end) {
    constexpr double kLargest = std::numeric_limits<double>::max();
    std::size_t i = begin;
    bool valid = true;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    const __m128d largest = _mm_set1_pd(kLargest);
    __m128d pairsValid = _mm_cmpeq_pd(zero, zero);
    for (; i + 2 <= end; i += 2) {
        const __m128d pair = _mm_loadu_pd(values + i);
        pairsValid =
            _mm_and_pd(pairsValid, _mm_and_pd(_mm_cmpge_pd(pair, zero), _mm_cmple_pd(pair, largest)));
    }
    valid = _mm_movemask_pd(pairsValid) == 3;
#endif
    for (; i < end; ++i) {
        valid &= (values[i] >= 0.0) & (values[i] <= kLargest);
    }
    return valid;
}

// The index of the first invalid weight in [begin, end), end when all are valid.
std::size_t firstInvalidWeightIn(const double* values, std::size_t begin, std::size_t end) {
    for (std::size_t block = begin; block < end; block += kValueBlock) {
        const std::size_t blockEnd = std::min(end, block + kValueBlock);
        if (allValidWeights(values, block, blockEnd)) {
            continue;
        }
        for (std::size_t i = block; i < blockEnd; ++i) {
            if (!isValidWeight(values[i])) {
                return i;
            }
        }
    }
    return end;
}

// The index of the first invalid weight, values.size() when all are valid.
std::size_t firstInvalidWeight(ArrayView<double> values) {
    if (values.size() < kSerialValues) {
        return firstInvalidWeightIn(values.data(), 0, values.size());
    }
    return tbb::parallel_reduce(
        VertexRange(0, values.size(), kValueGrain), values.size(),
        [&values](const VertexRange& range, std::size_t found) {
            if (range.begin() >= found) {
                return found;
            }
            const std::size_t invalid =
                firstInvalidWeightIn(values.data(), range.begin(), std::min(range.end(), found));
            return invalid < std::min(range.end(), found) ? invalid : found;
        },
        [](std::size_t a, std::size_t b) { return std::min(a, b); });
}

// The position of a vertex listed a second time, vertices.size() when none is. Long lists are checked
// against a flag per vertex of the table, short ones (a few edited vertices of a big mesh) by sorting.
std::size_t firstRepeatedVertex(ArrayView<unsigned int> vertices, unsigned int numVertices) {
    if (vertices.size() * 16 < numVertices) {
        std::vector<unsigned int> sorted(vertices.begin(), vertices.end());
        std::sort(sorted.begin(), sorted.end());
        const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        if (twice == sorted.end()) {
            return vertices.size();
        }
        return static_cast<std::size_t>(std::find(vertices.begin(), vertices.end(), *twice) -
                                        vertices.begin());
    }
    std::vector<unsigned char> listed(numVertices, 0);
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        if (listed[vertices[k]] != 0) {
            return k;
        }
        listed[vertices[k]] = 1;
    }
    return vertices.size();
}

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

// Fails for the first listed vertex out of range, else for a vertex listed twice.
MStatus checkListedVertices(ArrayView<unsigned int> vertices, unsigned int numVertices) {
    bool ascending = true;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        if (vertices[k] >= numVertices) {
            return invalidParameter(vertexOutOfRange(vertices[k], numVertices));
        }
        ascending &= k == 0 || vertices[k] > vertices[k - 1];
    }
    // A strictly ascending list, which is what a component gives, repeats nothing.
    if (!ascending) {
        const std::size_t repeated = firstRepeatedVertex(vertices, numVertices);
        if (repeated != vertices.size()) {
            return invalidParameter("vertex " + std::to_string(vertices[repeated]) + " is listed twice");
        }
    }
    return MStatus::kSuccess;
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

// Influence and weight pairs of one setRow call, sorted by influence; on the stack when few.
class SortedPairs {
public:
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

    bool hasRepeatedInfluence() const {
        const Pair* pairs = data();
        for (unsigned int k = 1; k < count_; ++k) {
            if (pairs[k].first == pairs[k - 1].first) {
                return true;
            }
        }
        return false;
    }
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

void SkinWeightTable::resize(unsigned int numVertices) {
    for (std::size_t v = numVertices; v < rows_.size(); ++v) {
        deadPairs_ += rows_[v].capacity;
    }
    rows_.resize(numVertices);
    compactIfMostlyDead();
}

double SkinWeightTable::weight(unsigned int vertex, unsigned int influence) const {
    return row(vertex).weightOf(influence);
}

std::uint64_t SkinWeightTable::appendToPool(std::size_t capacity) {
    const std::size_t offset = poolWeights_.size();
    poolInfluences_.resize(offset + capacity);
    poolWeights_.resize(offset + capacity);
    return offset;
}

void SkinWeightTable::reserveRow(unsigned int vertex, unsigned int needed) {
    Slot& slot = rows_[vertex];
    if (needed <= slot.capacity) {
        return;
    }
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
    deadPairs_ += slot.capacity;
    slot.offset = offset;
    slot.capacity = capacity;
}

MStatus SkinWeightTable::setWeight(unsigned int vertex, unsigned int influence, double weight) {
    if (vertex >= numVertices()) {
        return invalidParameter(vertexOutOfRange(vertex, numVertices()));
    }
    if (!isValidWeight(weight)) {
        return invalidParameter(invalidWeight(weight));
    }
    const SkinWeightRow current = row(vertex);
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
    std::copy_backward(poolInfluences_.begin() + at, poolInfluences_.begin() + end,
                       poolInfluences_.begin() + end + 1);
    std::copy_backward(poolWeights_.begin() + at, poolWeights_.begin() + end, poolWeights_.begin() + end + 1);
    poolInfluences_[at] = influence;
    poolWeights_[at] = weight;
    ++slot.count;
    compactIfMostlyDead();
    return MStatus::kSuccess;
}

MStatus SkinWeightTable::setRow(unsigned int vertex, const unsigned int* influences, const double* weights,
                                unsigned int count) {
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

MStatus SkinWeightTable::clearRow(unsigned int vertex) {
    if (vertex >= numVertices()) {
        return invalidParameter(vertexOutOfRange(vertex, numVertices()));
    }
    rows_[vertex].count = 0;
    return MStatus::kSuccess;
}

MStatus SkinWeightTable::getWeights(ArrayView<unsigned int> vertices, ArrayView<unsigned int> influences,
                                    std::vector<double>& values) const {
    values.clear();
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

MStatus SkinWeightTable::assignRows(ArrayView<std::size_t> rowStarts, ArrayView<unsigned int> influences,
                                    ArrayView<double> weights) {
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
    const std::size_t unsortedRow = tbb::parallel_reduce(
        VertexRange(0, numRows, kVertexGrain), numRows,
        [&](const VertexRange& range, std::size_t found) {
            for (std::size_t v = range.begin(); v < range.end() && v < found; ++v) {
                unsigned int count = 0;
                for (std::size_t p = rowStarts[v]; p < rowStarts[v + 1]; ++p) {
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

void SkinWeightTable::removeInfluence(unsigned int influence) {
    tbb::parallel_for(VertexRange(0, rows_.size(), kVertexGrain), [&](const VertexRange& range) {
        for (std::size_t v = range.begin(); v < range.end(); ++v) {
            Slot& slot = rows_[v];
            const auto first = poolInfluences_.begin() + slot.offset;
            const auto last = first + slot.count;
            const auto found = std::lower_bound(first, last, influence);
            if (found == last || *found != influence) {
                continue;
            }
            const std::size_t at = static_cast<std::size_t>(found - poolInfluences_.begin());
            const std::size_t end = slot.offset + slot.count;
            std::copy(found + 1, last, found);
            std::copy(poolWeights_.begin() + at + 1, poolWeights_.begin() + end, poolWeights_.begin() + at);
            --slot.count;
        }
    });
}

std::vector<unsigned int> SkinWeightTable::verticesWithRows() const {
    std::vector<unsigned int> vertices;
    for (std::size_t v = 0; v < rows_.size(); ++v) {
        if (rows_[v].count > 0) {
            vertices.push_back(static_cast<unsigned int>(v));
        }
    }
    return vertices;
}

std::size_t SkinWeightTable::numPairs() const {
    std::size_t total = 0;
    for (const Slot& slot : rows_) {
        total += slot.count;
    }
    return total;
}

void SkinWeightTable::compact() {
    LargeVector<Slot> slots(rows_.size());
    std::size_t offset = 0;
    for (std::size_t v = 0; v < rows_.size(); ++v) {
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

void SkinWeightTable::compactIfMostlyDead() {
    if (deadPairs_ >= kMinDeadPairsToCompact && deadPairs_ * 2 > poolWeights_.size()) {
        compact();
    }
}

std::size_t SkinWeightTable::memoryBytes() const {
    return rows_.capacity() * sizeof(Slot) + poolInfluences_.capacity() * sizeof(unsigned int) +
           poolWeights_.capacity() * sizeof(double);
}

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
