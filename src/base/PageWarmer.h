#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

// Faults in the pages of a large block that is being written from its start
// to its end, on a thread of its own and a little ahead of its writer, so
// that the writer finds its pages ready. Where taking a fresh page is cheap
// this changes little; on a virtual machine whose host hands memory back
// and forth it takes the largest cost of receiving a download (more than a
// millisecond per fresh megabyte) off the writer's thread. Nothing is
// written, and it never runs far ahead: a writer that stops early leaves at
// most `ahead` bytes faulted in for nothing.
class PageWarmer
{
public:
    static constexpr std::size_t ahead = std::size_t(32) << 20;

    // Starts on [begin, begin + size): a block below HugePages::smallest is
    // left to its writer, as everything is where the kernel cannot fault in
    // a range on request.
    PageWarmer(void *begin, std::size_t size);
    // Stops and waits for the thread, which ends within one step.
    ~PageWarmer();
    PageWarmer(const PageWarmer &) = delete;
    PageWarmer &operator=(const PageWarmer &) = delete;

    // The writer has written the block's first `bytes`.
    void written(std::size_t bytes);

private:
    void run(char *begin, std::size_t size);

    std::atomic<std::size_t> m_written{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
