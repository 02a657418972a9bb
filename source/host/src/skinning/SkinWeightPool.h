// What the skin weight table's one-row writes and block writes agree on: how a pass over rows is cut
// for the thread pool, and how much room a row gets when it outgrows its slot.
#pragma once

#include <tbb/blocked_range.h>

#include <cstddef>

namespace host {
namespace skinweights {

using VertexRange = tbb::blocked_range<std::size_t>;

constexpr std::size_t kVertexGrain = 4096;

// A row that grew once is likely to grow again (an influence painted in): it gets room for one more
// pair, rounded up to a multiple of four. A first fill is tight.
inline unsigned int grownCapacity(unsigned int needed, unsigned int current) {
    if (current == 0) {
        return needed;
    }
    return (needed + 4u) & ~3u;
}

} // namespace skinweights
} // namespace host
