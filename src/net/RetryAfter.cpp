#include "net/RetryAfter.h"

#include <QLocale>

#include <algorithm>
#include <charconv>

using namespace Qt::StringLiterals;

namespace RetryAfter {

std::optional<QDateTime> read(const QByteArray &header, const QDateTime &now)
{
    const QByteArray text = header.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const qint64 longest = std::chrono::seconds(longestWait).count();
    const QDateTime latest = now.addSecs(longest);

    // delay-seconds: one or more digits, nothing else.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        qint64 seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error == std::errc::result_out_of_range || seconds > longest)
            return latest;
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return now.addSecs(seconds);
    }

    // HTTP-date, in the one form senders are to use (IMF-fixdate).
    const QDateTime named = QLocale::c().toDateTime(QString::fromLatin1(text), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s);
    if (!named.isValid())
        return std::nullopt;
    const QDateTime at(named.date(), named.time(), Qt::UTC);
    return std::clamp(at, now, latest);
}

} // namespace RetryAfter
