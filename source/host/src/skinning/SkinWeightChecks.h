// The checks of the skin weight table's writes and the errors they give: weights that are finite and not
// negative, and listed vertices that are in range and listed once. Shared by the table's one-row writes
// and its block writes.
#pragma once

#include <host/values/ArrayView.h>

#include <maya/MStatus.h>

#include <cmath>
#include <cstddef>
#include <string>

namespace host {
namespace skinweights {

// Defined here so that the loops of the one-row writes, which test every weight, can inline it.
inline bool isValidWeight(double weight) {
    return std::isfinite(weight) && weight >= 0.0;
}

MStatus invalidParameter(const std::string& message);
std::string vertexOutOfRange(unsigned int vertex, unsigned int numVertices);
std::string invalidWeight(double weight);

// The index of the first invalid weight, values.size() when all are valid. Long arrays are checked on
// the thread pool.
std::size_t firstInvalidWeight(ArrayView<double> values);

// Fails for the first listed vertex out of range, else for a vertex listed twice.
MStatus checkListedVertices(ArrayView<unsigned int> vertices, unsigned int numVertices);

} // namespace skinweights
} // namespace host
