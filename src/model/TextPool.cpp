#include "model/TextPool.h"

#include "model/ShortBytes.h"

#include <utility>

namespace {

constexpr size_t longestPooledText = 32;

__extension__ typedef unsigned __int128 Wide;

// Both halves of a full 64 by 64 bit product, folded: a strong mix in one
// multiplication.
quint64 mix(quint64 a, quint64 b)
{
    const Wide product = Wide(a) * b;
    return quint64(product) ^ quint64(product >> 64);
}

// Pooled texts are at most 32 bytes, so a few overlapping loads cover every
// byte of one, where a byte-by-byte hash would take a multiplication per byte.
size_t hashText(std::string_view text)
{
    static_assert(longestPooledText <= 32, "the loads below cover at most 32 bytes");
    const char *p = text.data();
    const size_t n = text.size();
    Q_ASSERT(n <= longestPooledText);
    quint64 a = 0;
    quint64 b = 0;
    quint64 c = 0;
    quint64 d = 0;
    if (n >= 8) {
        a = PeerJson::loadWord<quint64>(p);
        b = PeerJson::loadWord<quint64>(p + n - 8);
        if (n > 16) {
            c = PeerJson::loadWord<quint64>(p + 8);
            d = PeerJson::loadWord<quint64>(p + n - 16);
        }
    } else if (n >= 4) {
        a = PeerJson::loadWord<quint32>(p);
        b = PeerJson::loadWord<quint32>(p + n - 4);
    } else if (n > 0) {
        a = quint64(quint8(p[0])) | quint64(quint8(p[n / 2])) << 8 | quint64(quint8(p[n - 1])) << 16;
    }
    return size_t(mix(a ^ 0x9E3779B97F4A7C15ULL, b ^ 0xD6E8FEB86659FD93ULL ^ n)
                  ^ mix(c ^ 0xA0761D6478BD642FULL, d ^ 0xE7037ED1A0B428DBULL));
}

constexpr size_t mostPooledTexts = 4096;

} // namespace

TextSpan TextPool::intern(std::string_view text)
{
    if (text.size() > longestPooledText)
        return m_store.append(text);
    const size_t hash = hashText(text);
    if (const Slot *slot = find(text, hash))
        return slot->span;
    const TextSpan span = m_store.append(text);
    if (m_count < mostPooledTexts)
        insert(span, hash);
    return span;
}

TextPool::Slot *TextPool::find(std::string_view text, size_t hash)
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (!slot.used)
            return nullptr;
        const std::string_view pooled = m_store.view(slot.span);
        if (pooled.size() == text.size() && PeerJson::sameBytes(pooled.data(), text.data(), text.size()))
            return &slot;
    }
}

void TextPool::insert(TextSpan span, size_t hash)
{
    // At most half full, so that every probe ends at a free slot soon.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].used)
        i = (i + 1) & mask;
    m_slots[i] = Slot{span, true};
    ++m_count;
}

void TextPool::grow()
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(std::max<size_t>(64, m_slots.size() * 2)));
    m_count = 0;
    for (const Slot &slot : old) {
        if (slot.used)
            insert(slot.span, hashText(m_store.view(slot.span)));
    }
}
