#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

// A fresh block of memory in a mapping of its own, none of it in memory
// until touched: what the tests of large blocks look at page by page.
struct MappedBlock
{
    explicit MappedBlock(std::size_t bytes)
        : size(bytes)
        , begin(static_cast<char *>(
              mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)))
    {
    }
    ~MappedBlock()
    {
        if (begin != MAP_FAILED)
            munmap(begin, size);
    }
    MappedBlock(const MappedBlock &) = delete;
    MappedBlock &operator=(const MappedBlock &) = delete;

    bool isMapped() const { return begin != MAP_FAILED; }

    static std::size_t pageSize() { return std::size_t(sysconf(_SC_PAGESIZE)); }

    // How many of the block's bytes are in memory, in whole pages.
    std::size_t resident() const
    {
        const std::size_t page = pageSize();
        std::vector<unsigned char> pages((size + page - 1) / page);
        if (mincore(begin, size, pages.data()) != 0)
            return 0;
        return std::size_t(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; })) * page;
    }

    // Whether every byte from `from` on reads as zero.
    bool allZero(std::size_t from = 0) const
    {
        return std::all_of(begin + from, begin + size, [](char c) { return c == 0; });
    }

    const std::size_t size;
    char *const begin;
};
