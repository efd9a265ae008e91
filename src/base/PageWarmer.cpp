#include "base/PageWarmer.h"

#include "base/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// One step: a huge page.
constexpr std::size_t step = std::size_t(2) << 20;

} // namespace

PageWarmer::PageWarmer(void *begin, std::size_t size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (!begin || size < HugePages::smallest)
        return;
    try {
        m_thread = std::thread(&PageWarmer::run, this, static_cast<char *>(begin), size);
    } catch (const std::system_error &) {
        // No thread to be had: the writer faults its pages in itself.
    }
#else
    (void)begin;
    (void)size;
#endif
}

PageWarmer::~PageWarmer()
{
    m_stop.store(true);
    // Wakes the thread where it waits for the writer.
    m_written.fetch_add(1);
    m_written.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void PageWarmer::written(std::size_t bytes)
{
    m_written.store(bytes, std::memory_order_relaxed);
    m_written.notify_one();
}

void PageWarmer::run(char *begin, std::size_t size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Whole pages from the first one wholly inside the block: the page the
    // block starts in is the writer's own first.
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + step - 1) & ~(step - 1);
    const std::uintptr_t end = start + size;
    for (std::uintptr_t at = first; at < end && !m_stop.load(std::memory_order_relaxed);) {
        std::size_t written = m_written.load(std::memory_order_relaxed);
        if (at - start > written + ahead) {
            m_written.wait(written);
            continue;
        }
        const std::size_t length = std::min<std::uintptr_t>(step, (end - at) & ~std::uintptr_t(4095));
        // Fails where the kernel predates the advice (Linux 5.14) or the
        // memory is short; the writer then faults its pages in itself.
        if (length == 0 || madvise(reinterpret_cast<void *>(at), length, MADV_POPULATE_WRITE) != 0)
            return;
        at += length;
    }
#else
    (void)begin;
    (void)size;
#endif
}
