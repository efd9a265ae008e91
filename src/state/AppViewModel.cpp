#include "state/AppViewModel.h"

#include "base/ThreadPoolTask.h"
#include "model/DemoData.h"
#include "net/HttpExchange.h"
#include "net/NetworkReachability.h"
#include "net/NetworkSession.h"
#include "stores/AppSettings.h"
#include "stores/KeptSnapshot.h"
#include "update/UpdateService.h"
#include "json/SnapshotJson.h"

#include <QLoggingCategory>
#include <QThreadPool>
#include <qcoro/qcorosignal.h>

namespace {

Q_LOGGING_CATEGORY(lcKept, "orvane.kept", QtInfoMsg)

} // namespace

namespace {

bool isTrimmed(QChar c)
{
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
    return text.mid(begin, end - begin);
}

AppViewModel::Services AppViewModel::Services::production()
{
    return Services{NetworkSession::shared(), APIClient::defaultTimeout, UpdateService::Config::production()};
}

AppViewModel::AppViewModel(QObject *parent)
    : AppViewModel(Services::production(), parent)
{
}

AppViewModel::AppViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_snapshot(AppSnapshot::empty())
    , m_settings(new AppSettings(this))
    , m_settledAddress(trimmedAddress(m_settings->baseURL()))
{
    connect(m_settings, &AppSettings::baseURLChanged, this, &AppViewModel::forgetKeptWhenStale);
    connect(m_settings, &AppSettings::optionsChanged, this, &AppViewModel::forgetKeptWhenStale);
}

NetworkReachability *AppViewModel::reachability()
{
    // Loading the system's reports asks the system bus: not before the first
    // load, which starts once the window is on screen.
    // The load that makes it announces its own changes after this: Settings
    // reads what the system reports at the next redraw.
    if (!m_reachability)
        listenTo(new NetworkReachability(this));
    return m_reachability;
}

AppViewModel::~AppViewModel()
{
    releaseInBackground(std::move(m_snapshot.items));
}

std::optional<APIClient> deriveClient(const QString &address, QNetworkAccessManager *session,
                                      std::chrono::milliseconds timeout)
{
    const QString trimmed = trimmedAddress(address);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return APIClient(url, session, timeout);
}

std::optional<APIClient> AppViewModel::client() const
{
    return deriveClient(m_settings->baseURL(), m_services.session, m_services.snapshotTimeout);
}

void AppViewModel::assignSnapshot(AppSnapshot snapshot)
{
    Q_EMIT objectWillChange();
    AppSnapshot old = std::exchange(m_snapshot, std::move(snapshot));
    releaseInBackground(std::move(old.items));
}

// A kept snapshot as read back: the record and the snapshot read from its body.
struct AppViewModel::KeptRead
{
    AppSnapshot snapshot;
    QString address;
    HttpValidators validators;
    QDateTime receivedAt;
};

QCoro::Task<std::optional<AppViewModel::KeptRead>> AppViewModel::readKept(QString address)
{
    KeptSnapshot::ReadOutcome outcome = co_await onThreadPool(KeptSnapshot::pool(), &KeptSnapshot::read, address);
    if (!outcome.record) {
        if (!outcome.problem.isEmpty())
            qCWarning(lcKept, "The kept snapshot in %s is ignored: %s", qPrintable(KeptSnapshot::filePath()),
                      qPrintable(outcome.problem));
        co_return std::nullopt;
    }
    KeptSnapshot::Record record = std::move(*outcome.record);
    auto read = co_await onThreadPool(
        APIClient::readerPool(), [](const QByteArray &body) { return SnapshotJson::read(body); },
        std::move(record.body));
    if (!read) {
        qCWarning(lcKept, "The kept snapshot in %s is ignored: it does not read (%s)",
                  qPrintable(KeptSnapshot::filePath()), qPrintable(read.error().message()));
        co_return std::nullopt;
    }
    co_return KeptRead{std::move(read).value(), std::move(record.address), std::move(record.validators),
                       std::move(record.receivedAt)};
}

bool AppViewModel::keepsLastFigures() const
{
    return m_settings->offlineFigures() == AppSettings::OfflineFigures::lastReceived;
}

void AppViewModel::showRealSnapshot(AppSnapshot snapshot, const QString &address, HttpValidators validators,
                                    QDateTime receivedAt)
{
    assignSnapshot(std::move(snapshot));
    m_realAddress = address;
    m_shownValidators = std::move(validators);
    m_receivedAt = std::move(receivedAt);
}

void AppViewModel::keepInBackground(const QString &address, const HttpValidators &validators, QByteArray body)
{
    m_keptFor = address;
    KeptSnapshot::Record record{address, m_receivedAt, validators, std::move(body)};
    KeptSnapshot::pool()->start([record = std::move(record)] {
        QString problem;
        if (!KeptSnapshot::write(record, &problem))
            qCWarning(lcKept, "The snapshot could not be kept in %s: %s", qPrintable(KeptSnapshot::filePath()),
                      qPrintable(problem));
    });
}

void AppViewModel::forgetKeptWhenStale()
{
    const QString address = trimmedAddress(m_settings->baseURL());
    const bool moved = address != m_settledAddress;
    m_settledAddress = address;
    if (!moved && keepsLastFigures())
        return;
    // A removal asked after a write runs after it: the pool keeps the order.
    m_keptFor.reset();
    KeptSnapshot::pool()->start([] {
        if (!KeptSnapshot::remove())
            qCWarning(lcKept, "The kept snapshot in %s could not be removed", qPrintable(KeptSnapshot::filePath()));
    });
}

QCoro::Task<> AppViewModel::restoreKeptSnapshot()
{
    const QPointer<AppViewModel> self(this);
    if (!keepsLastFigures())
        co_return;
    const quint64 finishedBefore = m_finishedLoads;
    const QString address = trimmedAddress(m_settings->baseURL());
    std::optional<KeptRead> kept = co_await readKept(address);
    if (!self || !kept)
        co_return;
    // A load that has finished meanwhile, or an address changed, decides.
    if (m_finishedLoads != finishedBefore || trimmedAddress(m_settings->baseURL()) != address) {
        releaseInBackground(std::move(kept->snapshot.items));
        co_return;
    }
    showRealSnapshot(std::move(kept->snapshot), address, std::move(kept->validators), kept->receivedAt);
    m_keptFor = address;
    assign(m_isOffline, true);
    assign(m_offlineFiguresReceived, std::optional(kept->receivedAt));
    assign(m_hasLoaded, true);
}

QCoro::Task<> AppViewModel::load(LoadOrigin origin)
{
    // The state may be destroyed while a load waits; nothing is touched then.
    const QPointer<AppViewModel> self(this);

    // The load started last decides what is shown. One still running is
    // cancelled: its answer, even one that arrives later, never replaces a
    // newer one, and its body is neither read further nor decoded.
    const quint64 serial = ++m_loadSerial;
    if (m_currentLoad)
        m_currentLoad->deleteLater();
    m_currentLoad = new QObject(this);
    const QPointer<QObject> token = m_currentLoad;

    m_isAnyLoadRunningInBackground = origin != LoadOrigin::user;
    assign(m_isLoading, true);
    assign(m_loadsRunning, m_loadsRunning + 1);
    assign(m_errorMessage, std::nullopt);

    // The address's password may still be on its way from the desktop's
    // secret store (within its time-out): the load waits for it.
    if (m_settings->isSecretPending()) {
        co_await qCoro(m_settings, &AppSettings::secretSettled);
        if (!self)
            co_return;
    }
    const QString address = m_settings->baseURL();
    const QString trimmed = trimmedAddress(address);
    reachability();

    setLoadProgress(LoadProgress{}, true);
    auto progress = [self, serial](qint64 received, std::optional<qint64> total) {
        if (self && serial == self->m_loadSerial)
            self->setLoadProgress(LoadProgress{received, total}, total && received >= *total);
    };

    // Only the snapshot shown may be asked about, and only at the address it
    // came from. Kept figures wanted but not yet kept for this address are
    // fetched whole, so that there is a body to keep.
    const bool keep = keepsLastFigures();
    HttpValidators known;
    if (m_realAddress == trimmed && (!keep || m_keptFor == trimmed))
        known = m_shownValidators;

    std::optional<FetchError> failure;
    std::optional<APIClient::SnapshotAnswer> fetched;
    if (const auto api = client()) {
        auto result = co_await api->fetchSnapshotIfChanged(known, token, progress, keep);
        if (!self)
            co_return;
        if (result)
            fetched = std::move(result).value();
        else
            failure = std::move(result).error();
    } else {
        failure = APIClientError::invalidBaseURL();
    }

    // Failing with kept figures wanted: those shown stay if they are this
    // address's, else the kept file's are read.
    std::optional<KeptRead> kept;
    if (failure && keep && serial == m_loadSerial && m_realAddress != trimmed) {
        kept = co_await readKept(trimmed);
        if (!self)
            co_return;
    }

    if (serial != m_loadSerial) {
        // Superseded: the newer load makes every assignment, the update check included.
        if (fetched && fetched->snapshot)
            releaseInBackground(std::move(fetched->snapshot->items));
        if (kept)
            releaseInBackground(std::move(kept->snapshot.items));
        assign(m_loadsRunning, m_loadsRunning - 1);
        co_return;
    }
    setLoadProgress(std::nullopt, true);
    m_lastLoadChangedNothing = false;
    m_lastFailureWasNetwork = failure && isNetworkFailure(*failure);
    if (failure) {
        if (kept) {
            showRealSnapshot(std::move(kept->snapshot), trimmed, std::move(kept->validators), kept->receivedAt);
            m_keptFor = trimmed;
        }
        if (keep && m_realAddress == trimmed) {
            setOfflineFiguresReceived(m_receivedAt);
        } else {
            assignSnapshot(DemoData::snapshot());
            // Sample data has no validators.
            m_realAddress.reset();
            m_shownValidators = {};
            setOfflineFiguresReceived(std::nullopt);
        }
        assign(m_isOffline, true);
        assign(m_errorMessage, ::errorMessage(*failure));
    } else if (fetched->notModified()) {
        // The figures shown are the backend's current ones: nothing to read.
        if (!fetched->validators.isEmpty())
            m_shownValidators = std::move(fetched->validators);
        m_lastLoadChangedNothing = !m_isOffline;
        setOfflineFiguresReceived(std::nullopt);
        assign(m_isOffline, false);
    } else {
        showRealSnapshot(std::move(*fetched->snapshot), trimmed, fetched->validators, QDateTime::currentDateTimeUtc());
        if (keep)
            keepInBackground(trimmed, fetched->validators, std::move(fetched->body));
        setOfflineFiguresReceived(std::nullopt);
        assign(m_isOffline, false);
    }
    assign(m_hasLoaded, true);
    assign(m_loadedAddress, std::optional(address));
    m_lastLoadOrigin = origin;
    ++m_finishedLoads;
    // The connection's state and the refresh follow the snapshot; the update
    // check ends in its own time.
    assign(m_loadsRunning, m_loadsRunning - 1);
    Q_EMIT loadFinished();

    co_await checkForUpdates();
    if (!self || serial != m_loadSerial)
        co_return;
    assign(m_isLoading, false);
}

void AppViewModel::setOfflineFiguresReceived(std::optional<QDateTime> receivedAt)
{
    // Announced only when it changes: loads that never keep figures make the
    // same assignments as before there were kept figures.
    if (m_offlineFiguresReceived != receivedAt)
        assign(m_offlineFiguresReceived, std::move(receivedAt));
}

void AppViewModel::watchNetwork(NetworkReachability *reachability)
{
    Q_EMIT objectWillChange();
    listenTo(reachability);
}

void AppViewModel::listenTo(NetworkReachability *reachability)
{
    if (m_reachability)
        disconnect(m_reachability, nullptr, this, nullptr);
    m_reachability = reachability;
    if (!reachability)
        return;
    // After the system reported a network change, kept connections may
    // be dead (a VPN that dropped): the next load starts on a fresh one
    // and names the outage at once instead of waiting for its time-out.
    connect(reachability, &NetworkReachability::reachabilityChanged, this, [this] {
        HttpExchange::renewConnections(m_services.session);
        if (m_services.updates.session != m_services.session)
            HttpExchange::renewConnections(m_services.updates.session);
    });
    connect(reachability, &NetworkReachability::cameBack, this, [this] {
        // Once, and only for a load the network stood in the way of.
        if (m_lastFailureWasNetwork && m_loadsRunning == 0)
            load(LoadOrigin::networkReturn);
    });
}

std::optional<bool> AppViewModel::isNetworkReported() const
{
    if (!m_reachability)
        return std::nullopt;
    return m_reachability->isReported();
}

void AppViewModel::setLoadProgress(std::optional<LoadProgress> progress, bool always)
{
    constexpr qint64 interval = 100; // ms
    const bool due = always || !m_sinceProgress.isValid() || m_sinceProgress.elapsed() >= interval;
    m_loadProgress = std::move(progress);
    if (!due)
        return;
    m_sinceProgress.start();
    Q_EMIT loadProgressChanged();
}

bool AppViewModel::checksForUpdates() const
{
    return m_services.updates.namesAppcast();
}

QCoro::Task<> AppViewModel::checkForUpdates()
{
    const QPointer<AppViewModel> self(this);
    // As with loads, the check started last decides.
    const quint64 serial = ++m_checkSerial;
    assign(m_checksRunning, m_checksRunning + 1);
    UpdateService::CheckOutcome outcome = co_await UpdateService::checkAppcast(m_services.updates);
    if (!self)
        co_return;
    if (serial == m_checkSerial) {
        assign(m_update, std::move(outcome.update));
        assign(m_didCheckUpdates, true);
        assign(m_updateCheck, std::optional(outcome.result));
    }
    assign(m_checksRunning, m_checksRunning - 1);
}
