#include "model/TextPool.h"

#include "model/ShortBytes.h"
#include "model/TextDecoder.h"

#include <utility>

namespace PeerJson {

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

QString TextPool::intern(std::string_view text)
{
    // Long texts are rarely repeated; pooling them would only cost memory.
    if (text.size() > longestPooledText)
        return decodeText(text);
    const size_t hash = hashText(text);
    if (QString *value = find(text, hash))
        return *value;
    QString value = decodeText(text);
    if (m_count < mostPooledTexts)
        insert(QByteArray(text.data(), qsizetype(text.size())), value, hash);
    return value;
}

void TextPool::seed(const QString &text)
{
    const QByteArray key = text.toUtf8();
    const std::string_view view(key.constData(), size_t(key.size()));
    if (view.size() > longestPooledText || m_count >= mostPooledTexts)
        return;
    const size_t hash = hashText(view);
    if (QString *value = find(view, hash))
        *value = text;
    else
        insert(key, text, hash);
}

QString *TextPool::find(std::string_view text, size_t hash)
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (!slot.used)
            return nullptr;
        if (size_t(slot.key.size()) == text.size() && sameBytes(slot.key.constData(), text.data(), text.size()))
            return &slot.value;
    }
}

void TextPool::insert(QByteArray key, QString value, size_t hash)
{
    // At most half full, so that every probe ends at a free slot soon.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].used)
        i = (i + 1) & mask;
    m_slots[i] = Slot{std::move(key), std::move(value), true};
    ++m_count;
}

void TextPool::grow()
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(std::max<size_t>(64, m_slots.size() * 2)));
    m_count = 0;
    for (Slot &slot : old) {
        if (slot.used) {
            const size_t hash = hashText(std::string_view(slot.key.constData(), size_t(slot.key.size())));
            insert(std::move(slot.key), std::move(slot.value), hash);
        }
    }
}

} // namespace PeerJson
