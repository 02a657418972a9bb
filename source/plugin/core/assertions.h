// Internal invariants of the plug-in. A failed check names the condition, the source file and the
// function, then stops the process: it marks a programming error, never bad user input.
// Checks are compiled in when VELMORA_ASSERTIONS is defined (debug and sanitizer builds).
#pragma once

namespace VelmoraAssert {
[[noreturn]] void fail(const char* condition, const char* file, int line, const char* function);
}

#if defined(VELMORA_ASSERTIONS)
#define VLM_ASSERT(condition)                                                                                \
    ((condition) ? static_cast<void>(0) : ::VelmoraAssert::fail(#condition, __FILE__, __LINE__, __func__))
#else
#define VLM_ASSERT(condition) static_cast<void>(0)
#endif
