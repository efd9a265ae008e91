#include "base/HugePages.h"

#include <cstdint>

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace HugePages {

void prefer(void *begin, std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!begin || size < smallest)
        return;
    // Whole small pages, so that the advice covers a large block's mapping
    // from end to end: advice on part of a mapping splits it in two, and a
    // split mapping can no longer be grown by moving it (mremap), which
    // would make every later growth a copy.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = start & ~(page - 1);
    const std::uintptr_t last = (start + size + page - 1) & ~(page - 1);
    // Advice only: where the kernel offers no huge pages this fails and the
    // block simply keeps its small ones.
    madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)size;
#endif
}

void releaseUnused(void *begin, std::size_t used, std::size_t capacity)
{
#if defined(__linux__) && defined(MADV_DONTNEED)
    if (!begin || capacity < smallest || used >= capacity)
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + used + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + capacity) & ~(page - 1);
    if (first < last)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
#else
    (void)begin;
    (void)used;
    (void)capacity;
#endif
}

void preferForBlock(void *block)
{
#if defined(__linux__) && defined(__GLIBC__)
    if (block)
        prefer(block, malloc_usable_size(block));
#else
    (void)block;
#endif
}

} // namespace HugePages
