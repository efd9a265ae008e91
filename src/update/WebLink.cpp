/*
 * Turns a text into a QUrl by strict parsing, then a host check and a scheme check, stopping at
 * the first failure.
 */
#include "update/WebLink.h"

using namespace Qt::StringLiterals;

std::optional<QUrl> parseWebLink(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https"_s && scheme != u"http"_s)
        return std::nullopt;
    return url;
}
