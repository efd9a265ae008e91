#pragma once

#include "net/APIClient.h"

#include <QString>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

// Removes white space and line breaks at both ends: Unicode category Z,
// U+000A to U+000D and U+0085. Tabs and everything inside stay.
QString trimmedAddress(const QString &text);

// The client for an address as the user typed it: trimmed, then parsed as a
// URL; none when it doesn't parse.
std::optional<APIClient> deriveClient(const QString &address, QNetworkAccessManager *session,
                                      std::chrono::milliseconds timeout = APIClient::defaultTimeout);
