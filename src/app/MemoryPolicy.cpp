#include "app/MemoryPolicy.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryPolicy {

void apply()
{
#if defined(__GLIBC__)
    // glibc's own defaults, fixed: setting them stops glibc from raising
    // both each time a large block is freed (up to 32 MB and 64 MB), which
    // may already have happened before main().
    constexpr int mappedFrom = 128 << 10;
    constexpr int trimmedFrom = 128 << 10;
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_TRIM_THRESHOLD, trimmedFrom);
#endif
}

} // namespace MemoryPolicy
