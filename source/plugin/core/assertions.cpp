/*
 * Prints a failed check to stderr and aborts; the flush comes first because abort need not flush
 * open streams.
 */
#include "assertions.h"

#include <cstdio>
#include <cstdlib>

namespace VelmoraAssert {

void fail(const char* condition, const char* file, int line, const char* function) {
    std::fprintf(stderr, "Assertion failed: \"%s\", file %s, line %d, function %s\n", condition, file, line,
                 function);
    std::fflush(stderr);
    std::abort();
}

} // namespace VelmoraAssert
