// The influence weights of a skin cluster, per vertex: what the host keeps in
// weightList[v].weights[influence]. Rows are sparse twice over: a zero weight is not stored, and the
// influence indices are logical indices of the cluster's matrix[] array, any unsigned int.
//
// Layout: a compressed row table with slack. All (influence, weight) pairs live in one pool of two
// parallel arrays (influence indices, weights); each vertex owns a slot of the pool given by an offset,
// a count and a capacity, and keeps its pairs sorted by influence. A million vertices with four
// influences cost 16 bytes of slot plus 4 x 12 bytes of pairs each (64 MB), with no heap block per
// vertex or per pair, and a pass over the rows in vertex order streams through memory.
//
// A row that outgrows its slot moves to the end of the pool with some spare room (rounded up to a
// multiple of four, at least one free pair), so that painting a new influence into rows does not move
// every other row; the slot it leaves is dead space. When dead space exceeds half the pool, the pool is
// rebuilt tight in vertex order. A row that never grew sits tight: filling empty rows in vertex order
// (a bind, a bulk setWeights, a file read) lays the pool out exactly as a plain compressed row table.
//
// Any change may move rows: a SkinWeightRow view is valid until the table next changes. Reading is safe
// from many threads at once; changing is not.
#pragma once

#include <host/values/HostExport.h>

#include <host/values/ArrayView.h>
#include <host/values/LargeBlockAllocator.h>

#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// One vertex's weights: `size` pairs (influences[k], weights[k]) in ascending influence order, all
// weights positive and finite.
struct SkinWeightRow {
    const unsigned int* influences = nullptr;
    const double* weights = nullptr;
    unsigned int size = 0;

    bool empty() const { return size == 0; }
    // The weight of `influence`, 0 when the row does not hold it.
    double weightOf(unsigned int influence) const {
        const unsigned int* found = std::lower_bound(influences, influences + size, influence);
        return found != influences + size && *found == influence ? weights[found - influences] : 0.0;
    }
    double sum() const {
        double total = 0.0;
        for (unsigned int k = 0; k < size; ++k) {
            total += weights[k];
        }
        return total;
    }
};

class HOST_EXPORT SkinWeightTable {
public:
    SkinWeightTable() = default;
    explicit SkinWeightTable(unsigned int numVertices) { resize(numVertices); }

    // New vertices start without weights; dropping vertices drops their rows.
    void resize(unsigned int numVertices);
    unsigned int numVertices() const { return static_cast<unsigned int>(rows_.size()); }
    // Room for `numVertices` rows and `morePairs` pairs beyond those the pool holds, so that growing to
    // them and filling empty rows moves nothing (a file's block of rows). Changes no weights.
    void reserve(unsigned int numVertices, std::size_t morePairs);

    // ---- one vertex ----
    // A weight of 0 removes the pair. Fails for a vertex out of range or a negative or non-finite weight.
    MStatus setWeight(unsigned int vertex, unsigned int influence, double weight);
    // 0 for pairs that are not stored, including vertices out of range.
    double weight(unsigned int vertex, unsigned int influence) const;
    // Empty for vertices out of range.
    SkinWeightRow row(unsigned int vertex) const {
        if (vertex >= rows_.size()) {
            return SkinWeightRow();
        }
        const Slot& slot = rows_[vertex];
        return SkinWeightRow{poolInfluences_.data() + slot.offset, poolWeights_.data() + slot.offset,
                             slot.count};
    }
    // Replaces the row with `count` pairs given in any influence order; zero weights are left out.
    // Fails for a vertex out of range, a repeated influence, or a negative or non-finite weight.
    MStatus setRow(unsigned int vertex, const unsigned int* influences, const double* weights,
                   unsigned int count);
    MStatus clearRow(unsigned int vertex);

