// A set of vertex indices built for strokes: members kept in insertion order in one contiguous array
// (cheap to walk, copy and sort) and found through an open-addressing hash table of them (linear
// probing, at most half full). Nothing is allocated per member, and clear keeps the capacity, so a set
// refilled stamp after stamp stops allocating once it has grown.
//
// Iteration order is insertion order. Not thread-safe for writing; concurrent reads are fine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

class VertexSet {
public:
    using const_iterator = std::vector<unsigned int>::const_iterator;

    // Adds v; true when it was not a member yet.
    bool insert(unsigned int v) {
        if (slots.empty() || (members.size() + 1) * 2 > slots.size()) {
            grow();
        }
        unsigned int* slot = findSlot(v);
        if (*slot == v && v != EMPTY) {
            return false;
        }
        if (v == EMPTY) {
            // The one value the table cannot hold marks empty slots; it is a member through a flag.
            if (hasEmptyValue) {
                return false;
            }
            hasEmptyValue = true;
        } else {
            *slot = v;
        }
        members.push_back(v);
        return true;
    }

    bool contains(unsigned int v) const {
        if (v == EMPTY) {
            return hasEmptyValue;
        }
        if (slots.empty()) {
            return false;
        }
        return *const_cast<VertexSet*>(this)->findSlot(v) == v;
    }

    size_t size() const { return members.size(); }
    bool empty() const { return members.empty(); }
    const_iterator begin() const { return members.begin(); }
    const_iterator end() const { return members.end(); }
    const std::vector<unsigned int>& inInsertionOrder() const { return members; }

    void clear() {
        if (members.size() * 8 < slots.size()) {
            for (unsigned int v : members) {
                if (v != EMPTY) {
                    *findSlot(v) = EMPTY;
                }
            }
        } else {
            std::fill(slots.begin(), slots.end(), EMPTY);
        }
        members.clear();
        hasEmptyValue = false;
    }

    // Removes the members for which remove(v) is true, keeping the others' order.
    template <typename Predicate> void removeIf(Predicate remove) {
        std::vector<unsigned int> kept;
        kept.reserve(members.size());
        for (unsigned int v : members) {
            if (!remove(v)) {
                kept.push_back(v);
            }
        }
        clear();
        for (unsigned int v : kept) {
            insert(v);
        }
    }

private:
    static constexpr unsigned int EMPTY = std::numeric_limits<unsigned int>::max();

    std::vector<unsigned int> members;
    // Power-of-two size (or empty); EMPTY marks a free slot.
    std::vector<unsigned int> slots;
    unsigned int shift = 64;
    bool hasEmptyValue = false;

    // The slot holding v, or the free slot where v belongs.
    unsigned int* findSlot(unsigned int v) {
        const size_t mask = slots.size() - 1;
        // Fibonacci hashing: consecutive indices spread over the table.
        size_t position = static_cast<size_t>((static_cast<uint64_t>(v) * 0x9E3779B97F4A7C15ull) >> shift);
        while (slots[position] != EMPTY && slots[position] != v) {
            position = (position + 1) & mask;
        }
        return &slots[position];
    }

    void grow() {
        const size_t newSize = slots.empty() ? 64 : slots.size() * 2;
        slots.assign(newSize, EMPTY);
        unsigned int bits = 0;
        while ((size_t{1} << bits) < newSize) {
            bits++;
        }
        shift = 64 - bits;
        for (unsigned int v : members) {
            if (v != EMPTY) {
                *findSlot(v) = v;
            }
        }
    }
};
