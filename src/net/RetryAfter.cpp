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

    // HTTP-date: IMF-fixdate, which senders are to use, or one of the two
    // obsolete forms a recipient still reads (RFC 850's, asctime's).
    const QString date = QString::fromLatin1(text).simplified();
    const QLocale c = QLocale::c();
    QDateTime named = c.toDateTime(date, u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s);
    if (!named.isValid())
        named = c.toDateTime(date, u"ddd MMM d hh:mm:ss yyyy"_s);
    if (!named.isValid() && date.contains(u", ")) {
        // Read without its weekday, which Qt would hold to the year's wrong century.
        named = c.toDateTime(date.mid(date.indexOf(u", ") + 2), u"dd-MMM-yy hh:mm:ss 'GMT'"_s);
        // A two-digit year is the latest one with those digits that is not
        // more than 50 years ahead.
        while (named.isValid() && named.date().year() + 100 <= now.date().year() + 50)
            named = named.addYears(100);
    }
    if (!named.isValid())
        return std::nullopt;
    const QDateTime at(named.date(), named.time(), Qt::UTC);
    return std::clamp(at, now, latest);
}

} // namespace RetryAfter
