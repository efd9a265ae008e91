#pragma once

#include <QString>

#include <string_view>

namespace PeerJson {

// A UTF-8 text that a peer has sent and the parser has validated, exactly as
// sent: a leading byte order mark inside a text is kept.
QString decodeText(std::string_view text);

} // namespace PeerJson
