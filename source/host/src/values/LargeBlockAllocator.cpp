#include <host/values/LargeBlockAllocator.h>

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace host {
namespace {

constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
constexpr std::size_t kLargeBlockBytes = std::size_t(4) << 20;

} // namespace

void* allocateLargeBlock(std::size_t bytes) {
    void* block = nullptr;
    if (bytes >= kLargeBlockBytes) {
        const std::size_t rounded = (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
        block = std::aligned_alloc(kHugePageBytes, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        // Only a hint: where the kernel has no huge pages to give, the block keeps ordinary ones.
        if (block != nullptr) {
            madvise(block, rounded, MADV_HUGEPAGE);
        }
#endif
    } else {
        block = std::malloc(bytes > 0 ? bytes : 1);
    }
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void freeLargeBlock(void* block) noexcept {
    std::free(block);
}

} // namespace host
