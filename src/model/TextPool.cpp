#include "model/TextPool.h"

#include "model/ShortBytes.h"

#include <utility>

namespace {

// FNV-1a: the pooled texts are short, and this is cheaper than a general hash.
size_t hashText(std::string_view text)
{
    size_t hash = 14695981039346656037ULL;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

constexpr size_t longestPooledText = 32;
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
