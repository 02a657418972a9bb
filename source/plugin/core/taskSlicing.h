// How the parallel vertex runners cut a range into slices.
#pragma once

#include "core/assertions.h"
#include "core/vertexrange.h"

#include <algorithm>

// Slice length for a range cut into at most numTasks slices: max(ceil(size / numTasks), minPerTask).
template <unsigned int NUM_TASKS, unsigned int MIN_VERTICES_PER_TASK>
unsigned int calcTaskVertexCount(const VertexRange& range) {
    const unsigned int size = range.size();
    const unsigned int result =
        std::max(size / NUM_TASKS + (size % NUM_TASKS != 0 ? 1u : 0u), MIN_VERTICES_PER_TASK);
    VLM_ASSERT(result > 0);
    VLM_ASSERT(result * NUM_TASKS >= range.size());
    return result;
}
