#pragma once

#include "base/HugePages.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

// Where one text lies in a TextStore. Offsets are 32 bits: a store never
// holds more than the document it was read from, and the parser takes no
// document of 4 GiB or more.
struct TextSpan
{
    quint32 offset = 0;
    quint32 size = 0;

    friend bool operator==(TextSpan, TextSpan) = default;
};

// The texts of one feed, UTF-8 exactly as received, back to back in one
// block: a million texts are one allocation, freed in one release.
class TextStore
{
public:
    TextStore() = default;
    TextStore(const TextStore &) = delete;
    TextStore &operator=(const TextStore &) = delete;
    TextStore(TextStore &&other) noexcept
        : m_bytes(std::exchange(other.m_bytes, nullptr))
        , m_size(std::exchange(other.m_size, 0))
        , m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    TextStore &operator=(TextStore &&other) noexcept
    {
        std::swap(m_bytes, other.m_bytes);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    ~TextStore() { std::free(m_bytes); }

    // Room for `bytes` in all without growing. Reserving costs no memory
    // until it is written: the pages of a large block are only touched as
    // texts arrive, and squeeze() gives back what was never used.
    void reserve(qsizetype bytes)
    {
        if (bytes > m_capacity)
            reallocate(bytes);
    }
    void squeeze()
    {
        if (m_size < m_capacity)
            reallocate(m_size);
    }

    TextSpan append(std::string_view text)
    {
        const auto size = qsizetype(text.size());
        Q_ASSERT(quint64(m_size) + quint64(size) <= UINT32_MAX);
        if (m_size + size > m_capacity)
            reallocate(std::max(m_size + size, m_capacity * 2));
        if (size > 0)
            std::memcpy(m_bytes + m_size, text.data(), size_t(size));
        const TextSpan span{quint32(m_size), quint32(size)};
        m_size += size;
        return span;
    }

    std::string_view view(TextSpan span) const { return {m_bytes + span.offset, span.size}; }
    qsizetype size() const { return m_size; }

private:
    void reallocate(qsizetype capacity)
    {
        // A large block shrinks where it lies; growing may move it.
        if (capacity == 0) {
            std::free(std::exchange(m_bytes, nullptr));
        } else {
            const bool growing = capacity > m_capacity;
            void *grown = std::realloc(m_bytes, size_t(capacity));
            Q_CHECK_PTR(grown);
            m_bytes = static_cast<char *>(grown);
            if (growing)
                HugePages::prefer(m_bytes, size_t(capacity));
        }
        m_capacity = capacity;
    }

    char *m_bytes = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};
