#include "skinning/SkinWeightChecks.h"

#include "skinning/SkinWeightPool.h"

#include <maya/MString.h>

#include <tbb/parallel_reduce.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <limits>
#include <sstream>
#include <vector>

namespace host {
namespace skinweights {
namespace {

constexpr std::size_t kValueGrain = 1 << 14;
// Below this many values a check runs on the calling thread: handing a few chunks to the thread pool
// costs more than it saves.
constexpr std::size_t kSerialValues = std::size_t(1) << 20;
// Values checked between two looks at the verdict.
constexpr std::size_t kValueBlock = 1024;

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

} // namespace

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

} // namespace skinweights
} // namespace host
