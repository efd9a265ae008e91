#include "app/MemoryPolicy.h"

#include "base/HugePages.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryPolicy {

void apply()
{
#if defined(__GLIBC__)
    // Fixed, so that glibc does not raise them each time a large block is
    // freed (up to 32 MB and 64 MB), which may already have happened
    // before main().
    constexpr int mappedFrom = int(HugePages::smallest);
    constexpr int trimmedFrom = 8 << 20;
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_TRIM_THRESHOLD, trimmedFrom);
#endif
}

} // namespace MemoryPolicy
