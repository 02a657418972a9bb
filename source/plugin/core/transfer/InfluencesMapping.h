// An ordered list of influence pairs (source influence -> destination influence), in logical influence
// indices when a user gives it. Duplicates are kept: the list is what the user said, in the order said.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Transfer {

class InfluencesMapping {
public:
    struct Pair {
        std::uint32_t from;
        std::uint32_t to;
    };

    void add(std::uint32_t from, std::uint32_t to) { pairs.push_back({from, to}); }
    void clear() { pairs.clear(); }
    void copyFrom(const InfluencesMapping& other) { pairs = other.pairs; }
    std::size_t size() const { return pairs.size(); }
    bool isInitialized() const { return !pairs.empty(); }

    // Calls f(from, to) for every pair in insertion order.
    template <typename F> void forEach(F f) const {
        for (const Pair& pair : pairs) {
            f(pair.from, pair.to);
        }
    }

    std::vector<Pair> pairs;
};

} // namespace Transfer
