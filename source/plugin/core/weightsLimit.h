// Influence limit: keep only the strongest N weights of a row.
#pragma once

#include <cstddef>
#include <vector>

namespace WeightsLimit {

// Prepared once for a column count, then reused for many rows by one thread (its scratch buffer is the
// only state, so each parallel task needs its own limiter).
class Limiter {
public:
    size_t numWeights = 0;
    std::vector<unsigned int> sortingBuffer;

    void prepare(size_t numWeights);

    // Keeps the `limit` largest of the first numWeights weights, clears the others and scales the kept ones
    // so that the row keeps its total. Which of several equal weights at the cut-off survive is unspecified.
    void applyLimit(float* weights, unsigned int limit);
};

} // namespace WeightsLimit
