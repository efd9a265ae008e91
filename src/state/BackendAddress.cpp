/*
 * Turns a typed address into a client, or into none when nothing usable is left after trimming.
 */
#include "state/BackendAddress.h"

#include <QUrl>

namespace {

bool isTrimmed(QChar c)
{
    // These are control characters, outside the separator categories below, so they are matched by
    // code.
    const char16_t u = c.unicode();
    if ((u >= 0x0A && u <= 0x0D) || u == 0x85)
        return true;
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString trimmedAddress(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    // Text made only of trimmed characters leaves begin equal to end and gives an empty string.
    return text.mid(begin, end - begin);
}

std::optional<APIClient> deriveClient(const QString &address, QNetworkAccessManager *session,
                                      std::chrono::milliseconds timeout)
{
    const QString trimmed = trimmedAddress(address);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Strict mode rejects a malformed address where the default mode would try to repair it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return APIClient(url, session, timeout);
}
