#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace PeerJson {

// A word of `Word`'s size from any address, aligned or not.
template<typename Word>
Word loadWord(const char *p)
{
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Keys and pooled texts are short: a few word comparisons, or a plain loop,
// beat a call to the library.
inline bool sameBytes(const char *a, const char *b, size_t size)
{
    const auto same = [a, b]<typename Word>(Word, size_t at) {
        return loadWord<Word>(a + at) == loadWord<Word>(b + at);
    };
    // Two overlapping loads cover every byte from 4 up to 16.
    if (size >= 8 && size <= 16)
        return same(std::uint64_t(), 0) && same(std::uint64_t(), size - 8);
    if (size >= 4 && size < 8)
        return same(std::uint32_t(), 0) && same(std::uint32_t(), size - 4);
    for (size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace PeerJson
