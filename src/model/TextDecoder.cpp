#include "model/TextDecoder.h"

#include <QStringDecoder>

namespace PeerJson {

QString decodeText(std::string_view text)
{
    // QString::fromUtf8 drops a byte order mark at the start, so such a text
    // is decoded by a decoder told to keep it. It is the rare case.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) {
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace PeerJson