    // ---- bulk, in the layout of the host's MFnSkinCluster ----
    // values[k * influences.size() + j] is the weight of vertex vertices[k] for influence influences[j].
    // Listed pairs are written (0 removes), the rows' other pairs are kept. With `normalize`, each
    // written row is then scaled so that all its weights sum to 1 (a row left without weights stays
    // empty). `oldValues`, when given, receives the values before the write in the same layout.
    // Fails, changing nothing, when a vertex is out of range, a vertex or influence is listed twice, the
    // number of values is not vertices x influences, or a value is negative or not finite.
    MStatus setWeights(ArrayView<unsigned int> vertices, ArrayView<unsigned int> influences,
                       ArrayView<double> values, bool normalize = false,
                       std::vector<double>* oldValues = nullptr);
    // The current weights in the layout of setWeights; 0 for pairs that are not stored. Fails for a
    // vertex out of range, leaving `values` empty.
    MStatus getWeights(ArrayView<unsigned int> vertices, ArrayView<unsigned int> influences,
                       std::vector<double>& values) const;

    // Replaces the whole table by rows given in compressed form: the row of vertex v is the pairs
    // rowStarts[v] .. rowStarts[v + 1] - 1 of (influences, weights), in strictly ascending influence order;
    // zero weights are left out. rowStarts has numVertices + 1 entries. Fails, changing nothing, for
    // offsets that are not ascending or do not end at the number of pairs, unsorted or repeated
    // influences, or negative or non-finite weights.
    MStatus assignRows(ArrayView<std::size_t> rowStarts, ArrayView<unsigned int> influences,
                       ArrayView<double> weights);

    // Drops every pair of the influence (the influence was removed from the cluster).
    void removeInfluence(unsigned int influence);
    // The vertices with at least one weight, ascending: the existing logical indices of weightList.
    std::vector<unsigned int> verticesWithRows() const;
    std::size_t numPairs() const;

    // Rebuilds the pool tight, in vertex order.
    void compact();

    // The rows written since the last call, for a reader that keeps results per row (the deformer): true
    // for all of them (a new table, a resize, a whole-table write, or too many to list: more than an
    // eighth), otherwise false with the written vertices in `rows` (repeats possible; a write that
    // failed or stored the same values may be listed too).
    bool takeChangedRows(std::vector<unsigned int>& rows);
    // Bytes of the slots and the pool, including spare and dead space.
    std::size_t memoryBytes() const;

    // Same vertices with the same pairs (the layout in memory may differ).
    bool operator==(const SkinWeightTable& other) const;
    bool operator!=(const SkinWeightTable& other) const { return !(*this == other); }

private:
    struct Slot {
        std::uint64_t offset = 0;
        unsigned int count = 0;
        unsigned int capacity = 0;
    };

    struct BlockWrite;
    // Asks for the memory of the block's row k + some ahead, below `end`, so that the next rows arrive
    // while this one is written.
    void prefetchRowForWrite(const BlockWrite& block, std::size_t k, std::size_t end) const;
    // Writes rows [begin, end) of the block that fit their slots, setting grownCounts[k] to 0; for each
    // other row, sets grownCounts[k] to the pairs it needs and leaves it as it was.
    void writeFittingRows(const BlockWrite& block, std::size_t begin, std::size_t end,
                          unsigned int* grownCounts);
    // Gives the rows that did not fit new slots at the end of the pool and writes them there.
    void moveGrownRows(const BlockWrite& block, const unsigned int* grownCounts);
    // Gives the row room for `needed` pairs, keeping its pairs; may move the row.
    void reserveRow(unsigned int vertex, unsigned int needed);
    // Appends `capacity` pairs of room to the pool and returns their offset.
    std::uint64_t appendToPool(std::size_t capacity);
    void compactIfMostlyDead();

    LargeVector<Slot> rows_;
    LargeVector<unsigned int> poolInfluences_;
    LargeVector<double> poolWeights_;
    // Pool pairs that belong to no row any more (left behind by rows that moved or were dropped).
    std::size_t deadPairs_ = 0;
    // Written since the last takeChangedRows. A table copied or moved into counts as all changed.
    struct ChangeLog {
        bool all = true;
        std::vector<unsigned int> rows;
        ChangeLog() = default;
        ChangeLog(const ChangeLog&) {}
        ChangeLog(ChangeLog&&) noexcept {}
        ChangeLog& operator=(const ChangeLog&) {
            all = true;
            rows.clear();
            return *this;
        }
        ChangeLog& operator=(ChangeLog&&) noexcept {
            all = true;
            rows.clear();
            return *this;
        }
    };
    ChangeLog changes_;

    void noteChanged(unsigned int vertex);
    void noteAllChanged();
};

} // namespace host
