#pragma once

#include <QUrl>

#include <functional>

// Hands a link to the user's browser. The application passes the system's
// opener; tests pass one that records the links.
using OpenURL = std::function<void(const QUrl &)>;

OpenURL systemLinkOpener();
