#include "model/TextDecoder.h"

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

} // namespace PeerJson
