#pragma once

#include <cstddef>

namespace PeerJson {

// Keys and pooled texts are short: a plain loop beats a call to the library.
inline bool sameBytes(const char *a, const char *b, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace PeerJson
