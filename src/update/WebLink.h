#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A link from a remote document that may be handed to the browser: it parses,
// is http or https, and names a host. Anything else (file:, javascript:, a
// custom scheme, a text starting with "-") counts as a link that doesn't parse.
std::optional<QUrl> parseWebLink(const QString &text);
