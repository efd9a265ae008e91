#pragma once

#include <QString>
#include <QStringDecoder>

#include <span>
#include <string_view>

namespace PeerJson {

// A UTF-8 text that a peer has sent and the parser has validated, exactly as
// sent: a leading byte order mark inside a text is kept.
QString decodeText(std::string_view text);

// Decodes several texts of one record at once.
class TextDecoder
{
public:
    // The texts of one record in a single allocation shared by the strings
    // that hold them: one allocation where there would be several, and one
    // block to free. Each string is a plain, independent value.
    void decodeShared(std::span<const std::string_view> texts, std::span<QString *const> out);

private:
    // Stateless, and a leading byte order mark is text like any other.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                       | QStringDecoder::Flag::ConvertInitialBom};
};

} // namespace PeerJson
