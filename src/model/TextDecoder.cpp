#include "model/TextDecoder.h"

#include <QByteArrayView>

namespace PeerJson {

QString decodeText(std::string_view text)
{
    // QString::fromUtf8 drops a byte order mark at the start; it is put back.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
        return QChar(0xFEFF) + QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void TextDecoder::decodeShared(std::span<const std::string_view> texts, std::span<QString *const> out)
{
    Q_ASSERT(texts.size() == out.size() && !texts.empty());
    // UTF-16 never needs more code units than UTF-8 has bytes; each text
    // keeps its terminating null, as every QString does.
    qsizetype capacity = 0;
    for (std::string_view text : texts)
        capacity += qsizetype(text.size()) + 1;
    auto [header, data] = QTypedArrayData<char16_t>::allocate(capacity);
    Q_CHECK_PTR(header);

    char16_t *cursor = data;
    for (size_t i = 0; i < texts.size(); ++i) {
        char16_t *begin = cursor;
        const QByteArrayView bytes(texts[i].data(), qsizetype(texts[i].size()));
        cursor = reinterpret_cast<char16_t *>(m_decoder.appendToBuffer(reinterpret_cast<QChar *>(begin), bytes));
        *cursor++ = u'\0';
        // Each string holds one reference to the block; the last one frees it.
        if (i > 0)
            header->ref();
        *out[i] = QString(QString::DataPointer(header, begin, cursor - 1 - begin));
    }
}

} // namespace PeerJson
