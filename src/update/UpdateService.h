#pragma once

#include "net/BodyLimits.h"
#include "update/AppUpdate.h"
#include "update/Appcast.h"

#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

// Looks for a newer build of the application. Stateless; a failure of any
// kind is simply "no update".
namespace UpdateService {

inline constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(12);

// "https://<update host>/apps/erp/appcast.json". Invalid when the build names
// no update host: such a build never sends the check.
QUrl appcastURL();

// "https://<store host>/search?term=Orvane%20ERP", the store link used when
// the appcast names no store page.
QString appStoreSearchAddress();

// Where and how one check runs. Production uses `production()`; tests point
// it at a loopback server.
struct Config
{
    QUrl appcastURL;
    QPointer<QNetworkAccessManager> session;
    std::chrono::milliseconds timeout = defaultTimeout;
    qint64 maxBodySize = BodyLimits::appcast;

    // Whether there is an appcast to ask: a build without an update host has
    // none, nor has one whose host is a reserved name that can never resolve
    // (".invalid", RFC 6761): that is never looked up.
    bool namesAppcast() const;

    static Config production();
};

// What one check found out: a failure (no appcast fetched and read) is told
// apart from an appcast that offers nothing newer, and from a build that never
// checks.
enum class CheckResult {
    notConfigured, // the build names no update host: nothing was sent
    failed,        // no appcast could be fetched and read
    upToDate,      // an appcast was read and offers nothing newer
    available,     // an appcast offers a newer build (`update`)
};
struct CheckOutcome
{
    std::optional<AppUpdate> update;
    CheckResult result = CheckResult::failed;
};
QCoro::Task<CheckOutcome> checkAppcast(Config config);

// The update an appcast offers against the running version, if it is newer.
std::optional<AppUpdate> evaluate(const Appcast &appcast, const QString &currentVersion);

// Whether `host` lies under the reserved top-level name "invalid" (RFC 6761),
// which no name server answers for.
bool isReservedHost(QStringView host);

// Components split at ".", empty ones dropped, each a signed 64-bit integer
// (or 0 when it isn't one); the first differing position decides.
bool isNewer(QStringView candidate, QStringView current);

} // namespace UpdateService
