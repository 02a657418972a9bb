// The set of vertices an edit touched, slices of it for parallel tasks, and vertex index iterators.
#pragma once

#include "core/assertions.h"
#include "core/vertexSet.h"

#include <algorithm>
#include <vector>

// A set of vertex indices in one of two forms:
// - range form (changedTo != 0): exactly the vertices changedFrom <= v < changedTo; costs nothing to store,
//   which matters for "all vertices changed";
// - indexed form (changedTo == 0): exactly the members of `vertices`, a flat hash set (VertexSet) for cheap
//   insertion during strokes. sortedValues caches them in ascending order for deterministic iteration and for slicing into
//   tasks; it is built only by rebuildSortedCache and every change of `vertices` invalidates it.
// changeType says which kind of per-layer data the edit changed.
class VertexRange {
public:
    static constexpr unsigned int CHANGE_TYPE_WEIGHTS = 1;
    static constexpr unsigned int CHANGE_TYPE_MASK = 2;
    static constexpr unsigned int CHANGE_TYPE_DQ = 4;
    static constexpr unsigned int CHANGE_TYPE_ALL = CHANGE_TYPE_WEIGHTS | CHANGE_TYPE_MASK | CHANGE_TYPE_DQ;

    VertexSet vertices;
    std::vector<unsigned int> sortedValues;
    bool sortedValuesCacheValid = false;
    unsigned int changedFrom = 0;
    unsigned int changedTo = 0;
    unsigned int changeType = 0;

    void reset();
    void setToAllVerts(unsigned int numVerts);

    bool isIndexed() const { return changedTo == 0; }
    bool empty() const { return vertices.empty() && changedTo == 0; }
    unsigned int size() const {
        return isIndexed() ? static_cast<unsigned int>(vertices.size()) : changedTo - changedFrom;
    }
    bool isChangeType(unsigned int bits) const { return (changeType & bits) != 0; }

    // In range form the vertex must already lie inside the range; nothing changes then.
    bool addVertex(unsigned int v);
    bool contains(unsigned int v) const;
    void rebuildSortedCache();

    // Union with another range (accumulates the vertices of successive edits). Two range-form ranges, or a
    // range-form range and indexed members, merge into their hull.
    void extendWith(const VertexRange& other);

    // Makes this (fresh) range the members at positions rangeFrom .. rangeTo - 1 of source.
    void setTosubsetOf(const VertexRange& source, unsigned int rangeFrom, unsigned int rangeTo);

    // Visitors are called with the vertex index and must not modify this range.
    template <typename Visitor> void forEach(Visitor visitor, bool sorted = false) const {
        if (!isIndexed()) {
            for (unsigned int v = changedFrom; v < changedTo; v++) {
                visitor(v);
            }
            return;
        }
        if (sorted) {
            VLM_ASSERT(this->sortedValuesCacheValid);
            for (unsigned int v : sortedValues) {
                visitor(v);
            }
            return;
        }
        for (unsigned int v : vertices) {
            visitor(v);
        }
    }

    template <typename Visitor> void forEachSorted(Visitor visitor) const { forEach(visitor, true); }

    // Visits the members at positions offset .. offset + count - 1, clipped to the end of the range.
    template <typename Visitor>
    void forEachSubrange(unsigned int offset, unsigned int count, Visitor visitor) const {
        const unsigned int total = size();
        if (offset >= total || count == 0) {
            return;
        }
        const unsigned int visited = std::min(count, total - offset);
        if (!isIndexed()) {
            const unsigned int first = changedFrom + offset;
            for (unsigned int v = first; v < first + visited; v++) {
                visitor(v);
            }
            return;
        }
        VLM_ASSERT(this->sortedValuesCacheValid);
        const unsigned int* position = sortedValues.data() + offset;
        const unsigned int* end = position + visited;
        for (; position != end; ++position) {
            visitor(*position);
        }
    }
};

// A contiguous slice of a VertexRange, handed to one parallel task. It must not outlive its range.
struct VertexSubrange {
    const VertexRange* range = nullptr;
    unsigned int offset = 0;
    unsigned int count = 0;

    static VertexSubrange all(const VertexRange& range) { return VertexSubrange{&range, 0, range.size()}; }

    bool isChangeType(unsigned int bits) const { return range->isChangeType(bits); }

    template <typename Visitor> void forEach(Visitor visitor) const {
        range->forEachSubrange(offset, count, visitor);
    }
};

// Vertex index iteration with the concrete order chosen at run time (used when snapshots are restored).
template <typename T> class AbstractVertIndexIterator {
public:
    virtual bool isDone() const = 0;
    virtual void next() = 0;
    virtual void reset() = 0;
    virtual T index() const = 0;
    virtual ~AbstractVertIndexIterator() = default;
};

// The indices first .. last, both inclusive.
template <typename T> class VertIndexIteratorRange : public AbstractVertIndexIterator<T> {
public:
    VertIndexIteratorRange(T first, T last) : first(first), last(last), current(first) {}

    bool isDone() const override { return current > last; }
    void next() override { current++; }
    void reset() override { current = first; }
    T index() const override { return current; }

private:
    T first;
    T last;
    T current;
};

// The indices listed in an array that the caller owns and keeps alive.
template <typename T> class VertIndexIteratorRandom : public AbstractVertIndexIterator<T> {
public:
    VertIndexIteratorRandom(const T* indices, T count) : indices(indices), count(count) {}

    bool isDone() const override { return position >= count; }
    void next() override { position++; }
    void reset() override { position = 0; }
    T index() const override { return indices[position]; }

private:
    const T* indices;
    T count;
    T position = 0;
};
