#pragma once

#include <QtEndian>
#include <QtGlobal>

#include <cstring>
#include <string_view>

// A 64-bit hash of bytes that is the same on every machine, in every run and
// in every build: what a file may keep in place of a text. Not keyed and not
// cryptographic; qHash is neither stable across runs nor across CPUs.
// Eight bytes a step, then a full avalanche, so that every bit of the result
// (the top ones, which a bucket sort uses, too) depends on every input byte.
constexpr quint64 stableHashSeed = 0x9E3779B97F4A7C15ull;

inline quint64 stableHash(std::string_view bytes, quint64 seed = stableHashSeed)
{
    constexpr quint64 k1 = 0x87C37B91114253D5ull;
    constexpr quint64 k2 = 0x4CF5AD432745937Full;
    const auto rotl = [](quint64 x, int r) { return (x << r) | (x >> (64 - r)); };
    const auto avalanche = [](quint64 h) {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return h;
    };
    quint64 h = seed ^ (quint64(bytes.size()) * k1);
    const char *at = bytes.data();
    size_t left = bytes.size();
    while (left >= 8) {
        h ^= rotl(qFromLittleEndian<quint64>(at) * k1, 31) * k2;
        h = rotl(h, 27) * 5 + 0x52DCE729;
        at += 8;
        left -= 8;
    }
    if (left > 0) {
        unsigned char tail[8] = {};
        std::memcpy(tail, at, left);
        h ^= rotl(qFromLittleEndian<quint64>(tail) * k2, 33) * k1;
    }
    return avalanche(h);
}
