#include "update/UpdateService.h"

#include "base/ThreadPoolTask.h"
#include "identity/AppIdentity.h"
#include "net/HttpExchange.h"
#include "net/NetworkSession.h"
#include "update/Appcast.h"
#include "update/BuildInfo.h"
#include "update/Theme.h"
#include "update/WebLink.h"

#include <QNetworkAccessManager>

#include <limits>

using namespace Qt::StringLiterals;

namespace UpdateService {

namespace {

// A version component as a signed 64-bit integer: an optional single sign and
// one or more ASCII digits, nothing else, in range. Everything else is 0.
qint64 componentValue(QStringView component)
{
    qsizetype pos = 0;
    const bool negative = component.startsWith(u'-');
    if (negative || component.startsWith(u'+'))
        pos = 1;
    if (pos == component.size())
        return 0;
    qint64 value = 0;
    for (; pos < component.size(); ++pos) {
        const char16_t c = component[pos].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c - u'0';
        // Accumulate on the negative side, which holds one more value.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, digit, &value))
            return 0;
    }
    if (negative)
        return value;
    if (value == std::numeric_limits<qint64>::min())
        return 0;
    return -value;
}

QList<qint64> components(QStringView version)
{
    QList<qint64> values;
    for (QStringView part : version.split(u'.', Qt::SkipEmptyParts))
        values.append(componentValue(part));
    return values;
}

} // namespace

QUrl appcastURL()
{
    const QUrl url(u"https://"_s + QString::fromUtf8(ORVANE_UPDATE_HOST) + u"/apps/erp/appcast.json"_s,
                   QUrl::StrictMode);
    // An address without a host does not count as one.
    return url.host().isEmpty() ? QUrl() : url;
}

QString appStoreSearchAddress()
{
    return u"https://"_s + QString::fromUtf8(ORVANE_STORE_HOST) + u"/search?term="_s
        + QString::fromLatin1(QUrl::toPercentEncoding(AppIdentity::displayName));
}

Config Config::production()
{
    return Config{UpdateService::appcastURL(), NetworkSession::shared(), defaultTimeout};
}

bool Config::namesAppcast() const
{
    return appcastURL.isValid() && !appcastURL.host().isEmpty() && !isReservedHost(appcastURL.host());
}

bool isReservedHost(QStringView host)
{
    // A fully qualified name may end in a dot.
    if (host.endsWith(u'.'))
        host.chop(1);
    return host.compare(u"invalid", Qt::CaseInsensitive) == 0 || host.endsWith(u".invalid", Qt::CaseInsensitive);
}

QCoro::Task<CheckOutcome> checkAppcast(Config config)
{
    if (!config.namesAppcast())
        co_return CheckOutcome{std::nullopt, CheckResult::notConfigured};

    QNetworkRequest request(config.appcastURL);
    request.setTransferTimeout(int(config.timeout.count()));
    // The appcast is always loaded from the update host, never from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    auto answer = co_await HttpExchange::get(config.session, std::move(request), config.maxBodySize);
    if (!answer)
        co_return CheckOutcome{std::nullopt, CheckResult::failed};

    const auto readAndEvaluate = [](const QByteArray &body) {
        const auto appcast = readAppcast(body);
        if (!appcast)
            return CheckOutcome{std::nullopt, CheckResult::failed};
        auto update = evaluate(appcast.value(), Theme::currentVersion());
        const CheckResult result = update ? CheckResult::available : CheckResult::upToDate;
        return CheckOutcome{std::move(update), result};
    };
    co_return co_await onThreadPool(readAndEvaluate, std::move(answer.value().body));
}

std::optional<AppUpdate> evaluate(const Appcast &appcast, const QString &currentVersion)
{
    if (!isNewer(appcast.version, currentVersion))
        return std::nullopt;
    AppUpdate update;
    update.version = appcast.version;
    update.notes = appcast.notes.value_or(QString());
    if (appcast.downloadUrl)
        update.downloadURL = parseWebLink(*appcast.downloadUrl);
    // A store page the appcast names but that doesn't parse gives no store link;
    // only an appcast that names none falls back to the search page.
    update.appStoreURL = parseWebLink(appcast.appStoreUrl.value_or(appStoreSearchAddress()));
    return update;
}

bool isNewer(QStringView candidate, QStringView current)
{
    const QList<qint64> a = components(candidate);
    const QList<qint64> b = components(current);
    const qsizetype count = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

} // namespace UpdateService
