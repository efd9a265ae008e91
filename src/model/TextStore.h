#pragma once

#include <QByteArray>

#include <cstdint>
#include <string_view>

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
    // Room for `bytes` more without growing. Reserving costs no memory until
    // it is written: the pages of a large block are only touched as texts
    // arrive, and squeeze() gives back what was never used.
    void reserve(qsizetype bytes) { m_bytes.reserve(bytes); }
    void squeeze() { m_bytes.squeeze(); }

    TextSpan append(std::string_view text)
    {
        Q_ASSERT(quint64(m_bytes.size()) + text.size() <= UINT32_MAX);
        const TextSpan span{quint32(m_bytes.size()), quint32(text.size())};
        m_bytes.append(text.data(), qsizetype(text.size()));
        return span;
    }

    std::string_view view(TextSpan span) const { return {m_bytes.constData() + span.offset, span.size}; }
    qsizetype size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};
